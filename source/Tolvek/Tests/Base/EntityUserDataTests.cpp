/*
 * Takes an XML tree kept as user data through its life: the default nodes of a new record, a write
 * to a binary archive and the read back, the reading of an older node name, the refusal of newer
 * versions, and copies made through the class id. Chunk builds archives by hand, so that Read can
 * be given version numbers and XML of the test's choosing. Whole trees are compared by their
 * DataCRC, before and after a step or between two records.
 */
#include <gtest/gtest.h>

#include <string>

#include <ui/TestControl.h>

#include "Base/TolvekEntityUserData.h"
#include "Base/TolvekPlugInInfo.h"

namespace {

// Copies the text into a std::wstring, so that a comparison with a literal goes by content and not
// by address.
std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// A chunk as an older or newer release wrote it: record version, then an XML
// record of the given version holding `xml`.
KV_BinaryArchive Chunk(int32_t recordVersion, int32_t xmlVersion, const std::string& xml) {
  // The order of the writes is the format that Read expects: the record version, the XML record's
  // version, the byte count, then the bytes.
  KV_BinaryArchive out;
  out.BeginWrite3dmChunk(CTolvekEntityUserData::kChunkType, 1, 0);
  out.WriteInt(recordVersion);
  out.WriteInt(xmlVersion);
  // The length counts the text's bytes without a closing null, and no null is written after them.
  out.WriteInt(static_cast<int32_t>(xml.size()));
  out.WriteChar(xml.size(), xml.data());
  out.EndWrite3dmChunk();
  // A new archive over the written bytes starts reading at their beginning.
  return KV_BinaryArchive(out.Data());
}

TEST(EntityUserData, IdentityDefaultsAndDescription) {
  CTolvekEntityUserData data;
  EXPECT_EQ(data.m_userdata_uuid, CTolvekEntityUserData::ClassUuid());
  EXPECT_EQ(data.m_application_uuid, TolvekPlugInUuid());
  EXPECT_EQ(data.m_userdata_copycount, 1);
  EXPECT_EQ(CTolvekEntityUserData::ClassId().Uuid(), CTolvekEntityUserData::ClassUuid());
  EXPECT_EQ(W(data.Root()->TagName()), L"xml");
  CQFT_XMLNode* version = data.Root()->GetNodeAtPath(L"plugin_data/version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetDefaultProperty()->Value().AsInteger(), 1);
  CQFT_XMLNode* properties = data.Root()->GetNodeAtPath(L"plugin_data/properties");
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->ChildCount(), 0);
  // The order of the two nodes is part of the default tree: properties follows version directly.
  EXPECT_EQ(version->NextSibling(), properties);
  KV_wString description;
  EXPECT_TRUE(data.GetDescription(description));
  EXPECT_EQ(description.Str(), L"Palvio 1 entity user data");
}

TEST(EntityUserData, WriteAndReadKeepTheTree) {
  CTolvekEntityUserData written;
  CQFT_XMLNode* properties = written.Root()->GetNodeAtPath(L"plugin_data/properties");
  ASSERT_NE(properties, nullptr);
  const CQFT_XMLProperty passes(CQFTVariant(300));
  properties->AttachChildNode(new CQFT_XMLNode(CQFTString(L"max_num_pass")))->AddProperty(&passes);
  KV_BinaryArchive out;
  ASSERT_TRUE(written.Write(out));

  // The chunk's header is first read by hand. That moves this archive past the header, so Read
  // gets another archive over the same bytes below.
  KV_BinaryArchive in(out.Data());
  uint32_t type = 0;
  int major = -1, minor = -1;
  int32_t recordVersion = 0;
  ASSERT_TRUE(in.BeginRead3dmChunk(type, major, minor));
  ASSERT_TRUE(in.ReadInt(&recordVersion));
  // The numbers are spelled out here, not taken from kChunkType, so that a change to the stored
  // format fails the test even when writer and reader still agree.
  EXPECT_EQ(type, 0x40000000u);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(recordVersion, 1);

  CTolvekEntityUserData read;
  KV_BinaryArchive again(out.Data());
  ASSERT_TRUE(read.Read(again));
  EXPECT_EQ(read.Root()->DataCRC(), written.Root()->DataCRC());
  // Read has to consume the whole chunk; bytes left over would be taken for the start of whatever
  // is read next.
  EXPECT_EQ(again.Remaining(), 0u);
}

TEST(EntityUserData, OlderNodeNameIsReadAsTheCurrentOne) {
  CTolvekEntityUserData data;
  KV_BinaryArchive in = Chunk(1, 2, "<xml><torvel_data><version>1</version><properties><max_num_pass>12</max_num_pass>"
                                    "</properties></torvel_data></xml>");
  ASSERT_TRUE(data.Read(in));
  // The old node is renamed, not kept beside the new one: its name is gone, and its content, the
  // 12 passes, is found under plugin_data.
  EXPECT_EQ(data.Root()->GetNamedChild(L"torvel_data"), nullptr);
  CQFT_XMLNode* passes = data.Root()->GetNodeAtPath(L"plugin_data/properties/max_num_pass");
  ASSERT_NE(passes, nullptr);
  EXPECT_EQ(passes->GetDefaultProperty()->Value().AsInteger(), 12);
}

// Records of newer releases: the message once, false, the tree unchanged.
TEST(EntityUserData, NewerRecordsAreRefusedWithOneMessage) {
  // Each row makes one version too new. XML version 2 is accepted in the test above, so the first
  // row is refused for its record version alone; the second has the accepted record version 1 and
  // fails on XML version 3.
  const struct {
    const char* name;
    int32_t recordVersion;
    int32_t xmlVersion;
  } cases[] = {{"record version 2", 2, 2}, {"XML record version 3", 1, 3}};
  for (const auto& c : cases) {
    CTolvekEntityUserData data;
    const uint32_t before = data.Root()->DataCRC();
    // The recorded boxes add up across tests, so the one message is counted from here.
    const size_t boxes = ui::test::MessageBoxes().size();
    // This XML lacks the default version and properties nodes, so if it were read in spite of the
    // refusal, the checksum would change.
    KV_BinaryArchive in = Chunk(c.recordVersion, c.xmlVersion, "<xml><plugin_data/></xml>");
    EXPECT_FALSE(data.Read(in)) << c.name;
    EXPECT_EQ(data.Root()->DataCRC(), before) << c.name;
    ASSERT_EQ(ui::test::MessageBoxes().size(), boxes + 1) << c.name;
    const ui::test::RecordedMessageBox box = ui::test::MessageBoxes().back();
    EXPECT_EQ(box.caption, "Vaxil") << c.name;
    EXPECT_NE(box.text.find("more recent version"), std::string::npos) << c.name;
  }
}

TEST(EntityUserData, ClassIdCopiesOnlyBetweenRecordsOfThisClass) {
  struct Other : KV_UserData {};
  CTolvekEntityUserData source;
  // The renamed node makes the source differ from a new record; without it the equal checksums
  // below would hold even if nothing were copied.
  source.Root()->GetNamedChild(L"plugin_data")->SetTagName(CQFTString(L"changed"));
  CTolvekEntityUserData target;
  Other other;
  const KV_ClassId& id = CTolvekEntityUserData::ClassId();
  EXPECT_FALSE(id.Copy(&other, &target));
  EXPECT_FALSE(id.Copy(&source, &other));
  // Copying a record onto itself succeeds, and its tree must survive for the copy to the target
  // that follows.
  EXPECT_TRUE(id.Copy(&source, &source));
  ASSERT_TRUE(id.Copy(&source, &target));
  EXPECT_EQ(target.Root()->DataCRC(), source.Root()->DataCRC());
  std::unique_ptr<KV_UserData> made(id.Create());
  ASSERT_NE(CTolvekEntityUserData::Cast(made.get()), nullptr);
  EXPECT_EQ(CTolvekEntityUserData::Cast(&other), nullptr);
  std::unique_ptr<CTolvekEntityUserData> duplicate(source.DuplicateObject());
  EXPECT_EQ(duplicate->Root()->DataCRC(), source.Root()->DataCRC());
}

}  // namespace
