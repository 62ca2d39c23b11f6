// Events on one thread while another applies the change queue, as the UI
// thread and the render thread do: the scene ends with exactly the objects
// of the document, and no handler makes or destroys an entity itself.

#include <atomic>
#include <thread>
#include <vector>

#include <Orvex/QuarvelContextImp.h>

#include "SceneFromDocumentFixture.h"
#include "Shell/TolvekPalvio.h"

namespace {

class SceneFromDocumentThreads : public SceneFromDocumentTest {
 protected:
  // The storage's primitives and instances, counted while this thread
  // holds the queue's lock (so the applying thread cannot change them).
  std::pair<int, int> Counts() { return {PrimitiveCount(), InstanceCount()}; }

  // Runs the event with the queue's lock held around it: what the storage
  // holds must not change while the event records.
  void Event(const std::function<void()>& event) {
    CTolvekScopedLock lock(*scene->GetLock());
    const std::pair<int, int> before = Counts();
    event();
    EXPECT_EQ(Counts(), before) << "an event changed the scene's entities";
  }
};

TEST_F(SceneFromDocumentThreads, EventsRecordWhileAnotherThreadAppliesAndTheSceneEndsAsTheDocument) {
  std::vector<std::unique_ptr<CUlvaneObject>> blockObjects;
  blockObjects.push_back(Box(KV_3dPoint(0, 0, 0)));
  blockObjects.push_back(Box(KV_3dPoint(2, 0, 0)));
  const int block = doc->AddInstanceDefinition(L"Block", std::move(blockObjects));
  CUlvaneInstanceObject* instance = doc->AddInstanceObject(block, KV_Xform::Identity());
  Start();

  std::atomic<bool> stop{false};
  std::atomic<int> applied{0};
  // The render thread makes the session's ray-tracing context its current one.
  auto* context = dynamic_cast<Orvex::QuarvelContextImp*>(TranslationSession()->GetQuarvelContext());
  ASSERT_NE(context, nullptr);
  std::thread render([&] {
    context->MakeCurrent();
    while (!stop.load()) {
      scene->ApplyChanges();
      ++applied;
      std::this_thread::yield();
    }
  });

  std::vector<CUlvaneMeshObject*> kept;
  for (int round = 0; round < 12; ++round) {
    // Add two boxes, move one, delete the other.
    CUlvaneMeshObject* stays = AddBox(KV_3dPoint(round, 5, 0));
    CUlvaneMeshObject* goes = AddBox(KV_3dPoint(round, 9, 0));
    Event([&] { scene->OnObjectAdded(*doc, *stays); });
    Event([&] { scene->OnObjectAdded(*doc, *goes); });
    doc->TransformObjects({stays}, KV_Xform::Translation(KV_3dVector(0, 0, 1)));
    stays = static_cast<CUlvaneMeshObject*>(doc->LookupObject(stays->Id()));
    Event([&] { scene->OnObjectModified(*doc, *stays); });
    Event([&] { scene->OnObjectDeleted(*doc, *goes); });
    doc->DeleteObject(goes);
    kept.push_back(stays);
    // The block instance is edited: moved and modified.
    instance->SetInstanceXform(KV_Xform::Translation(KV_3dVector(0, 0, round)));
    Event([&] { scene->OnObjectModified(*doc, *instance); });
  }
  // Let the applying thread catch up once more after the last event.
  const int seen = applied.load();
  while (applied.load() < seen + 2) std::this_thread::yield();
  stop = true;
  render.join();
  Apply();

  // Twelve kept boxes and the block's two objects: one primitive and one
  // instance each.
  EXPECT_EQ(PrimitiveCount(), 14);
  EXPECT_EQ(InstanceCount(), 14);
  for (CUlvaneMeshObject* box : kept) {
    EXPECT_EQ(Meshes(box), 1);
    ASSERT_NE(Instance({box}), nullptr);
    ASSERT_NE(PrimitiveMesh(Id(box)), nullptr);
    EXPECT_NEAR(PrimitiveMesh(Id(box))->BoundingBox().m_min.z, 1, 1e-9);
  }
  const CUlvaneInstanceDefinition* definition = doc->InstanceDefinition(block);
  for (const auto& object : definition->m_objects) {
    CTolvekMeshPrimitiveInstance* placed = Instance({instance, object.get()});
    ASSERT_NE(placed, nullptr);
    ExpectNear(Placed(placed, KV_3dPoint(0, 0, 0)), KV_3dPoint(0, 0, 11));
  }
  EXPECT_EQ(CTolvekDocumentSceneServer::ChangeRunDepth(), 0u);
}

TEST_F(SceneFromDocumentThreads, RunsOnTwoThreadsDoNotMix) {
  Start();
  std::atomic<int> step{0};
  std::atomic<uint32_t> otherDepth{99};
  // The other thread opens a run and holds it open while this thread runs
  // events: this thread's runs begin and end the renderer's work alone.
  std::thread other([&] {
    scene->BeginChangeRun(false);
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    otherDepth = CTolvekDocumentSceneServer::ChangeRunDepth();
    scene->EndChangeRun();
  });
  while (step.load() != 1) std::this_thread::yield();
  EXPECT_EQ(CTolvekDocumentSceneServer::ChangeRunDepth(), 0u);
  renderer->Forget();
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0));
  scene->OnObjectAdded(*doc, *box);
  EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"begin", "restart"}));
  step = 2;
  other.join();
  EXPECT_EQ(otherDepth.load(), 1u);
  EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"begin", "restart", "restart"}));
}

}  // namespace
