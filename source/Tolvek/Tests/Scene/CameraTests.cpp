// The plug-in's camera entity: readiness, clipping, the effects manager and
// the list of camera instances that refer to it.

#include <gtest/gtest.h>

#include <Orvex/Entities/CameraInstance.h>

#include "Scene/TolvekCamera.h"

namespace {

// Stand-ins for a lens and an effects manager: the camera only stores and
// hands back these pointers, it never calls them.
alignas(16) unsigned char g_lensStorage[16];
// Two slots give the two managers different addresses, so a test can tell a replaced manager from
// the one before it.
alignas(16) unsigned char g_managerStorage[2][16];

Orvex::Effects::IShader* Lens() { return reinterpret_cast<Orvex::Effects::IShader*>(g_lensStorage); }
// The index is not checked: it must be 0 or 1, the slots of the storage above.
Orvex::Effects::IMgrEffects* Manager(int i) {
  return reinterpret_cast<Orvex::Effects::IMgrEffects*>(g_managerStorage[i]);
}

// One row of the readiness table: what is done to a new camera and the answer expected from
// Update. The width and height count only when setDimensions is true; otherwise the camera keeps
// the size it was made with.
struct ReadinessCase {
  const char* name;
  bool giveLens;
  bool setDimensions;
  unsigned width, height;
  bool shutDown;
  bool ready;
};

class CameraReadiness : public ::testing::TestWithParam<ReadinessCase> {};

// The steps run in a fixed order, with the shutdown last, so that it acts on a camera that already
// has its lens and size.
TEST_P(CameraReadiness, UpdateAnswersWhetherTheCameraCanRender) {
  const ReadinessCase& c = GetParam();
  CTolvekCamera camera;
  if (c.giveLens) camera.SetLensShader(Lens());
  if (c.setDimensions) camera.SetRenderDimensions(c.width, c.height);
  if (c.shutDown) camera.Shutdown();
  EXPECT_EQ(camera.Update(), c.ready);
  // A refused update must not drop the lens: with a width of 0 the camera is not ready but still
  // hands the lens back. Only Shutdown takes it away.
  EXPECT_EQ(camera.GetLensShader(), c.giveLens && !c.shutDown ? Lens() : nullptr);
}

// A new camera needs only a lens to be ready, because it starts with a size of 320 by 640. One
// zero dimension is enough to make it unready. The names become part of the test names, so they
// must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CameraReadiness,
                         ::testing::Values(ReadinessCase{"NewWithoutLens", false, false, 0, 0, false, false},
                                           ReadinessCase{"NewWithLens", true, false, 0, 0, false, true},
                                           ReadinessCase{"SizedWithLens", true, true, 64, 48, false, true},
                                           ReadinessCase{"ZeroWidth", true, true, 0, 48, false, false},
                                           ReadinessCase{"ZeroHeight", true, true, 64, 0, false, false},
                                           ReadinessCase{"SizedWithoutLens", false, true, 64, 48, false, false},
                                           ReadinessCase{"ShutDownAfterLens", true, true, 64, 48, true, false}),
                         [](const ::testing::TestParamInfo<ReadinessCase>& info) { return info.param.name; });

// Width and height differ in each pair, so swapped arguments or getters would show.
TEST(Camera, DimensionsAreKeptInArgumentOrderAndZeroedByShutdown) {
  CTolvekCamera camera;
  EXPECT_EQ(camera.GetWidth(), 320u);
  EXPECT_EQ(camera.GetHeight(), 640u);
  camera.SetRenderDimensions(64, 48);
  EXPECT_EQ(camera.GetWidth(), 64u);
  EXPECT_EQ(camera.GetHeight(), 48u);
  // A manager is set first, so the null after Shutdown shows that it was cleared.
  ASSERT_TRUE(camera.SetMgrEffects(Manager(0)));
  camera.Shutdown();
  EXPECT_EQ(camera.GetWidth(), 0u);
  EXPECT_EQ(camera.GetHeight(), 0u);
  EXPECT_EQ(camera.GetMgrEffects(), nullptr);
}

TEST(Camera, ClippingIsHandedBackAsStored) {
  CTolvekCamera camera;
  Orvex::Entities::ICamera::ClipMode mode{};
  // Both start at 0, so the default distances checked below can only have come from GetClipping.
  float nearClip = 0, farClip = 0;
  camera.GetClipping(mode, nearClip, farClip);
  EXPECT_EQ(static_cast<int>(mode), 0);
  EXPECT_FLOAT_EQ(nearClip, 0.1f);
  EXPECT_FLOAT_EQ(farClip, 100000.0f);

  camera.SetClipping(Orvex::Entities::ICamera::ClipMode(1), 2.5f, 900.0f);
  camera.GetClipping(mode, nearClip, farClip);
  EXPECT_EQ(static_cast<int>(mode), 1);
  // 2.5 and 900 are exact as floats, so plain equality holds.
  EXPECT_EQ(nearClip, 2.5f);
  EXPECT_EQ(farClip, 900.0f);
}

// Null is refused both with and without a manager in place, while another manager replaces the
// first directly, with no clearing between.
TEST(Camera, NullEffectsManagerIsRefusedAndKeepsThePreviousOne) {
  CTolvekCamera camera;
  EXPECT_FALSE(camera.SetMgrEffects(nullptr));
  EXPECT_EQ(camera.GetMgrEffects(), nullptr);
  EXPECT_TRUE(camera.SetMgrEffects(Manager(0)));
  EXPECT_FALSE(camera.SetMgrEffects(nullptr));
  EXPECT_EQ(camera.GetMgrEffects(), Manager(0));
  EXPECT_TRUE(camera.SetMgrEffects(Manager(1)));
  EXPECT_EQ(camera.GetMgrEffects(), Manager(1));
}

TEST(Camera, InstancesAreListedInOrderAndRemovedWithEveryEntry) {
  CTolvekCamera camera;
  Orvex::Entities::CameraInstance first, second;
  EXPECT_EQ(camera.GetHeadCameraInstanceReference(), nullptr);
  EXPECT_EQ(camera.GetReferenceCount(), 0);
  EXPECT_FALSE(camera.HasReferences());

  camera.AddCameraInstanceReference(&first);
  camera.AddCameraInstanceReference(&second);
  camera.AddCameraInstanceReference(&first);
  EXPECT_EQ(camera.GetReferenceCount(), 3);
  EXPECT_EQ(camera.GetHeadCameraInstanceReference(), &first);

  // The list holds first, second, first. One removal takes out both entries of first, so the count
  // falls from 3 to 1 and second becomes the head.
  camera.RemoveCameraInstanceReference(&first);
  EXPECT_EQ(camera.GetReferenceCount(), 1);
  EXPECT_EQ(camera.GetHeadCameraInstanceReference(), &second);

  camera.Shutdown();
  // Shutdown leaves the instance list alone; the entry for second stays until the list is cleared
  // explicitly.
  EXPECT_TRUE(camera.HasReferences());
  camera.ClearCameraInstanceReferences();
  EXPECT_FALSE(camera.HasReferences());
  EXPECT_EQ(camera.GetHeadCameraInstanceReference(), nullptr);
}

TEST(Camera, InstanceRegisteredTwiceAndRemovedOnceLeavesNone) {
  CTolvekCamera camera;
  // Declared after the camera, so it is destroyed first and its camera pointer never outlives the
  // camera.
  Orvex::Entities::CameraInstance instance;
  instance.SetCamera(&camera);
  camera.AddCameraInstanceReference(&instance);
  camera.AddCameraInstanceReference(&instance);
  camera.RemoveCameraInstanceReference(&instance);
  EXPECT_EQ(camera.GetReferenceCount(), 0);
  // Removal changes the camera's list only; the instance still points to its camera.
  EXPECT_EQ(instance.GetCamera(), &camera);
}

}  // namespace
