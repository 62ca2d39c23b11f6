// The sampler and image-operation pool interfaces keep the slots of their
// published order, so that a client built against those headers calls the
// function it names; operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/ImgOpWorkDispatch.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Render;
using testing::IsEmpty;

namespace {

// The entries stand in slot order, so the test pins each operation to its neighbours. C++ has no
// pointer to a destructor, which is why that slot has an entry of its own kind while the others
// name a member function. StartPassTest and WaitPassTest close the list; a new operation goes
// after them, here and in the interface.
TEST(InterfaceSlotTests, AdaptiveFrameSamplerKeepsItsPublishedOrder) {
  // Matching with IsEmpty instead of testing a bool makes a failure print what MisplacedOperations
  // returned.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Init", &IAdaptiveFrameSampler::Init),
                  Listed("Shutdown", &IAdaptiveFrameSampler::Shutdown),
                  Listed("InitPassSequence", &IAdaptiveFrameSampler::InitPassSequence),
                  Listed("SetPassResult", &IAdaptiveFrameSampler::SetPassResult),
                  Listed("AcquireLock", &IAdaptiveFrameSampler::AcquireLock),
                  Listed("ReleaseLock", &IAdaptiveFrameSampler::ReleaseLock),
                  Listed("GetControlTexture", &IAdaptiveFrameSampler::GetControlTexture),
                  Listed("GetAFSampleData", &IAdaptiveFrameSampler::GetAFSampleData),
                  Listed("GetDisplayChanList", &IAdaptiveFrameSampler::GetDisplayChanList),
                  Listed("SetDisplayChan", &IAdaptiveFrameSampler::SetDisplayChan),
                  Listed("GetDisplayDataServer", &IAdaptiveFrameSampler::GetDisplayDataServer),
                  Listed("StartPassTest", &IAdaptiveFrameSampler::StartPassTest),
                  Listed("WaitPassTest", &IAdaptiveFrameSampler::WaitPassTest),
              }),
              IsEmpty());
}

// The pool's interface has no virtual destructor: its first operation is slot 0.
TEST(InterfaceSlotTests, ImageOperationPoolKeepsItsPublishedOrder) {
  // Init leads because there is no destructor entry to come before it. Giving this interface a
  // virtual destructor ahead of Init would move each operation, and moving entries here to follow
  // a changed header would only hide such a break from the test.
  EXPECT_THAT(MisplacedOperations({
                  Listed("Init", &IImgOpWorkDispatch::Init),
                  Listed("Shutdown", &IImgOpWorkDispatch::Shutdown),
                  Listed("Dispatch", &IImgOpWorkDispatch::Dispatch),
                  Listed("GetNumThreads", &IImgOpWorkDispatch::GetNumThreads),
                  Listed("GetNumPackages", &IImgOpWorkDispatch::GetNumPackages),
                  Listed("DispatchJoined", &IImgOpWorkDispatch::DispatchJoined),
                  Listed("DispatchDetached", &IImgOpWorkDispatch::DispatchDetached),
                  Listed("WaitDetached", &IImgOpWorkDispatch::WaitDetached),
              }),
              IsEmpty());
}

// Work units are checked like the pool, although the list is just the destructor and one
// operation.
TEST(InterfaceSlotTests, ImageOperationUnitKeepsItsPublishedOrder) {
  // Execute has to come straight after the destructor, so a further operation of the unit belongs
  // behind Execute.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Execute", &IImgOpWorkUnit::Execute),
              }),
              IsEmpty());
}

}  // namespace
