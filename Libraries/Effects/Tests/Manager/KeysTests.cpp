/*
 * Checks how a Key is written and compared, and how MgrKeys hands keys out, takes them back and
 * tells listeners. New keys count up from one, and returned keys are kept for reuse, so the
 * expected numbers depend on the exact order of Create and Destroy calls in each test.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/MgrKeys.h>

#include "../Support/ConsoleLines.h"

using Orvex::Effects::Key;
using Orvex::Effects::MgrKeys;

TEST(Key, TextIsLowerCaseHexadecimalAfterUnderscoreK) {
  const std::pair<unsigned, const char*> cases[] = {
      {0, "_k0"}, {1, "_k1"}, {26, "_k1a"}, {255, "_kff"}, {4096, "_k1000"}, {0xFFFFFFFFu, "_kffffffff"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(Key(value).ToString(), text) << value;
}

TEST(Key, ComparesAsUnsignedAndNullIsZero) {
  // As a signed int 0x80000000 would be negative and sort before 1, so this holds only for an
  // unsigned comparison.
  EXPECT_TRUE(Key(1) < Key(0x80000000u));
  EXPECT_FALSE(Key(2) < Key(2));
  EXPECT_NE(Key(1), Key(2));
  EXPECT_EQ(Key(), Key::Null());
  // Null hands out one shared object, so its address is stable as well.
  EXPECT_EQ(&Key::Null(), &Key::Null());
}

class KeysTest : public ::testing::Test {
 protected:
  // Create delivers the key twice, through the out parameter and as the return value, and each use
  // checks that both agree.
  Key Create(int value = 0) {
    Key out;
    Key made = keys.Create(out, value);
    EXPECT_EQ(out, made);
    return made;
  }
  MgrKeys<int> keys;
};

TEST_F(KeysTest, ReturnedKeysAreReusedLastInFirstOut) {
  EXPECT_EQ(Create(), Key(1));
  EXPECT_EQ(Create(), Key(2));
  EXPECT_EQ(Create(), Key(3));
  EXPECT_TRUE(keys.Destroy(Key(2)));
  EXPECT_TRUE(keys.Destroy(Key(3)));
  // Keys 2 and 3 were returned in that order, so 3 comes back first, then 2, and only then the
  // fresh key 4.
  EXPECT_EQ(Create(), Key(3));
  EXPECT_EQ(Create(), Key(2));
  EXPECT_EQ(Create(), Key(4));
}

TEST_F(KeysTest, DestroyingTwiceFailsWithMessageAndKeyIsReusedOnce) {
  ConsoleLines lines;
  Create();
  EXPECT_TRUE(keys.Destroy(Key(1)));
  EXPECT_FALSE(keys.Destroy(Key(1)));
  EXPECT_EQ(lines.Lines(Orvex::IConsole::kDebug), std::vector<std::string>{"MgrKeys::Destroy Key Not Found\n"});
  // Had the failed second Destroy stored the key again, 1 would be handed out twice here instead
  // of 1 and then 2.
  EXPECT_EQ(Create(), Key(1));
  EXPECT_EQ(Create(), Key(2));
}

TEST_F(KeysTest, ResetStartsAgainAtOneAndKeepsListeners) {
  std::vector<std::pair<unsigned, std::string>> heard;
  struct Listener {
    std::vector<std::pair<unsigned, std::string>>* heard;
    bool OnDestroy(const Key& key, const std::string& value) {
      heard->push_back({key.GetValue(), value});
      return true;
    }
  } listener{&heard};
  MgrKeys<std::string> names;
  MgrKeys<std::string>::DelegateDestroy delegate(&listener, &Listener::OnDestroy);
  EXPECT_TRUE(names.AddListenerDestroy(delegate));
  Key key;
  names.Create(key, "a");
  names.Create(key, "b");
  // Reset drops "a" and "b" without calling the destroy listener: only "c", destroyed afterwards,
  // is heard below.
  names.Reset();
  EXPECT_EQ(names.Create(key, "c"), Key(1));
  EXPECT_FALSE(names.IsInUse(Key(2)));
  EXPECT_TRUE(names.Destroy(Key(1)));
  EXPECT_EQ(heard, (std::vector<std::pair<unsigned, std::string>>{{1, "c"}}));
  EXPECT_TRUE(names.RemoveListenerDestroy(delegate));
  names.Create(key, "d");
  names.Destroy(key);
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(KeysTest, ConcurrentCreationHandsOutDistinctKeys) {
  constexpr int kThreads = 4, kPerThread = 200;
  // Sized before the threads start, so each thread appends only to its own inner vector and needs
  // no lock.
  std::vector<std::vector<Key>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        Key key;
        made[t].push_back(keys.Create(key, t));
        // Returning every third key mixes reuse with fresh keys. For i = 0, 3, ... 198 that is 67
        // of 200, leaving 133 per thread and 532 in use.
        if (i % 3 == 0) keys.Destroy(made[t].back()), made[t].pop_back();
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<Key> all;
  for (const auto& list : made) all.insert(all.end(), list.begin(), list.end());
  // adjacent_find sees only neighbouring duplicates, hence the sort.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(keys.GetCountInUse(), all.size());
}
