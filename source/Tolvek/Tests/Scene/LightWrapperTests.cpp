// The host light wrapper: the plug-in's light properties read from the
// light's user data, written to a copy and committed to the document.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/UlvaneObject.h>

#include "LightTableFixture.h"
#include "Scene/TolvekUlvaneLightWrapper.h"
#include "Utilities/QFT_XMLNode.h"

namespace {

// Wrappers read a light's properties from its user data and collect changes in a private copy. The
// copy reaches the document's light table through Commit, or at the latest when the wrapper is
// destroyed, so the tests put wrappers in inner blocks and check the table after the block ends. A
// commit replaces the light in the table, which is why tests remember the index and fetch the
// light again, while the watcher's list shows how many replacements took place.
class LightWrapperTest : public LightTableTest {};

TEST_F(LightWrapperTest, ReadingANeverSetSoftnessChangesNothing) {
  CUlvaneLight* light = doc->AddLight(KV_Light());
  ASSERT_NE(light, nullptr);
  // Adding the light is itself a change to the document, so the flag is cleared and the undo count
  // read afterwards; what the checks at the end see then comes from the wrapper alone.
  doc->SetModified(false);
  const int undoRecords = doc->UndoRecordCount();
  {
    CTolvekUlvaneLightWrapper wrapper(*light);
    EXPECT_EQ(wrapper.GetShadowSoftness(), 0);
    // The raw property tells "not set" apart from a stored 0, while the softness getter turns both
    // into 0.
    EXPECT_TRUE(wrapper.GetProperty(L"shadow_softness").IsNull());
    EXPECT_FALSE(wrapper.HasUserData());
    EXPECT_FALSE(wrapper.HasCopy());
    // Without user data of its own the light reads as the shared default.
    EXPECT_EQ(wrapper.GetUserData(false), &CTolvekEntityUserData::DefaultInstance());
    // With true the shared default is not offered, so a light without its own data gives null.
    EXPECT_EQ(wrapper.GetUserData(true), nullptr);
    EXPECT_FALSE(wrapper.Commit());
  }
  // Checked after the block so that the wrapper's destructor is covered too: without a copy it
  // must not write.
  EXPECT_TRUE(watcher.modified.empty());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->UndoRecordCount(), undoRecords);
  EXPECT_FALSE(HasUserData(light->Light()));
}

TEST_F(LightWrapperTest, SettingTheSoftnessAddsTheUserDataAndReplacesTheLightOnce) {
  CUlvaneLight* light = doc->AddLight(KV_Light());
  ASSERT_NE(light, nullptr);
  const int index = light->LightIndex();
  {
    CTolvekUlvaneLightWrapper wrapper(*light);
    wrapper.SetShadowSoftness(30);
    EXPECT_TRUE(wrapper.HasCopy());
    // The wrapper reads its own pending change, although the document does not have it yet.
    EXPECT_EQ(wrapper.GetShadowSoftness(), 30);
    // The document's light is untouched until the wrapper goes.
    EXPECT_FALSE(HasUserData(doc->LightTable().Light(index)->Light()));
    EXPECT_TRUE(watcher.modified.empty());
  }
  EXPECT_EQ(watcher.modified, std::vector<int>{index});
  const CUlvaneLight* stored = doc->LightTable().Light(index);
  ASSERT_NE(stored, nullptr);
  const auto* data = CTolvekEntityUserData::Cast(stored->Light().GetUserData(CTolvekEntityUserData::ClassUuid()));
  ASSERT_NE(data, nullptr);
  CQFT_XMLNode* version = data->Root()->GetNodeAtPath(L"plugin_data/version");
  ASSERT_NE(version, nullptr);  // the default tree came with it
  CQFT_XMLNode* properties = data->Root()->GetNodeAtPath(L"plugin_data/properties");
  ASSERT_NE(properties, nullptr);
  CQFT_XMLProperty* softness = properties->GetNamedProperty(L"shadow_softness");
  ASSERT_NE(softness, nullptr);
  EXPECT_EQ(softness->Value().AsInteger(), 30);
  EXPECT_EQ(Softness(*stored), 30);

  // A second change edits the same record.
  {
    CTolvekUlvaneLightWrapper wrapper(*stored);
    wrapper.SetShadowSoftness(45);
    // Both changes go into one copy, so this block adds a single replacement and the watcher's
    // total becomes 2, not 3.
    wrapper.SetProperty(L"other", CQFTVariant(L"text"));
  }
  EXPECT_EQ(watcher.modified.size(), 2u);
  stored = doc->LightTable().Light(index);
  EXPECT_EQ(Softness(*stored), 45);
  EXPECT_EQ(CTolvekUlvaneLightWrapper(*stored).GetProperty(L"other").AsString(), CQFTString(L"text"));
  EXPECT_EQ(stored->Light().UserDataList().Count(), 1);
}

// A light outside the document's table takes the change itself, when the
// wrapper was allowed to change it; the table is never touched.
TEST_F(LightWrapperTest, ALightOutsideTheTableTakesTheChangeOnlyWhenWritable) {
  for (bool writable : {false, true}) {
    KV_Light outside;
    // An index of -1 marks a light that is in no table.
    ASSERT_EQ(outside.m_light_index, -1);
    {
      // Writability is decided by the constructor: a plain reference may be changed, a const one
      // may not, and the cast selects the const form. Setting the softness gives no sign of a
      // refusal; the result of Commit does.
      std::unique_ptr<CTolvekUlvaneLightWrapper> wrapper =
          writable ? std::make_unique<CTolvekUlvaneLightWrapper>(outside)
                   : std::make_unique<CTolvekUlvaneLightWrapper>(static_cast<const KV_Light&>(outside));
      wrapper->SetShadowSoftness(30);
      EXPECT_EQ(wrapper->Commit(), writable);
    }
    EXPECT_EQ(HasUserData(outside), writable) << "writable " << writable;
    if (writable) {
      EXPECT_EQ(CTolvekUlvaneLightWrapper(outside).GetShadowSoftness(), 30);
    }
  }
  EXPECT_TRUE(watcher.modified.empty());
}

TEST_F(LightWrapperTest, WithoutAnActiveDocumentNothingIsWritten) {
  CUlvaneLight* light = doc->AddLight(KV_Light());
  ASSERT_NE(light, nullptr);
  UlvaneApp().SetActiveDoc(nullptr);
  {
    CTolvekUlvaneLightWrapper wrapper(*light);
    wrapper.SetShadowSoftness(30);
    EXPECT_FALSE(wrapper.HasCopy());
    // Without an active document there is nothing to hand out for writing, so callers must be
    // ready for null.
    EXPECT_EQ(wrapper.GetUserDataForWrite(), nullptr);
  }
  EXPECT_FALSE(HasUserData(light->Light()));
  EXPECT_TRUE(watcher.modified.empty());
}

TEST_F(LightWrapperTest, RemovingTheUserDataAndFindingTheLightAgain) {
  CUlvaneLight* light = doc->AddLight(KV_Light());
  ASSERT_NE(light, nullptr);
  const int index = light->LightIndex();
  { CTolvekUlvaneLightWrapper(*light).SetShadowSoftness(12); }
  ASSERT_TRUE(HasUserData(doc->LightTable().Light(index)->Light()));

  CTolvekUlvaneLightWrapper wrapper(*doc->LightTable().Light(index));
  EXPECT_EQ(wrapper.GetTable(), 6);
  KV_UUID id;
  wrapper.GetObjectId(id);
  EXPECT_EQ(id, light->Light().m_light_id);
  EXPECT_FALSE(wrapper.IsStatusPending());
  // Takes the data off a copy. Until Commit the table's light still has it, and GetObject answers
  // the copy while GetObjectId's light stays the same.
  EXPECT_TRUE(wrapper.RemoveUserData());
  EXPECT_TRUE(wrapper.HasCopy());
  EXPECT_FALSE(wrapper.HasUserData());
  EXPECT_NE(wrapper.GetObject(), wrapper.GetOriginal());
  EXPECT_TRUE(wrapper.Commit());
  EXPECT_FALSE(wrapper.HasCopy());
  EXPECT_FALSE(HasUserData(doc->LightTable().Light(index)->Light()));
  // After the commit the wrapper points at the light now in the table and can be used again.
  EXPECT_EQ(wrapper.GetObject(), &doc->LightTable().Light(index)->Light());

  // Another change to the table: Refresh reads the light at its index again.
  KV_Light brighter = doc->LightTable().Light(index)->Light();
  brighter.m_intensity = 4.0;
  // This replaces the light without going through the wrapper, which has to be told by Refresh.
  ASSERT_TRUE(doc->LightTable().ModifyLight(brighter, index, true, 0));
  EXPECT_TRUE(wrapper.Refresh());
  EXPECT_DOUBLE_EQ(wrapper.Light()->m_intensity, 4.0);
  // Removing data that is not there counts as success but makes no copy, so nothing is left to
  // commit when the wrapper goes.
  EXPECT_TRUE(wrapper.RemoveUserData());  // nothing left to take off
  EXPECT_FALSE(wrapper.HasCopy());
}

}  // namespace
