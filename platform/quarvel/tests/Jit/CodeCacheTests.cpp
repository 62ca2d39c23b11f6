// Native code kept on disk: entries, their refusal when damaged or foreign,
// the size limit, the private folder, and engines that take their code from
// it. Every test works in a folder of its own, never in the user's cache.
#include "JitFixture.h"
// The SDK tests' helper: plain POSIX, no library of the SDK.
#include "../../../../Libraries/Core/Tests/Support/OpenFilesExhausted.h"
#include "../../../../Libraries/Core/Tests/Support/RootNamings.h"
#include "cache/CodeCache.h"
#include "cache/UnitCache.h"
#include "compiler/CodeKey.h"

#include <gtest/gtest.h>
#include <llvm/Object/BuildID.h>
#include <llvm/Object/ObjectFile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace quarvel::jit::testing {
namespace {

namespace fs = std::filesystem;

class CodeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quarvel-code-cache-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::shared_ptr<CodeCache> Open(uint64_t limit = CodeCache::kDefaultSizeLimit) {
    std::string error;
    auto cache = CodeCache::Open((root / "cache").string(), limit, &error);
    EXPECT_TRUE(cache) << error;
    return cache;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
  }
  size_t Entries() const {
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(root / "cache")) count += item.path().extension() == ".qvc";
    return count;
  }

  fs::path root;
};

TEST_F(CodeCacheTest, AnEntryComesBackForItsKeyOnly) {
  auto cache = Open();
  ASSERT_TRUE(cache);
  cache->Store("key one", "object code one");
  const std::optional<std::vector<char>> one = cache->Load("key one");
  ASSERT_TRUE(one);
  EXPECT_EQ(std::string(one->begin(), one->end()), "object code one");
  EXPECT_FALSE(cache->Load("key two"));
  EXPECT_EQ(cache->GetCounters().hits, 1u);
  EXPECT_EQ(cache->GetCounters().refused, 0u);
}

TEST_F(CodeCacheTest, TruncatedCorruptOrForeignEntriesAreRefusedRemovedAndReplaced) {
  const std::string key = "the program's key", object = "the program's object code";
  struct Case {
    const char* what;
    std::string (*damage)(const std::string& entry, const std::string& foreign);
  };
  const Case cases[] = {
      {"empty", [](const std::string&, const std::string&) { return std::string(); }},
      {"header cut", [](const std::string& entry, const std::string&) { return entry.substr(0, 20); }},
      {"object cut", [](const std::string& entry, const std::string&) { return entry.substr(0, entry.size() - 3); }},
      {"longer", [](const std::string& entry, const std::string&) { return entry + "x"; }},
      {"object byte changed",
       [](const std::string& entry, const std::string&) {
         std::string damaged = entry;
         damaged.back() ^= 0x20;
         return damaged;
       }},
      {"magic changed",
       [](const std::string& entry, const std::string&) {
         std::string damaged = entry;
         damaged[0] = 'X';
         return damaged;
       }},
      {"key length past the end",
       [](const std::string& entry, const std::string&) {
         std::string damaged = entry;
         damaged[15] = '\x7f';
         return damaged;
       }},
      {"another key's entry", [](const std::string&, const std::string& foreign) { return foreign; }},
      {"an entry of the format before",
       [](const std::string& entry, const std::string&) {
         std::string earlier = entry;
         earlier[6] = '1';
         return earlier;
       }},
  };
  auto cache = Open();
  ASSERT_TRUE(cache);
  cache->Store("another key", "another object");
  const std::string foreign = Contents(cache->PathOf("another key"));
  uint64_t refused = 0;
  for (const Case& c : cases) {
    cache->Store(key, object);
    const std::string path = cache->PathOf(key);
    Write(path, c.damage(Contents(path), foreign));
    EXPECT_FALSE(cache->Load(key)) << c.what;
    EXPECT_EQ(cache->GetCounters().refused, ++refused) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
    cache->Store(key, object);
    const std::optional<std::vector<char>> again = cache->Load(key);
    ASSERT_TRUE(again) << c.what;
    EXPECT_EQ(std::string(again->begin(), again->end()), object) << c.what;
  }
}

// The hash names the entries and checks their object code: a flipped bit
// anywhere (in the four lanes' blocks, the last whole words, the last part
// word) and a zero byte more must each give another hash.
TEST(CodeCacheHash, EveryChangedBitAndEveryLengthGivesAnotherHash) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>((i * 151 + 17) & 0xff);
  std::set<uint64_t> seen;
  size_t made = 0;
  for (const size_t length : {0, 1, 7, 8, 9, 24, 31, 32, 33, 40, 63, 64, 65, 100}) {
    const std::string text = bytes.substr(0, length);
    seen.insert(compiler::HashText(text));
    seen.insert(compiler::HashText(text + '\0'));
    made += 2;
    for (size_t at = 0; at < length; ++at)
      for (const char bit : {'\x01', '\x80'}) {
        std::string changed = text;
        changed[at] ^= bit;
        seen.insert(compiler::HashText(changed));
        ++made;
      }
    EXPECT_EQ(seen.size(), made) << "a text of " << length << " bytes";
  }
}

TEST_F(CodeCacheTest, PastTheSizeLimitTheLeastRecentlyUsedEntriesGo) {
  const std::string object(1000, 'o');
  const uint64_t entryBytes = 32 + 5 + object.size();  // header, a five-byte key, the object
  auto cache = Open(entryBytes * 3 + entryBytes / 2);
  ASSERT_TRUE(cache);
  const auto now = fs::file_time_type::clock::now();
  int age = 40;
  for (const char* key : {"key a", "key b", "key c"}) {
    cache->Store(key, object);
    fs::last_write_time(cache->PathOf(key), now - std::chrono::seconds(age -= 10));
  }
  ASSERT_TRUE(cache->Load("key a"));  // the oldest, now used
  cache->Store("key d", object);
  EXPECT_EQ(cache->GetCounters().evicted, 1u);
  EXPECT_EQ(Entries(), 3u);
  EXPECT_FALSE(fs::exists(cache->PathOf("key b")));
  for (const char* key : {"key a", "key c", "key d"}) EXPECT_TRUE(cache->Load(key)) << key;
}

TEST_F(CodeCacheTest, TheFolderIsPrivateToTheUser) {
  ASSERT_TRUE(Open());
  struct stat info {};
  ASSERT_EQ(::stat((root / "cache").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Entries are the user's alone too.
  auto cache = Open();
  cache->Store("key", "object");
  ASSERT_EQ(::stat(cache->PathOf("key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
  // A file where the folder should be, or a relative path, is no cache.
  Write((root / "file").string(), "x");
  std::string error;
  EXPECT_FALSE(CodeCache::Open((root / "file").string(), 1000, &error));
  EXPECT_FALSE(CodeCache::Open("relative/folder", 1000, &error));
}

// A folder others may write, or one that is not the user's own, is refused
// as it is (not repaired: what others put there meanwhile would stay), and
// the process is told once, on stderr, which folder and why.
TEST_F(CodeCacheTest, AFolderOpenToOthersOrNotTheUsersOwnIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& folder)> make;  // false: cannot be made here
    const char* why;
    mode_t modeAfter;  // 0: not looked at
  };
  const Case cases[] = {
      {"others may write", [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0 && ::chmod(f.c_str(), 0777) == 0; },
       "group or others may use it", 0777},
      {"the group may write", [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0 && ::chmod(f.c_str(), 0770) == 0; },
       "group or others may use it", 0770},
      {"another user's",
       [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0 && ::geteuid() == 0 && ::chown(f.c_str(), 4321, 4321) == 0; },
       "belongs to another user", 0700},
      {"a link to a private folder",
       [this](const std::string& f) {
         const std::string target = (root / "target").string();
         return ::mkdir(target.c_str(), 0700) == 0 && ::symlink(target.c_str(), f.c_str()) == 0;
       },
       "is not a folder", 0},
  };
  for (const Case& c : cases) {
    const std::string folder = (root / c.what).string();
    if (!c.make(folder)) continue;  // another user's folder needs root
    std::string error;
    EXPECT_FALSE(CodeCache::Open(folder, 1000, &error)) << c.what;
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    if (c.modeAfter != 0) {
      EXPECT_EQ(info.st_mode & 0777, c.modeAfter) << c.what;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CodeCache::OpenOrSay(folder, 1000)) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quarvel: " + error + "; compiling without it\n");
    std::error_code ignored;
    fs::remove_all(root / "target", ignored);
  }
}

// A cache root and its folder named so that the system would read a link's
// target (a slash at the end, repeated slashes, a "." component) or go up
// through a link (".."): a link is refused however it is named, and nothing
// is made through it; a missing root and folder are made, each with mode
// 0700, and checked.
TEST_F(CodeCacheTest, ALinkIsRefusedHoweverItIsNamedAndAMissingRootIsMade) {
  for (const RootNaming& c : kRootNamings) {
    const std::string base = (root / c.name).string();
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0) << c.name;
    ASSERT_TRUE(LayOutRoots(base)) << c.name;
    std::string error;
    const std::shared_ptr<CodeCache> cache = CodeCache::Open(base + "/" + c.folder, 1000, &error, base + "/" + c.root);
    EXPECT_EQ(cache != nullptr, c.usable) << c.name << ": " << error;
    EXPECT_TRUE(TargetEmpty(base)) << c.name;
    if (c.usable) {
      EXPECT_EQ(FirstNotPrivate(base, c.folder), "") << c.name;
      cache->Store("key", "object");
      const std::optional<std::vector<char>> loaded = cache->Load("key");
      ASSERT_TRUE(loaded.has_value()) << c.name;
      EXPECT_EQ(std::string(loaded->begin(), loaded->end()), "object") << c.name;
    } else {
      EXPECT_NE(error.find("is not used"), std::string::npos) << c.name << ": " << error;
    }
  }
}

// An entry file that is not a regular file of the user closed to writes of
// others is refused without being read: the code in it never runs, and it
// is not said to be there (which would have the caller wait for code from
// the disk). One that cannot be removed is remembered, and not read again.
TEST_F(CodeCacheTest, AnEntryFileNotTheUsersOwnRegularFileIsRefusedUnread) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> plant;  // over a sound entry; false: cannot be made here
    bool stays;  // cannot be removed
  };
  const Case cases[] = {
      {"writable by the group", [](const std::string& p) { return ::chmod(p.c_str(), 0620) == 0; }, false},
      {"writable by others", [](const std::string& p) { return ::chmod(p.c_str(), 0602) == 0; }, false},
      {"another user's", [](const std::string& p) { return ::geteuid() == 0 && ::chown(p.c_str(), 4321, 4321) == 0; }, false},
      {"a named pipe", [](const std::string& p) { return ::unlink(p.c_str()) == 0 && ::mkfifo(p.c_str(), 0600) == 0; }, false},
      {"a folder with a file in it",
       [](const std::string& p) {
         return ::unlink(p.c_str()) == 0 && ::mkdir(p.c_str(), 0700) == 0 &&
                ::close(::open((p + "/x").c_str(), O_CREAT | O_WRONLY, 0600)) == 0;
       },
       true},
  };
  const std::string key = "the program's key";
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(root / "cache", ignored);
    auto cache = Open();
    ASSERT_TRUE(cache);
    cache->Store(key, "object code");
    const std::string path = cache->PathOf(key);
    if (!c.plant(path)) continue;  // another user's file needs root
    EXPECT_FALSE(cache->Has(key)) << c.what << ": not waited for";
    EXPECT_FALSE(cache->Load(key)) << c.what;
    EXPECT_EQ(cache->GetCounters().refused, 1u) << c.what;
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), c.stays) << c.what;
    EXPECT_FALSE(cache->Has(key)) << c.what;
    EXPECT_FALSE(cache->Load(key)) << c.what;
    EXPECT_TRUE(cache->Recent(1 << 20).empty()) << c.what;
    EXPECT_EQ(cache->GetCounters().refused, 1u) << c.what << ": read once";
  }
}

// An entry that cannot be read for a reason of the process's own (here: no
// file may be opened) is a miss: it stays, is not counted as refused, and
// loads once files can be opened again; Recent passes it over the same way.
TEST_F(CodeCacheTest, AnEntryThatCannotBeOpenedNowIsAMissAndStays) {
  auto cache = Open();
  ASSERT_TRUE(cache);
  const std::string key = "the program's key";
  cache->Store(key, "object code");
  bool exhausted = false;
  std::optional<std::vector<char>> loaded;
  std::vector<CodeCache::Entry> recent;
  {
    OpenFilesExhausted noFiles;
    exhausted = noFiles.Ok();
    loaded = cache->Load(key);
    recent = cache->Recent(1 << 20);
  }
  ASSERT_TRUE(exhausted);
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(recent.empty());
  EXPECT_EQ(cache->GetCounters().refused, 0u);
  EXPECT_TRUE(fs::exists(cache->PathOf(key)));
  EXPECT_TRUE(cache->Has(key));
  const std::optional<std::vector<char>> again = cache->Load(key);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string(again->begin(), again->end()), "object code");
  EXPECT_EQ(cache->Recent(1 << 20).size(), 1u);
}

// A write that fails (here: the folder gone) costs its entry; the first is
// told on stderr with the folder and the error, the later ones only counted.
TEST_F(CodeCacheTest, AFailedWriteIsToldOnceAndTheCacheGoesOn) {
  auto cache = Open();
  ASSERT_TRUE(cache);
  cache->Store("kept", "object code");
  fs::remove_all(root / "cache");
  ::testing::internal::CaptureStderr();
  cache->Store("one", "object code");
  cache->Store("two", "object code");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quarvel: native code cannot be kept in " + (root / "cache").string() +
                " (No such file or directory); it is compiled again in every process\n");
  EXPECT_EQ(cache->GetCounters().failedStores, 2u);
  EXPECT_EQ(cache->GetCounters().stores, 1u);
  EXPECT_FALSE(cache->Load("one"));
}

// Writes left by processes that ended go when a cache opens, once a minute old.
TEST_F(CodeCacheTest, LeftoverWritesAMinuteOldGoWhenTheCacheOpens) {
  ASSERT_TRUE(Open());
  const auto now = fs::file_time_type::clock::now();
  const std::string old = (root / "cache" / "write-old123").string(), recent = (root / "cache" / "write-new123").string();
  Write(old, "part of an entry");
  Write(recent, "part of an entry");
  fs::last_write_time(old, now - std::chrono::seconds(90));
  ASSERT_TRUE(Open());
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(recent)) << "another process may be writing it";
}

TEST_F(CodeCacheTest, TheEnvironmentNamesTheFolderOrSwitchesTheCacheOff) {
  struct Case {
    const char* setting;  // QUARVEL_CODE_CACHE; null: unset
    const char* xdg;      // XDG_CACHE_HOME; null: unset
    std::optional<std::string> folder;
  };
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  const std::optional<std::string> underHome =
      home.empty() ? std::nullopt : std::optional<std::string>(home + "/.cache/quarvel/native-code");
  const Case cases[] = {
      {"off", "/x", std::nullopt},
      {"relative/folder", nullptr, std::nullopt},
      {"/some/folder", "/x", "/some/folder"},
      {nullptr, "/xdg", "/xdg/quarvel/native-code"},
      {"", "/xdg", "/xdg/quarvel/native-code"},
      {nullptr, "relative", underHome},
      {nullptr, nullptr, underHome},
  };
  auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> setting = keep("QUARVEL_CODE_CACHE"), xdg = keep("XDG_CACHE_HOME");
  auto set = [](const char* name, const char* value) {
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  for (const Case& c : cases) {
    set("QUARVEL_CODE_CACHE", c.setting);
    set("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(CodeCache::FolderFromEnvironment(), c.folder) << (c.setting ? c.setting : "unset") << " "
                                                             << (c.xdg ? c.xdg : "unset");
  }
  set("QUARVEL_CODE_CACHE", setting ? setting->c_str() : nullptr);
  set("XDG_CACHE_HOME", xdg ? xdg->c_str() : nullptr);
}

// A cache is used only when its folder and every folder above it up to the
// cache root (quarvel under XDG_CACHE_HOME, or the folder QUARVEL_CODE_CACHE
// names) are the user's own and closed to others: the sources kept inside
// the native code's folder are refused with it, and nothing is made there.
TEST_F(CodeCacheTest, ACacheInsideAFolderOthersMayWriteIsRefusedWithIt) {
  struct Case {
    const char* what;
    bool codeSetting;  // QUARVEL_CODE_CACHE names root/quarvel/native-code; otherwise XDG_CACHE_HOME names root
    const char* open;  // the folder under root made with mode 0777; null: none
    bool used;
  };
  const Case cases[] = {
      {"every folder private", false, nullptr, true},
      {"the native code's folder open", false, "quarvel/native-code", false},
      {"the cache root open", false, "quarvel", false},
      {"the code cache's own folder open", true, "quarvel/native-code", false},
      {"the code cache's folder private", true, nullptr, true},
  };
  auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  auto set = [](const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  };
  const std::optional<std::string> setting = keep("QUARVEL_CODE_CACHE"), xdg = keep("XDG_CACHE_HOME");
  for (const Case& c : cases) {
    const fs::path base = root / std::to_string(&c - cases);
    const fs::path code = base / "quarvel" / "native-code";
    fs::create_directories(code);
    fs::permissions(base / "quarvel", fs::perms::owner_all);
    fs::permissions(code, fs::perms::owner_all);
    if (c.open != nullptr) fs::permissions(base / c.open, fs::perms::all);
    set("QUARVEL_CODE_CACHE", c.codeSetting ? std::optional<std::string>(code.string()) : std::nullopt);
    set("XDG_CACHE_HOME", base.string());
    ::testing::internal::CaptureStderr();
    const std::shared_ptr<CodeCache> native = CodeCache::OpenFromEnvironment("", CodeCache::kDefaultSizeLimit);
    const std::shared_ptr<CodeCache> sources = CodeCache::OpenFromEnvironment("sources", 1 << 20);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(native != nullptr, c.used) << c.what;
    EXPECT_EQ(sources != nullptr, c.used) << c.what;
    EXPECT_EQ(fs::exists(code / "sources"), c.used) << c.what;
    EXPECT_EQ(told.empty(), c.used) << c.what << ": " << told;
  }
  set("QUARVEL_CODE_CACHE", setting);
  set("XDG_CACHE_HOME", xdg);
}

// Engines with the cache: a program compiled by one is loaded by the next.
class DiskCodeTest : public CodeCacheTest {
 protected:
  std::unique_ptr<JitEngine> Engine(std::string cpu = "", int optimisation = 2) {
    JitOptions options;
    options.cache = cache;
    options.cpu = std::move(cpu);
    options.optimisation = optimisation;
    std::string error;
    auto engine = JitEngine::Create(TestSymbols(), &error, options);
    EXPECT_TRUE(engine) << error;
    return engine;
  }

  // Library calls, loops, vectors and integer safety: code with relocations and constants.
  static std::string Text(const std::string& suffix) {
    return
        "uniform float scale" + suffix + ";\n"
        "float wave" + suffix + "(float x) { return sin(x) * tan(x * 0.25) + pow(abs(x), 1.7); }\n"
        "void main() {\n"
        "  vec3 sum = vec3(0.0);\n"
        "  for (int i = 0; i < 37; ++i) {\n"
        "    float x = float(i) * 0.173 + scale" + suffix + ";\n"
        "    sum += vec3(wave" + suffix + "(x), exp2(-x) * cos(x), float((i * 7919) / (i - 5)));\n"
        "  }\n"
        "  accumulate(0, vec4(sum, atan(sum.x, sum.y)));\n"
        "  accumulate(1, vec4(fract(sum * 3.1), float(int(sum.x) % 3)));\n"
        "}\n";
  }

  std::shared_ptr<const compiler::LinkedProgram> Program(const std::string& suffix) {
    std::string log;
    auto program = LinkProgram(compiler::ShaderKind::Frame, Text(suffix), &log);
    EXPECT_TRUE(program) << log;
    return program;
  }

  // The code of a program made by one engine and the same code read from
  // the disk by another: fresh, then loaded (null on a failure).
  std::pair<std::shared_ptr<const CompiledProgram>, std::shared_ptr<const CompiledProgram>> FreshAndLoaded(
      compiler::ShaderKind kind, const std::string& text) {
    std::string log, error;
    auto program = LinkProgram(kind, text, &log);
    EXPECT_TRUE(program) << log;
    if (!program) return {};
    auto fresh = Engine()->Compile(program, &error);
    EXPECT_TRUE(fresh) << error;
    auto second = Engine();
    auto loaded = second->Compile(program, &error);
    EXPECT_TRUE(loaded) << error;
    EXPECT_EQ(second->Counters().modulesLoaded, 1u);
    return {fresh, loaded};
  }

  // The accumulations of one run.
  std::vector<Accumulation> Run(const compiler::LinkedProgram& program, const CompiledProgram& code) {
    Invocation invocation(program);
    invocation.SetUniform<float>(program, program.uniforms[0].name, {0.37f});
    Services().accumulations.clear();
    code.main(invocation.Prepare());
    return Services().accumulations;
  }

  static void ExpectSame(const std::vector<Accumulation>& a, const std::vector<Accumulation>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].attachment, b[i].attachment);
      EXPECT_EQ(std::memcmp(a[i].value, b[i].value, sizeof a[i].value), 0) << i;
    }
  }

  void SetUp() override {
    CodeCacheTest::SetUp();
    cache = Open();
  }

  std::shared_ptr<CodeCache> cache;
};

TEST_F(DiskCodeTest, ACachedProgramRunsExactlyAsAFreshOneAndServesRenamedPrograms) {
  ASSERT_TRUE(cache);
  auto program = Program("_k3");
  ASSERT_TRUE(program);
  std::string error;
  auto first = Engine();
  auto fresh = first->Compile(program, &error);
  ASSERT_TRUE(fresh) << error;
  EXPECT_EQ(first->Counters().modulesCompiled, 1u);
  EXPECT_EQ(Entries(), 1u);

  // Another engine (as in another process) with another program of the same code.
  auto renamed = Program("_k2e");
  auto second = Engine();
  auto loaded = second->Compile(renamed, &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(second->Counters().modulesCompiled, 0u);
  EXPECT_EQ(second->Counters().modulesLoaded, 1u);
  const std::vector<Accumulation> expected = Run(*program, *fresh);
  ASSERT_EQ(expected.size(), 2u);
  ExpectSame(Run(*renamed, *loaded), expected);
}

// Whether code may emit is read from its object, so code from the disk
// knows it as fresh code does (an emission only in a helper among them).
TEST_F(DiskCodeTest, CodeFromTheDiskKnowsWhetherItMayEmit) {
  ASSERT_TRUE(cache);
  for (const bool emits : {false, true}) {
    const std::string text = std::string("uniform float u_Scale;\nvoid Send() { ") +
                             (emits ? "qvEmitRay(0, qv_HitPosition, vec3(0.0, 0.0, u_Scale));" : "accumulate(0, vec3(u_Scale));") +
                             " }\nvoid main() { Send(); }\n";
    SCOPED_TRACE(emits);
    const auto [fresh, loaded] = FreshAndLoaded(compiler::ShaderKind::Ray, text);
    ASSERT_TRUE(fresh && loaded);
    EXPECT_EQ(fresh->mayEmit, emits);
    EXPECT_EQ(loaded->mayEmit, emits);
  }
}

// Whether code draws numbers (steps its random stream, so a frame program's
// stream must be started at every pixel) is read from its object too: a
// draw anywhere, in a helper among them, counts; a seed alone does not.
TEST_F(DiskCodeTest, CodeFromTheDiskKnowsWhetherItDrawsNumbers) {
  ASSERT_TRUE(cache);
  struct Case {
    const char* what;
    const char* body;  // of Shade(), which main calls
    bool draws;
  };
  const Case cases[] = {
      {"no numbers", "accumulate(0, vec3(u_Scale));", false},
      {"a seed only", "qvSeedRandom(3); accumulate(0, vec3(u_Scale));", false},
      {"one number", "accumulate(0, vec3(qvRandom() * u_Scale));", true},
      {"three numbers on a path seldom taken", "if (u_Scale > 8.0) accumulate(0, qvRandom3());", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text =
        std::string("uniform float u_Scale;\nvoid Shade() { ") + c.body + " }\nvoid main() { Shade(); }\n";
    const auto [fresh, loaded] = FreshAndLoaded(compiler::ShaderKind::Frame, text);
    ASSERT_TRUE(fresh && loaded);
    EXPECT_EQ(fresh->drawsNumbers, c.draws);
    EXPECT_EQ(loaded->drawsNumbers, c.draws);
  }
}

// Quick code runs in this process only: the disk gets the full code once it
// is made, and a later engine asking for quick code first gets that.
TEST_F(DiskCodeTest, QuickCodeIsNeverKeptOnDiskAndALaterStartRunsTheFullCode) {
  ASSERT_TRUE(cache);
  auto program = Program("_k4");
  ASSERT_TRUE(program);
  std::string error;
  auto first = Engine();
  auto quick = first->Compile(program, &error, FirstCode::Quick);
  ASSERT_TRUE(quick) << error;
  EXPECT_TRUE(quick->quick);
  EXPECT_EQ(first->Counters().quickModulesCompiled, 1u);
  EXPECT_EQ(Entries(), 0u);
  EXPECT_EQ(first->FullIfMade(*program), nullptr);
  auto full = first->Compile(program, &error);
  ASSERT_TRUE(full) << error;
  EXPECT_FALSE(full->quick);
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(first->FullIfMade(*program).get(), full.get());

  auto second = Engine();
  auto loaded = second->Compile(Program("_k9"), &error, FirstCode::Quick);
  ASSERT_TRUE(loaded) << error;
  EXPECT_FALSE(loaded->quick);
  EXPECT_EQ(second->Counters().modulesLoaded, 1u);
  EXPECT_EQ(second->Counters().quickModulesCompiled, 0u);
  EXPECT_EQ(Entries(), 1u);
  ExpectSame(Run(*program, *loaded), Run(*program, *full));
}

TEST_F(DiskCodeTest, TheKeyHoldsTheProcessorAndTheOptions) {
  ASSERT_TRUE(cache);
  auto program = Program("_k1");
  ASSERT_TRUE(program);
  struct Case {
    const char* what;
    const char* cpu;
    int optimisation;
    bool loaded;
  };
  const Case cases[] = {
      {"first", "", 2, false},
      {"another processor", "x86-64", 2, false},
      {"another pipeline", "", 1, false},
      {"the same again", "", 2, true},
      {"the other processor again", "x86-64", 2, true},
  };
  for (const Case& c : cases) {
    auto engine = Engine(c.cpu, c.optimisation);
    std::string error;
    auto code = engine->Compile(program, &error);
    ASSERT_TRUE(code) << c.what << ": " << error;
    EXPECT_EQ(engine->Counters().modulesLoaded, c.loaded ? 1u : 0u) << c.what;
    EXPECT_EQ(engine->Counters().modulesCompiled, c.loaded ? 0u : 1u) << c.what;
  }
  EXPECT_EQ(Entries(), 3u);
}

// The identity that code on disk is kept under names the builds of the
// compiler's library and of the code generator's by the build ids their
// files carry, as an object reader finds them in the files: a library built
// again gives code of its own, however the ids are read as it starts.
TEST_F(DiskCodeTest, TheIdentityNamesTheBuildsOfTheCompilerAndTheCodeGenerator) {
  auto idInFile = [](const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string("no file");
    auto object = llvm::object::ObjectFile::createObjectFile(info.dli_fname);
    if (!object) {
      llvm::consumeError(object.takeError());
      return std::string("unreadable ") + info.dli_fname;
    }
    std::string hex;
    for (const uint8_t byte : llvm::object::getBuildID(object->getBinary())) {
      hex += "0123456789abcdef"[byte >> 4];
      hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
  };
  const std::string compiler = idInFile(reinterpret_cast<const void*>(&compiler::HashText));
  const std::string generator = idInFile(reinterpret_cast<const void*>(&JitEngine::MakeLazyStatics));
  ASSERT_GE(compiler.size(), 16u) << compiler;
  ASSERT_GE(generator.size(), 16u) << generator;
  EXPECT_NE(compiler, generator);
  const std::string identity = Engine()->CodeIdentity();
  EXPECT_NE(identity.find("\nbuilds id " + compiler + " id " + generator), std::string::npos) << identity;
}

TEST_F(DiskCodeTest, ADamagedEntryIsCompiledAgainAndReplaced) {
  ASSERT_TRUE(cache);
  auto program = Program("_k1");
  ASSERT_TRUE(program);
  std::string error;
  auto fresh = Engine()->Compile(program, &error);
  ASSERT_TRUE(fresh) << error;
  ASSERT_EQ(Entries(), 1u);
  const fs::path entry = fs::directory_iterator(root / "cache")->path();
  fs::resize_file(entry, fs::file_size(entry) / 2);

  auto second = Engine();
  auto compiled = second->Compile(program, &error);
  ASSERT_TRUE(compiled) << error;
  EXPECT_EQ(second->Counters().modulesCompiled, 1u);
  EXPECT_EQ(cache->GetCounters().refused, 1u);
  auto third = Engine();
  auto loaded = third->Compile(program, &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(third->Counters().modulesLoaded, 1u);
  ExpectSame(Run(*program, *loaded), Run(*program, *fresh));
}

// Sources kept on disk and compiled ahead by a later process's cache of checked units.
class SourceCacheTest : public DiskCodeTest {
 protected:
  std::shared_ptr<CodeCache> Sources() {
    std::string error;
    auto sources = CodeCache::Open((root / "sources").string(), cache::UnitCache::kFolderSizeLimit, &error);
    EXPECT_TRUE(sources) << error;
    return sources;
  }
  // A new cache on the folder (as in another process) that has compiled ahead what it found there.
  std::unique_ptr<cache::UnitCache> Prepared() {
    auto units = std::make_unique<cache::UnitCache>(Sources());
    units->Prepare(2);
    units->FinishPrepare();
    return units;
  }
  std::string PathOf(const std::string& text) {
    return Sources()->PathOf(cache::UnitKey({text}, compiler::ShaderKind::Frame));
  }

  static std::shared_ptr<const compiler::LinkedProgram> LinkUnit(const std::string& text,
                                                                 const compiler::CompileOutput& compiled) {
    EXPECT_TRUE(compiled.ok) << compiled.log;
    compiler::RayAttributeRegistry registry;
    compiler::LinkOutput linked = compiler::LinkUnits({{"s", compiler::ShaderKind::Frame, text, compiled.unit}}, {}, registry);
    EXPECT_TRUE(linked.program) << linked.log;
    return linked.program;
  }
};

TEST_F(SourceCacheTest, AUnitCompiledAheadLinksAndRunsExactlyAsAFreshOne) {
  const std::string text = Text("_k5");
  {
    cache::UnitCache first(Sources());
    compiler::CompileOutput once = first.Compile({text}, compiler::ShaderKind::Frame);
    ASSERT_TRUE(once.ok);
    // The same source again is the same unit while something holds it, not another compile.
    EXPECT_EQ(first.Compile({text}, compiler::ShaderKind::Frame).unit, once.unit);
    EXPECT_EQ(first.GetCounters().compiled, 1u);
    EXPECT_EQ(first.GetCounters().found, 1u);
    once = compiler::CompileOutput();
    EXPECT_TRUE(first.Compile({text}, compiler::ShaderKind::Frame).ok);
    EXPECT_EQ(first.GetCounters().compiled, 2u);
  }
  auto second = Prepared();
  EXPECT_EQ(second->GetCounters().prepared, 1u);
  const compiler::CompileOutput ahead = second->Compile({text}, compiler::ShaderKind::Frame);
  EXPECT_EQ(second->GetCounters().compiled, 0u);
  EXPECT_EQ(second->GetCounters().found, 1u);
  // Another kind of the same text is another unit.
  EXPECT_FALSE(second->Compile({text}, compiler::ShaderKind::Vertex).ok);
  EXPECT_EQ(second->GetCounters().compiled, 1u);

  const compiler::CompileOutput fresh = compiler::CompileUnit({text}, compiler::ShaderKind::Frame);
  auto cachedProgram = LinkUnit(text, ahead);
  auto freshProgram = LinkUnit(text, fresh);
  ASSERT_TRUE(cachedProgram && freshProgram);
  EXPECT_EQ(ahead.declarations.uniforms.size(), fresh.declarations.uniforms.size());
  EXPECT_EQ(cachedProgram->codeKey, freshProgram->codeKey);
  std::string error;
  auto engine = JitEngine::Create(TestSymbols(), &error);  // no code cache: both are compiled
  ASSERT_TRUE(engine) << error;
  auto cachedCode = engine->Compile(cachedProgram, &error);
  auto freshCode = engine->Compile(freshProgram, &error);
  ASSERT_TRUE(cachedCode && freshCode) << error;
  const std::vector<Accumulation> expected = Run(*freshProgram, *freshCode);
  ASSERT_EQ(expected.size(), 2u);
  ExpectSame(Run(*cachedProgram, *cachedCode), expected);
}

// Units compiled ahead are for the start-up: those no compile took by its
// end go then, rather than being held for the rest of the session.
TEST_F(SourceCacheTest, UnitsCompiledAheadThatNobodyTookGoWhenTheStartUpEnds) {
  const std::vector<std::string> texts = {Text("_a1"), Text("_a2"), Text("_a3")};
  {
    cache::UnitCache first(Sources());
    for (const std::string& text : texts) ASSERT_TRUE(first.Compile({text}, compiler::ShaderKind::Frame).ok);
  }
  auto second = Prepared();
  ASSERT_EQ(second->GetCounters().prepared, texts.size());
  EXPECT_EQ(second->GetHoldings().pinned, texts.size());
  const compiler::CompileOutput taken = second->Compile({texts[0]}, compiler::ShaderKind::Frame);
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(second->GetCounters().found, 1u);
  EXPECT_EQ(second->GetHoldings().pinned, texts.size() - 1);

  second->EndStartUp();
  const cache::UnitCache::Holdings holdings = second->GetHoldings();
  EXPECT_EQ(holdings.pinned, 0u);
  EXPECT_EQ(holdings.alive, 1u);    // the one taken, which the caller holds
  EXPECT_EQ(holdings.entries, 1u);  // the others' entries swept
  EXPECT_EQ(second->Compile({texts[0]}, compiler::ShaderKind::Frame).unit, taken.unit);
  EXPECT_TRUE(second->Compile({texts[1]}, compiler::ShaderKind::Frame).ok);
  EXPECT_EQ(second->GetCounters().compiled, 1u);  // not taken in time: compiled again
}

TEST_F(SourceCacheTest, DamagedOrForeignSourcesAreRefusedAndReplacedByTheNextCompile) {
  const std::string text = Text("_k1");
  const std::string other = Text("_k2");
  struct Case {
    const char* what;
    std::function<void(const std::string& path, const std::string& otherPath)> damage;
  };
  const Case cases[] = {
      {"truncated", [](const std::string& path, const std::string&) { fs::resize_file(path, fs::file_size(path) - 9); }},
      {"a byte of the source changed",
       [](const std::string& path, const std::string&) {
         std::string contents = Contents(path);
         contents[contents.size() / 2] ^= 0x20;
         Write(path, contents);
       }},
      {"another source under its name",
       [](const std::string& path, const std::string& otherPath) { Write(path, Contents(otherPath)); }},
      {"a length past the end",
       [](const std::string& path, const std::string&) {
         std::string contents = Contents(path);
         contents[contents.size() - 1] = '\xff';
         Write(path, contents + std::string(8, '\xff'));
       }},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(root / "sources", ignored);
    {
      cache::UnitCache first(Sources());
      ASSERT_TRUE(first.Compile({text}, compiler::ShaderKind::Frame).ok);
      ASSERT_TRUE(first.Compile({other}, compiler::ShaderKind::Frame).ok);
    }
    const std::string path = PathOf(text);
    ASSERT_TRUE(fs::exists(path)) << c.what;
    c.damage(path, PathOf(other));
    auto second = Prepared();
    EXPECT_EQ(second->GetCounters().prepared, 1u) << c.what;  // the other source only
    EXPECT_FALSE(fs::exists(path)) << c.what;
    EXPECT_TRUE(second->Compile({text}, compiler::ShaderKind::Frame).ok) << c.what;
    EXPECT_EQ(second->GetCounters().compiled, 1u) << c.what;
    second.reset();
    auto third = Prepared();
    EXPECT_EQ(third->GetCounters().prepared, 2u) << c.what;  // replaced by the compile
  }
}

}  // namespace
}  // namespace quarvel::jit::testing
