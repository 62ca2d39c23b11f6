/*
 * Implements the restart command and the commands that change test settings. Most of them go
 * through Flip, which inverts one process-wide flag and prints its new state. The flags for
 * differentials and CPU use are followed by a restart of the session, because they are read when
 * the ray-tracing context is built. The projection fuzz and the forced shadow bias take values
 * from an option prompt instead and restart nothing.
 */
#include <ulvane/UlvaneApp.h>

#include "Base/TolvekTestFlags.h"
#include "Shell/TolvekCommands.h"
#include "Shell/TolvekPlugIn.h"

namespace {
// Flips a test setting and prints the text of its new state.
bool Flip(bool (*get)(), void (*set)(bool), const wchar_t* onText, const wchar_t* offText) {
  // The new state is the inverse of the stored one, so running a command twice restores the
  // setting. The texts belong to the flag's own sense: onText is printed when the flag has become
  // true.
  const bool on = !get();
  set(on);
  UlvaneApp().PrintText(on ? onText : offText);
  return on;
}

void RestartSession(const CUlvaneCommandContext& context) {
  // The result of the restart is dropped: the commands using this report success once the flag has
  // changed, even if no plug-in exists or the restart fails.
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->Restart(context.Document());
}
}  // namespace

KV_UUID CCommandTolvekRestart::CommandUUID() const { return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F621"); }

CUlvaneCommand::result CCommandTolvekRestart::RunCommand(const CUlvaneCommandContext& context) {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  // Unlike the flag commands, this one reports failure when there is no plug-in or the restart
  // does not succeed.
  return plugIn && plugIn->Restart(context.Document()) ? success : failure;
}

KV_UUID CUseBuiltInShaderCmd::CommandUUID() const { return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F622"); }

CUlvaneCommand::result CUseBuiltInShaderCmd::RunCommand(const CUlvaneCommandContext& context) {
  (void)context;
  Flip(&TolvekUseBuiltInShader, &TolvekSetUseBuiltInShader, L"Using built in shader\n", L"Using custom shader\n");
  return success;
}

KV_UUID CDifferentialsCmd::CommandUUID() const { return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F623"); }

CUlvaneCommand::result CDifferentialsCmd::RunCommand(const CUlvaneCommandContext& context) {
  // The flag is negative: true means differentials are off, so the first text is the one that says
  // disabled.
  Flip(&TolvekDifferentialsOff, &TolvekSetDifferentialsOff, L"Vaxil will run with differentials disabled.",
       L"Vaxil will run with differentials enabled.");
  // Must follow the flip, so that the new context is built with the new value.
  RestartSession(context);
  return success;
}

KV_UUID CForceCPUCmd::CommandUUID() const { return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F624"); }

CUlvaneCommand::result CForceCPUCmd::RunCommand(const CUlvaneCommandContext& context) {
  Flip(&TolvekForceCpu, &TolvekSetForceCpu, L"Vaxil will use CPU only.",
       L"Vaxil will use hardware acceleration if available.");
  RestartSession(context);
  return success;
}

KV_UUID CAllowGUIConsole::CommandUUID() const { return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F625"); }

CUlvaneCommand::result CAllowGUIConsole::RunCommand(const CUlvaneCommandContext& context) {
  (void)context;
  Flip(&TolvekAllowGUIConsole, &TolvekSetAllowGUIConsole, L"GUI console enabled\n", L"GUI console disabled\n");
  return success;
}

KV_UUID CTestUseProjectionFuzzCmd::CommandUUID() const {
  return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F626");
}

CUlvaneCommand::result CTestUseProjectionFuzzCmd::RunCommand(const CUlvaneCommandContext& context) {
  (void)context;
  // A reference to the shared settings: each picked option takes effect at once, with no final
  // step that applies them.
  TolvekProjectionFuzzSettings& fuzz = TolvekProjectionFuzz();
  for (;;) {
    CUlvaneGetOption get;
    get.SetCommandPrompt(L"Select option");
    // The locals are loaded again in every round, so the prompt shows the values stored by the
    // round before.
    bool enable = fuzz.Enable;
    double distance = fuzz.DistanceError;
    double angle = fuzz.AngleErrorDegrees;
    const int enableIndex = get.AddCommandOptionToggle(L"Enable", L"Off", L"On", enable, &enable);
    const int distanceIndex = get.AddCommandOptionNumber(L"DistanceError", &distance, nullptr, false, 0.0);
    const int angleIndex = get.AddCommandOptionNumber(L"AngleErrorDegrees", &angle, nullptr, false, 0.0);
    // Cancelling is the only way out of the loop. It undoes nothing, and the command's result is
    // cancel even when settings were changed.
    if (get.GetOption() == CUlvaneGet::cancel) break;
    const CUlvaneCommandOption* option = get.Option();
    // An answer that picked no option just asks again.
    if (!option) continue;
    if (option->m_option_index == enableIndex) {
      fuzz.Enable = enable;
      UlvaneApp().PrintText(enable ? L"Using projection fuzz" : L"Not using projection fuzz");
    } else if (option->m_option_index == distanceIndex) {
      fuzz.DistanceError = get.Number();
    } else if (option->m_option_index == angleIndex) {
      fuzz.AngleErrorDegrees = get.Number();
    }
  }
  return cancel;
}

KV_UUID CTestAllowShadowBiasControlCmd::CommandUUID() const {
  return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F627");
}

CUlvaneCommand::result CTestAllowShadowBiasControlCmd::RunCommand(const CUlvaneCommandContext& context) {
  (void)context;
  Flip(&TolvekShadowBiasControl, &TolvekSetShadowBiasControl, L"Shadow bias control enabled\n",
       L"Shadow bias control disabled\n");
  return success;
}

KV_UUID CForceShadowBiasToValueCmd::CommandUUID() const {
  return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F628");
}

CUlvaneCommand::result CForceShadowBiasToValueCmd::RunCommand(const CUlvaneCommandContext& context) {
  (void)context;
  CUlvaneGetOption get;
  get.SetCommandPrompt(L"Give the shadow bias: ");
  get.AcceptNumber(true);
  const bool number = get.GetOption() == CUlvaneGet::number;
  // Typing 0.05 stores 0.05; every other ending of the prompt, a cancel included, stores 0.01. The
  // command reports success either way.
  TolvekSetForcedShadowBias(number ? static_cast<float>(get.Number()) : 0.01f);
  return success;
}
