// Entries kept on disk: a value comes back only for its own key and only
// from a sound file; anything else is refused, removed and replaced.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <Orvex/KeptEntries.h>

#include "Support/OpenFilesExhausted.h"
#include "Support/TempFolder.h"

using namespace Orvex;

namespace {

constexpr uint64_t kLimit = 1 << 20;

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

TEST(KeptEntries, AValueComesBackForItsKeyInAnotherOpeningOfTheFolder) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  const std::string folder = temp.Join("a/b/kept");
  {
    std::shared_ptr<KeptEntries> kept = KeptEntries::Open(folder, kLimit);
    ASSERT_NE(kept, nullptr);
    kept->Store("key one", std::string("value\0with a zero", 17));
    kept->Store("key two", "");
  }
  std::shared_ptr<KeptEntries> kept = KeptEntries::Open(folder, kLimit);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Load("key one"), std::string("value\0with a zero", 17));
  EXPECT_EQ(kept->Load("key two"), std::string());
  EXPECT_EQ(kept->Load("key three"), std::nullopt);
  EXPECT_EQ(kept->GetCounters().hits, 2u);
  EXPECT_EQ(kept->GetCounters().misses, 1u);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Nothing but the entries: no temporary file is left behind.
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    ++files;
    EXPECT_EQ(item.path().extension(), ".kept") << item.path();
  }
  EXPECT_EQ(files, 2);
}

TEST(KeptEntries, AFolderOthersMayWriteOrALinkIsNotUsed) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  const std::string open = temp.Join("open");
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  EXPECT_EQ(KeptEntries::Open(open, kLimit), nullptr);
  ASSERT_EQ(::mkdir(temp.Join("private").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(temp.Join("private").c_str(), temp.Join("link").c_str()), 0);
  EXPECT_EQ(KeptEntries::Open(temp.Join("link"), kLimit), nullptr);
  EXPECT_EQ(KeptEntries::Open("relative/folder", kLimit), nullptr);
}

// A folder that is not a private folder of the user is refused as it is,
// with the reason (the caller names the folder in its one line).
TEST(KeptEntries, ARefusedFolderSaysWhyAndIsLeftAsItIs) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  const std::string open = temp.Join("open");
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0770), 0);
  std::string why;
  EXPECT_EQ(KeptEntries::Open(open, kLimit, &why), nullptr);
  EXPECT_EQ(why, "group or others may use it (mode 0700 wanted)");
  struct stat info {};
  ASSERT_EQ(::stat(open.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0770u);
  temp.Write("file", "x");
  EXPECT_EQ(KeptEntries::Open(temp.Join("file"), kLimit, &why), nullptr);
  EXPECT_EQ(why, "it is not a folder");
}

// An entry file that is not a regular file of the user closed to writes of
// others is refused without being read; one that cannot be removed is
// remembered and not read again.
TEST(KeptEntries, AnEntryFileNotTheUsersOwnRegularFileIsRefusedUnread) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> plant;  // over a sound entry; false: cannot be made here
    bool stays;
  };
  const Case cases[] = {
      {"writable by the group", [](const std::string& p) { return ::chmod(p.c_str(), 0620) == 0; }, false},
      {"writable by others", [](const std::string& p) { return ::chmod(p.c_str(), 0602) == 0; }, false},
      {"another user's", [](const std::string& p) { return ::getuid() == 0 && ::chown(p.c_str(), 4321, 4321) == 0; }, false},
      {"a named pipe", [](const std::string& p) { return ::unlink(p.c_str()) == 0 && ::mkfifo(p.c_str(), 0600) == 0; }, false},
      {"a folder with a file in it",
       [](const std::string& p) {
         return ::unlink(p.c_str()) == 0 && ::mkdir(p.c_str(), 0700) == 0 &&
                ::close(::open((p + "/x").c_str(), O_CREAT | O_WRONLY, 0600)) == 0;
       },
       true},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(temp.Ok());
    std::shared_ptr<KeptEntries> kept = KeptEntries::Open(temp.Join("kept"), kLimit);
    ASSERT_NE(kept, nullptr);
    kept->Store("the key", "the value");
    const std::string path = kept->PathOf("the key");
    if (!c.plant(path)) continue;  // another user's file needs root
    EXPECT_EQ(kept->Load("the key"), std::nullopt) << c.what;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), c.stays) << c.what;
    EXPECT_EQ(kept->Load("the key"), std::nullopt) << c.what;
    EXPECT_EQ(kept->GetCounters().refused, 1u) << c.what << ": read once";
  }
}

// A write that fails (here: the folder gone) costs its entry; the first is
// told on stderr with the folder and the error, the later ones only counted.
TEST(KeptEntries, AFailedWriteIsToldOnceAndTheEntriesGoOn) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  const std::string folder = temp.Join("kept");
  std::shared_ptr<KeptEntries> kept = KeptEntries::Open(folder, kLimit);
  ASSERT_NE(kept, nullptr);
  std::filesystem::remove_all(folder);
  testing::internal::CaptureStderr();
  kept->Store("one", "value");
  kept->Store("two", "value");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "orvex: entries cannot be kept in " + folder +
                " (No such file or directory); they are made again in every process\n");
  EXPECT_EQ(kept->GetCounters().failedStores, 2u);
  EXPECT_EQ(kept->Load("one"), std::nullopt);
}

// Temporary files left by processes that ended go when the folder is opened,
// once a minute old.
TEST(KeptEntries, LeftoverWritesAMinuteOldGoWhenTheFolderOpens) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  ASSERT_NE(KeptEntries::Open(temp.Join("kept"), kLimit), nullptr);
  const std::string old = temp.Write("kept/partial-old123", "part"), recent = temp.Write("kept/partial-new123", "part");
  const timespec times[2] = {{::time(nullptr) - 90, 0}, {::time(nullptr) - 90, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
  ASSERT_NE(KeptEntries::Open(temp.Join("kept"), kLimit), nullptr);
  EXPECT_FALSE(temp.Exists("kept/partial-old123"));
  EXPECT_TRUE(temp.Exists("kept/partial-new123")) << "another process may be writing it";
}

// Each way a file can be unsound: refused, removed, and a store of the key
// writes a sound entry again.
TEST(KeptEntries, ADamagedTruncatedOrForeignEntryIsRefusedRemovedAndReplaced) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& bytes, const std::string& otherEntry)> spoil;
  };
  const Case cases[] = {
      {"truncated in the value", [](const std::string& b, const std::string&) { return b.substr(0, b.size() - 3); }},
      {"truncated in the header", [](const std::string& b, const std::string&) { return b.substr(0, 12); }},
      {"empty", [](const std::string&, const std::string&) { return std::string(); }},
      {"a byte of the value changed",
       [](const std::string& b, const std::string&) {
         std::string s = b;
         s.back() ^= 0x20;
         return s;
       }},
      {"a value size past the file",
       [](const std::string& b, const std::string&) {
         std::string s = b;
         s[16] = '\x7f';  // the value's size, read before the key
         return s;
       }},
      {"bytes added", [](const std::string& b, const std::string&) { return b + "more"; }},
      {"another key's entry under this name", [](const std::string&, const std::string& other) { return other; }},
      {"not an entry at all", [](const std::string&, const std::string&) { return std::string(200, 'x'); }},
      {"an entry of the format before",
       [](const std::string& b, const std::string&) {
         std::string s = b;
         s[7] = '1';
         return s;
       }},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(temp.Ok());
    std::shared_ptr<KeptEntries> kept = KeptEntries::Open(temp.Join("kept"), kLimit);
    ASSERT_NE(kept, nullptr);
    kept->Store("the key", "the value of the key");
    kept->Store("other key", "another value");
    const std::string path = kept->PathOf("the key");
    const std::string name = "kept/" + FileName(path);
    const std::string other = temp.Read("kept/" + FileName(kept->PathOf("other key")));
    temp.Write(name, c.spoil(temp.Read(name), other));

    EXPECT_EQ(kept->Load("the key"), std::nullopt) << c.name;
    EXPECT_FALSE(temp.Exists(name)) << c.name;
    EXPECT_EQ(kept->GetCounters().refused, 1u) << c.name;
    kept->Store("the key", "the value again");
    EXPECT_EQ(kept->Load("the key"), "the value again") << c.name;
    EXPECT_EQ(kept->Load("other key"), "another value") << c.name;
  }
}

// An entry that cannot be read for a reason of the process's own (here: no
// file may be opened) is a miss: it stays, is not counted as refused, and
// is read once files can be opened again.
TEST(KeptEntries, AnEntryThatCannotBeOpenedNowIsAMissAndStays) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  std::shared_ptr<KeptEntries> kept = KeptEntries::Open(temp.Join("kept"), kLimit);
  ASSERT_NE(kept, nullptr);
  kept->Store("the key", "the value");
  std::optional<std::string> whileExhausted;
  bool exhausted = false;
  {
    OpenFilesExhausted noFiles;
    exhausted = noFiles.Ok();
    whileExhausted = kept->Load("the key");
  }
  ASSERT_TRUE(exhausted);
  EXPECT_EQ(whileExhausted, std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(kept->PathOf("the key")));
  EXPECT_EQ(kept->GetCounters().refused, 0u);
  EXPECT_EQ(kept->GetCounters().misses, 1u);
  EXPECT_EQ(kept->Load("the key"), "the value");
}

// The hash names the entries and checks them: a flipped bit anywhere (in
// the four lanes' blocks, the last whole words, the last part word), a zero
// byte more and another seed must each give another hash.
TEST(KeptEntries, EveryChangedBitLengthOrSeedGivesAnotherHash) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>((i * 151 + 17) & 0xff);
  std::set<uint64_t> seen;
  size_t made = 0;
  for (const size_t length : {0, 1, 7, 8, 9, 24, 31, 32, 33, 40, 63, 64, 65, 100}) {
    const std::string text = bytes.substr(0, length);
    for (const uint64_t seed : {uint64_t{0}, uint64_t{1}}) {
      seen.insert(KeptEntries::Hash(text, seed));
      seen.insert(KeptEntries::Hash(text + '\0', seed));
      made += 2;
    }
    for (size_t at = 0; at < length; ++at)
      for (const char bit : {'\x01', '\x80'}) {
        std::string changed = text;
        changed[at] ^= bit;
        seen.insert(KeptEntries::Hash(changed));
        ++made;
      }
    EXPECT_EQ(seen.size(), made) << "bytes: " << length;
  }
}

TEST(KeptEntries, PastTheSizeLimitTheLeastRecentlyUsedGoFirst) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  const std::string value(1000, 'v');
  // Room for three entries of this size (each with its header and key).
  std::shared_ptr<KeptEntries> kept = KeptEntries::Open(temp.Join("kept"), 3 * 1050);
  ASSERT_NE(kept, nullptr);
  const auto age = [&](const char* key, int secondsAgo) {
    const timespec times[2] = {{::time(nullptr) - secondsAgo, 0}, {::time(nullptr) - secondsAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept->PathOf(key).c_str(), times, 0), 0);
  };
  kept->Store("a", value);
  age("a", 30);
  kept->Store("b", value);
  age("b", 20);
  kept->Store("c", value);
  age("c", 10);
  ASSERT_EQ(kept->Load("a"), value);  // used now: the latest
  kept->Store("d", value);
  EXPECT_EQ(kept->GetCounters().evicted, 1u);
  EXPECT_EQ(kept->Load("b"), std::nullopt);
  EXPECT_EQ(kept->Load("a"), value);
  EXPECT_EQ(kept->Load("c"), value);
  EXPECT_EQ(kept->Load("d"), value);
  // A value larger than the whole limit is not kept at all.
  kept->Store("huge", std::string(4000, 'h'));
  EXPECT_EQ(kept->Load("huge"), std::nullopt);
}
