#include "Shell/TolvekWorkState.h"

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneView.h>

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekOnlineRenderer.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"

namespace {
enum Reason { kNone, kNoSession, kNoRenderer, kPassFailed };
Reason g_reported = kNone;

int CannotRender(Reason reason, const wchar_t* text) {
  if (g_reported != reason) UlvaneApp().Print(L"%ls cannot render: %ls\n", TolvekPlugInName(), text);
  g_reported = reason;
  return -1;
}
}  // namespace

int TolvekWorkState() {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  // A plug-in the host has not loaded has no work going on.
  if (!plugIn || !plugIn->IsLoaded()) return 0;
  if (!plugIn->Session()) return CannotRender(kNoSession, L"its rendering session could not be started again.");
  if (CTolvekOnlineRendererPipeline::FramesWithoutRenderer() >= CTolvekOnlineRendererPipeline::kFramesWithoutRendererLimit)
    return CannotRender(kNoRenderer, L"the view got no renderer in 20 frames in a row.");
  auto* pipeline = dynamic_cast<CTolvekOnlineRendererPipeline*>(plugIn->TopClient());
  // Done once the last pass is in the view and its frame has ended on the
  // render thread (so the pass's status line has been posted too), unless
  // a change that came during that pass still waits to restart it.
  const bool done = pipeline && pipeline->GetRenderer() && pipeline->IsCompletedPassShown() &&
                    !pipeline->GetRenderer()->IsFrameRunning() && !pipeline->GetRenderer()->IsRestartDueAfterFrame();
  // A failed pass ends the frame: nothing more comes until something
  // restarts it. Said once however often the host asks.
  if (!done && pipeline && pipeline->GetRenderer() && pipeline->GetRenderer()->EndedShort() &&
      !pipeline->GetRenderer()->IsFrameRunning())
    return CannotRender(kPassFailed, L"its renderer stopped before the last pass (a pass failed).");
  g_reported = kNone;
  if (done) return 1;
  if (!pipeline) return 0;
  // The view draws again when the last pass is there but not yet shown, and
  // when it has no renderer (each frame tries to start one).
  const bool drawAgain = pipeline->GetRenderer() ? pipeline->GetRenderer()->IsCompleted() : !pipeline->IsDisabled();
  CUlvaneView* view = pipeline->GetViewport() ? pipeline->GetViewport()->ParentView() : nullptr;
  if (drawAgain && view && !view->NeedsRedraw()) view->Redraw(0);
  return 0;
}
