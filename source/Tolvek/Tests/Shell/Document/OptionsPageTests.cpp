/*
 * Drives the options page inside the host's Document Properties dialog as a user would, and
 * compares what the page shows, accepts and writes with the document's settings. RunDialog
 * installs a driver that finds the page, hands it to the test's callback and presses the given
 * button; results the callback stores in captured variables are checked after the dialog has
 * closed. Rows are found by their visible label, so the labels here must match the page's text
 * exactly. Temporary CTolvekDocument objects read and write the stored settings, while the
 * fixture's recorder and the undo count show what OK has written.
 */
#include <functional>

#include <ui/Messages.h>
#include <ui/TestControl.h>
#include <ulvane/UlvanePropertiesDialogs.h>

#include "DocumentFixture.h"
#include "Shell/TolvekDocOptionsDialogPage.h"

namespace {

CTolvekDocOptionsDialogPage* Page(HWND hostDialog) {
  CUlvanePropertiesDialog* dialog = CUlvanePropertiesDialog::FromHandle(hostDialog);
  // dynamic_cast turns both a missing page and a page of another type into nullptr, so RunDialog
  // has a single case to check.
  return dialog != nullptr ? dynamic_cast<CTolvekDocOptionsDialogPage*>(dialog->FindPage(L"Vaxil")) : nullptr;
}

CUlvaneUiOptionsListCtrlItem* Item(CUlvaneUiOptionsListCtrl& list, const wchar_t* label) {
  for (int i = 0; i < list.ItemCount(); ++i)
    if (list.Item(i)->Label() == label) return list.Item(i);
  return nullptr;
}

CUlvaneUiOptionsListCtrlEditBox* EditBox(CUlvaneUiOptionsListCtrl& list, const wchar_t* label) {
  // A label that is not in the list and a row that is no edit box both give nullptr.
  return dynamic_cast<CUlvaneUiOptionsListCtrlEditBox*>(Item(list, label));
}

// Runs the Document Properties dialog; `edit` works on the page's list
// before the button is pressed.
void RunDialog(int button, const std::function<void(CTolvekDocOptionsDialogPage&)>& edit) {
  ui::test::SetDialogDriver([&](HWND dialog) {
    CTolvekDocOptionsDialogPage* page = Page(dialog);
    // A fatal assertion returns from this lambda only, so edit never gets a null page, but
    // RunDialog itself carries on.
    ASSERT_NE(page, nullptr);
    edit(*page);
    ui::test::PressButton(dialog, button);
  });
  testing::internal::CaptureStderr();
  UlvaneRunDocumentProperties();
  testing::internal::GetCapturedStderr();
  // The driver holds references to this call's parameters, so it must be removed before they go
  // out of scope.
  ui::test::SetDialogDriver(nullptr);
}

TEST_F(DocumentTest, ThePageShowsTheSettingsInThreeGroups) {
  {
    CTolvekDocument settings;
    settings.SetMaxNumPasses(300);
    settings.SetTargetFrameTime(5);
  }
  std::wstring structure;
  bool helpAnswered = false;
  RunDialog(IDCANCEL, [&](CTolvekDocOptionsDialogPage& page) {
    structure = page.OptionsList().Describe();
    helpAnswered = page.SendMessage(WM_HELP, 0, 0) == TRUE;
  });
  // The stored 300 is shown as it is, but the stored 5 is shown as 10: the page displays a frame
  // time that differs from the one in the document.
  EXPECT_EQ(structure,
            L"[-] Multi Pass\n  Maximum Render Passes: 300\n[-] Adaptive Sampling\n  [x] Adaptive Sampling\n"
            L"  Adaptive Sampling Threshold: 0.005\n[-] Fractional Passes\n  Num Fractional Passes: 3\n"
            L"  Target Frame Time: 10\n");
  EXPECT_TRUE(helpAnswered);
}

// What the user types: values outside a box's limits are refused.
TEST_F(DocumentTest, TheBoxesKeepTheirLimits) {
  // The rows run from top to bottom in one dialog. They sit on and just past the limits: 0.05 is
  // taken and 0.06 refused, 1000 is taken and 1001 refused, and 0 is good for the fractional
  // passes but not for the render passes.
  const struct {
    const wchar_t* label;
    const wchar_t* text;
    bool taken;
  } edits[] = {{L"Maximum Render Passes", L"0", false},       {L"Maximum Render Passes", L"100000", true},
               {L"Adaptive Sampling Threshold", L"0.06", false}, {L"Adaptive Sampling Threshold", L"-0.01", false},
               {L"Adaptive Sampling Threshold", L"0.05", true},  {L"Num Fractional Passes", L"6", false},
               {L"Num Fractional Passes", L"0", true},           {L"Target Frame Time", L"1001", false},
               {L"Target Frame Time", L"1000", true}};
  std::vector<bool> taken;
  RunDialog(IDCANCEL, [&](CTolvekDocOptionsDialogPage& page) {
    for (const auto& e : edits) {
      CUlvaneUiOptionsListCtrlEditBox* box = EditBox(page.OptionsList(), e.label);
      ASSERT_NE(box, nullptr) << std::string(e.label, e.label + wcslen(e.label));
      taken.push_back(box->SetText(e.text));
    }
  });
  // If a box is not found, the callback stops early and fewer results arrive, which this catches
  // before the loop compares them by index.
  ASSERT_EQ(taken.size(), std::size(edits));
  for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], edits[i].taken) << i;
  EXPECT_EQ(CTolvekDocument().GetMaxNumPasses(), 256) << "cancel writes nothing";
}

TEST_F(DocumentTest, ApplyingWritesOnlyChangedValuesInOneUndoStep) {
  { CTolvekDocument().SetTargetFrameTime(5); }
  const int stepsBefore = doc->UndoRecordCount();
  recorder->changes.clear();
  // The page shows 10 for the stored 5, so pressing OK without an edit proves that a value
  // adjusted for display does not count as a change.
  RunDialog(IDOK, [](CTolvekDocOptionsDialogPage&) {});
  EXPECT_TRUE(recorder->changes.empty()) << "nothing changed";
  EXPECT_EQ(doc->UndoRecordCount(), stepsBefore);
  EXPECT_EQ(CTolvekDocument().GetProperty(L"target_frame_time").AsInteger(), 5);

  RunDialog(IDOK, [](CTolvekDocOptionsDialogPage& page) {
    EditBox(page.OptionsList(), L"Adaptive Sampling Threshold")->SetText(L"0.01");
  });
  ASSERT_EQ(recorder->changes.size(), 1u);
  EXPECT_FLOAT_EQ(recorder->changes[0].after.adaptiveThreshold, 0.01f);
  EXPECT_EQ(doc->UndoRecordCount(), stepsBefore + 1);
  EXPECT_EQ(doc->UndoDescription(), L"Vaxil document");
  const CTolvekDocument settings;
  EXPECT_EQ(settings.GetProperty(L"target_frame_time").AsInteger(), 5) << "the stored 5 stays";
  EXPECT_EQ(settings.GetMaxNumPasses(), 256);
  // One undo must bring back 0.005, which shows that the single record covers the whole edit.
  ASSERT_TRUE(doc->Undo());
  EXPECT_FLOAT_EQ(CTolvekDocument().GetAdaptiveThreshold(), 0.005f);
}

}  // namespace
