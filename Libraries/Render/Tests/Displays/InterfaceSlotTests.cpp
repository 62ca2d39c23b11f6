// The frame-buffer, display and tone-map interfaces keep the slots of their
// published order, so that a client built against those headers calls the
// function it names; operations added later come after them.

#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IFrameBufferDisplay.h>
#include <Orvex/Render/IMgrDisplayModes.h>
#include <Orvex/Render/IRenderStatusWindow.h>
#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/ImageFilter.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Render;
using testing::IsEmpty;

namespace {

// A Listed entry ties a printable name to a member pointer, and its place in the braces is the
// place the operation must keep in the interface's function table: the destructor first,
// DeleteThis second, down to NotifyPassCompleted as entry 27. A compiled client calls by place and
// not by name, so a virtual function declared between two of these would send its later calls to a
// neighbour, with no compile or link error. When the test fails, move the declaration in the
// header rather than the entry here.
TEST(InterfaceSlotTests, FrameBufferKeepsItsPublishedOrder) {
  // C++ has no pointer to a destructor, so Destructor() holds its place in the list without one.
  // CopyAttachmentNormalized and SetDisplayAttachment have two overloads each, and the casts
  // choose between them; without a cast the address is ambiguous and does not compile. The cast
  // must match the return type as well: SetDisplayAttachment returns int when given a string and
  // void when given an int. The labels carry the parameter types so that a reported overload can
  // be told from its twin.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("DeleteThis", &IFrameBuffer::DeleteThis),
                  Listed("Init", &IFrameBuffer::Init),
                  Listed("Shutdown", &IFrameBuffer::Shutdown),
                  Listed("Resize", &IFrameBuffer::Resize),
                  Listed("SetFilter", &IFrameBuffer::SetFilter),
                  Listed("GetWidth", &IFrameBuffer::GetWidth),
                  Listed("GetHeight", &IFrameBuffer::GetHeight),
                  Listed("Clear", &IFrameBuffer::Clear),
                  Listed("ClearAttachment", &IFrameBuffer::ClearAttachment),
                  Listed("SetPassInfo", &IFrameBuffer::SetPassInfo),
                  Listed("GetPassInfo", &IFrameBuffer::GetPassInfo),
                  Listed("CopyAttachmentNormalized(const std::string&, Color4fSSE*, IToneMap*)",
                         static_cast<bool (IFrameBuffer::*)(const std::string&, Color4fSSE*, IToneMap*)>(
                             &IFrameBuffer::CopyAttachmentNormalized)),
                  Listed("CopyAttachmentNormalized(int, Color4fSSE*, IToneMap*)",
                         static_cast<bool (IFrameBuffer::*)(int, Color4fSSE*, IToneMap*)>(
                             &IFrameBuffer::CopyAttachmentNormalized)),
                  Listed("GetDisplayDataServer", &IFrameBuffer::GetDisplayDataServer),
                  Listed("GetQVFrameBuffer", &IFrameBuffer::GetQVFrameBuffer),
                  Listed("AddAttachment", &IFrameBuffer::AddAttachment),
                  Listed("RemoveAttachment", &IFrameBuffer::RemoveAttachment),
                  Listed("GetNumAttachments", &IFrameBuffer::GetNumAttachments),
                  Listed("GetAttachment", &IFrameBuffer::GetAttachment),
                  Listed("GetAttachmentIndex", &IFrameBuffer::GetAttachmentIndex),
                  Listed("GetAttachmentName", &IFrameBuffer::GetAttachmentName),
                  Listed("GetAttachmentFormat", &IFrameBuffer::GetAttachmentFormat),
                  Listed("GetAttachmentDataType", &IFrameBuffer::GetAttachmentDataType),
                  Listed("SetDisplayAttachment(const std::string&)",
                         static_cast<int (IFrameBuffer::*)(const std::string&)>(&IFrameBuffer::SetDisplayAttachment)),
                  Listed("SetDisplayAttachment(int)",
                         static_cast<void (IFrameBuffer::*)(int)>(&IFrameBuffer::SetDisplayAttachment)),
                  Listed("NotifyPassCompleted", &IFrameBuffer::NotifyPassCompleted),
              }),
              IsEmpty());
}

// The destructor is the eighth entry here, not the first, because a virtual destructor takes its
// place from where it is declared. Moving it to the top of the class, as a tidy-up might, would
// push GetWidth through ScaleColors down by one. GetLock follows the destructor and has to stay
// behind it.
TEST(InterfaceSlotTests, DisplayDataServerKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Listed("GetWidth", &IDisplayDataServer::GetWidth),
                  Listed("GetHeight", &IDisplayDataServer::GetHeight),
                  Listed("GetBytes", &IDisplayDataServer::GetBytes),
                  Listed("GetFloats", &IDisplayDataServer::GetFloats),
                  Listed("GetFloatBuffer", &IDisplayDataServer::GetFloatBuffer),
                  Listed("NormalizeByAlpha", &IDisplayDataServer::NormalizeByAlpha),
                  Listed("ScaleColors", &IDisplayDataServer::ScaleColors),
                  Destructor(),
                  Listed("GetLock", &IDisplayDataServer::GetLock),
              }),
              IsEmpty());
}

// InitSession, InitPass, Shutdown and MapColors hold places two to five, so a new operation
// belongs after MapColors, even if it would read better beside the Init functions.
TEST(InterfaceSlotTests, ToneMapKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("InitSession", &IToneMap::InitSession),
                  Listed("InitPass", &IToneMap::InitPass),
                  Listed("Shutdown", &IToneMap::Shutdown),
                  Listed("MapColors", &IToneMap::MapColors),
              }),
              IsEmpty());
}

// One list spans two interfaces: the first two operations are named through IQVFrameBufferFilter,
// the last three through IImageFilter, with the destructor between them. A virtual function added
// to IQVFrameBufferFilter would therefore disturb more than that interface, since
// HasNegativeLobes, HasVariableSize and SetRadius are expected right after these three entries.
TEST(InterfaceSlotTests, ImageFilterKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Listed("GetRadius", &IQVFrameBufferFilter::GetRadius),
                  Listed("GetValueAtRadius", &IQVFrameBufferFilter::GetValueAtRadius),
                  Destructor(),
                  Listed("HasNegativeLobes", &IImageFilter::HasNegativeLobes),
                  Listed("HasVariableSize", &IImageFilter::HasVariableSize),
                  Listed("SetRadius", &IImageFilter::SetRadius),
              }),
              IsEmpty());
}

// Many of these setters have similar names, and reordering their declarations, say to sort them or
// to group the radii, still compiles. If SetAOLimitRadius and SetAOMaxRadius, entries 10 and 11,
// changed places, an already built client setting one would reach the other. New settings go after
// SetSLReflectFilterColor, even when they belong to the AO or IBL group.
TEST(InterfaceSlotTests, DisplayModesKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Init", &IMgrDisplayModes::Init),
                  Listed("Shutdown", &IMgrDisplayModes::Shutdown),
                  Listed("SetDisplayMode", &IMgrDisplayModes::SetDisplayMode),
                  Listed("GetDisplayMode", &IMgrDisplayModes::GetDisplayMode),
                  Listed("NotifySceneChanged", &IMgrDisplayModes::NotifySceneChanged),
                  Listed("NotifyShadersChanged", &IMgrDisplayModes::NotifyShadersChanged),
                  Listed("SetTransparencyAccumulatorShader", &IMgrDisplayModes::SetTransparencyAccumulatorShader),
                  Listed("SetAOMaxRays", &IMgrDisplayModes::SetAOMaxRays),
                  Listed("SetAOLimitRadius", &IMgrDisplayModes::SetAOLimitRadius),
                  Listed("SetAOMaxRadius", &IMgrDisplayModes::SetAOMaxRadius),
                  Listed("SetAOShowReversedNormals", &IMgrDisplayModes::SetAOShowReversedNormals),
                  Listed("SetAOColors", &IMgrDisplayModes::SetAOColors),
                  Listed("SetIBLTexture", &IMgrDisplayModes::SetIBLTexture),
                  Listed("SetSLLightDirection", &IMgrDisplayModes::SetSLLightDirection),
                  Listed("SetSLLightColor", &IMgrDisplayModes::SetSLLightColor),
                  Listed("SetSLAmbientColor", &IMgrDisplayModes::SetSLAmbientColor),
                  Listed("SetSLShadowOn", &IMgrDisplayModes::SetSLShadowOn),
                  Listed("SetSLShadowIntens", &IMgrDisplayModes::SetSLShadowIntens),
                  Listed("SetSLLimitRadius", &IMgrDisplayModes::SetSLLimitRadius),
                  Listed("SetSLRadius", &IMgrDisplayModes::SetSLRadius),
                  Listed("SetSLDiffuseColor", &IMgrDisplayModes::SetSLDiffuseColor),
                  Listed("SetSLSpecularOn", &IMgrDisplayModes::SetSLSpecularOn),
                  Listed("SetSLSpecularGloss", &IMgrDisplayModes::SetSLSpecularGloss),
                  Listed("SetSLReflectOn", &IMgrDisplayModes::SetSLReflectOn),
                  Listed("SetSLReflectFilterColor", &IMgrDisplayModes::SetSLReflectFilterColor),
              }),
              IsEmpty());
}

// The 20 operations that the embedded and floating displays share, kept in one list so that the
// three display tests cannot disagree about them. Each call returns a new vector, which a test may
// extend without affecting the others. The end of this list is not a free place for additions: a
// derived interface's own functions start right after it, so a 21st function in
// IFrameBufferDisplay would shift all the operations the two derived interfaces add.
std::vector<ListedOperation> FrameBufferDisplayOrder() {
  return {
      Destructor(),
      Listed("DeleteThis", &IFrameBufferDisplay::DeleteThis),
      Listed("Attach", &IFrameBufferDisplay::Attach),
      Listed("Create", &IFrameBufferDisplay::Create),
      Listed("Update", &IFrameBufferDisplay::Update),
      Listed("Show", &IFrameBufferDisplay::Show),
      Listed("Hide", &IFrameBufferDisplay::Hide),
      Listed("GetStatusWindow", &IFrameBufferDisplay::GetStatusWindow),
      Listed("GetMgrDisplayModes", &IFrameBufferDisplay::GetMgrDisplayModes),
      Listed("SetFrameBuffer", &IFrameBufferDisplay::SetFrameBuffer),
      Listed("SetMgrDisplayModes", &IFrameBufferDisplay::SetMgrDisplayModes),
      Listed("SetToneMap", &IFrameBufferDisplay::SetToneMap),
      Listed("SetAdaptiveFrameSampler", &IFrameBufferDisplay::SetAdaptiveFrameSampler),
      Listed("SetGamma", &IFrameBufferDisplay::SetGamma),
      Listed("GetGamma", &IFrameBufferDisplay::GetGamma),
      Listed("AddListener", &IFrameBufferDisplay::AddListener),
      Listed("RemoveListener", &IFrameBufferDisplay::RemoveListener),
      Listed("SetMouseHandler", &IFrameBufferDisplay::SetMouseHandler),
      Listed("ScreenToImage", &IFrameBufferDisplay::ScreenToImage),
      Listed("ImageToScreen", &IFrameBufferDisplay::ImageToScreen),
  };
}

// Checks the shared part by itself. When this fails along with the embedded and floating tests,
// look first at IFrameBufferDisplay; when only one of those fails, look at what that interface
// adds.
TEST(InterfaceSlotTests, FrameBufferDisplayKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations(FrameBufferDisplayOrder()), IsEmpty());
}

// The embedded display's nine operations continue the shared 20, so SetStatusWindow is expected as
// entry 21 and RemoveMenuItem as entry 29. Checking them behind the shared list, rather than
// alone, also catches a change in the base that moves them.
TEST(InterfaceSlotTests, EmbeddedDisplayKeepsItsPublishedOrder) {
  using E = IFrameBufferDisplayEmbedded;
  EXPECT_THAT(MisplacedOperations(FollowedBy(FrameBufferDisplayOrder(), {
                  Listed("SetStatusWindow", &E::SetStatusWindow),
                  Listed("FitParentToImage", &E::FitParentToImage),
                  Listed("ParentResized", &E::ParentResized),
                  Listed("GetViewSize", &E::GetViewSize),
                  Listed("Zoom", &E::Zoom),
                  Listed("EnablePopupMenu", &E::EnablePopupMenu),
                  Listed("DisablePopupMenu", &E::DisablePopupMenu),
                  Listed("AddMenuItem", &E::AddMenuItem),
                  Listed("RemoveMenuItem", &E::RemoveMenuItem),
              })),
              IsEmpty());
}

// The floating display's seven operations also begin at entry 21, in the places where the embedded
// display has different ones. AddMenuItem is entry 26 here but 28 in the embedded interface, so a
// pointer to one kind must not be reinterpreted as the other, although both have a function of
// that name.
TEST(InterfaceSlotTests, FloatingDisplayKeepsItsPublishedOrder) {
  using F = IFrameBufferDisplayFloating;
  EXPECT_THAT(MisplacedOperations(FollowedBy(FrameBufferDisplayOrder(), {
                  Listed("DisableClose", &F::DisableClose),
                  Listed("EnableClose", &F::EnableClose),
                  Listed("GetWindowHandle", &F::GetWindowHandle),
                  Listed("SetTitle", &F::SetTitle),
                  Listed("BringToFront", &F::BringToFront),
                  Listed("AddMenuItem", &F::AddMenuItem),
                  Listed("RemoveMenuItem", &F::RemoveMenuItem),
              })),
              IsEmpty());
}

// A class that overrides these operations carries its own table in this order, so a change would
// break built implementations as well as built callers.
TEST(InterfaceSlotTests, DisplayListenerKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("OnDisplayDestroyed", &IDisplayNotifyCallback::OnDisplayDestroyed),
                  Listed("OnDisplayEvent", &IDisplayNotifyCallback::OnDisplayEvent),
              }),
              IsEmpty());
}

// The mouse hook's one operation is its first slot: the display never
// deletes a hook, so the hook has no destructor in its table.
TEST(InterfaceSlotTests, MouseHandlerKeepsItsPublishedOrder) {
  // A virtual destructor declared ahead of HandleMouse would take the first place and push the
  // operation to the second.
  EXPECT_THAT(MisplacedOperations({
                  Listed("HandleMouse", &IDisplayMouseHandler::HandleMouse),
              }),
              IsEmpty());
}

// GetHeight comes before GetWidth here, the reverse of IFrameBuffer and IDisplayDataServer.
// Aligning the header with those two would compile, yet built clients would then receive the width
// when they ask for the height.
TEST(InterfaceSlotTests, StatusWindowKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("DeleteThis", &IRenderStatusWindow::DeleteThis),
                  Listed("Init", &IRenderStatusWindow::Init),
                  Listed("Destroy", &IRenderStatusWindow::Destroy),
                  Listed("Show", &IRenderStatusWindow::Show),
                  Listed("Hide", &IRenderStatusWindow::Hide),
                  Listed("GetHeight", &IRenderStatusWindow::GetHeight),
                  Listed("GetWidth", &IRenderStatusWindow::GetWidth),
                  Listed("ParentWindowResized", &IRenderStatusWindow::ParentWindowResized),
                  Listed("SetIsHardwareAccelerated", &IRenderStatusWindow::SetIsHardwareAccelerated),
                  Listed("SetPassInfo", &IRenderStatusWindow::SetPassInfo),
              }),
              IsEmpty());
}

}  // namespace
