// The scene server's interface keeps the slots of its published order, so
// that a translator built against that header calls the function it names;
// operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Base/ITolvekSceneServer.h"

#include "../../../../Libraries/Core/Tests/Support/VirtualSlot.h"

using testing::IsEmpty;

namespace {

// A caller built against the header reaches an operation by its place in the virtual table, not by
// its name. A new virtual put between Init and Shutdown, say, would move Shutdown and the
// operations after it one slot on, while a translator built earlier would go on calling the old
// slots.
TEST(InterfaceSlotTests, SceneServerKeepsItsPublishedOrder) {
  using S = ITolvekSceneServer;
  // The order of this list is what is being tested, the destructor included, so it must not be
  // sorted or regrouped to match a rearranged header. Removing or renaming an operation already
  // stops the test from compiling, since its member pointer is taken here. The matcher asks for an
  // empty result, and a failure prints what the result holds.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Init", &S::Init),
                  Listed("Shutdown", &S::Shutdown),
                  Listed("GetView", &S::GetView),
                  Listed("LockPelkViewData", &S::LockPelkViewData),
                  Listed("UnlockPelkViewData", &S::UnlockPelkViewData),
                  Listed("LockPelkDocumentData", &S::LockPelkDocumentData),
                  Listed("UnlockPelkDocumentData", &S::UnlockPelkDocumentData),
                  Listed("GetSession", &S::GetSession),
                  Listed("LockRenderSettings", &S::LockRenderSettings),
                  Listed("UnlockRenderSettings", &S::UnlockRenderSettings),
                  Listed("GetDefaultPrimitive", &S::GetDefaultPrimitive),
                  Listed("GetEnvironmentPrimitive", &S::GetEnvironmentPrimitive),
                  Listed("GetWorldToCamera", &S::GetWorldToCamera),
                  Listed("GetSceneBoundingBox", &S::GetSceneBoundingBox),
                  Listed("GetNoiseTables", &S::GetNoiseTables),
                  Listed("GetEnvironmentTexture", &S::GetEnvironmentTexture),
                  Listed("GetLightManager", &S::GetLightManager),
                  Listed("GetGIIntegrator", &S::GetGIIntegrator),
                  Listed("Atmosphere", &S::Atmosphere),
                  Listed("CreateLights", &S::CreateLights),
                  Listed("AddAllObjects", &S::AddAllObjects),
                  Listed("GetDocument", &S::GetDocument),
                  Listed("GetCaptureTransform", &S::GetCaptureTransform),
              }),
              IsEmpty());
}

}  // namespace
