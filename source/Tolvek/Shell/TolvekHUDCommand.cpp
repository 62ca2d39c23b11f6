/*
 * Shows or hides the HUD from a command prompt: one toggle starts at the current visibility, and
 * Enter applies it and regenerates the document.
 */
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekCommands.h"
#include "Shell/TolvekHUD.h"

CCommandVaxilOverlay::CCommandVaxilOverlay() : m_name(CQFTString(TolvekPlugInName()) + L"HUD") {}

KV_UUID CCommandVaxilOverlay::CommandUUID() const { return KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F630"); }

CUlvaneCommand::result CCommandVaxilOverlay::RunCommand(const CUlvaneCommandContext& context) {
  CUlvaneGetOption get;
  get.SetCommandPrompt(CQFTString(TolvekPlugInName()) + L" HUD");
  bool visible = CTolvekHUD::IsVisible();
  // The toggle works on a local, so leaving without Enter keeps the HUD as it is.
  get.AddCommandOptionToggle(L"Visible", L"No", L"Yes", visible, &visible);
  get.AcceptNothing(true);
  if (!TolvekAskOptionsUntilEnter(get)) return nothing;
  CTolvekHUD::SetVisible(visible);
  if (CUlvaneDoc* doc = context.Document()) doc->Regen();
  return success;
}
