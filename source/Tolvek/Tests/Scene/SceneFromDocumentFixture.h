#pragma once
// A document scene server over a host document of the test's making, in the
// translation bench's real session: the test calls the server's handlers as
// the event machine would, applies the change queue as the render thread
// would, and reads the world storage that the queue filled. A recording
// renderer stands in for the view's renderer.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Entities/IPrimitiveInstanceServer.h>
#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/BasePlugIn.h"
#include "Base/TolvekPlugInInfo.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Scene/TolvekPalvioLightDome.h"
#include "Scene/TolvekRenderer.h"
#include "Scene/TolvekWorldStorage.h"
#include "TranslationSession.h"

// Records what the scene asks of its renderer, in order: "begin" (a run of
// changes starts), "restart" (RequestRestart), "restart now" (a forced
// UpdateAndRestart) and "gamma G".
class RecordingRenderer : public CTolvekRenderer {
 public:
  explicit RecordingRenderer(ITolvekSceneServer* scene) : CTolvekRenderer(2.2f, false, kSize, scene) {}
  bool IsCompleted() override { return false; }
  bool GetCaptureData(void* out128) override { return (void)out128, false; }
  void ApplySceneChanges() override {}
  const KV_Viewport* GetSceneView() override { return nullptr; }
  void OnBeginChanges() override { Note("begin"); }
  void RequestRestart() override {
    Note("restart");
    if (onRestart) onRestart();
  }
  bool UpdateAndRestart(bool force) override {
    Note(force ? "restart now" : "update");
    if (onRestart) onRestart();
    return true;
  }
  bool IsRestartSuppressed() override { return suppressed; }
  void SetGamma(float gamma) override { Note("gamma " + std::to_string(gamma).substr(0, 3)); }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
  }
  bool suppressed = false;
  // What a restart does at once (a renderer that applies the scene's
  // changes as it restarts); nothing when empty.
  std::function<void()> onRestart;

 private:
  static constexpr int kSize[2] = {64, 48};
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(call);
  }
  std::mutex m_lock;
  std::vector<std::string> m_calls;
};

// A host command of a given name that runs the test's body.
class BodyCommand : public CUlvaneTestCommand {
 public:
  BodyCommand(const wchar_t* name, std::function<void()> body) : m_name(name), m_body(std::move(body)) {}
  KV_UUID CommandUUID() const override { return KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-0000000000D1"); }
  const wchar_t* EnglishCommandName() const override { return m_name; }
  result RunCommand(const CUlvaneCommandContext&) override {
    m_body();
    return success;
  }

 private:
  const wchar_t* m_name;
  std::function<void()> m_body;
};

// The older renderer loaded and current while it lives, with the base's
// plug-in object (Tests/Base/BasePlugIn.h) holding it as the engine.
class OlderRendererCurrent {
 public:
  OlderRendererCurrent() {
    std::string error;
    m_older = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
    EXPECT_NE(m_older, nullptr) << error;
    UlvaneApp().SetDefaultRenderApp(TolvekPalvio2EngineUuid());
    m_plugIn.ReadRenderEngine();
  }
  ~OlderRendererCurrent() {
    UlvaneApp().SetDefaultRenderApp(KV_UUID());
    if (m_older != nullptr) CUlvanePlugInManager::UnloadPlugIn(m_older->id);
  }
  bool IsCurrent() { return m_older != nullptr && m_plugIn.RenderEngineIsPalvio2(); }

 private:
  UlvanePlugInRecord* m_older = nullptr;
  BasePlugIn m_plugIn;
};

class SceneFromDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    doc = UlvaneApp().NewDocument();
    ASSERT_NE(TranslationSession(), nullptr);
  }
  void TearDown() override {
    StopScene();
    UlvaneApp().Reset();
  }

  // Makes the scene (attributes may be null; a test may make a scene of a
  // derived class) and starts it as the display pipeline does; the
  // recording renderer is its renderer from then on.
  template <class Scene = CTolvekDocumentSceneServer>
  void Start(const CDisplayPipelineAttributes* attributes = nullptr) {
    StopScene();
    KV_3dmView view;
    view.m_vp.SetCameraFrame(KV_3dPoint(0, -20, 0), KV_3dVector(0, 1, 0), KV_3dVector(0, 0, 1));
    scene = std::make_unique<Scene>(doc, view, TranslationSession(), attributes);
    ASSERT_TRUE(scene->InitDocument());
    ASSERT_TRUE(scene->Init());
    renderer = std::make_unique<RecordingRenderer>(scene.get());
    scene->SetRenderer(renderer.get());
  }
  // Destroys the renderer, then the scene, as the display pipeline does.
  void StopScene() {
    renderer.reset();
    scene.reset();
  }
  // What the render thread does before a pass.
  void Apply() { scene->ApplyChanges(); }
  // The light cache's wrapper of the light, asked under the scene's lock as
  // the change runs ask it (a use without it is an error line).
  CTolvekLightWrapper* CachedLight(const UUID& light) {
    CTolvekScopedLock lock(*scene->GetLock());
    return ContentManager::GetInstance().FindLight(light);
  }

  CTolvekWorldStorage& Storage() { return *scene->GetWorldStorage(); }
  static UUID Id(const CUlvaneObject* object) { return TolvekUuid(object->Id()); }
  int Meshes(const CUlvaneObject* object) { return Storage().GetMeshPrimitiveCount(Id(object)); }
  // Stored entities (the storage's slots of removed ones stay empty).
  int InstanceCount() {
    int n = 0;
    for (int i = 0; i < Storage().GetPrimitiveInstanceCount(); ++i) n += Storage().GetPrimitiveInstanceByIndex(i) ? 1 : 0;
    return n;
  }
  int PrimitiveCount() {
    int n = 0;
    for (int i = 0; i < Storage().GetMeshPrimitiveCount(); ++i) n += Storage().GetMeshPrimitiveByIndex(i) ? 1 : 0;
    return n;
  }
  // The instance of the mesh at the path of objects (outermost first).
  CTolvekMeshPrimitiveInstance* Instance(const std::vector<const CUlvaneObject*>& path, int mesh = 0) {
    CTolvekInstancePath p;
    for (const CUlvaneObject* o : path) p.Append(Id(o));
    p.SetMeshIndex(mesh);
    return dynamic_cast<CTolvekMeshPrimitiveInstance*>(Storage().FindPrimitiveInstance(p));
  }
  // Where the instance puts a point of its mesh (the instance server's
  // offset of 1e-4 included).
  static KV_3dPoint Placed(CTolvekMeshPrimitiveInstance* instance, const KV_3dPoint& p) {
    const float* m = instance->GetPrimitiveInstanceServer()->GetObjToWorldMatrix().m;
    const double v[3] = {p.x, p.y, p.z};
    double out[3];
    for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r];
    return KV_3dPoint(out[0], out[1], out[2]);
  }
  // Within the instance server's offset of 1e-4.
  static void ExpectNear(const KV_3dPoint& got, const KV_3dPoint& expected) {
    EXPECT_NEAR(got.x, expected.x, 1e-3);
    EXPECT_NEAR(got.y, expected.y, 1e-3);
    EXPECT_NEAR(got.z, expected.z, 1e-3);
  }
  // The host mesh of the object's primitive at the index, or null.
  const KV_Mesh* PrimitiveMesh(const UUID& object, int index = 0) {
    auto* primitive = dynamic_cast<Orvex::Entities::MeshPrimitive*>(Storage().GetMeshPrimitive(object, index));
    auto* server = primitive ? dynamic_cast<CTolvekMeshServer*>(primitive->GetMeshPrimitiveServer()) : nullptr;
    return server ? &server->GetMesh() : nullptr;
  }
  // The render CRC of the material the instance draws with.
  static uint32_t MaterialCRC(CTolvekMeshPrimitiveInstance* instance);
  // A render-kit basic material's render CRC for a classic material.
  static uint32_t BasicCRC(const KV_Material& material);

  // A unit box (0 to 1) moved by `at`, and a block definition of objects.
  CUlvaneMeshObject* AddBox(const KV_3dPoint& at, const CUlvaneObjectAttributes* attributes = nullptr);
  // A point light of the document at the location (null when the document
  // refuses it).
  CUlvaneLight* AddLamp(const KV_3dPoint& at);
  static std::unique_ptr<CUlvaneObject> Box(const KV_3dPoint& at);
  // A single-colour texture of 8 x 4 pixels with an id of its own, attached
  // to the document (null when the document refuses it).
  CUlMpxTexture* AttachSmallTexture();
  // The light cache's dome of the id, made or refreshed from settings that
  // show the texture, under the scene's lock as a change run does.
  CTolvekPalvioLightDome* DomeShowing(const KV_UUID& id, const CUlMpxTexture& texture);

  CUlvaneDoc* doc = nullptr;
  std::unique_ptr<CTolvekDocumentSceneServer> scene;
  std::unique_ptr<RecordingRenderer> renderer;
};
