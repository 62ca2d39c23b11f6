#pragma once
// A fingerprint of the host render settings that decide the environment;
// when it changes, the environment is sent to the scene again.

#include <cstdint>

class KV_3dmRenderSettings;

uint32_t TolvekRenderSettingsCRC(const KV_3dmRenderSettings& settings);
