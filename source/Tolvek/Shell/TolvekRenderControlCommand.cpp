/*
 * Lets the user switch rendering and locking of the plug-in's top client from the command line.
 * The toggles work on local copies, which reach the client only after Enter; any other ending
 * leaves it as it was.
 */
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekCommands.h"
#include "Shell/TolvekPalvioClient.h"
#include "Shell/TolvekPlugIn.h"

// A picked option has flipped its value already; Enter applies.
bool TolvekAskOptionsUntilEnter(CUlvaneGetOption& get) {
  for (;;) {
    const CUlvaneGet::result answer = get.GetOption();
    if (answer == CUlvaneGet::option) continue;
    return answer == CUlvaneGet::nothing;
  }
}

CCommandTolvekControls::CCommandTolvekControls() : m_name(CQFTString(TolvekPlugInName()) + L"RenderControl") {}

KV_UUID CCommandTolvekControls::CommandUUID() const { return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F620"); }

CUlvaneCommand::result CCommandTolvekControls::RunCommand(const CUlvaneCommandContext& context) {
  const CQFTString name(TolvekPlugInName());
  CUlvaneGetOption get;
  get.SetCommandPrompt(name + L" render control");
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  ITolvekPalvioClient* client = plugIn ? plugIn->TopClient() : nullptr;
  if (!client) {
    UlvaneApp().PrintText(std::wstring(name + L" is not active\n"));
    return nothing;
  }
  // Shown as the opposite of the client's paused state, and turned round again when applied.
  bool render = !client->IsPaused();
  bool locked = client->IsLocked();
  get.AddCommandOptionToggle(L"Render", L"No", L"Yes", render, &render);
  get.AddCommandOptionToggle(L"Locked", L"No", L"Yes", locked, &locked);
  // Without this Enter would not give the answer "nothing", the one that applies the choices.
  get.AcceptNothing(true);
  if (!TolvekAskOptionsUntilEnter(get)) return nothing;
  // Fetched again because the top client may have changed or gone while the prompt was open.
  client = plugIn->TopClient();
  if (!client) return nothing;
  client->SetPaused(!render);
  client->SetLocked(locked);
  if (CUlvaneDoc* doc = context.Document()) doc->Regen();
  return success;
}
