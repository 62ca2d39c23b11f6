/*
 * Checks MD5 digests, in-place scrambling, and the loading, sharing and release of assets against
 * real files in a temporary folder. Test files are built from a payload, a digest of its plain
 * bytes and a scrambled body, so a load exercises header parsing, unscrambling and the digest
 * check together. The fixture gives a test its own folder and manager, and most cases write a
 * file, acquire it by path, inspect bytes, status and reference count, and then release it. Other
 * tests drive a single asset without a manager, or run several threads against one manager.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <Orvex/Encryption.h>
#include <Orvex/Md5.h>
#include <Orvex/MgrAssets.h>

#include "Support/TempFolder.h"

using namespace Orvex;

namespace {

// The inputs range from empty to 80 bytes. MD5 works on 64-byte blocks and appends at least nine
// bytes of padding and length, so the 62-byte text spills its padding into a second block and the
// 80-byte text itself spans two.
TEST(Md5, DigestsOfTheReferenceStrings) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Md5::HexDigest(c.text, strlen(c.text)), c.digest);
  }
  // Fed in uneven pieces, the digest is the same.
  const char* text = cases[6].text;
  Md5 md5;
  // The pieces are 1, 62 and 80 - 63 = 17 bytes. After two of them 63 bytes are pending, so the
  // last piece has to complete the first 64-byte block with one byte and carry 16 into the next.
  md5.Update(text, 1);
  md5.Update(text + 1, 62);
  md5.Update(text + 63, strlen(text) - 63);
  unsigned char pieces[Md5::kDigestSize], whole[Md5::kDigestSize];
  md5.Final(pieces);
  Md5::Digest(text, strlen(text), whole);
  EXPECT_EQ(memcmp(pieces, whole, Md5::kDigestSize), 0);
}

TEST(Encryption, ScramblesAndUnscramblesInPlace) {
  // Equal bytes make position dependence visible: a key that ignored the position would turn all
  // 300 into one repeated value.
  std::string plain(300, 'z');
  std::string bytes = plain;
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  ASSERT_TRUE(Encryption::Encrypt(Encryption::kSchemeDefault, data, bytes.size()));
  EXPECT_NE(bytes, plain);
  // The key depends on the position: equal plain bytes do not all scramble alike.
  EXPECT_NE(bytes.find_first_not_of(bytes[0]), std::string::npos);
  ASSERT_TRUE(Encryption::Decrypt(Encryption::kSchemeDefault, data, bytes.size()));
  EXPECT_EQ(bytes, plain);

  // A refused scheme must leave the buffer untouched, which the comparison with the plain text
  // after both calls confirms.
  EXPECT_FALSE(Encryption::Encrypt(static_cast<Encryption::Scheme>(1), data, bytes.size()));
  EXPECT_FALSE(Encryption::Decrypt(static_cast<Encryption::Scheme>(1), data, bytes.size()));
  EXPECT_EQ(bytes, plain);
  // The size is 4 here, so the refusal comes from the null pointer and not from an empty range.
  EXPECT_FALSE(Encryption::Encrypt(Encryption::kSchemeDefault, nullptr, 4));
}

// The bytes of a scrambled asset file holding the payload.
std::string ScrambledFile(const std::string& payload, unsigned char scheme = 0, bool breakDigest = false) {
  unsigned char digest[Md5::kDigestSize];
  // The digest covers the plain payload, so it has to be taken before the body is scrambled; a
  // loader can compare it only after unscrambling.
  Md5::Digest(payload.data(), payload.size(), digest);
  // Flipping one bit is enough to make the stored digest disagree while the body stays intact.
  if (breakDigest) digest[3] ^= 1;
  std::string body = payload;
  // The body uses the default scheme whatever the scheme argument says. That argument changes just
  // the header byte, so a file can announce a scheme that is refused.
  Encryption::Encrypt(Encryption::kSchemeDefault, reinterpret_cast<unsigned char*>(body.data()), body.size());
  // The header is 4 marks, 1 scheme byte, 3 more marks and the 16-byte digest: 24 bytes before the
  // body starts.
  std::string file = "PVOX";
  file += static_cast<char>(scheme);
  file += "ENC";
  file.append(reinterpret_cast<const char*>(digest), Md5::kDigestSize);
  return file + body;
}

// Fixture with a fresh folder and a fresh manager for each test, so no registered asset or search
// folder carries over from one test to the next.
class Assets : public testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so the tests can use the folder
  // without checking it again.
  void SetUp() override { ASSERT_TRUE(temp.Ok()); }

  // Acquires the file's absolute path; answers the asset (or null) and keeps the status.
  IAsset* Acquire(const std::string& name, int type, IAssetDataTranslator* translator = nullptr) {
    // Resetting to -1 keeps a status from an earlier call from passing as the result of this one.
    status = -1;
    return assets.AcquireAsset(Path(temp.Join(name)), type, translator, &status);
  }

  // Members are destroyed in reverse order, so the manager goes before the folder its files came
  // from.
  TempFolder temp;
  MgrAssets assets;
  int status = -1;
};

// Runs one load and release per row. Text types gain a closing zero byte that counts in the size,
// so the ten-byte payload gives 11 bytes as text and 10 as binary, and an empty text file still
// gives one byte.
TEST_F(Assets, LoadsPlainAndScrambledFiles) {
  std::string payload = "0123456789";
  struct Case {
    const char* name;
    std::string bytes;
    int type;
    std::string expected;
  };
  const Case cases[] = {
      {"plain.txt", payload, IAsset::kTypeText, payload + std::string(1, '\0')},
      {"plain.bin", payload, IAsset::kTypeBinary, payload},
      {"scrambled.bin", ScrambledFile(payload), IAsset::kTypeSamples, payload},
      {"scrambled.txt", ScrambledFile(payload), IAsset::kTypeText2, payload + std::string(1, '\0')},
      {"header-only.bin", ScrambledFile(""), IAsset::kTypeBinary, ""},
      {"header-only.txt", ScrambledFile(""), IAsset::kTypeText, std::string(1, '\0')},
      // One byte short of a header: a plain file, even though it starts with the marks.
      {"short.bin", ScrambledFile("").substr(0, 23), IAsset::kTypeBinary, ScrambledFile("").substr(0, 23)},
      {"empty.txt", "", IAsset::kTypeText, std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    temp.Write(c.name, c.bytes);
    IAsset* asset = Acquire(c.name, c.type);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(status, IAsset::kLoaded);
    EXPECT_STREQ(IAsset::StatusString(static_cast<IAsset::Status>(status)), "Loaded");
    EXPECT_EQ(asset->GetType(), c.type);
    EXPECT_EQ(asset->GetReferenceCount(), 1u);
    ASSERT_EQ(asset->GetDataSize(), c.expected.size());
    // The string is built from pointer and size because binary data has no closing zero to stop
    // at.
    EXPECT_EQ(std::string(asset->GetDataPtr(), asset->GetDataSize()), c.expected);
    EXPECT_TRUE(assets.ReleaseAsset(asset));
  }
}

// Each row fails at a different point of a load or for a different reason, and the caller must get
// null together with the matching status.
TEST_F(Assets, FailuresReportTheirStatus) {
  temp.Write("bad-digest.bin", ScrambledFile("payload", 0, true));
  // The body is scrambled as usual; only the announced scheme is 1, so the status has to come from
  // the header byte.
  temp.Write("bad-scheme.bin", ScrambledFile("payload", 1));
  temp.Write("plain.bin", "x");
  struct Case {
    std::string name;
    int type;
    int status;
    const char* text;
  };
  // The last two rows use a readable file, which leaves the type as the only cause. Type 5 is
  // reported as a file format problem, while kTypeInvalid has its own status.
  const Case cases[] = {
      {"bad-digest.bin", IAsset::kTypeBinary, IAsset::kInvalidCRC, "Invalid CRC"},
      {"bad-scheme.bin", IAsset::kTypeBinary, IAsset::kInvalidEncryptionScheme, "Invalid Encryption Scheme"},
      {"missing.bin", IAsset::kTypeBinary, IAsset::kUnreadableFile, "Unreadable File"},
      {"", IAsset::kTypeBinary, IAsset::kUnreadableFile, "Unreadable File"},  // the folder itself
      {"plain.bin", IAsset::kTypeInvalid, IAsset::kInvalidType, "Invalid Type"},
      {"plain.bin", 5, IAsset::kInvalidFileFormat, "Invalid File Format"},
  };
  for (const Case& c : cases) {
    // The type is part of the trace because plain.bin appears in two rows.
    SCOPED_TRACE(c.name + " " + std::to_string(c.type));
    EXPECT_EQ(Acquire(c.name, c.type), nullptr);
    EXPECT_EQ(status, c.status);
    EXPECT_STREQ(IAsset::StatusString(static_cast<IAsset::Status>(status)), c.text);
  }
  // A path that is not valid answers null and leaves the status alone.
  status = 77;
  // This overload takes no translator. The value 77 is set beforehand so that any write to the
  // status would show.
  EXPECT_EQ(assets.AcquireAsset(Path("bad?name"), IAsset::kTypeBinary, &status), nullptr);
  EXPECT_EQ(status, 77);
  // Nothing failed got registered.
  EXPECT_FALSE(assets.ReleaseAsset(Path(temp.Join("plain.bin"))));
}

TEST(AssetStatus, TextsOfTheTable) {
  const char* texts[] = {"Unknown", "Unloaded", "Loaded", "Invalid Path", "Invalid Type",
                         "Invalid File Format", "Invalid Encryption Scheme", "Invalid CRC", "Unreadable File",
                         "Out of Memory", "Reference Underflow", "Not found on Search Path", "Conflicting Type",
                         "Translation Failed", "(unknown status)"};
  // Index 14 is one past the last named status and shares the fallback text with -1, so values
  // outside the table on both sides are covered.
  for (int i = 0; i < 15; ++i) EXPECT_STREQ(IAsset::StatusString(static_cast<IAsset::Status>(i)), texts[i]) << i;
  EXPECT_STREQ(IAsset::StatusString(static_cast<IAsset::Status>(-1)), "(unknown status)");
}

TEST_F(Assets, SharedByReferenceCount) {
  temp.Write("shared.bin", "abc");
  IAsset* first = Acquire("shared.bin", IAsset::kTypeBinary);
  ASSERT_NE(first, nullptr);
  // The same file is spelled with backslashes and a "." step. Getting the same pointer back shows
  // that paths are normalized before the lookup.
  IAsset* second = assets.AcquireAsset(Path(temp.Path() + "\\.\\shared.bin"), IAsset::kTypeBinary, &status);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->GetReferenceCount(), 2u);

  // Asking for a loaded file under another type fails without taking a reference, so the caller
  // has nothing to release for it.
  EXPECT_EQ(Acquire("shared.bin", IAsset::kTypeText), nullptr);
  EXPECT_EQ(status, IAsset::kConflictingType);
  EXPECT_EQ(first->GetReferenceCount(), 2u);

  // The count goes from 2 to 1, so the pointer stays valid for the next check. The release by path
  // then drops the last reference, after which first must not be used.
  EXPECT_TRUE(assets.ReleaseAsset(first));
  EXPECT_EQ(first->GetReferenceCount(), 1u);
  EXPECT_TRUE(assets.ReleaseAsset(Path(temp.Join("shared.bin"))));
  // Gone: the path no longer names an asset and it can be loaded with another type.
  EXPECT_FALSE(assets.ReleaseAsset(Path(temp.Join("shared.bin"))));
  IAsset* text = Acquire("shared.bin", IAsset::kTypeText);
  ASSERT_NE(text, nullptr);
  // Three characters plus the closing zero that text types add.
  EXPECT_EQ(text->GetDataSize(), 4u);
  EXPECT_EQ(text->GetReferenceCount(), 1u);
}

TEST_F(Assets, ReleasingAnAssetItNeverHandedOutIsRefused) {
  Asset stranger;
  // With a count of 1 a refusal cannot be blamed on an underflow, and the unchanged count
  // afterwards shows that the manager did not touch the object.
  stranger.AddReference();
  EXPECT_FALSE(assets.ReleaseAsset(&stranger));
  EXPECT_EQ(stranger.GetReferenceCount(), 1u);
  // The cast selects the pointer overload, since ReleaseAsset also accepts a path.
  EXPECT_FALSE(assets.ReleaseAsset(static_cast<IAsset*>(nullptr)));
}

TEST_F(Assets, PathsWithEqualHashesAreDifferentAssets) {
  // "ax" and "bC": 97 * 53 + 120 == 98 * 53 + 67.
  ASSERT_EQ(Path("ax").Hash(), Path("bC").Hash());
  // Both names must stay short and relative for their hashes to collide (both sums are 5261), so
  // the temporary folder is reached through a search folder instead of being joined to the name.
  ASSERT_TRUE(assets.AddSearchPath(Path(temp.Path() + "/"), IAsset::kTypeBinary));
  temp.Write("ax", "first");
  temp.Write("bC", "second");
  IAsset* a = assets.AcquireAsset(Path("ax"), IAsset::kTypeBinary, &status);
  IAsset* b = assets.AcquireAsset(Path("bC"), IAsset::kTypeBinary, &status);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // A registry that compared hashes alone would hand out the first asset for the second path.
  EXPECT_NE(a, b);
  EXPECT_EQ(std::string(b->GetDataPtr(), b->GetDataSize()), "second");
}

TEST_F(Assets, SearchFoldersAreTriedInOrder) {
  // Folder one stays empty, so the search has to go past it and find the file in folder two.
  ASSERT_EQ(mkdir(temp.Join("one").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(temp.Join("two").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(temp.Join("two/sub").c_str(), 0700), 0);
  temp.Write("two/sub/found.txt", "hello");
  // The second folder is given without a trailing separator.
  ASSERT_TRUE(assets.AddSearchPaths(temp.Join("one") + ";" + temp.Join("two"), IAsset::kTypeText));

  Path relative("sub\\found.txt");
  EXPECT_TRUE(assets.Exists(relative, IAsset::kTypeText));
  EXPECT_FALSE(assets.Exists(Path("sub/none.txt"), IAsset::kTypeText));
  IAsset* asset = assets.AcquireAsset(relative, IAsset::kTypeText, &status);
  ASSERT_NE(asset, nullptr);
  // The asset reports the file that was found, not the relative path it was asked for.
  EXPECT_EQ(asset->GetPath().AsString(), temp.Join("two/sub/found.txt"));
  // Comparing as a C string works because text data ends with a zero byte.
  EXPECT_STREQ(asset->GetDataPtr(), "hello");
  // Registered under the requested relative path.
  EXPECT_EQ(assets.AcquireAsset(Path("sub/found.txt"), IAsset::kTypeText, &status), asset);
  EXPECT_EQ(asset->GetReferenceCount(), 2u);

  EXPECT_EQ(assets.AcquireAsset(Path("sub/none.txt"), IAsset::kTypeText, &status), nullptr);
  EXPECT_EQ(status, IAsset::kNotFoundOnSearchPath);
  // A type without folders looks at the path as given, here relative to the working folder.
  EXPECT_FALSE(assets.Exists(relative, IAsset::kTypeBinary));
  // An absolute path is found as it stands, even though text has search folders.
  EXPECT_TRUE(assets.Exists(Path(temp.Join("two/sub/found.txt")), IAsset::kTypeText));
}

// Threads acquire and release the same and different files through the
// search folders while another adds folders: each sees its file's bytes,
// and the last release of every path removes its asset.
TEST_F(Assets, ThreadsAcquireAndReleaseAtOnce) {
  constexpr int kFiles = 3, kThreads = 4, kRounds = 40;
  ASSERT_TRUE(assets.AddSearchPath(Path(temp.Path() + "/"), IAsset::kTypeBinary));
  auto name = [](int file) { return "shared" + std::to_string(file) + ".bin"; };
  // Length and letter both depend on the index: 1000 times 'a', 1001 times 'b', 1002 times 'c'.
  // Data from the wrong file therefore cannot compare equal.
  auto bytes = [](int file) { return std::string(1000 + file, static_cast<char>('a' + file)); };
  for (int file = 0; file < kFiles; ++file) temp.Write(name(file), bytes(file));
  // Threads only count their failures here; the count is checked once they have all been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // With three files and four threads, threads 0 and 3 want the same file in every round,
        // while threads 1 and 2 take the other two.
        const int file = (t + round) % kFiles;
        // The status is local because the fixture's own status member would be shared by all
        // threads.
        int got = -1;
        IAsset* asset = assets.AcquireAsset(Path(name(file)), IAsset::kTypeBinary, &got);
        if (asset == nullptr || std::string(asset->GetDataPtr(), asset->GetDataSize()) != bytes(file) ||
            !assets.ReleaseAsset(asset))
          ++wrong;
      }
    });
  // The folders are added for text while the loads use binary, so the search settings change
  // during the lookups without altering what those lookups should find.
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round)
      if (!assets.AddSearchPath(Path(temp.Join("more" + std::to_string(round)) + "/"), IAsset::kTypeText)) ++wrong;
  });
  // The threads hold references to locals and to the fixture, so they must end before the checks
  // and before the test returns.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(assets.SearchPaths(IAsset::kTypeText).size(), static_cast<size_t>(kRounds));
  // Acquires and releases were balanced, so a release that still succeeds would mean a leaked
  // reference.
  for (int file = 0; file < kFiles; ++file) EXPECT_FALSE(assets.ReleaseAsset(Path(name(file)))) << name(file);
}

TEST_F(Assets, AddSearchPathsSplitsAndEndsEachWithASeparator) {
  // The empty piece between the two semicolons is skipped, and a trailing slash or backslash is
  // accepted as the end of a folder. AsString leaves that separator out, so IsDirectory is what
  // tells a folder from a file.
  ASSERT_TRUE(assets.AddSearchPaths("a;;b\\;c/d/", IAsset::kTypeText));
  const std::vector<Path>& folders = assets.SearchPaths(IAsset::kTypeText);
  ASSERT_EQ(folders.size(), 3u);
  const char* expected[] = {"a", "b", "c/d"};
  for (size_t i = 0; i < folders.size(); ++i) {
    EXPECT_TRUE(folders[i].IsDirectory()) << i;
    EXPECT_EQ(folders[i].AsString(), expected[i]);
  }
  // A list with nothing but separators adds no folder and counts as a failure.
  EXPECT_FALSE(assets.AddSearchPaths(";;", IAsset::kTypeText));
  EXPECT_FALSE(assets.AddSearchPaths("x", IAsset::kTypeInvalid));
  EXPECT_FALSE(assets.AddSearchPath(Path("x/"), IAsset::kTypeInvalid));
  // A single folder without a trailing separator is still a folder.
  ASSERT_TRUE(assets.AddSearchPath(Path("base/last"), IAsset::kTypeBinary));
  EXPECT_TRUE(assets.SearchPaths(IAsset::kTypeBinary)[0].IsDirectory());
  EXPECT_EQ(assets.SearchPaths(IAsset::kTypeBinary)[0].AsString(), "base/last");
}

// Translator that records what it was given and then either fails or answers a copy, as chosen at
// construction.
class CopyingTranslator : public IAssetDataTranslator {
 public:
  explicit CopyingTranslator(bool fail) : m_fail(fail) {}
  IAssetData* Translate(const char* bytes, size_t size) override {
    // Recorded before the failure check, so a failing run can still be inspected.
    seen.assign(bytes, size);
    if (m_fail) return nullptr;
    char* copy = new char[size];
    memcpy(copy, bytes, size);
    return new AssetDataRaw(copy, size);
  }
  // Valid only for a translator made with new. The test below keeps its translators on the stack,
  // so this must not be called on them.
  void DeleteThis() override { delete this; }
  std::string seen;

 private:
  bool m_fail;
};

TEST_F(Assets, TranslatorsMakeTheData) {
  temp.Write("t.bin", ScrambledFile("plain bytes"));
  CopyingTranslator failing(true);
  EXPECT_EQ(Acquire("t.bin", IAsset::kTypeBinary, &failing), nullptr);
  EXPECT_EQ(status, IAsset::kTranslationFailed);
  // The translator receives the payload without its header and already unscrambled.
  EXPECT_EQ(failing.seen, "plain bytes");

  // The same path is acquired again after the failure, which works only if the failed attempt left
  // nothing registered.
  CopyingTranslator working(false);
  IAsset* asset = Acquire("t.bin", IAsset::kTypeBinary, &working);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(std::string(asset->GetDataPtr(), asset->GetDataSize()), "plain bytes");
}

// Walks one asset through its states without a manager; the order matters, because each step
// starts from the state the previous one left.
TEST(AssetObject, ReferencesAndUnload) {
  Asset asset;
  // Removing a reference at zero answers 0 and sets a status instead of wrapping around.
  EXPECT_EQ(asset.RemoveReference(), 0u);
  EXPECT_EQ(asset.GetStatus(), IAsset::kReferenceUnderflow);
  // Nothing has been opened yet, so there is no path to load from.
  EXPECT_FALSE(asset.Load(nullptr));
  EXPECT_EQ(asset.GetStatus(), IAsset::kInvalidPath);
  EXPECT_FALSE(asset.Open(Path("a|b"), IAsset::kTypeBinary));
  EXPECT_EQ(asset.GetStatus(), IAsset::kInvalidPath);

  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  ASSERT_TRUE(asset.Open(Path(temp.Write("a.bin", "ab")), IAsset::kTypeBinary));
  EXPECT_EQ(asset.GetStatus(), IAsset::kUnloaded);
  // Opening does not provide data; the pointer stays null until Load succeeds.
  EXPECT_EQ(asset.GetDataPtr(), nullptr);
  ASSERT_TRUE(asset.Load(nullptr));
  EXPECT_EQ(asset.GetDataSize(), 2u);
  asset.Unload();
  EXPECT_EQ(asset.GetStatus(), IAsset::kUnloaded);
  EXPECT_EQ(asset.GetDataSize(), 0u);
  // The first Unload drops the data and leaves the asset in the state it had after Open. A second
  // one takes it back to Unknown.
  asset.Unload();
  EXPECT_EQ(asset.GetStatus(), IAsset::kUnknown);
  // A file that shrank since it was opened is unreadable.
  ASSERT_TRUE(asset.Open(Path(temp.Join("a.bin")), IAsset::kTypeText));
  // Open saw two bytes and the file now holds one, so Load cannot read what it expects.
  temp.Write("a.bin", "a");
  EXPECT_FALSE(asset.Load(nullptr));
  EXPECT_EQ(asset.GetStatus(), IAsset::kUnreadableFile);
}

TEST(AssetManagerSingleton, IsMadeOnce) {
  IMgrAssets* manager = GetMgrAssets();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(GetMgrAssets(), manager);
}

}  // namespace
