// The change manager's shared part: its delegate set, its queue lock that
// waits whatever the time-out, and the session's render lock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <Orvex/Render/MgrChangeBase.h>

#include "Session/SessionFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

class ChangeManager : public MgrChangeBase {
 public:
  bool ApplyUpdates() override { return true; }
  const std::set<DelegateUpdate>& Delegates() const { return _setDelegatesUpdate; }
};

struct Updater {
  bool First() { return true; }
  bool Second() { return true; }
};

TEST(MgrChangeBase, DelegatesAreKeptOnceEachInObjectThenMemberOrder) {
  ChangeManager changes;
  EXPECT_TRUE(changes.Init(GetMgrConsole(), nullptr));
  EXPECT_EQ(changes.GetMgrConsole(), GetMgrConsole());
  Updater updaters[2];
  IMgrChange::DelegateUpdate a(&updaters[1], &Updater::First);
  IMgrChange::DelegateUpdate b(&updaters[0], &Updater::Second);
  IMgrChange::DelegateUpdate c(&updaters[0], &Updater::First);
  for (IMgrChange::DelegateUpdate* update : {&a, &b, &a, &c}) EXPECT_TRUE(changes.AddDelegateUpdate(*update));
  ASSERT_EQ(changes.Delegates().size(), 3u);
  // The second object's delegate last; the first object's two by member.
  EXPECT_EQ(changes.Delegates().rbegin()->GetObject(), &updaters[1]);
  EXPECT_EQ(changes.Delegates().begin()->GetObject(), &updaters[0]);
  EXPECT_TRUE(changes.RemoveDelegateUpdate(b));
  EXPECT_TRUE(changes.RemoveDelegateUpdate(b));  // absent: still true
  EXPECT_EQ(changes.Delegates(), (std::set<IMgrChange::DelegateUpdate>{a, c}));
  // Every change went through the queue lock, which is free again.
  EXPECT_EQ(changes.GetUpdateQueueLockCount(), 6);
  EXPECT_EQ(changes.GetUpdateQueueLockDepth(), 0);
}

TEST(MgrChangeBase, TheQueueLockIsReentrantAndWaitsForItsOwnerWhateverTheTimeOut) {
  ChangeManager changes;
  ASSERT_TRUE(changes.AcquireUpdateQueueLock(0));
  ASSERT_TRUE(changes.AcquireUpdateQueueLock(0));
  EXPECT_EQ(changes.GetUpdateQueueLockDepth(), 2);
  std::atomic<bool> released{false};
  bool releasedWhenTaken = false;
  std::thread other([&] {
    EXPECT_TRUE(changes.AcquireUpdateQueueLock(0));
    releasedWhenTaken = released;
    changes.ReleaseUpdateQueueLock();
  });
  // Give the other thread a chance to reach the lock; it must wait however
  // long this takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  changes.ReleaseUpdateQueueLock();
  released = true;
  changes.ReleaseUpdateQueueLock();
  other.join();
  EXPECT_TRUE(releasedWhenTaken);
  EXPECT_EQ(changes.GetUpdateQueueLockCount(), 3);
  EXPECT_EQ(changes.GetUpdateQueueLockDepth(), 0);
}

class MgrChangeBaseRenderLock : public SessionTest {};

TEST_F(MgrChangeBaseRenderLock, TheRenderLockIsTheSessionsAndRefusedWithoutOne) {
  ChangeManager changes;
  EXPECT_FALSE(changes.AcquireRenderLock(0));  // no render manager
  changes.ReleaseRenderLock();
  ASSERT_TRUE(changes.Init(GetMgrConsole(), &manager));
  {
    AssertMessages asserts;
    EXPECT_FALSE(changes.AcquireRenderLock(0));  // no session
    changes.ReleaseRenderLock();
    EXPECT_EQ(asserts.texts, std::vector<std::string>{});
  }
  ASSERT_TRUE(Open());
  ASSERT_TRUE(changes.AcquireRenderLock(0));
  bool takenElsewhere = true;
  std::thread([&] { takenElsewhere = manager.AcquireRenderLock(0); }).join();
  EXPECT_FALSE(takenElsewhere);
  changes.ReleaseRenderLock();
  std::thread([&] {
    takenElsewhere = manager.AcquireRenderLock(0);
    if (takenElsewhere) manager.ReleaseRenderLock();
  }).join();
  EXPECT_TRUE(takenElsewhere);
}

}  // namespace
