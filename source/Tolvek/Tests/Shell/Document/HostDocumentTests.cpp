/*
 * Runs the host's document operations against the loaded plug-in and checks what becomes of the
 * render settings: kept through save and open, reset by a new document, left alone by merges and
 * references. Most tests write a file through the fixture, let the host open it and read the
 * settings back from the active document. Others send the begin and end events of an open by hand
 * and call the plug-in's ReadDocument between them. Such events must be paired, the inner open
 * ending before the outer one.
 */
#include <fstream>
#include <sstream>

#include <ui/TestControl.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/TolvekPlugInInfo.h"
#include "DocumentFixture.h"
#include "Shell/TolvekDocumentEventWatcher.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekRenderSettingsCRC.h"

namespace {

// Must be kept in step with kStored, which lists the same values. Colour channels are fractions
// here and bytes there: 0,1,0,0 becomes KV_Color(0, 255, 0, 0).
const char* const kStoredXml =
    "<xml><plugin_data><version>1</version><properties><max_num_pass>500</max_num_pass>"
    "<adap_samp_on>false</adap_samp_on><adap_samp_thres>0.0125</adap_samp_thres>"
    "<num_frac_passes>5</num_frac_passes><target_frame_time>40</target_frame_time>"
    "<trans_background_on>true</trans_background_on><ambient_bottom_color_on>true</ambient_bottom_color_on>"
    "<ambient_bottom_color>0,1,0,0</ambient_bottom_color></properties></plugin_data></xml>";

// A file that cannot be opened gives an empty string, so a search in the result fails instead of
// the read.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes a new CTolvekDocument on each call, so the answer follows whichever document is active at
// that moment.
CTolvekDocumentRenderSettings ActiveSettings() {
  CTolvekDocumentRenderSettings s;
  CTolvekDocument().GetRenderSettings(s);
  return s;
}

// The settings kStoredXml holds.
const CTolvekDocumentRenderSettings kStored{500, false, 0.0125f, 5, 40, true, true, KV_Color(0, 255, 0, 0)};

CTolvekDocumentEventWatcher& Watcher() { return *TolvekPlugIn()->DocumentEventWatcher(); }

TEST_F(DocumentTest, ADocumentSavedAndOpenedKeepsEveryKey) {
  const std::string original = WriteDocumentFile("original.uvd", PlugInDataLine(1, kStoredXml));
  std::string error;
  ASSERT_NE(UlvaneApp().OpenDocument(original, error), nullptr) << error;
  ExpectSettings(ActiveSettings(), kStored);

  const std::string saved = Folder() + "/saved.uvd";
  ASSERT_TRUE(UlvaneApp().SaveDocument(*UlvaneApp().ActiveDoc(), saved, error)) << error;
  UlvaneApp().Reset();
  UlvaneApp().NewDocument();
  // Seeing the default 256 here proves that the 500 passes checked next come from the saved file
  // and are not left over from the first open.
  EXPECT_EQ(ActiveSettings().maxNumPasses, 256);
  ASSERT_NE(UlvaneApp().OpenDocument(saved, error), nullptr) << error;
  ExpectSettings(ActiveSettings(), kStored);
}

TEST_F(DocumentTest, OpeningAFileAddsNoUndoStepAndItsDataIsWrittenBackOnSave) {
  EXPECT_FALSE(TolvekPlugIn()->CallWriteDocument(CUlvaneFileWriteOptions{})) << "a new document has nothing to save";
  const std::string path = WriteDocumentFile("with-data.uvd", PlugInDataLine(1, kStoredXml));
  std::string error;
  CUlvaneDoc* opened = UlvaneApp().OpenDocument(path, error);
  ASSERT_NE(opened, nullptr) << error;
  EXPECT_EQ(opened->UndoRecordCount(), 0);
  EXPECT_EQ(doc->UndoRecordCount(), 0);
  // Opening produces a single event that goes straight from the defaults to the stored values, 256
  // to 500, with no separate event for a reset.
  ASSERT_EQ(recorder->changes.size(), 1u);
  EXPECT_EQ(recorder->changes[0].before.maxNumPasses, 256);
  EXPECT_EQ(recorder->changes[0].after.maxNumPasses, 500);
  // Write modes 0 to 5 save the plug-in's data; 6 and 7 decline it, although the document has data
  // to save.
  for (const int mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
    CUlvaneFileWriteOptions options;
    options.m_mode = mode;
    EXPECT_EQ(TolvekPlugIn()->CallWriteDocument(options), mode != 6 && mode != 7) << mode;
  }
  const std::string saved = Folder() + "/written-back.uvd";
  ASSERT_TRUE(UlvaneApp().SaveDocument(*opened, saved, error, 0)) << error;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(opened->GetPlugInData(TolvekPlugInUuid(), bytes));
  EXPECT_NE(ReadFile(saved).find("plugin-data " + KV_UuidToString(TolvekPlugInUuid())), std::string::npos);
}

// The bundled example renders 64 passes; its other settings are the defaults.
TEST_F(DocumentTest, TheExampleDocumentCarriesItsSettings) {
  CTolvekDocumentRenderSettings expected = ActiveSettings();  // a new document's: the defaults
  ASSERT_EQ(expected.maxNumPasses, 256);
  expected.maxNumPasses = 64;
  std::string error;
  ASSERT_NE(UlvaneApp().OpenDocument(std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", error), nullptr) << error;
  ExpectSettings(ActiveSettings(), expected);
}

TEST_F(DocumentTest, AFileOfANewerReleaseShowsOneMessageAndKeepsTheDefaults) {
  { CTolvekDocument().SetMaxNumPasses(123); }
  // The XML is the same as in the other tests and only the record version is 2, so the version
  // alone causes the refusal. The result must be 256: neither the 123 set before nor the 500 in
  // the file.
  const std::string path = WriteDocumentFile("newer.uvd", PlugInDataLine(2, kStoredXml));
  // The list of message boxes may already hold entries from earlier tests, so the check is on
  // growth by one.
  const size_t boxes = ui::test::MessageBoxes().size();
  std::string error;
  testing::internal::CaptureStderr();
  ASSERT_NE(UlvaneApp().OpenDocument(path, error), nullptr) << error;
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ui::test::MessageBoxes().size(), boxes + 1);
  EXPECT_EQ(ActiveSettings().maxNumPasses, 256);
  EXPECT_TRUE(Watcher().IsUnchanged()) << "the newer data stays in the file as it is";
}

TEST_F(DocumentTest, ANewDocumentResetsTheSettings) {
  { CTolvekDocument().SetMaxNumPasses(42); }
  EXPECT_FALSE(Watcher().IsUnchanged());
  // Discards the change to 42, so the single event expected below is the reset from 42 to 256.
  recorder->changes.clear();
  UlvaneApp().NewDocument();
  EXPECT_EQ(ActiveSettings().maxNumPasses, 256);
  EXPECT_TRUE(Watcher().IsUnchanged());
  ASSERT_EQ(recorder->changes.size(), 1u);
  EXPECT_EQ(recorder->changes[0].before.maxNumPasses, 42);
  EXPECT_EQ(recorder->changes[0].after.maxNumPasses, 256);
  // The fixture's pointer still names the first document, whose one undo record comes from setting
  // 42.
  EXPECT_EQ(doc->UndoRecordCount(), 1) << "only the user's change";
}

// The settings record of a file whose maximum passes are 500.
KV_BinaryArchive StoredRecord() {
  CTolvekEntityUserData record;
  CTolvekDocument(record).SetMaxNumPasses(500);
  KV_BinaryArchive out;
  record.Write(out);
  // Rebuilt from the written bytes, so the caller gets an archive to read from and not the one
  // just written to.
  return KV_BinaryArchive(out.Data());
}

// Tells the watchers that an open has begun without the host opening a file. Each call needs an
// EndOpen with the same flags, or the watcher's count of opens does not return to 0.
void BeginOpen(CUlvaneDoc& doc, const wchar_t* name, bool merge, bool reference) {
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnBeginOpenDocument(doc, name, merge, reference); });
}

void EndOpen(CUlvaneDoc& doc, const wchar_t* name, bool merge, bool reference) {
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnEndOpenDocument(doc, name, merge, reference); });
}

// Inside an open in progress: merged and referenced files leave the settings
// alone, a plain nested open reads them (and does not reset them first).
TEST_F(DocumentTest, MergeAndReferenceOpensSkipTheData) {
  // In each case the outer open resets 42 to 256. The merged and referenced files then leave 256
  // in place, while the plain nested open reads the stored record and ends at 500.
  const struct {
    const char* name;
    bool merge;
    bool reference;
    int passes;
  } cases[] = {{"merge", true, false, 256}, {"reference", false, true, 256}, {"nested open", false, false, 500}};
  for (const auto& c : cases) {
    { CTolvekDocument().SetMaxNumPasses(42); }
    BeginOpen(*doc, L"outer.uvd", false, false);
    BeginOpen(*doc, L"inner.uvd", c.merge, c.reference);
    EXPECT_EQ(Watcher().TopIsMerge(), c.merge) << c.name;
    EXPECT_EQ(Watcher().TopIsReference(), c.reference) << c.name;
    KV_BinaryArchive in = StoredRecord();
    // ReadDocument answers true even when it skips the data, so only the settings show whether the
    // record was applied.
    EXPECT_TRUE(TolvekPlugIn()->ReadDocument(*doc, in, CUlvaneFileReadOptions{})) << c.name;
    EXPECT_EQ(ActiveSettings().maxNumPasses, c.passes) << c.name;
    EndOpen(*doc, L"inner.uvd", c.merge, c.reference);
    EndOpen(*doc, L"outer.uvd", false, false);
    // A leftover open would make the next case's outer open count as nested, and its reset would
    // not happen.
    EXPECT_EQ(Watcher().OpenCount(), 0) << c.name;
  }
}

TEST_F(DocumentTest, MergingWithNoOpenInProgressNeitherResetsNorReads) {
  { CTolvekDocument().SetMaxNumPasses(42); }
  BeginOpen(*doc, L"merged.uvd", true, false);
  KV_BinaryArchive in = StoredRecord();
  EXPECT_TRUE(TolvekPlugIn()->ReadDocument(*doc, in, CUlvaneFileReadOptions{}));
  EndOpen(*doc, L"merged.uvd", true, false);
  // Still 42: a reset would have given 256 and a read 500.
  EXPECT_EQ(ActiveSettings().maxNumPasses, 42);
}

// New documents and the end of every open refresh what the plug-in object
// keeps of the document's render settings and linear workflow (off, gamma 1
// without the render kit's entry point).
TEST_F(DocumentTest, NewAndOpenedDocumentsRefreshTheRenderSettingsRecord) {
  const std::string path = WriteDocumentFile("plain.uvd", "render-settings background 10 20 30\n");
  const struct {
    const char* name;
    bool open;
  } cases[] = {{"new document", false}, {"opened document", true}};
  for (const auto& c : cases) {
    // Plants values that differ from the expected ones, so a refresh that did not happen cannot
    // pass unnoticed.
    TolvekPlugIn()->SetRenderSettingsCRC(0);
    TolvekPlugIn()->SetLinearWorkflowOn(true);
    TolvekPlugIn()->SetLinearWorkflowGamma(2.2);
    std::string error;
    CUlvaneDoc* made = c.open ? UlvaneApp().OpenDocument(path, error) : UlvaneApp().NewDocument();
    ASSERT_NE(made, nullptr) << error;
    EXPECT_EQ(TolvekPlugIn()->RenderSettingsCRC(), TolvekRenderSettingsCRC(made->Properties().RenderSettings()))
        << c.name;
    // Rules out a match in which both sides are the 0 planted above.
    EXPECT_NE(TolvekPlugIn()->RenderSettingsCRC(), 0u) << c.name;
    EXPECT_FALSE(TolvekPlugIn()->LinearWorkflowOn()) << c.name;
    EXPECT_EQ(TolvekPlugIn()->LinearWorkflowGamma(), 1.0) << c.name;
  }
}

}  // namespace
