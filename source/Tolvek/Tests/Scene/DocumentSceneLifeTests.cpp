// The document scene server's life: construction, InitDocument, Init,
// Shutdown (twice) and destruction with changes pending; what InitDocument
// makes (noise tables, the sample-pattern cache) and Shutdown gives back;
// the atmosphere it answers; and its locks, which block other threads
// while held and never wait on one another the wrong way round.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/UlvaneApp.h>

#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"
#include "DocumentSceneFixture.h"
#include "Textures/TolvekNoiseTables.h"
#include "Textures/TolvekSamplePatternCache.h"
#include "Utilities/QFTUuid.h"

namespace {

using namespace std::chrono_literals;

const UUID kObject = QFTUuidFromString(L"5C0E0000-1111-4000-8000-000000000001");

class DocumentSceneLife : public DocumentSceneTest {};

TEST_F(DocumentSceneLife, InitDocumentMakesNoiseTablesAndTheSamplePatternCacheThatShutdownGivesBack) {
  CTolvekNoiseTables* tables = Scene().GetNoiseTables();
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(Scene().GetNoiseTables(), tables);
  // The tables answer textures made through the scene's session.
  Orvex::IQVTexImage2D* perlin = tables->GetPerlinPerm();
  EXPECT_NE(perlin, nullptr);
  EXPECT_EQ(tables->GetPerlinPerm(), perlin);
  EXPECT_NE(tables->GetANSquaredRadius(), nullptr);
  EXPECT_NE(SamplePatternCache(), nullptr);

  Scene().Shutdown();
  EXPECT_EQ(SamplePatternCache(), nullptr);
  EXPECT_EQ(Scene().GetWorldStorage(), nullptr);
  Scene().Shutdown();  // a second Shutdown finds nothing left to give back
  EXPECT_EQ(SamplePatternCache(), nullptr);
  EXPECT_EQ(Scene().GetWorldStorage(), nullptr);
}

TEST_F(DocumentSceneLife, AtmosphereIsTheNullAtmosphereOnceMadeAndNullWithItsLineBefore) {
  ASSERT_NE(Scene().Atmosphere(), nullptr);
  EXPECT_EQ(Scene().Atmosphere()->GetClassName(), "AtmosphereNull");
  EXPECT_TRUE(Lines(Orvex::IConsole::kError).empty());

  Scene().Shutdown();  // the base's atmosphere goes with it
  EXPECT_EQ(Scene().Atmosphere(), nullptr);
  EXPECT_EQ(Lines(Orvex::IConsole::kError),
            std::vector<std::string>{"DocumentSceneServer::Atmosphere: Returning NULL from Atmosphere()\n"});
}

TEST_F(DocumentSceneLife, DestroyingTheSceneAppliesNothingThatWasPending) {
  const uint32_t crc = CacheBasic(200, 10, 10);
  Queue().SetMeshAdded(kObject, Square(), 0);
  Queue().SetMeshInstanceAdded(PathOf({kObject}, 0), crc, KV_Xform::Identity(), true, true, true, true, true, true);
  Queue().SetViewChanged();
  Queue().SetGroundPlane();
  ClearLines();
  DestroyScene();
  // Only the queue's bracket of an empty application is printed; no step ran.
  EXPECT_EQ(ProgressLines(),
            (std::vector<std::string>{"Changequeue: Applying changes\n", "Changequeue: Changes applied\n"}));
}

TEST_F(DocumentSceneLife, ShutdownWithAppliedEntitiesGivesThemBack) {
  const uint32_t crc = CacheBasic(10, 200, 10);
  ASSERT_NE(AddSquare(PathOf({kObject}, 0), crc), nullptr);
  EXPECT_EQ(StoredPrimitives(kObject), 1);
  Scene().Shutdown();
  Scene().Shutdown();
  // TearDown checks that the session's shaders and API objects are back.
}

// A lock of the scene that another thread must wait for while this thread
// holds it.
struct HeldLockCase {
  const char* name;
  std::function<void(CTolvekDocumentSceneServer&)> lock;
  std::function<void(CTolvekDocumentSceneServer&)> unlock;
  // What the other thread does; it needs the lock.
  std::function<void(CTolvekDocumentSceneServer&)> use;
};

std::vector<HeldLockCase> HeldLockCases() {
  return {
      {"older renderer's document data", [](auto& s) { s.LockPelkDocumentData(); },
       [](auto& s) { s.UnlockPelkDocumentData(); },
       [](auto& s) {
         s.LockPelkDocumentData();
         s.UnlockPelkDocumentData();
       }},
      {"older renderer's view data", [](auto& s) { s.LockPelkViewData(); }, [](auto& s) { s.UnlockPelkViewData(); },
       [](auto& s) {
         s.LockPelkViewData();
         s.UnlockPelkViewData();
       }},
      {"render settings", [](auto& s) { s.LockRenderSettings(); }, [](auto& s) { s.UnlockRenderSettings(); },
       [](auto& s) {
         s.LockRenderSettings();
         s.UnlockRenderSettings();
       }},
      {"sun", [](auto& s) { s.LockSunLightData(); }, [](auto& s) { s.UnlockSunLightData(); },
       [](auto& s) { s.SetSunLightData(CTolvekPelkSunLightData()); }},
      {"change queue, pending sun", [](auto& s) { s.GetLock()->Lock(); }, [](auto& s) { s.GetLock()->Unlock(); },
       [](auto& s) { (void)s.GetChangeQueue().HasPendingSun(); }},
      {"change queue, view change", [](auto& s) { s.GetLock()->Lock(); }, [](auto& s) { s.GetLock()->Unlock(); },
       [](auto& s) { (void)s.HasViewChanged(); }},
  };
}

TEST_F(DocumentSceneLife, AHeldLockBlocksAnotherThreadUntilItIsUnlocked) {
  for (const HeldLockCase& c : HeldLockCases()) {
    c.lock(Scene());
    // The holder may take its own lock again.
    c.use(Scene());
    std::atomic<bool> started{false}, released{false}, sawRelease{false};
    std::thread other([&] {
      started = true;
      c.use(Scene());
      sawRelease = released.load();
    });
    while (!started) std::this_thread::yield();
    // Give the other thread the chance to get past the lock if it could.
    std::this_thread::sleep_for(20ms);
    released = true;
    c.unlock(Scene());
    other.join();
    EXPECT_TRUE(sawRelease) << c.name << ": the other thread got through while the lock was held";
  }
}

TEST_F(DocumentSceneLife, TheBoundsGrowWhileAnotherThreadHoldsTheQueueAndWhatFollowsIsQueuedAfterIt) {
  Scene().GetLock()->Lock();
  auto done = std::async(std::launch::async, [&] {
    Scene().UpdateBoundsAndSun(KV_BoundingBox(KV_3dPoint{-10, 0, 0}, KV_3dPoint{80, 5, 5}));
  });
  // The grown box can be read while the queue is held: the bounds lock is
  // taken alone and left before the grower waits for the queue.
  bool grown = false;
  for (int i = 0; i < 30000 && !grown; ++i) {
    grown = Scene().GetSceneBoundingBox().m_max.x == 80.0;
    if (!grown) std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(Queue().HasViewChanged()) << "the view change was queued without the queue's lock";
  Scene().GetLock()->Unlock();
  ASSERT_TRUE(grown) << "the bounds waited for the change queue's lock";
  ASSERT_EQ(done.wait_for(30s), std::future_status::ready) << "the grower never got the queue";
  const KV_BoundingBox box = Scene().GetSceneBoundingBox();
  EXPECT_EQ(box.m_min.x, -50.0);
  EXPECT_EQ(box.m_max.x, 80.0);
  EXPECT_EQ(box.m_max.y, 50.0);
  EXPECT_TRUE(Queue().HasViewChanged()) << "the view follows the grown bounds";
}

}  // namespace
