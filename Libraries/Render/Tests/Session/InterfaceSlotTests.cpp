// The session, renderer and control interfaces keep the slots of their
// published order, so that a client built against those headers calls the
// function it names; operations added later come after them.

#include <Orvex/Render/IMgrChange.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/IView.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Render;
using testing::IsEmpty;

namespace {

// A compiled client calls a virtual function by its position in the table, not by its name. If two
// operations swap places, both sides still build and link, but the client's RenderFrame lands in
// something else. The order of the entries is therefore the expectation itself: put one in the
// middle and the entries below it are checked against a later position.
TEST(InterfaceSlotTests, ViewKeepsItsPublishedOrder) {
  // The virtual destructor leads the list because it takes up the start of the table: two entries
  // under the Itanium C++ ABI, one under Microsoft's. Matching with IsEmpty rather than a plain
  // true or false makes a failure print what the returned container holds.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("RenderFrame", &IView::RenderFrame),
                  Listed("ShutdownRenderer", &IView::ShutdownRenderer),
                  Listed("AbortRender", &IView::AbortRender),
                  Listed("UpdateAndRestartRenderer", &IView::UpdateAndRestartRenderer),
                  Listed("RequireRestart", &IView::RequireRestart),
                  Listed("AcquireRenderLock", &IView::AcquireRenderLock),
                  Listed("ReleaseRenderLock", &IView::ReleaseRenderLock),
                  Listed("RegisterNotifyCallback", &IView::RegisterNotifyCallback),
                  Listed("UnRegisterNotifyCallback", &IView::UnRegisterNotifyCallback),
                  Listed("SetRenderStyle", &IView::SetRenderStyle),
                  Listed("GetRenderStyle", &IView::GetRenderStyle),
                  Listed("SetRenderResolution", &IView::SetRenderResolution),
                  Listed("SetRenderRegion", &IView::SetRenderRegion),
                  Listed("SetRenderOrientation", &IView::SetRenderOrientation),
                  Listed("SetMaxNumPasses", &IView::SetMaxNumPasses),
                  Listed("SetMaxNumFractionalPasses", &IView::SetMaxNumFractionalPasses),
                  Listed("SetSamplesPerPixelPerPass", &IView::SetSamplesPerPixelPerPass),
                  Listed("SetNormalizeByAlpha", &IView::SetNormalizeByAlpha),
                  Listed("SetAdaptiveDegradationOn", &IView::SetAdaptiveDegradationOn),
                  Listed("SetTargetInitialPassTime", &IView::SetTargetInitialPassTime),
                  Listed("SetAFSamplerStyle", &IView::SetAFSamplerStyle),
                  Listed("GetAFSamplerStyle", &IView::GetAFSamplerStyle),
                  Listed("SetAFSamplerThreshold", &IView::SetAFSamplerThreshold),
                  Listed("GetAFSamplerThreshold", &IView::GetAFSamplerThreshold),
                  Listed("SetAFSamplerMinPasses", &IView::SetAFSamplerMinPasses),
                  Listed("GetAFSamplerMinPasses", &IView::GetAFSamplerMinPasses),
                  Listed("SetCameraInstance", &IView::SetCameraInstance),
                  Listed("SetImageFilter", &IView::SetImageFilter),
                  Listed("SetEnvironment", &IView::SetEnvironment),
                  Listed("GetFrameBuffer", &IView::GetFrameBuffer),
                  Listed("SetFrameBufferDisplay", &IView::SetFrameBufferDisplay),
                  Listed("GetFrameBufferDisplay", &IView::GetFrameBufferDisplay),
              }),
              IsEmpty());
}

// Many names are shared with IView, but the order is not: Shutdown stands before RenderFrame here
// and after it there, and Pause, Resume and GetState come between RequireRestart and the lock
// pair. The two lists have to be kept apart, and copying the order of one into the other would
// break clients of that interface.
TEST(InterfaceSlotTests, RendererControlKeepsItsPublishedOrder) {
  // Taking the address of the member ties an entry to the declaration. Renaming or removing an
  // operation stops this test from compiling, while moving it still compiles and shows up only
  // when the test runs.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetInterface", &IRendererControl::GetInterface),
                  Listed("Init", &IRendererControl::Init),
                  Listed("Shutdown", &IRendererControl::Shutdown),
                  Listed("RenderFrame", &IRendererControl::RenderFrame),
                  Listed("Abort", &IRendererControl::Abort),
                  Listed("UpdateAndRestart", &IRendererControl::UpdateAndRestart),
                  Listed("RequireRestart", &IRendererControl::RequireRestart),
                  Listed("Pause", &IRendererControl::Pause),
                  Listed("Resume", &IRendererControl::Resume),
                  Listed("GetState", &IRendererControl::GetState),
                  Listed("AcquireRenderLock", &IRendererControl::AcquireRenderLock),
                  Listed("ReleaseRenderLock", &IRendererControl::ReleaseRenderLock),
                  Listed("RegisterNotifyCallback", &IRendererControl::RegisterNotifyCallback),
                  Listed("UnRegisterNotifyCallback", &IRendererControl::UnRegisterNotifyCallback),
                  Listed("GetHeadNotifyCallback", &IRendererControl::GetHeadNotifyCallback),
              }),
              IsEmpty());
}

// GetType is named through InterfaceBase, where it is declared. With single inheritance the
// virtual functions of the base come first in the table, so adding one to the base would push the
// operations listed after GetType along, even with the derived header untouched.
TEST(InterfaceSlotTests, RendererControlInterfaceKeepsItsPublishedOrder) {
  // The six settings from SetMaxNumPasses to SetTargetInitialPassTime follow each other as they do
  // in IView, but start at another position: after Resume here, after SetRenderOrientation there.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &InterfaceBase::GetType),
                  Listed("RenderFrame", &IRendererControlInterfaceMultiPass::RenderFrame),
                  Listed("Shutdown", &IRendererControlInterfaceMultiPass::Shutdown),
                  Listed("Abort", &IRendererControlInterfaceMultiPass::Abort),
                  Listed("UpdateAndRestart", &IRendererControlInterfaceMultiPass::UpdateAndRestart),
                  Listed("RequireRestart", &IRendererControlInterfaceMultiPass::RequireRestart),
                  Listed("Pause", &IRendererControlInterfaceMultiPass::Pause),
                  Listed("Resume", &IRendererControlInterfaceMultiPass::Resume),
                  Listed("SetMaxNumPasses", &IRendererControlInterfaceMultiPass::SetMaxNumPasses),
                  Listed("SetMaxNumFractionalPasses", &IRendererControlInterfaceMultiPass::SetMaxNumFractionalPasses),
                  Listed("SetSamplesPerPixelPerPass", &IRendererControlInterfaceMultiPass::SetSamplesPerPixelPerPass),
                  Listed("SetNormalizeByAlpha", &IRendererControlInterfaceMultiPass::SetNormalizeByAlpha),
                  Listed("SetAdaptiveDegradationOn", &IRendererControlInterfaceMultiPass::SetAdaptiveDegradationOn),
                  Listed("SetTargetInitialPassTime", &IRendererControlInterfaceMultiPass::SetTargetInitialPassTime),
              }),
              IsEmpty());
}

// Calls run the other way for this interface: the client implements it and the library calls into
// the client's object. A reordering would therefore make an already built client receive the wrong
// event instead of making the wrong request.
TEST(InterfaceSlotTests, RendererControlCallbackKeepsItsPublishedOrder) {
  // Slot order is not call order. OnPostRenderFrame stands ahead of the two pass operations
  // although a frame ends after its passes, so sorting the declarations by when they happen would
  // move three of the four.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("OnPreRenderFrame", &IRendererControlNotifyCallback::OnPreRenderFrame),
                  Listed("OnPostRenderFrame", &IRendererControlNotifyCallback::OnPostRenderFrame),
                  Listed("OnPreRenderPass", &IRendererControlNotifyCallback::OnPreRenderPass),
                  Listed("OnPostRenderPass", &IRendererControlNotifyCallback::OnPostRenderPass),
              }),
              IsEmpty());
}

// The renderers made for the session tests override these operations by name and are rebuilt
// together with the header, so they would go on working after a reordering. This list is what
// notices it.
TEST(InterfaceSlotTests, RendererKeepsItsPublishedOrder) {
  // Getters are not paired with their setters as the sampler settings of IView are. Width and
  // height follow SetRenderResolution, while the getters for sampler, frame buffer, display, tone
  // map and camera are gathered at the end, after SetToneMap. Moving a getter next to its setter
  // would shift the operations in between.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetInterface", &IRenderer::GetInterface),
                  Listed("Init", &IRenderer::Init),
                  Listed("Shutdown", &IRenderer::Shutdown),
                  Listed("SetRenderResolution", &IRenderer::SetRenderResolution),
                  Listed("GetRenderWidth", &IRenderer::GetRenderWidth),
                  Listed("GetRenderHeight", &IRenderer::GetRenderHeight),
                  Listed("SetRenderRegion", &IRenderer::SetRenderRegion),
                  Listed("SetRenderOrientation", &IRenderer::SetRenderOrientation),
                  Listed("SetCameraInstance", &IRenderer::SetCameraInstance),
                  Listed("SetEnvironment", &IRenderer::SetEnvironment),
                  Listed("SetAdaptiveFrameSampler", &IRenderer::SetAdaptiveFrameSampler),
                  Listed("SetFrameBufferDisplay", &IRenderer::SetFrameBufferDisplay),
                  Listed("SetToneMap", &IRenderer::SetToneMap),
                  Listed("GetAdaptiveFrameSampler", &IRenderer::GetAdaptiveFrameSampler),
                  Listed("GetFrameBuffer", &IRenderer::GetFrameBuffer),
                  Listed("GetFrameBufferDisplay", &IRenderer::GetFrameBufferDisplay),
                  Listed("GetToneMap", &IRenderer::GetToneMap),
                  Listed("GetCameraInstance", &IRenderer::GetCameraInstance),
              }),
              IsEmpty());
}

// The multi-pass interface is a class with a table of its own, so the check on IRenderer says
// nothing about it, and its few operations need their own list.
TEST(InterfaceSlotTests, RendererInterfaceKeepsItsPublishedOrder) {
  // GetType comes from InterfaceBase here as well as in the control's multi-pass interface. When
  // both tests fail at once, look for a change in that shared base before looking at the derived
  // classes.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &InterfaceBase::GetType),
                  Listed("UpdateEffect", &IRendererInterfaceMultiPass::UpdateEffect),
                  Listed("RenderPass", &IRendererInterfaceMultiPass::RenderPass),
                  Listed("AbortPass", &IRendererInterfaceMultiPass::AbortPass),
              }),
              IsEmpty());
}

// Operation 2 is left to the derived manager.
TEST(InterfaceSlotTests, ChangeManagerKeepsItsPublishedOrder) {
  // Both lock pairs list acquire before release, the update queue's pair ahead of the render
  // lock's. AcquireRenderLock and ReleaseRenderLock also exist in IView and IRendererControl, but
  // the class in front of the name selects the table, so their positions there have no bearing on
  // these. A new operation declared after GetMgrConsole moves none of those above it.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Init", &IMgrChange::Init),
                  Listed("ApplyUpdates", &IMgrChange::ApplyUpdates),
                  Listed("Shutdown", &IMgrChange::Shutdown),
                  Listed("AcquireUpdateQueueLock", &IMgrChange::AcquireUpdateQueueLock),
                  Listed("ReleaseUpdateQueueLock", &IMgrChange::ReleaseUpdateQueueLock),
                  Listed("AcquireRenderLock", &IMgrChange::AcquireRenderLock),
                  Listed("ReleaseRenderLock", &IMgrChange::ReleaseRenderLock),
                  Listed("AddDelegateUpdate", &IMgrChange::AddDelegateUpdate),
                  Listed("RemoveDelegateUpdate", &IMgrChange::RemoveDelegateUpdate),
                  Listed("GetMgrConsole", &IMgrChange::GetMgrConsole),
              }),
              IsEmpty());
}

}  // namespace
