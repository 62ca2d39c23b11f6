// Events on one thread while another applies the change queue, as the UI
// thread and the render thread do: the scene ends with exactly the objects
// of the document, no handler makes or destroys an entity itself, and a
// light dome's texture edited on the UI thread while the passes sample the
// dome's sky is read by one thread at a time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/IConsole.h>
#include <Orvex/QuarvelContextImp.h>

#include "../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"

#include "Base/TolvekPalvio.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "SceneFromDocumentFixture.h"
#include "Scene/TolvekPalvioLightDome.h"
#include "Scene/TolvekPelkLightDomeData.h"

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

  // Starts the scene with the document's sun on and applies the queue; the
  // sun's uuid. The scene takes the sun while the older renderer is current.
  UUID StartWithTheSunOn() {
    doc->Sun().m_id = KV_CreateUuid();
    doc->Sun().m_on = true;
    Start();
    Apply();
    return TolvekUuid(doc->Sun().m_id);
  }

  // Applies the queue over and over on a thread of its own, as the render
  // thread does before its passes, with the session's ray-tracing context
  // current there; `pass` runs after each application, as a pass would.
  void StartApplying(const std::function<void()>& pass = nullptr) {
    auto* context = dynamic_cast<Orvex::QuarvelContextImp*>(TranslationSession()->GetQuarvelContext());
    ASSERT_NE(context, nullptr);
    m_render = std::thread([this, context, pass] {
      context->MakeCurrent();
      while (!m_stop.load()) {
        scene->ApplyChanges();
        if (pass) pass();
        ++m_applied;
        std::this_thread::yield();
      }
    });
  }
  // Lets the applying thread catch up once more after the last event, ends
  // it and applies what is left here.
  void StopApplying() {
    if (!m_render.joinable()) return;
    const int seen = m_applied.load();
    while (m_applied.load() < seen + 2) std::this_thread::yield();
    m_stop = true;
    m_render.join();
    Apply();
  }
  void TearDown() override {
    m_stop = true;
    if (m_render.joinable()) m_render.join();
    SceneFromDocumentTest::TearDown();
  }

 private:
  std::thread m_render;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_applied{0};
};

TEST_F(SceneFromDocumentThreads, EventsRecordWhileAnotherThreadAppliesAndTheSceneEndsAsTheDocument) {
  std::vector<std::unique_ptr<CUlvaneObject>> blockObjects;
  blockObjects.push_back(Box(KV_3dPoint(0, 0, 0)));
  blockObjects.push_back(Box(KV_3dPoint(2, 0, 0)));
  const int block = doc->AddInstanceDefinition(L"Block", std::move(blockObjects));
  CUlvaneInstanceObject* instance = doc->AddInstanceObject(block, KV_Xform::Identity());
  Start();
  StartApplying();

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
  StopApplying();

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

// The display mode's lighting scheme changes on the UI thread while the
// applying thread refreshes the light slots, which asks the held attributes
// whether the document's lights are used: the scene ends lit as the last
// attributes say.
TEST_F(SceneFromDocumentThreads, DisplayAttributesChangeWhileAnotherThreadRefreshesTheLightSlots) {
  CUlvaneLight* lamp = AddLamp(KV_3dPoint(0, 0, 5));
  ASSERT_NE(lamp, nullptr);
  const UUID lampId = TolvekUuid(lamp->Light().m_light_id);
  Start();
  Apply();
  ASSERT_NE(CachedLight(lampId), nullptr);
  StartApplying();
  CDisplayPipelineAttributes attributes;
  for (int round = 0; round < 8; ++round) {
    attributes.m_LightingScheme =
        round % 2 ? CDisplayPipelineAttributes::ls_document : CDisplayPipelineAttributes::ls_custom;
    scene->OnDisplayAttributesChanged(&attributes);
    if (round % 4 == 3) scene->OnDisplayAttributesChanged(nullptr);
  }
  StopApplying();
  EXPECT_TRUE(scene->UsesDocumentLights());
  EXPECT_NE(CachedLight(lampId), nullptr);
}

// The document sun switched and edited on the UI thread while the applying
// thread adds the sun to the light cache and takes it out again: whether the
// scene lost the sun is asked of the cache under the queue's lock (the
// thread sanitizer's build reports an answer read beside the applying
// thread's insertions), and the scene ends with the sun the document has.
TEST_F(SceneFromDocumentThreads, SunEditsWhileAnotherThreadAppliesTheLightsEndWithTheDocumentsSun) {
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());
  const UUID sun = StartWithTheSunOn();
  ASSERT_NE(CachedLight(sun), nullptr);
  StartApplying();
  for (int round = 0; round < 60; ++round) {
    // Off in one round of three; the unchanged sun of the next is asked
    // about again.
    doc->Sun().m_on = round % 3 != 0;
    doc->Sun().m_azimuth = 10.0 * round;
    scene->OnSunChanged(*doc);
    scene->OnSunChanged(*doc);
  }
  StopApplying();
  EXPECT_NE(CachedLight(sun), nullptr);
  StopScene();
}

// The light cache belongs to the change runs: a lookup or a count from a
// thread that does not hold the scene's lock is an error line at once (in
// every build, whether or not another thread is applying), and neither a
// host sun edit nor an older-renderer document change makes one when it asks
// whether the scene lost the sun.
TEST_F(SceneFromDocumentThreads, TheLightCacheIsAskedOnlyUnderTheScenesLock) {
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());
  const UUID sun = StartWithTheSunOn();
  ConsoleLines console;
  using Lines = std::vector<std::string>;

  ContentManager& cache = ContentManager::GetInstance();
  EXPECT_NE(cache.FindLight(sun), nullptr);
  EXPECT_GT(cache.GetCachedLightCount(), 0u);
  EXPECT_EQ(console.Lines(Orvex::IConsole::kError),
            (Lines{"The light cache was used outside the scene's change lock: FindLight\n",
                   "The light cache was used outside the scene's change lock: GetCachedLightCount\n"}));
  console.Clear();
  ASSERT_NE(CachedLight(sun), nullptr);
  {
    CTolvekScopedLock lock(*scene->GetLock());
    EXPECT_GT(cache.GetCachedLightCount(), 0u);
  }
  EXPECT_EQ(console.Lines(Orvex::IConsole::kError), Lines{});

  const struct {
    const char* edit;
    std::function<void()> run;
  } edits[] = {
      {"the sun moved",
       [&] {
         doc->Sun().m_azimuth = 40.0;
         scene->OnSunChanged(*doc);
       }},
      {"the sun unchanged", [&] { scene->OnSunChanged(*doc); }},
      {"the older renderer's document changed", [&] { scene->OnPalvio2DocumentChanged(); }},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.edit);
    edit.run();
    Apply();
    EXPECT_EQ(console.Lines(Orvex::IConsole::kError), Lines{});
    console.Clear();
    EXPECT_NE(CachedLight(sun), nullptr);
  }
}

// The host's command state belongs to the UI thread: the render thread's
// runs take the answer the UI thread's runs saw, while the UI thread runs
// host commands that edit the scene.
TEST_F(SceneFromDocumentThreads, RenderThreadRunsTakeTheCommandStateTheUIThreadSaw) {
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0));
  Start();
  Apply();
  std::atomic<bool> stop{false};
  std::atomic<int> runs{0};
  std::thread render([&] {
    renderer->OnPreRenderFrame();  // this thread becomes the renderer's render thread
    while (!stop.load()) {
      scene->BeginChangeRun(true);
      scene->EndChangeRun();
      ++runs;
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 10; ++round) {
    BodyCommand move(L"Move", [&] {
      scene->OnObjectModified(*doc, *box);
      const int seen = runs.load();
      while (runs.load() < seen + 2) std::this_thread::yield();
    });
    ASSERT_EQ(UlvaneApp().RunCommand(L"Move"), CUlvaneCommand::success);
    scene->OnCommandEnded(move);
  }
  stop = true;
  render.join();

  // Inside a command, a render-thread run leaves the restart to the
  // command's end, as the UI thread's run inside it does.
  renderer->Forget();
  BodyCommand edit(L"Move", [&] {
    scene->OnObjectModified(*doc, *box);
    std::thread other([&] {
      renderer->OnPreRenderFrame();
      scene->BeginChangeRun(true);
      scene->EndChangeRun();
    });
    other.join();
  });
  ASSERT_EQ(UlvaneApp().RunCommand(L"Move"), CUlvaneCommand::success);
  EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"begin", "begin"}));
  EXPECT_TRUE(scene->IsRestartDueAfterCommand());
  scene->OnCommandEnded(edit);
  EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"begin", "begin", "restart"}));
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

// A light dome's texture edited on the UI thread while the render thread
// gives the dome a new sky after each application of the queue (read on the
// dome's own sky thread) and samples it, as its passes do. The UI thread's
// edit asks every dome for its texture: the answer does not wait for a
// read, and a read is joined, and the sampler made of it, by one thread at
// a time (the thread sanitizer watches the rest); and a texture edit that
// queues a light-dome object restarts the renderer without holding the
// queue's lock.
TEST_F(SceneFromDocumentThreads, ADomesTextureEditedOnTheUIThreadWhilePassesSampleItsSky) {
  std::unique_ptr<CUlMpxContent> content(UlMpxContentFactories().NewContentFromType(uuid2DCheckerTextureType));
  content->SetParameter(L"pixel-width", CUlMpxVariant(8));
  content->SetParameter(L"pixel-height", CUlMpxVariant(4));
  CUlMpxTexture* texture = CUlMpxTexture::Cast(doc->AttachContent(std::move(content)));
  ASSERT_NE(texture, nullptr);
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());
  Start();
  Apply();

  // The render thread's own copy of the texture, edited there for each new
  // sky of the dome (a dome of no document object: the UI thread's edit
  // finds it and queues nothing).
  std::unique_ptr<CUlMpxContent> sky(texture->MakeCopy());
  ASSERT_NE(sky, nullptr);
  const UUID domeId = TolvekUuid(KV_CreateUuid());
  ContentManager& cache = ContentManager::GetInstance();
  int passes = 0;
  auto newSky = [&] {
    sky->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(static_cast<float>(++passes % 7) / 7.0f, 0.5f, 0.25f)));
    CTolvekPelkLightDomeData data;
    data.m_uuidDome = TolvekKvUuid(domeId);
    data.Value(CTolvekPelkLightDomeData::kOn).SetValue(true);
    data.Value(CTolvekPelkLightDomeData::kTextureInstance).SetValue(texture->InstanceId());
    std::unique_ptr<CUlMpxContent> copy(sky->MakeCopy());
    data.SetTexture(std::unique_ptr<CUlMpxTexture>(CUlMpxTexture::Cast(copy.release())));
    // The change run refreshes its domes under the queue's lock.
    CTolvekScopedLock lock(*scene->GetLock());
    return cache.GetLightDome(domeId, data);
  };
  CTolvekPalvioLightDome* dome = newSky();
  ASSERT_NE(dome, nullptr);
  ASSERT_EQ(dome->GetSourceTextureUuid(), texture->InstanceId());

  std::atomic<int> sampled{0};
  StartApplying([&] {
    newSky();
    if (dome->ImageCRC() != 0) ++sampled;  // waits for the sky, as a pass's samples do
  });
  for (int round = 0; round < 12; ++round) {
    const float shade = static_cast<float>(round) / 12.0f;
    texture->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(shade, 0.5f, 1.0f - shade)));
    scene->OnContentChanged(*texture, 0);
    EXPECT_EQ(dome->GetSourceTextureUuid(), texture->InstanceId()) << round;
  }
  StopApplying();

  EXPECT_GT(sampled.load(), 0);
  EXPECT_EQ(CachedLight(domeId), dome);
  EXPECT_NE(dome->ImageCRC(), 0u);
  CTolvekScopedLock lock(*scene->GetLock());
  cache.ReleaseLight(domeId);
}

// A texture edit on the UI thread queues the light-dome object whose dome
// shows the texture; the run's restart waits for the render thread's loop,
// whose pass meanwhile waits for the queue's lock. The restart stands in
// for that loop: it lets a pass take the lock and waits for it, and gives
// up after a bounded wait, so an edit that restarts while it holds the lock
// fails here instead of hanging.
TEST_F(SceneFromDocumentThreads, ADomeObjectsTextureEditRestartsWhileAPassWaitsForTheQueue) {
  CUlMpxTexture* texture = AttachSmallTexture();
  ASSERT_NE(texture, nullptr);
  CUlvaneInstanceObject* object =
      doc->AddInstanceObject(doc->AddInstanceDefinition(L"palvio$lightdome", {}), KV_Xform::Identity());
  ASSERT_NE(object, nullptr);
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());
  Start();
  Apply();

  // The object's dome shows the texture.
  CTolvekPalvioLightDome* dome = DomeShowing(object->Id(), *texture);
  ASSERT_NE(dome, nullptr);
  ASSERT_EQ(dome->GetSourceTextureUuid(), texture->InstanceId());

  std::mutex m;
  std::condition_variable changed;
  bool restarting = false, passed = false;
  std::thread pass([&] {
    {
      std::unique_lock<std::mutex> wait(m);
      changed.wait(wait, [&] { return restarting; });
    }
    CTolvekScopedLock lock(*scene->GetLock());
    std::lock_guard<std::mutex> done(m);
    passed = true;
    changed.notify_all();
  });
  int restarts = 0;
  bool passedDuringTheRestart = false;
  renderer->onRestart = [&] {
    if (++restarts > 1) return;
    std::unique_lock<std::mutex> wait(m);
    restarting = true;
    changed.notify_all();
    passedDuringTheRestart = changed.wait_for(wait, std::chrono::seconds(30), [&] { return passed; });
  };
  renderer->Forget();
  scene->OnContentChanged(*texture, 0);
  {
    // Ends the pass whether or not the edit restarted.
    std::lock_guard<std::mutex> start(m);
    restarting = true;
    changed.notify_all();
  }
  pass.join();
  renderer->onRestart = nullptr;

  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(passedDuringTheRestart) << "the edit restarted the renderer while it held the queue's lock";
  // The object's dome is queued from the object's settings again.
  Apply();
  EXPECT_EQ(CachedLight(Id(object)), dome);
  EXPECT_NE(dome->GetSourceTextureUuid(), texture->InstanceId());
}

}  // namespace
