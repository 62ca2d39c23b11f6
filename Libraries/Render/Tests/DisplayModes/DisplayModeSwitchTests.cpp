// Switching display modes over a storage of two instances with two
// partitions each: which display material serves which partition, whether the
// own materials' updates are held, the render lock around the assignment, and
// the way back to the own materials at shutdown.

#include <memory>
#include <stdexcept>

#include <Orvex/Render/FrameBufferDisplayEmbedded.h>

#include "DisplayModes/DisplayModesFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

using Mode = IMgrDisplayModes::DisplayMode;

const std::vector<int> kAllPartitions = {0, 1, 2, 3};
const std::vector<int> kNone = {};
const std::vector<bool> kAllStopped(4, true);
const std::vector<bool> kNoneStopped(4, false);

class DisplayModeSwitchTest : public DisplayModesTest {
 protected:
  void SetUp() override {
    DisplayModesTest::SetUp();
    ASSERT_TRUE(InitDisplayModes()) << ::testing::PrintToString(console.Lines(IConsole::kError));
  }
  // The partitions each display material serves, modes 1 to 4.
  std::vector<std::vector<int>> Served() {
    std::vector<std::vector<int>> served;
    for (int mode = 1; mode <= 4; ++mode) served.push_back(ServedBy(Material(mode)));
    return served;
  }
  static std::vector<std::vector<int>> OnlyMode(int mode) {
    std::vector<std::vector<int>> served(4, kNone);
    if (mode > 0) served[mode - 1] = kAllPartitions;
    return served;
  }
};

TEST_F(DisplayModeSwitchTest, EachModeAssignsItsMaterialEverywhereAndModeZeroLetsTheOwnMaterialsUpdateAgain) {
  EXPECT_EQ(Served(), OnlyMode(0));  // Init assigns nothing
  EXPECT_EQ(OwnStopCalls(), 0);
  for (int mode : {1, 2, 3, 4, 0, 1, 0}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(Modes()->SetDisplayMode(Mode(mode), false));
    EXPECT_EQ(Modes()->GetDisplayMode(), mode);
    EXPECT_EQ(Served(), OnlyMode(mode));
    EXPECT_EQ(OwnStopped(), mode == 0 ? kNoneStopped : kAllStopped);
    EXPECT_TRUE(RenderLockFree());
  }
  // Own materials serve again in mode 0: the instances apply them (an
  // instance without a mesh stops after its first partition).
  for (int i = 0; i < kInstances; ++i) EXPECT_FALSE(own[i * kPartitions]->calls.empty()) << i;
}

TEST_F(DisplayModeSwitchTest, TheAssignmentRunsUnderTheRenderLock) {
  std::vector<bool> lockFreeWhileTold;
  for (const auto& material : own) material->onStop = [&] { lockFreeWhileTold.push_back(RenderLockFree()); };
  ASSERT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AO, false));
  ASSERT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_Own, false));
  EXPECT_EQ(lockFreeWhileTold, std::vector<bool>(8, false));
  EXPECT_TRUE(RenderLockFree());
}

TEST_F(DisplayModeSwitchTest, AnUnknownModeOrTheCurrentOneTouchesNoInstance) {
  ASSERT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AOGooch, false));
  const int stopCalls = OwnStopCalls();
  // A value a mode never has: refused, nothing changed, the lock free.
  Modes()->SetAOMaxRadius(2.5f);
  EXPECT_FALSE(Modes()->SetDisplayMode(Mode(5), true));
  EXPECT_EQ(Modes()->GetDisplayMode(), IMgrDisplayModes::kDisplayMode_AOGooch);
  EXPECT_EQ(Served(), OnlyMode(2));
  EXPECT_EQ(OwnStopCalls(), stopCalls);
  EXPECT_EQ(Value<float>(2, "m_fRadius"), 10.0f);
  EXPECT_TRUE(RenderLockFree());
  // The current mode: true with nothing done (not even the stored values
  // sent).
  EXPECT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AOGooch, true));
  EXPECT_EQ(OwnStopCalls(), stopCalls);
  EXPECT_EQ(Value<float>(2, "m_fRadius"), 10.0f);
  // Another mode sends them first.
  EXPECT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AO, false));
  EXPECT_EQ(Value<float>(2, "m_fRadius"), 2.5f);
}

TEST_F(DisplayModeSwitchTest, AVisitThatThrowsLeavesTheRenderLockFree) {
  own[1]->onStop = [] { throw std::runtime_error("refused"); };
  EXPECT_THROW(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AO, false), std::runtime_error);
  EXPECT_TRUE(RenderLockFree());
  EXPECT_EQ(Modes()->GetDisplayMode(), IMgrDisplayModes::kDisplayMode_Own);
  own[1]->onStop = nullptr;
  EXPECT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AO, false));
  EXPECT_EQ(Served(), OnlyMode(1));
}

TEST_F(DisplayModeSwitchTest, SceneChangesReachInstancesAddedSince) {
  ASSERT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_SimpleLighting, false));
  AddInstance();
  EXPECT_EQ(ServedBy(Material(3)), kAllPartitions);
  EXPECT_FALSE(own.back()->stopped);
  Modes()->NotifySceneChanged(false);
  EXPECT_EQ(ServedBy(Material(3)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(OwnStopped(), std::vector<bool>(6, true));
}

TEST_F(DisplayModeSwitchTest, ShuttingDownInAnotherModeGivesTheInstancesTheirOwnMaterialsBack) {
  ASSERT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AO, false));
  EXPECT_EQ(OwnStopped(), kAllStopped);
  for (auto& material : own) material->calls.clear();
  EXPECT_TRUE(manager.ShutdownDisplayModes());
  EXPECT_EQ(manager.GetMgrDisplayModes(), nullptr);
  EXPECT_EQ(OwnStopped(), kNoneStopped);
  // The own materials serve again (the first partition of each instance is
  // enough to tell).
  for (int i = 0; i < kInstances; ++i) EXPECT_FALSE(own[i * kPartitions]->calls.empty()) << i;
  EXPECT_TRUE(RenderLockFree());
  EXPECT_TRUE(manager.ShutdownDisplayModes());  // nothing left to do
}

// The client's storage and the display modes end in either order: shutting
// down never walks the instances' iterator, which dies with the storage, and
// still gives the instances that live on their own materials back.
TEST_F(DisplayModeSwitchTest, ShutdownNeverWalksTheStorageWhichMayHaveGoneFirst) {
  // An iterator over a storage the test destroys: it counts its visits, and
  // after the storage went it records the visit instead of making it.
  class CountingIterator : public IMgrDisplayModes::PrimInstanceIterator {
   public:
    bool Visit(Visitor& visitor) override {
      ++visits;
      return storage != nullptr && storage->GetIteratorPrimInstance()->Visit(visitor);
    }
    Entities::WorldStorageBase* storage = nullptr;
    int visits = 0;
  };
  struct Case {
    Mode mode;
    bool storageFirst;
  };
  const Case cases[] = {{IMgrDisplayModes::kDisplayMode_AO, true},
                        {IMgrDisplayModes::kDisplayMode_AO, false},
                        {IMgrDisplayModes::kDisplayMode_Own, true},
                        {IMgrDisplayModes::kDisplayMode_Own, false}};
  for (const Case& each : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << each.mode << (each.storageFirst ? ", storage first" : ""));
    ASSERT_TRUE(manager.ShutdownDisplayModes());
    auto client = std::make_unique<Entities::WorldStorageBase>();
    CountingIterator instances;
    instances.storage = client.get();
    const size_t first = own.size();
    auto clientsOwnStopped = [&] {
      const std::vector<bool> all = OwnStopped();
      return std::vector<bool>(all.begin() + static_cast<long>(first), all.end());
    };
    for (int i = 0; i < kInstances; ++i) AddInstance(*client);
    ASSERT_TRUE(manager.InitDisplayModes(&instances));
    ASSERT_TRUE(Modes()->SetDisplayMode(each.mode, false));
    EXPECT_EQ(clientsOwnStopped(), each.mode == IMgrDisplayModes::kDisplayMode_Own ? kNoneStopped : kAllStopped);

    const int visits = instances.visits;
    if (each.storageFirst) {
      client.reset();
      instances.storage = nullptr;
    }
    EXPECT_TRUE(manager.ShutdownDisplayModes());
    EXPECT_EQ(instances.visits, visits);
    if (!each.storageFirst) {
      EXPECT_EQ(clientsOwnStopped(), kNoneStopped);
      client.reset();
    }
    EXPECT_TRUE(RenderLockFree());
  }
  ASSERT_TRUE(InitDisplayModes());  // for the fixture's tear-down
}

TEST_F(DisplayModeSwitchTest, TheRenderManagerKeepsOneManagerHandsItToSessionsAndReleasesItAtShutdown) {
  IMgrDisplayModes* first = manager.GetMgrDisplayModes();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Session()->GetMgrDisplayModes(), first);  // the session open at Init
  EXPECT_TRUE(InitDisplayModes());
  EXPECT_EQ(manager.GetMgrDisplayModes(), first);
  ASSERT_TRUE(manager.CloseRenderSession());
  ASSERT_TRUE(Open());
  EXPECT_EQ(Session()->GetMgrDisplayModes(), first);
  ASSERT_TRUE(Modes()->SetDisplayMode(IMgrDisplayModes::kDisplayMode_AOFastIBL, false));
  EXPECT_TRUE(manager.ShutdownDisplayModes());
  EXPECT_EQ(Session()->GetMgrDisplayModes(), nullptr);

  // The session's display is given a new manager and loses it again.
  FrameBufferDisplayEmbedded display;
  manager.SetFrameBufferDisplay(&display);
  EXPECT_EQ(display.GetMgrDisplayModes(), nullptr);
  ASSERT_TRUE(InitDisplayModes());
  EXPECT_EQ(display.GetMgrDisplayModes(), manager.GetMgrDisplayModes());
  EXPECT_EQ(Session()->GetMgrDisplayModes(), manager.GetMgrDisplayModes());
  EXPECT_TRUE(manager.ShutdownDisplayModes());
  EXPECT_EQ(display.GetMgrDisplayModes(), nullptr);
  manager.SetFrameBufferDisplay(nullptr);

  // Shutdown releases a manager, with its integrator, before the integrators.
  ASSERT_TRUE(InitDisplayModes());
  storage.DestroyPrimitiveInstances();
  console.Clear();
  manager.Shutdown();
  EXPECT_EQ(manager.GetMgrDisplayModes(), nullptr);
  EXPECT_EQ(console.Lines(IConsole::kWarning), std::vector<std::string>{});
}

}  // namespace
