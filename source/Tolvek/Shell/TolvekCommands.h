#pragma once
// The plug-in's commands. Each is one static object of the module (the
// host registers a command when it is constructed).
//
//   VaxilRenderControl      pause, resume, lock and unlock the raytraced view
//   VaxilHUD                hide or show the HUD of every raytraced view
//   VaxilRestart            restart the SDK session
//   TestUseBuiltInShader    flip the built-in surface shader
//   TestVaxilDifferentials  flip ray differentials, then restart
//   TestVaxilForceCPU       flip CPU-only tracing, then restart
//   TestAllowGUIConsole     flip the SDK's window console (next acquisition)
//   TestUseProjectionFuzz   set the fuzz of viewport comparisons
//   TestAllowShadowBiasControl  flip the shadow-bias control
//   ForceShadowBiasToValue      set the forced shadow bias

#include <ulvane/UlvaneCommand.h>

#include "Utilities/QFTString.h"

// Asks until the answer is not an option pick (a pick flips its toggle);
// true when it was Enter alone.
bool TolvekAskOptionsUntilEnter(CUlvaneGetOption& get);

class CCommandTolvekControls : public CUlvaneCommand {
 public:
  // The name is the plug-in's name followed by "RenderControl".
  CCommandTolvekControls();
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return m_name; }
  // 0 after applying the answers, 2 when cancelled or without a client.
  result RunCommand(const CUlvaneCommandContext& context) override;

 private:
  CQFTString m_name;
};

// The name is the plug-in's name followed by "HUD".
class CCommandVaxilOverlay : public CUlvaneCommand {
 public:
  CCommandVaxilOverlay();
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return m_name; }
  // 0 after Enter (the toggle becomes the HUD-visible flag), 2 otherwise.
  result RunCommand(const CUlvaneCommandContext& context) override;

 private:
  CQFTString m_name;
};

class CCommandTolvekRestart : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"VaxilRestart"; }
  result RunCommand(const CUlvaneCommandContext& context) override;
};

class CUseBuiltInShaderCmd : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"TestUseBuiltInShader"; }
  result RunCommand(const CUlvaneCommandContext& context) override;
};

class CDifferentialsCmd : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"TestVaxilDifferentials"; }
  result RunCommand(const CUlvaneCommandContext& context) override;
};

class CForceCPUCmd : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"TestVaxilForceCPU"; }
  result RunCommand(const CUlvaneCommandContext& context) override;
};

class CAllowGUIConsole : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"TestAllowGUIConsole"; }
  result RunCommand(const CUlvaneCommandContext& context) override;
};

// Its three settings are the process's projection fuzz
// (TolvekProjectionFuzz): Enable off, AngleErrorDegrees 2.0 and
// DistanceError 0.05 at start.
class CTestUseProjectionFuzzCmd : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"TestUseProjectionFuzz"; }
  // Asks until the host answers cancel; always 1.
  result RunCommand(const CUlvaneCommandContext& context) override;
};

class CTestAllowShadowBiasControlCmd : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"TestAllowShadowBiasControl"; }
  result RunCommand(const CUlvaneCommandContext& context) override;
};

// A number answer (zero included) is the new bias; any other answer sets
// 0.01. Always succeeds.
class CForceShadowBiasToValueCmd : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override;
  const wchar_t* EnglishCommandName() const override { return L"ForceShadowBiasToValue"; }
  result RunCommand(const CUlvaneCommandContext& context) override;
};
