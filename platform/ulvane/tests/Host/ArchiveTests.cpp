// The archive calls that plug-in user data records are written with: raw
// character runs, pointer-taking integer reads and the library's wide string.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ulvane/KvArchive.h>

namespace {
// The record shape of XML user data: version, byte count, the bytes.
std::vector<uint8_t> Record(const std::string& text) {
  KV_BinaryArchive out;
  EXPECT_TRUE(out.WriteInt(2) && out.WriteInt(static_cast<int32_t>(text.size())) && out.WriteChar(text.size(), text.data()));
  return out.Data();
}

bool ReadRecord(std::vector<uint8_t> bytes, std::string& text) {
  KV_BinaryArchive in(std::move(bytes));
  int32_t version = 0, count = 0;
  if (!in.ReadInt(&version) || !in.ReadInt(&count) || count < 0) return false;
  std::vector<char> chars(static_cast<size_t>(count));
  if (!in.ReadChar(chars.size(), chars.data())) return false;
  text.assign(chars.begin(), chars.end());
  return version == 2;
}
}  // namespace

TEST(KvArchiveAdapters, CharacterRecordsRoundTripAndCutOnesFail) {
  const std::string xml = "<xml><plugin_data version=\"1\"/></xml>";
  std::string text;
  ASSERT_TRUE(ReadRecord(Record(xml), text));
  EXPECT_EQ(text, xml);
  ASSERT_TRUE(ReadRecord(Record(""), text));
  EXPECT_EQ(text, "");

  const std::vector<uint8_t> whole = Record(xml);
  for (size_t cut : {size_t(1), size_t(8), whole.size() - 9}) {
    std::vector<uint8_t> shorter(whole.begin(), whole.end() - static_cast<long>(cut));
    EXPECT_FALSE(ReadRecord(shorter, text)) << cut;
  }

  KV_BinaryArchive in(Record(xml));
  EXPECT_FALSE(in.ReadInt(static_cast<int32_t*>(nullptr)));
  EXPECT_TRUE(in.Failed());
  KV_BinaryArchive writing;
  EXPECT_FALSE(writing.ReadChar(0, nullptr));  // reading from an archive being written
  EXPECT_FALSE(writing.WriteChar(3, nullptr));
}

TEST(KvArchiveAdapters, WideStringsOfTheLibraryRoundTrip) {
  KV_BinaryArchive out;
  const KV_wString name(L"Spot \u00e9\u00e8 \U0001F4A1");
  ASSERT_TRUE(out.WriteString(name) && out.WriteString(L"") && out.WriteString(std::wstring(L"plain")));
  KV_BinaryArchive in(out.Data());
  KV_wString a, b, c;
  ASSERT_TRUE(in.ReadString(a) && in.ReadString(b) && in.ReadString(c));
  EXPECT_EQ(a, name);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(c, KV_wString(L"plain"));
  EXPECT_FALSE(in.ReadString(a));  // nothing is left
}
