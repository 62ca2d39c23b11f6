#pragma once
// What the plug-in says of itself: its name, the uuids that identify it, its
// display pipeline and display mode to the host, and the build's version text.

#include <ulvane/KvBasics.h>

// "Vaxil", the name the host shows and the plug-in's texts start with.
const wchar_t* TolvekPlugInName();
// The build's date and time, the version the host shows.
const char* TolvekVersionText();

// The uuids in their 8-4-4-4-12 upper-case text form.
inline constexpr const wchar_t* TolvekPlugInUuidText = L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F605";
inline constexpr const wchar_t* TolvekPipelineUuidText = L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F606";
inline constexpr const wchar_t* TolvekDisplayModeUuidText = L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F607";
// The render engine before the host's engine was read.
inline constexpr const wchar_t* TolvekUnknownEngineUuidText = L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F6FF";

const KV_UUID& TolvekPlugInUuid();
const KV_UUID& TolvekPipelineUuid();
const KV_UUID& TolvekDisplayModeUuid();
const KV_UUID& TolvekUnknownEngineUuid();

// The older renderer's plug-in uuid, which is also the id of its render
// engine, and the camera-tracking plug-in's uuid.
const KV_UUID& TolvekPalvio2EngineUuid();
const KV_UUID& TolvekVispundPlugInUuid();
