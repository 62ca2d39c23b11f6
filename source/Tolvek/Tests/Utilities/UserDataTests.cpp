/*
 * Tests settings held as an XML tree and saved to an archive as a versioned record. Version 2 is a
 * version number, a byte count and UTF-8 text; version 1 is the number followed by an archive
 * string. SettingsData runs the template over MemoryArchive, whose bytes the tests can inspect and
 * damage, and HostSettings runs the host-bound class over KV_BinaryArchive. Trees are compared by
 * DataCRC. The stack of open documents is tested last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Utilities/QFTUlOpenDocStack.h"
#include "Utilities/QFTUl_XMLUserData.h"
#include "Utilities/QFTUuid.h"

namespace {

std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// A byte archive with the host archive's reading and writing calls.
class MemoryArchive {
 public:
  // Stores the integer in the machine's own byte order; the tests that copy version and count
  // straight out of bytes rely on that.
  bool WriteInt(int32_t v) { return WriteChar(4, reinterpret_cast<const char*>(&v)); }
  bool WriteChar(size_t n, const char* p) {
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  bool ReadInt(int32_t* v) { return ReadChar(4, reinterpret_cast<char*>(v)); }
  bool ReadChar(size_t n, char* p) {
    // Noted before the length check, so an oversized request is recorded even when it fails.
    largestRead = std::max(largestRead, n);
    // position never passes the end, so the subtraction cannot wrap. A read that is too long fails
    // without consuming anything.
    if (bytes.size() - position < n) return false;
    std::memcpy(p, bytes.data() + position, n);
    position += n;
    return true;
  }
  // Strings are kept apart from the bytes and handed out in the order they were added, so a
  // version 1 test must fill both.
  bool ReadString(CQFTString& out) {
    if (strings.empty()) return false;
    out = strings.front().c_str();
    strings.erase(strings.begin());
    return true;
  }
  std::vector<char> bytes;
  size_t position = 0;
  std::vector<std::wstring> strings;
  size_t largestRead = 0;
};

// The base class given to the template. copyCount lets the copy test see that base fields travel
// along with the tree.
struct HostUserData {
  virtual ~HostUserData() = default;
  int copyCount = 1;
};

class SettingsData : public TQFTUl_XMLUserData<HostUserData, MemoryArchive, CQFTString> {
 public:
  void SetToDefaults() override {
    // Cleared first, so that calling this on a tree already filled gives the same defaults and not
    // a second plugin_data node.
    m_root->Clear();
    m_root->SetTagName(CQFTString(L"xml"));
    CQFT_XMLNode* data = m_root->AttachChildNode(new CQFT_XMLNode(CQFTString(L"plugin_data")));
    const CQFT_XMLProperty passes(CQFTString(L"max_num_pass"), CQFTVariant(100));
    data->AddProperty(&passes);
  }
  void ReportNewerVersion() override { ++newerReports; }
  int newerReports = 0;
};

// Builds a record in the version 2 layout under any version number, with a count that matches its
// text.
MemoryArchive RecordWith(int32_t version, const std::string& utf8) {
  MemoryArchive a;
  a.WriteInt(version);
  a.WriteInt(static_cast<int32_t>(utf8.size()));
  a.WriteChar(utf8.size(), utf8.data());
  return a;
}

TEST(QFTUlXMLUserData, RecordRoundTripKeepsTheTreeAndItsText) {
  SettingsData written;
  written.SetToDefaults();
  // The accented letter takes two bytes and the last character four in UTF-8, so a count of
  // characters in place of bytes would show.
  const CQFT_XMLProperty name(CQFTString(L"name"), CQFTVariant(L"Caf\u00E9 \U0001F600"));
  written.Root()->GetNamedChild(L"plugin_data")->AddProperty(&name);
  MemoryArchive archive;
  ASSERT_TRUE(written.WriteXMLRecord(archive));
  int32_t version = 0;
  int32_t count = 0;
  std::memcpy(&version, archive.bytes.data(), 4);
  std::memcpy(&count, archive.bytes.data() + 4, 4);
  EXPECT_EQ(version, 2);
  // The two 4-byte integers in front make up the 8; the count covers the text alone.
  EXPECT_EQ(static_cast<size_t>(count), archive.bytes.size() - 8);

  SettingsData read;
  ASSERT_TRUE(read.ReadXMLRecord(archive));
  EXPECT_EQ(read.Root()->DataCRC(), written.Root()->DataCRC());
  EXPECT_EQ(W(read.Root()->GetNodeAtPath(L"plugin_data")->GetNamedProperty(L"name")->Value().AsString()),
            L"Caf\u00E9 \U0001F600");
}

TEST(QFTUlXMLUserData, RecordVersions) {
  const std::string text = "<xml><plugin_data max_num_pass=\"7\"/></xml>";
  // replaced tells whether the 7 from the record displaced the default 100. Versions 0 and -1 are
  // read in the version 2 layout, while 3 is refused, reported once and leaves the tree untouched.
  struct Case {
    int32_t version;
    bool result;
    bool replaced;
  } cases[] = {{2, true, true}, {0, true, true}, {-1, true, true}, {3, false, false}};
  for (const Case& c : cases) {
    SettingsData data;
    data.SetToDefaults();
    MemoryArchive archive = RecordWith(c.version, text);
    EXPECT_EQ(data.ReadXMLRecord(archive), c.result) << c.version;
    EXPECT_EQ(data.Root()->GetNodeAtPath(L"plugin_data")->GetNamedProperty(L"max_num_pass")->Value().AsInteger(),
              c.replaced ? 7 : 100);
    EXPECT_EQ(data.newerReports, c.version > 2 ? 1 : 0);
  }
  SettingsData old;
  MemoryArchive versionOne;
  versionOne.WriteInt(1);
  versionOne.strings.push_back(L"<xml><plugin_data max_num_pass=\"7\"/></xml>");
  ASSERT_TRUE(old.ReadXMLRecord(versionOne));
  SettingsData current;
  MemoryArchive versionTwo = RecordWith(2, text);
  ASSERT_TRUE(current.ReadXMLRecord(versionTwo));
  // The same text has to give the same tree whichever form carried it.
  EXPECT_EQ(old.Root()->DataCRC(), current.Root()->DataCRC());
}

TEST(QFTUlXMLUserData, DamagedRecords) {
  SettingsData defaults;
  defaults.SetToDefaults();
  // Found by fuzzing: the part read before the text failed was kept, and
  // it need not survive a save ("</?b>" read as an element "?b").
  for (const char* text : {"<xml><open>", "<xml><plugin_data><a>300</?b></a></plugin_data></xml>"}) {
    SettingsData damaged;
    MemoryArchive unparsable = RecordWith(2, text);
    // A record that is well framed but cannot be parsed counts as read and leaves the defaults,
    // though this object was never given them. Bad framing, as in the cases below, returns false
    // instead.
    EXPECT_TRUE(damaged.ReadXMLRecord(unparsable)) << text;
    EXPECT_EQ(damaged.Root()->DataCRC(), defaults.Root()->DataCRC()) << text;
  }
  SettingsData data;
  MemoryArchive negative;
  negative.WriteInt(2);
  negative.WriteInt(-5);
  EXPECT_FALSE(data.ReadXMLRecord(negative));
  MemoryArchive huge;
  huge.WriteInt(2);
  huge.WriteInt(kQFTMaxXMLRecordBytes + 1);
  EXPECT_FALSE(data.ReadXMLRecord(huge));
  MemoryArchive cut = RecordWith(2, "<xml/>");
  // The count now announces one byte more than is left.
  cut.bytes.pop_back();
  EXPECT_FALSE(data.ReadXMLRecord(cut));
  MemoryArchive empty;
  EXPECT_FALSE(data.ReadXMLRecord(empty));

  SettingsData lone;
  // An unpaired surrogate has no UTF-8 form, so writing must fail rather than store altered text.
  const CQFT_XMLProperty bad(CQFTString(L"bad"), CQFTVariant(CQFTString(std::wstring(1, 0xD800).c_str())));
  lone.Root()->AddProperty(&bad);
  MemoryArchive refused;
  EXPECT_FALSE(lone.WriteXMLRecord(refused));
}

// A record of the first version holds its text as UTF-16: an unpaired
// surrogate there once read into a tree that could not be written back, so
// the settings of such a file were lost on the next save.
TEST(QFTUlXMLUserData, VersionOneTextThatHasNoUtf8FormReadsWithReplacements) {
  // Unpaired surrogates and values above 0x10FFFF become U+FFFD. A valid pair is joined: D83D and
  // DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. DBFF and DFFF also pair up, but to U+10FFFF, for
  // which the replacement is expected too.
  struct Case {
    std::wstring value, expected;
  } cases[] = {
      {std::wstring(1, 0xDFFF), L"\xFFFD"},
      {L"a" + std::wstring(1, 0xD800) + L"b", L"a\xFFFD" L"b"},
      {std::wstring(1, 0xDBFF) + std::wstring(1, 0xDFFF), L"\xFFFD"},
      {std::wstring(1, 0xD83D) + std::wstring(1, 0xDE00), std::wstring(1, 0x1F600)},
      {std::wstring(1, 0x110000), L"\xFFFD"},
  };
  for (const Case& c : cases) {
    SettingsData data;
    MemoryArchive archive;
    archive.WriteInt(1);
    archive.strings.push_back(L"<xml><plugin_data name=\"" + c.value + L"\"/></xml>");
    ASSERT_TRUE(data.ReadXMLRecord(archive));
    CQFT_XMLProperty* name = data.Root()->GetNodeAtPath(L"plugin_data")->GetNamedProperty(L"name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(W(name->Value().AsString()), c.expected);
    MemoryArchive written;
    // The tree that was read must be writable and come back the same, so that the next save keeps
    // the settings.
    ASSERT_TRUE(data.WriteXMLRecord(written));
    SettingsData again;
    ASSERT_TRUE(again.ReadXMLRecord(written));
    EXPECT_EQ(again.Root()->DataCRC(), data.Root()->DataCRC());
  }
}

// A record announcing far more text than it holds once had the whole count
// allocated before the read failed (24 MB for a record of 455 bytes, slow
// enough to stall an open); the text is read in pieces of at most 64 KiB.
TEST(QFTUlXMLUserData, TextIsReadInPiecesWhateverTheCountAnnounces) {
  const int32_t announced[] = {0x017800A7, kQFTMaxXMLRecordBytes, 65537};
  for (int32_t count : announced) {
    MemoryArchive archive = RecordWith(2, std::string(400, 'x'));
    // Overwrites the count, which follows the 4-byte version, while the record still holds just
    // 400 bytes of text. 65537 is one byte more than a single piece may carry.
    std::memcpy(archive.bytes.data() + 4, &count, 4);
    SettingsData data;
    EXPECT_FALSE(data.ReadXMLRecord(archive)) << count;
    EXPECT_LE(archive.largestRead, size_t(1) << 16) << count;
  }
  // The text is a little over 200000 bytes and so needs at least four pieces of 65536, which tests
  // that they are joined in order and without gaps.
  const std::string value(200000, 'y');
  MemoryArchive whole = RecordWith(2, "<xml><plugin_data name=\"" + value + "\"/></xml>");
  SettingsData data;
  ASSERT_TRUE(data.ReadXMLRecord(whole));
  CQFT_XMLProperty* name = data.Root()->GetNodeAtPath(L"plugin_data")->GetNamedProperty(L"name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(W(name->Value().AsString()), std::wstring(value.begin(), value.end()));
  // Reading must stop exactly at the end of the record, or whatever follows it in an archive would
  // be misread.
  EXPECT_EQ(whole.position, whole.bytes.size());
}

TEST(QFTUlXMLUserData, CopiesAreDeepAndCopyConstructionStartsEmpty) {
  SettingsData source;
  source.SetToDefaults();
  source.copyCount = 4;
  SettingsData copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.copyCount, 4);
  // Emptying the copy must leave the source's property in place, which a shared tree would not.
  copy.Root()->GetNamedChild(L"plugin_data")->RemoveAllProperties();
  EXPECT_NE(source.Root()->GetNodeAtPath(L"plugin_data")->GetNamedProperty(L"max_num_pass"), nullptr);
  // Unlike CopyFrom, the copy constructor does not bring the tree along: it starts with a bare
  // root tagged xml.
  const SettingsData constructed(source);
  EXPECT_EQ(constructed.Root()->ChildCount(), 0);
  EXPECT_EQ(W(constructed.Root()->TagName()), L"xml");
}

// The host-bound layer over the host's own user-data and archive classes.
class HostSettings : public CQFTUl_XMLUserData {
 public:
  void SetToDefaults() override {
    m_root->Clear();
    m_root->SetTagName(CQFTString(L"xml"));
    m_root->AttachChildNode(new CQFT_XMLNode(CQFTString(L"plugin_data")));
  }
  void ReportNewerVersion() override { ++newerReports; }
  int newerReports = 0;
};

TEST(QFTUlXMLUserData, HostBoundRecordIsSavedWithItsOwnerAndReadsBothRecordForms) {
  HostSettings written;
  EXPECT_TRUE(written.Archive());
  EXPECT_EQ(written.m_userdata_copycount, 1);
  EXPECT_TRUE(KV_UuidIsNil(written.m_userdata_uuid));
  written.SetToDefaults();
  const CQFT_XMLProperty name(CQFTString(L"name"), CQFTVariant(L"Caf\u00E9"));
  written.Root()->GetNamedChild(L"plugin_data")->AddProperty(&name);
  KV_BinaryArchive out;
  ASSERT_TRUE(written.Write(out));

  // The version 1 form: the same text in the archive's own string form.
  KV_BinaryArchive older;
  older.WriteInt(int32_t{1});
  // Uses the text of the same tree, so that both record forms can be held to one CRC below.
  older.WriteString(std::wstring(static_cast<const wchar_t*>(written.Root()->WriteToText())));
  KV_BinaryArchive version3;
  // Nothing follows the version number, so the reader has to refuse on the number alone.
  version3.WriteInt(int32_t{3});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool result;
    int newerReports;
  } cases[] = {{"current", out.Data(), true, 0}, {"older", older.Data(), true, 0}, {"newer", version3.Data(), false, 1}};
  for (const auto& c : cases) {
    HostSettings read;
    // The defaults lack the name property, so a record that was not really read would show in the
    // CRC. before holds the value expected when reading is refused.
    read.SetToDefaults();
    const uint32_t before = read.Root()->DataCRC();
    KV_BinaryArchive in(c.bytes);
    EXPECT_EQ(read.Read(in), c.result) << c.name;
    EXPECT_EQ(read.newerReports, c.newerReports) << c.name;
    EXPECT_EQ(read.Root()->DataCRC(), c.result ? written.Root()->DataCRC() : before) << c.name;
  }
}

TEST(QFTUlXMLUserData, HostBoundCopyFromTakesTheUserDataId) {
  HostSettings source;
  source.SetToDefaults();
  source.m_userdata_uuid = KV_CreateUuid();
  HostSettings copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.m_userdata_uuid, source.m_userdata_uuid);
  EXPECT_EQ(copy.Root()->DataCRC(), source.Root()->DataCRC());
  const HostSettings constructed(source);
  // The constructor takes over the id from its source but still leaves the tree empty, so the two
  // parts of the object are copied by different rules.
  EXPECT_EQ(constructed.m_userdata_uuid, source.m_userdata_uuid);
  EXPECT_EQ(constructed.Root()->ChildCount(), 0);
}

TEST(QFTUlOpenDocStack, PushPopAndTop) {
  CQFTUlOpenDocStack stack;
  // Popping an empty stack is allowed and returns false, and Top then gives null, which callers
  // have to check.
  EXPECT_FALSE(stack.Pop());
  EXPECT_EQ(stack.Top(), nullptr);
  stack.Push(CQFTString(L"a.doc"), true, false);
  stack.Push(CQFTString(L"b.doc"), false, true);
  // The two flags are merge and then reference; opposite values in the two entries show that they
  // are neither swapped nor taken from the wrong entry.
  EXPECT_TRUE(stack.Top()->m_reference);
  EXPECT_TRUE(stack.Pop());
  ASSERT_NE(stack.Top(), nullptr);
  EXPECT_EQ(W(stack.Top()->m_fileName), L"a.doc");
  EXPECT_TRUE(stack.Top()->m_merge);
  EXPECT_FALSE(stack.Top()->m_reference);
  stack.Push(CQFTString(L"left open"), false, false);  // freed with the stack
  EXPECT_EQ(stack.Count(), 2);
  const UUID id = QFTUuidFromString(L"6B29FC40-CA47-1067-B31D-00DD010662DA");
  // The expected hash equals the lowest byte of Data1, 0x6B29FC40, which comes first in memory on
  // a little-endian machine.
  EXPECT_EQ(QFTUuidHash(id), 0x40u);
}

}  // namespace
