// The scene servers before any scene is built: the base's matrix and
// renderer, and the document scene server's copies of the view and of the
// display attributes, its bounds, its depth-of-field block and its view's
// event watcher.

#include <memory>

#include <gtest/gtest.h>

#include <ulvane/UlvaneDisplayAttrs.h>

#include "Scene/TolvekDocumentSceneServer.h"

namespace {

// A scene server with nothing behind it: the getters answer null or an empty box, the unlock calls
// do nothing, and the build steps report success. What the tests below observe therefore comes
// from CTolvekSceneServer itself, which gets a null session.
class BareSceneServer : public CTolvekSceneServer {
 public:
  BareSceneServer() : CTolvekSceneServer(nullptr) {}
  KV_3dmView* GetView() override { return nullptr; }
  CTolvekPelkViewData* LockPelkViewData() override { return nullptr; }
  void UnlockPelkViewData() override {}
  CTolvekPelkDocumentData* LockPelkDocumentData() override { return nullptr; }
  void UnlockPelkDocumentData() override {}
  CTolvekRenderSettings* LockRenderSettings() override { return nullptr; }
  void UnlockRenderSettings() override {}
  Orvex::Entities::DefaultPrimitive* GetEnvironmentPrimitive() override { return nullptr; }
  KV_BoundingBox GetSceneBoundingBox() override { return {}; }
  CTolvekNoiseTables* GetNoiseTables() override { return nullptr; }
  Orvex::Effects::IShader* GetEnvironmentTexture() override { return nullptr; }
  bool CreateLights() override { return true; }
  bool AddAllObjects() override { return true; }
  bool QueueEnvironmentUpdate() override { return true; }
};

TEST(SceneServer, WorldToCameraStartsAsIdentityAndFollowsTheRenderer) {
  BareSceneServer server;
  const float* matrix = server.GetWorldToCamera();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) EXPECT_EQ(matrix[row * 4 + column], row == column ? 1.0f : 0.0f);
  }
  float given[16];
  // Sixteen distinct values, from -3.0 at index 0 to 4.5 at index 15, so a transposed or shifted
  // copy would show. They are multiples of one half, which float holds exactly, so EXPECT_EQ can
  // compare without a tolerance.
  for (int i = 0; i < 16; ++i) given[i] = 0.5f * static_cast<float>(i) - 3.0f;
  server.SetWorldToCamera(given);
  given[0] = 100.0f;  // the server keeps its own copy
  for (int i = 1; i < 16; ++i) EXPECT_EQ(server.GetWorldToCamera()[i], 0.5f * static_cast<float>(i) - 3.0f);
  EXPECT_EQ(server.GetWorldToCamera()[0], -3.0f);
}

TEST(SceneServer, RendererIsForgottenAtShutdown) {
  BareSceneServer server;
  auto* renderer = reinterpret_cast<CTolvekRenderer*>(&server);  // only stored, never called
  server.SetRenderer(renderer);
  EXPECT_EQ(server.GetRenderer(), renderer);
  // Shutdown runs here without a preceding Init, so it has to cope with a server that built
  // nothing.
  server.Shutdown();
  EXPECT_EQ(server.GetRenderer(), nullptr);
}

TEST(SceneServer, BareServerHasNoScene) {
  BareSceneServer server;
  EXPECT_FALSE(server.HasViewChanged());
  EXPECT_EQ(server.Atmosphere(), nullptr);
  EXPECT_FALSE(server.CreateAtmosphere());  // no session to create it with
}

// A camera at (1, 2, 30) looking down the z axis, with parallel projection. Each call builds a
// fresh, equal view, so a test can compare against TestView() after changing its own copy.
KV_3dmView TestView() {
  KV_3dmView view;
  view.m_vp.SetCameraFrame(KV_3dPoint{1, 2, 30}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
  view.m_vp.SetProjection(false);
  view.m_name = L"Top";
  return view;
}

TEST(DocumentSceneServer, KeepsItsOwnCopyOfTheView) {
  KV_3dmView view = TestView();
  CTolvekDocumentSceneServer server(nullptr, view, nullptr, nullptr);
  // Switches the caller's view to perspective after construction. A server holding a reference
  // would now fail the parallel check and the comparison with a fresh TestView().
  view.m_vp.SetProjection(true);
  ASSERT_NE(server.GetView(), nullptr);
  EXPECT_TRUE(server.GetView()->m_vp.IsParallelProjection());
  EXPECT_EQ(server.GetView()->m_vp, TestView().m_vp);
  EXPECT_EQ(server.GetEnvironmentPrimitive(), nullptr);
  EXPECT_EQ(server.GetEnvironmentTexture(), nullptr);
}

// These are the bounds before any document or scene set-up has run: -50 to 50 on each axis,
// centred on the origin.
TEST(DocumentSceneServer, SceneBoundsStartAsAHundredUnitCube) {
  CTolvekDocumentSceneServer server(nullptr, TestView(), nullptr, nullptr);
  const KV_BoundingBox box = server.GetSceneBoundingBox();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ((&box.m_min.x)[axis], -50.0) << axis;
    EXPECT_EQ((&box.m_max.x)[axis], 50.0) << axis;
  }
}

TEST(DocumentSceneServer, DisplayAttributesAreCopiedWhenGivenAndFollowChanges) {
  CDisplayPipelineAttributes attributes;
  // Flipped away from the default, so a server that built its own default attributes instead of
  // copying these would fail the comparison below.
  attributes.m_bShadeSurface = !attributes.m_bShadeSurface;
  CTolvekDocumentSceneServer without(nullptr, TestView(), nullptr, nullptr);
  EXPECT_EQ(without.GetDisplayAttributes(), nullptr);

  CTolvekDocumentSceneServer with(nullptr, TestView(), nullptr, &attributes);
  ASSERT_NE(with.GetDisplayAttributes(), nullptr);
  EXPECT_NE(with.GetDisplayAttributes(), &attributes);
  EXPECT_EQ(with.GetDisplayAttributes()->m_bShadeSurface, attributes.m_bShadeSurface);

  // The caller's flag now differs from the copy, and stays different until
  // OnDisplayAttributesChanged copies again. Passing null there drops the copy, after which the
  // getter answers null as for a server constructed without attributes.
  attributes.m_bShadeSurface = !attributes.m_bShadeSurface;
  EXPECT_NE(with.GetDisplayAttributes()->m_bShadeSurface, attributes.m_bShadeSurface);
  with.OnDisplayAttributesChanged(&attributes);
  EXPECT_EQ(with.GetDisplayAttributes()->m_bShadeSurface, attributes.m_bShadeSurface);
  with.OnDisplayAttributesChanged(nullptr);
  EXPECT_EQ(with.GetDisplayAttributes(), nullptr);
}

TEST(DocumentSceneServer, ViewDataIsAtItsDefaultsAfterInitDocument) {
  CTolvekDocumentSceneServer server(nullptr, TestView(), nullptr, nullptr);
  // InitDocument works without a session while Init does not, so the depth-of-field block can be
  // read although no scene exists.
  ASSERT_TRUE(server.InitDocument());
  EXPECT_FALSE(server.Init());  // without a session there is no scene to build
  CTolvekPelkViewData* data = server.LockPelkViewData();
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->DofOn().AsBool());
  EXPECT_TRUE(data->UseViewTarget().AsBool());
  EXPECT_FLOAT_EQ(data->FStop().AsFloat(), 7.0f);
  // The block's lock is re-entrant for the thread holding it.
  EXPECT_EQ(server.LockPelkViewData(), data);
  // Two locks were taken above, so two unlocks are needed to balance them.
  server.UnlockPelkViewData();
  server.UnlockPelkViewData();
}

TEST(DocumentSceneServer, InitDocumentWatchesItsViewWithItselfAsHandler) {
  std::unique_ptr<CTolvekDocumentSceneServer> server(new CTolvekDocumentSceneServer(nullptr, TestView(), nullptr, nullptr));
  EXPECT_EQ(server->ViewEventWatcher(), nullptr);
  ASSERT_TRUE(server->InitDocument());
  CTolvekViewEventWatcher* watcher = server->ViewEventWatcher();
  ASSERT_NE(watcher, nullptr);
  // The server is the handler through a base class, and a base subobject may lie at another
  // address than the whole object. The static_cast gives the adjusted pointer, which is what the
  // watcher has to hold.
  EXPECT_EQ(watcher->Handler(), static_cast<CTolvekViewEventWatcher::IViewChangedEventHandler*>(server.get()));
  EXPECT_EQ(watcher->WatchedView().m_vp, TestView().m_vp);
  // Registered as conduit for its life: a second registration is refused
  // while it lives.
  EXPECT_FALSE(CUlvaneDisplayPipeline::RegisterConduit(*watcher));
}

TEST(DocumentSceneServer, AtmosphereIsNullWithoutASession) {
  CTolvekDocumentSceneServer server(nullptr, TestView(), nullptr, nullptr);
  EXPECT_EQ(server.Atmosphere(), nullptr);
}

}  // namespace
