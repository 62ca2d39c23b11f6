#pragma once
// A document scene server over the bench's SDK session, built as the display
// pipeline builds it (InitDocument, then Init), that records the scene
// operations the change queue calls; and the check that a test gives back
// everything it made: the session's live shaders and API objects at the
// test's end equal those at its start.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMesh.h>
#include <ulvane/KvXform.h>

#include "../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekWorldStorage.h"

class CUlvaneDoc;
class CUlMpxContent;

// Everything a scene can hold on to in the session: live shaders, every
// kind of ray-tracing context object and the GI integrator's users.
std::vector<int> SessionHoldings(CTolvekPalvio& session);

class RecordingDocumentScene : public CTolvekDocumentSceneServer {
 public:
  RecordingDocumentScene(CUlvaneDoc* document, CTolvekPalvio* session);

  void OnPelkDocumentDataChanged(const CTolvekPelkDocumentData& data) override;
  void UpdateRenderSettings(const CTolvekRenderSettings& settings, bool& restart) override;
  void OnPelkViewDataChanged(const CTolvekPelkViewData& data) override;
  bool UpdateEnvironment(CTolvekEnvironmentSettings* settings) override;
  void SetSunLightData(const CTolvekPelkSunLightData& data) override;
  bool RefreshLightManagerIndexes() override;
  bool UpdateGroundPlane(const CTolvekGroundPlaneRecord& record) override;

  // The operations called, in order.
  std::vector<std::string> calls;
  // What UpdateRenderSettings answers in restart.
  bool restartFromRenderSettings = false;
  // The last ground-plane record handed over.
  CTolvekGroundPlaneRecord groundPlane;
};

class DocumentSceneTest : public ::testing::Test {
 public:
  // A unit square in the XY plane (two triangles).
  static KV_Mesh Square();
  // The path of the object inside the blocks (outermost first).
  static CTolvekInstancePath PathOf(const std::vector<UUID>& chain, int meshIndex);

 protected:
  void SetUp() override;
  void TearDown() override;

  CTolvekPalvio* Session() { return m_session; }
  RecordingDocumentScene& Scene() { return *m_scene; }
  CTolvekChangeQueue& Queue() { return m_scene->GetChangeQueue(); }
  CTolvekWorldStorage& Storage() { return *m_scene->GetWorldStorage(); }
  CUlvaneDoc* Document() { return m_document; }
  // Destroys the scene before the test's end (TearDown then only checks).
  void DestroyScene() { m_scene.reset(); }

  std::vector<std::string> Lines(int level) const { return m_console.Lines(level); }
  // The change queue's progress lines ("Changequeue: ...").
  std::vector<std::string> ProgressLines() const;
  void ClearLines() { m_console.Clear(); }

  // Caches a basic material of the colour in the queue; its CRC.
  uint32_t CacheBasic(int red, int green, int blue);
  // Queues and applies one square mesh of the object and its instance at
  // the path, with the material; the instance made.
  CTolvekMeshPrimitiveInstance* AddSquare(const CTolvekInstancePath& path, uint32_t materialCRC,
                                          const KV_Xform& xform = KV_Xform::Identity());
  int StoredInstances();
  int StoredPrimitives(const UUID& object);

 private:
  CTolvekPalvio* m_session = nullptr;
  CUlvaneDoc* m_document = nullptr;
  std::unique_ptr<RecordingDocumentScene> m_scene;
  std::vector<int> m_start;
  ConsoleLines m_console;
};
