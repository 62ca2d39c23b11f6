// The plug-in's document settings (Base/TolvekDocument.h) over the base's
// plug-in object: defaults, stored values, announcements, undo and the
// record's archive.

#include <iterator>
#include <memory>
#include <string>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "BasePlugIn.h"
#include "SettingsRecorder.h"

namespace {

// A host document per test, the base's plug-in object and a receiver that
// records every settings change.
class DocumentTest : public ::testing::Test {
 protected:
  // The recorder is created after the document, so whatever creating the document announces is not
  // among the recorded changes.
  void SetUp() override {
    UlvaneApp().Reset();
    doc = UlvaneApp().NewDocument();
    recorder = std::make_unique<ChangeRecorder>();
  }
  void TearDown() override {
    // The recorder goes first, so it receives nothing from the reset that follows.
    recorder.reset();
    UlvaneApp().Reset();
  }

  // Lives as long as the fixture, from before SetUp until after TearDown, and is new for each
  // test, so its count of marks covers one test only.
  BasePlugIn plugIn;
  CUlvaneDoc* doc = nullptr;
  std::unique_ptr<ChangeRecorder> recorder;
};

// The defaults: 256 passes, adaptive sampling at 0.005, 3 fractional passes,
// 20 ms a frame, no transparent background, no ambient bottom colour, black.
const CTolvekDocumentRenderSettings kDefaultSettings{256, true, 0.005f, 3, 20, false, false, KV_Color(0, 0, 0)};

TEST_F(DocumentTest, AFreshRecordReadsTheDefaults) {
  CTolvekEntityUserData fresh;
  const CTolvekDocument settings(fresh);
  CTolvekDocumentRenderSettings s;
  settings.GetRenderSettings(s);
  ExpectSettings(s, kDefaultSettings);
  // Without a record the object works on the active document, here the one made in SetUp.
  const CTolvekDocument active;
  active.GetRenderSettings(s);
  ExpectSettings(s, kDefaultSettings);
}

TEST_F(DocumentTest, StoredValuesReadWithTheirRanges) {
  // Each case stores one key in an empty record, so the other column shows that setting's default.
  // Frame times 0, 5 and the text "7" all read as the minimum 10, while 25 is kept. Text that is
  // no number reads as 0 passes, not as the default 256.
  const struct {
    const wchar_t* key;
    CQFTVariant stored;
    int targetFrameTime;
    int maxNumPasses;
  } cases[] = {{L"target_frame_time", CQFTVariant(5), 10, 256},   {L"target_frame_time", CQFTVariant(10), 10, 256},
               {L"target_frame_time", CQFTVariant(0), 10, 256},   {L"target_frame_time", CQFTVariant(25), 25, 256},
               {L"target_frame_time", CQFTVariant(L"7"), 10, 256}, {L"max_num_pass", CQFTVariant(L"many"), 20, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    CTolvekEntityUserData record;
    CTolvekDocument settings(record);
    settings.SetProperty(cases[i].key, cases[i].stored);
    EXPECT_EQ(settings.GetTargetFrameTime(), cases[i].targetFrameTime) << "case " << i;
    EXPECT_EQ(settings.GetMaxNumPasses(), cases[i].maxNumPasses) << "case " << i;
  }
  CTolvekEntityUserData record;
  CTolvekDocument settings(record);
  settings.SetProperty(L"ambient_bottom_color", CQFTVariant(L"0.2,0.4,1,0"));
  settings.SetProperty(L"ambient_bottom_color_on", CQFTVariant(true));
  CTolvekDocumentRenderSettings s;
  settings.GetRenderSettings(s);
  EXPECT_TRUE(s.ambientBottomColorOn);
  // Each component is scaled by 255: 0.2 gives 51, 0.4 gives 102 and 1 gives 255.
  EXPECT_EQ(s.ambientBottomColor, KV_Color(51, 102, 255, 0));
  // Components outside 0..1 (found by fuzzing: 1e300 was converted to an
  // int out of range) are held to the byte range.
  settings.SetProperty(L"ambient_bottom_color", CQFTVariant(L"1e300,nan,-2,0.5"));
  settings.GetRenderSettings(s);
  // 1e300 is held to 255, while nan and -2 become 0. 0.5 * 255 is 127.5 and gives 127, so the
  // fraction is cut off and not rounded.
  EXPECT_EQ(s.ambientBottomColor, KV_Color(255, 0, 0, 127));
}

TEST_F(DocumentTest, WithoutThePropertiesNodeGettersGiveDefaultsAndSettersStoreNothing) {
  CTolvekEntityUserData record;
  // Takes away the node that holds the properties. The setters below do not create it again, as
  // the final child count of 0 shows, so their values are lost and the getters fall back to the
  // defaults.
  record.Root()->GetNamedChild(L"plugin_data")->RemoveAllChildren();
  CTolvekDocument settings(record);
  settings.SetMaxNumPasses(12);
  settings.SetAdaptiveThreshold(0.01f);
  EXPECT_EQ(settings.GetMaxNumPasses(), 256);
  EXPECT_FLOAT_EQ(settings.GetAdaptiveThreshold(), 0.005f);
  EXPECT_TRUE(settings.GetProperty(L"max_num_pass").IsNull());
  EXPECT_EQ(record.Root()->GetNamedChild(L"plugin_data")->ChildCount(), 0);
}

// A change is announced when the document object is destroyed, not when the setter runs. The inner
// braces end each object's life before the checks that follow.
TEST_F(DocumentTest, AChangeIsAnnouncedOnceWithOldAndNewSettings) {
  { CTolvekDocument(/*active*/).SetMaxNumPasses(300); }
  EXPECT_EQ(plugIn.documentDataMarks, 1) << "the first change marks the settings to be saved";
  ASSERT_EQ(recorder->changes.size(), 1u);
  EXPECT_EQ(recorder->changes[0].before.maxNumPasses, 256);
  EXPECT_EQ(recorder->changes[0].after.maxNumPasses, 300);
  {
    CTolvekDocument settings;
    // This really changes the stored 300, but the next line restores it before the object goes.
    // The settings are compared over the object's whole life and not at each write.
    settings.SetMaxNumPasses(256);
    settings.SetMaxNumPasses(300);
  }
  EXPECT_EQ(recorder->changes.size(), 1u) << "values set to what they were announce nothing";
}

TEST_F(DocumentTest, ABurstIsAnnouncedWhenTheLastObjectGoes) {
  // Created with new so that the test decides when each one goes while their lives overlap.
  auto* first = new CTolvekDocument();
  auto* second = new CTolvekDocument();
  first->SetNumFractionalPasses(4);
  delete first;
  // The second object is still alive, so the change made through the first one is held back.
  EXPECT_TRUE(recorder->changes.empty());
  second->SetTargetFrameTime(40);
  delete second;
  // One event and one undo record cover the writes of both objects: passes from 3 to 4 and a frame
  // time of 40.
  ASSERT_EQ(recorder->changes.size(), 1u);
  EXPECT_EQ(recorder->changes[0].before.numFractionalPasses, 3);
  EXPECT_EQ(recorder->changes[0].after.numFractionalPasses, 4);
  EXPECT_EQ(recorder->changes[0].after.targetFrameTime, 40);
  EXPECT_EQ(doc->UndoRecordCount(), 1);
}

TEST_F(DocumentTest, UndoRestoresAndRedoReappliesTheChange) {
  { CTolvekDocument().SetMaxNumPasses(300); }
  ASSERT_EQ(doc->UndoRecordCount(), 1);
  EXPECT_EQ(doc->UndoDescription(), L"Vaxil_document");
  const struct {
    const char* step;
    bool undo;
    int passes;
  } steps[] = {{"undo", true, 256}, {"redo", false, 300}, {"undo again", true, 256}};
  for (const auto& s : steps) {
    const size_t before = recorder->changes.size();
    ASSERT_TRUE(s.undo ? doc->Undo() : doc->Redo()) << s.step;
    // This temporary only reads, so destroying it announces nothing, and the count below rises by
    // one for the undo or redo alone.
    EXPECT_EQ(CTolvekDocument().GetMaxNumPasses(), s.passes) << s.step;
    ASSERT_EQ(recorder->changes.size(), before + 1) << s.step;
    EXPECT_EQ(recorder->changes.back().after.maxNumPasses, s.passes) << s.step;
    // The old value is the other one of the pair: an event that arrives at 300 came from 256, and
    // the reverse.
    EXPECT_EQ(recorder->changes.back().before.maxNumPasses, s.passes == 300 ? 256 : 300) << s.step;
  }
}

TEST_F(DocumentTest, ATemporaryDocumentWrittenThroughRecordsNothing) {
  // The active document's own record, wrapped below by the constructor that takes a record. The
  // value lands in the live data, as a later read of 77 shows, but there is no undo record, event
  // or save mark. Code that needs those has to use the default constructor.
  CTolvekEntityUserData& live = *TolvekDocumentDataLocation()->GetData();
  {
    CTolvekDocument settings(live);
    settings.SetMaxNumPasses(77);
    EXPECT_EQ(settings.GetMaxNumPasses(), 77);
  }
  EXPECT_EQ(CTolvekDocument().GetMaxNumPasses(), 77);
  EXPECT_EQ(doc->UndoRecordCount(), 0);
  EXPECT_TRUE(recorder->changes.empty());
  EXPECT_EQ(plugIn.documentDataMarks, 0);
}

TEST_F(DocumentTest, SmallThresholdsKeepTheirDigits) {
  CTolvekEntityUserData record;
  CTolvekDocument settings(record);
  for (const float threshold : {0.005f, 0.00001f, 0.00004f}) {
    settings.SetAdaptiveThreshold(threshold);
    KV_BinaryArchive out;
    ASSERT_TRUE(settings.Write(out));
    // Reading into a second record makes sure the value comes from the archive's bytes and not
    // from the record it was set in.
    CTolvekEntityUserData read;
    KV_BinaryArchive in(out.Data());
    ASSERT_TRUE(read.Read(in));
    EXPECT_FLOAT_EQ(CTolvekDocument(read).GetAdaptiveThreshold(), threshold);
  }
  // The property still holds the loop's last threshold, 0.00004. It is kept as text with an
  // exponent, which is how such a small value survives.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(settings.GetProperty(L"adap_samp_thres").AsString())),
            L"4e-05");
}

TEST_F(DocumentTest, ReadingANewerRecordLeavesTheDefaults) {
  {
    CTolvekDocument settings;
    // A value other than the default, so that the check at the end can tell a return to the
    // defaults from a record left as it was.
    settings.SetMaxNumPasses(99);
  }
  KV_BinaryArchive newer;
  // The chunk has the record's own type and is closed properly; it holds just the number 2, and
  // Read refuses it.
  newer.BeginWrite3dmChunk(CTolvekEntityUserData::kChunkType, 1, 0);
  newer.WriteInt(int32_t{2});
  newer.EndWrite3dmChunk();
  KV_BinaryArchive in(newer.Data());
  CTolvekDocument settings;
  // Keeps what Read prints out of the test's output; the text is dropped unchecked.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(settings.Read(in));
  testing::internal::GetCapturedStderr();
  // A failed read does not keep the old values: the 99 from above is gone.
  EXPECT_EQ(settings.GetMaxNumPasses(), 256);
}

}  // namespace
