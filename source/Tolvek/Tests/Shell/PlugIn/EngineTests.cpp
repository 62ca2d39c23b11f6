// The plug-in object's record of the host's render engine: feature answers,
// the older renderer as the engine, questions from other threads, and the
// restart when a known engine changes.

#include <thread>

#include <palvio/Palvio.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/TolvekPlugInInfo.h"
#include "PlugInFixture.h"

namespace {

// Checks what the plug-in object knows about the host's current render engine and what it does
// when that changes. The fixture loads the older renderer and then the plug-in, and UseEngine
// switches the host between engines. The record starts as unknown and is filled by a read on the
// creator thread; other threads get only what is recorded. A change from one known engine to
// another restarts the session, which the client sees as taken and given.
const KV_UUID kFeatures[] = {uuidFeatureSun, uuidFeatureGroundPlane, uuidFeatureSkyLight};
const KV_UUID kOtherFeature = KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000001");
const KV_UUID kEngineWithoutPlugIn = KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000002");

class EngineTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    std::string error;
    palvio = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
    ASSERT_NE(palvio, nullptr) << error;
    ASSERT_TRUE(Load()) << KV_Narrow(CommandLine());
    doc = UlvaneApp().NewDocument();
  }
  // The plug-in's fixture goes down before the older renderer is unloaded. The null check matters
  // because TearDown also runs when SetUp stopped at a failed assertion.
  void TearDown() override {
    PlugInTest::TearDown();
    if (palvio) CUlvanePlugInManager::UnloadPlugIn(palvio->id);
  }
  void UseEngine(const KV_UUID& engine) { UlvaneApp().SetDefaultRenderApp(engine); }

  UlvanePlugInRecord* palvio = nullptr;
  CUlvaneDoc* doc = nullptr;
  FakeClient client;
};

// The engine is given as a function, so its id is read when the test runs and not while the cases
// are being registered.
struct EngineCase {
  const char* name;
  const KV_UUID& (*engine)();
  bool isPalvio2;
  bool featuresSupported;
};

class EngineFeatures : public EngineTest, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(EngineFeatures, AnswerForTheDocumentsEngine) {
  UseEngine(GetParam().engine());
  EXPECT_EQ(plugIn->RenderEngineIsPalvio2(), GetParam().isPalvio2);
  for (const KV_UUID& feature : kFeatures)
    EXPECT_EQ(plugIn->RenderEngineSupportsFeature(feature), GetParam().featuresSupported) << KV_UuidToString(feature);
  EXPECT_FALSE(plugIn->RenderEngineSupportsFeature(kOtherFeature));
  // Asked last on purpose: RenderEngine only reports the record, and it is the questions above
  // that read the engine from the host.
  EXPECT_EQ(plugIn->RenderEngine(), GetParam().engine());
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineFeatures,
                         ::testing::Values(EngineCase{"NoRenderPlugIn", []() -> const KV_UUID& { return kEngineWithoutPlugIn; }, false, false},
                                           EngineCase{"OlderRenderer", &TolvekPalvio2EngineUuid, true, true},
                                           EngineCase{"ThisPlugIn", &TolvekPlugInUuid, false, true}),
                         [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AQuestionFromAnotherThreadBeforeTheFirstReadAnswersFalse) {
  UseEngine(TolvekPalvio2EngineUuid());
  // Both start as true, so the false values below must have been written by the thread; join makes
  // them safe to read here.
  bool isPalvio2 = true, sun = true;
  std::thread([&] {
    isPalvio2 = plugIn->RenderEngineIsPalvio2();
    sun = plugIn->RenderEngineSupportsFeature(uuidFeatureSun);
  }).join();
  EXPECT_FALSE(isPalvio2);
  EXPECT_FALSE(sun);
  EXPECT_EQ(plugIn->RenderEngine(), TolvekUnknownEngineUuid());
  // The creator thread reads the engine; then every thread sees it.
  EXPECT_TRUE(plugIn->RenderEngineIsPalvio2());
  std::thread([&] { isPalvio2 = plugIn->RenderEngineIsPalvio2(); }).join();
  EXPECT_TRUE(isPalvio2);
}

TEST_F(EngineTest, AChangeOfAKnownEngineRestartsTheSession) {
  UseEngine(TolvekPlugInUuid());
  plugIn->AcquireRenderer(&client);
  // The test refreshes the record itself; the host event watcher would
  // refresh it at the host's notice of the change (next test).
  plugIn->HostEventWatcher().SwitchOff();
  // The record is already filled although no question was asked, so the later change starts from a
  // known engine and leads to a restart.
  EXPECT_EQ(plugIn->RenderEngine(), TolvekPlugInUuid());
  EXPECT_TRUE(plugIn->RefreshRenderEngine(true, doc));  // unchanged: nothing happens
  EXPECT_EQ(client.events, std::vector<std::string>{});
  // With the watcher off this changes only the host. The refresh without a document succeeds but
  // keeps the old engine; the one with a document reads the new engine and causes the single
  // restart.
  UseEngine(TolvekPalvio2EngineUuid());
  EXPECT_TRUE(plugIn->RefreshRenderEngine(true, nullptr));  // no document: nothing is read
  EXPECT_EQ(plugIn->RenderEngine(), TolvekPlugInUuid());
  EXPECT_TRUE(plugIn->RefreshRenderEngine(true, doc));
  EXPECT_EQ(plugIn->RenderEngine(), TolvekPalvio2EngineUuid());
  EXPECT_EQ(client.events, (std::vector<std::string>{"taken", "given"}));
}

TEST_F(EngineTest, TheHostEventWatcherRefreshesTheEngineWhenTheHostChangesIt) {
  UseEngine(TolvekPlugInUuid());
  plugIn->AcquireRenderer(&client);
  // No refresh is called here: when this returns, the watcher has already updated the record and
  // restarted the session.
  UseEngine(TolvekPalvio2EngineUuid());
  EXPECT_EQ(plugIn->RenderEngine(), TolvekPalvio2EngineUuid());
  EXPECT_EQ(client.events, (std::vector<std::string>{"taken", "given"}));
  plugIn->RemoveClient(&client);
}

// The value -1 stands for no count yet. The join comes before the read, so the 12 written on the
// other thread must be visible.
TEST_F(EngineTest, ThePassCountStartsUnsetAndKeepsWhatTheRenderThreadWrites) {
  EXPECT_EQ(plugIn->GetPassCount(), -1);
  std::thread([&] { plugIn->SetPassCount(12); }).join();
  EXPECT_EQ(plugIn->GetPassCount(), 12);
}

}  // namespace
