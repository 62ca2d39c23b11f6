/*
 * Gives each test a fresh document and a scene that notes the operations called on it before
 * passing them to the real implementation. SetUp counts what the shared session holds, builds the
 * scene and applies what its initialisation queued, so a test starts with empty call and line
 * lists. TearDown destroys the scene and counts again, and any difference fails the test. The
 * helpers record through the scene's change queue and read results back from its storage.
 */
#include "DocumentSceneFixture.h"

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneApp.h>

#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Render/MgrIntegrators.h>

#include "Base/TolvekPalvio.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "TranslationSession.h"
#include "Utilities/QFTUuid.h"

namespace {

// Looks from 30 units up straight down the z axis, so the unit square at z = 0 lies in front of
// the camera.
KV_3dmView SceneView() {
  KV_3dmView view;
  view.m_vp.SetCameraFrame(KV_3dPoint{0, 0, 30}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
  view.m_vp.SetProjection(true);
  view.m_name = L"Perspective";
  return view;
}

// The first scene of a process, and the first instance of a basic
// material in it, make what the effect libraries keep for every later one;
// such a scene is made once before any count is taken.
void BuildAFirstScene(CTolvekPalvio* session) {
  // Kept for the whole process, so only the first test pays for the extra scene.
  static bool built = false;
  if (built) return;
  built = true;
  // A local scene: it is gone when the function returns, and only what the libraries keep for good
  // remains to be counted.
  CTolvekDocumentSceneServer first(nullptr, SceneView(), session, nullptr);
  first.InitDocument();
  first.Init();
  const UUID object = QFTUuidFromString(L"5C0E0000-0000-4000-8000-00000000F125");
  first.GetChangeQueue().SetMeshAdded(object, DocumentSceneTest::Square(), 0);
  // CacheMaterial runs while the arguments are evaluated, so the material is in the queue before
  // the instance that names it is recorded.
  first.GetChangeQueue().SetMeshInstanceAdded(DocumentSceneTest::PathOf({object}, 0),
                                              first.GetChangeQueue().CacheMaterial(KV_Material()),
                                              KV_Xform::Identity(), true, true, true, true, true, true);
  first.ApplyChanges();
}

}  // namespace

// The shader count comes first, then each count of the context, then the uses of one integrator. A
// failed cast gives -1 instead of dropping the entry, so lists taken at different times keep the
// same length and can be compared.
std::vector<int> SessionHoldings(CTolvekPalvio& session) {
  using Orvex::QuarvelContextImp;
  using Orvex::Render::IMgrIntegrators;
  std::vector<int> counts{CountLive(session).shaders};
  auto* context = dynamic_cast<QuarvelContextImp*>(session.GetQuarvelContext());
  for (int kind = 0; kind < QuarvelContextImp::kNumCounts; ++kind)
    counts.push_back(context ? context->GetLiveCount(static_cast<QuarvelContextImp::CountKind>(kind)) : -1);
  auto* integrators = dynamic_cast<Orvex::Render::MgrIntegrators*>(session.GetMgrIntegrators());
  counts.push_back(integrators ? integrators->GetUseCount(IMgrIntegrators::kIntegrator_CosineLobe) : -1);
  return counts;
}

RecordingDocumentScene::RecordingDocumentScene(CUlvaneDoc* document, CTolvekPalvio* session)
    : CTolvekDocumentSceneServer(document, SceneView(), session, nullptr) {}

// As in the other overrides, the name is noted before the base class runs, so an operation that
// the base calls on its way comes later in the list.
void RecordingDocumentScene::OnPelkDocumentDataChanged(const CTolvekPelkDocumentData& data) {
  calls.emplace_back("OnPelkDocumentDataChanged");
  CTolvekDocumentSceneServer::OnPelkDocumentDataChanged(data);
}

void RecordingDocumentScene::UpdateRenderSettings(const CTolvekRenderSettings& settings, bool& restart) {
  calls.emplace_back("UpdateRenderSettings");
  CTolvekDocumentSceneServer::UpdateRenderSettings(settings, restart);
  // Written after the base call, whose own answer it replaces, so that a test decides whether a
  // restart is reported.
  restart = restartFromRenderSettings;
}

void RecordingDocumentScene::OnPelkViewDataChanged(const CTolvekPelkViewData& data) {
  calls.emplace_back("OnPelkViewDataChanged");
  CTolvekDocumentSceneServer::OnPelkViewDataChanged(data);
}

bool RecordingDocumentScene::UpdateEnvironment(CTolvekEnvironmentSettings* settings) {
  calls.emplace_back("UpdateEnvironment");
  return CTolvekDocumentSceneServer::UpdateEnvironment(settings);
}

void RecordingDocumentScene::SetSunLightData(const CTolvekPelkSunLightData& data) {
  calls.emplace_back("SetSunLightData");
  CTolvekDocumentSceneServer::SetSunLightData(data);
}

bool RecordingDocumentScene::RefreshLightManagerIndexes() {
  calls.emplace_back("RefreshLightManagerIndexes");
  return CTolvekDocumentSceneServer::RefreshLightManagerIndexes();
}

bool RecordingDocumentScene::UpdateGroundPlane(const CTolvekGroundPlaneRecord& record) {
  calls.emplace_back("UpdateGroundPlane");
  // A copy, so a test can still read the record when the application is over.
  groundPlane = record;
  return CTolvekDocumentSceneServer::UpdateGroundPlane(record);
}

void DocumentSceneTest::SetUp() {
  m_session = TranslationSession();
  // If this fails, the rest of SetUp is skipped, and TearDown returns early on the null session.
  ASSERT_NE(m_session, nullptr) << "the bench's SDK session did not start over " << TOLVEK_LAYOUT_DIR;
  BuildAFirstScene(m_session);
  // Must come after the first scene and before this test's own, or TearDown would compare with the
  // wrong holdings.
  m_start = SessionHoldings(*m_session);
  // Every application collects the materials nobody uses any more.
  ContentManager::GetInstance().SetChanceSourceForTests([](int) { return true; });
  m_document = UlvaneApp().NewDocument();
  m_scene = std::make_unique<RecordingDocumentScene>(m_document, m_session);
  ASSERT_TRUE(m_scene->InitDocument());
  ASSERT_TRUE(m_scene->Init());
  // What Init queued (the environment, the scene's sky-light domes) is
  // applied as the renderer's first pass applies it; a test sees the calls
  // of its own changes (Init also fills the light manager).
  m_scene->ApplyChanges();
  m_scene->calls.clear();
  ClearLines();
}

void DocumentSceneTest::TearDown() {
  if (m_session == nullptr) return;
  // The scene has to be destroyed before the counts are taken, since it holds shaders itself, and
  // before Reset while its document still exists.
  m_scene.reset();
  // The content manager is shared by the whole process, so the test's source is taken out again
  // here.
  ContentManager::GetInstance().SetChanceSourceForTests(nullptr);
  EXPECT_EQ(SessionHoldings(*m_session), m_start) << "the scene left shaders or API objects behind";
  UlvaneApp().Reset();
}

std::vector<std::string> DocumentSceneTest::ProgressLines() const {
  std::vector<std::string> progress;
  // Searching backwards from position 0 can match only at the start of a line, so this is a prefix
  // test.
  for (const std::string& line : Lines(Orvex::IConsole::kVerbose))
    if (line.rfind("Changequeue: ", 0) == 0) progress.push_back(line);
  return progress;
}

// Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise seen from
// +z. No texture coordinates are set, which the surface mapping test relies on.
KV_Mesh DocumentSceneTest::Square() {
  KV_Mesh mesh;
  const KV_3dPoint corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < 4; ++i) mesh.SetVertex(i, corners[i]);
  mesh.SetTriangle(0, 0, 1, 2);
  mesh.SetTriangle(1, 0, 2, 3);
  return mesh;
}

// Ids go from the outermost to the object itself, so {kBlock, kObject} means kObject inside
// kBlock.
CTolvekInstancePath DocumentSceneTest::PathOf(const std::vector<UUID>& chain, int meshIndex) {
  CTolvekInstancePath path;
  for (const UUID& uuid : chain) path.Append(uuid);
  path.SetMeshIndex(meshIndex);
  return path;
}

// The returned CRC is good for recordings made before the next application, which takes the cached
// material with it.
uint32_t DocumentSceneTest::CacheBasic(int red, int green, int blue) {
  KV_Material material;
  material.SetDiffuse(KV_Color(red, green, blue));
  return Queue().CacheMaterial(material);
}

// Applies the whole queue, so anything a test recorded earlier takes effect as well. The result is
// null when the path has no instance afterwards, for example because its material was refused.
CTolvekMeshPrimitiveInstance* DocumentSceneTest::AddSquare(const CTolvekInstancePath& path, uint32_t materialCRC,
                                                           const KV_Xform& xform) {
  Queue().SetMeshAdded(path.GetLast(), Square(), path.GetMeshIndex());
  Queue().SetMeshInstanceAdded(path, materialCRC, xform, true, true, true, true, true, true);
  Scene().ApplyChanges();
  return dynamic_cast<CTolvekMeshPrimitiveInstance*>(Storage().FindPrimitiveInstance(path));
}

// Slots can be empty, so the storage's own count is only the upper limit of the loop.
int DocumentSceneTest::StoredInstances() {
  int count = 0;
  for (int id = 0; id < Storage().GetPrimitiveInstanceCount(); ++id)
    count += Storage().GetPrimitiveInstanceByIndex(id) ? 1 : 0;
  return count;
}

// Counts filled slots only, as an object's list may have gaps.
int DocumentSceneTest::StoredPrimitives(const UUID& object) {
  int count = 0;
  for (int index = 0; index < Storage().GetMeshPrimitiveCount(object); ++index)
    count += Storage().GetMeshPrimitive(object, index) ? 1 : 0;
  return count;
}
