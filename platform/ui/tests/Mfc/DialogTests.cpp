/*
 * Checks that dialogs built from a registered template bind their controls, run their
 * initialisation and move values between fields and members. One test dialog is created both
 * modeless and modal. The modeless case presses its buttons directly, while the modal case needs a
 * driver callback, because DoModal does not return until the dialog ends. Templates and the driver
 * are shared state, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include <ui/AfxDialog.h>
#include <ui/TestControl.h>

namespace {

constexpr int kTemplate = 7110;
constexpr int kBar = 7111;
constexpr int kStatus = 7112;
constexpr int kName = 7113;

DialogTemplate ProgressTemplate() {
  DialogTemplate t{kTemplate, "Progress", WS_CAPTION | DS_MODALFRAME, 0, "Shell", 8, 0, 0, 248, 72, {}};
  t.controls = {{kStatus, ControlKind::kStatic, "Static", 7, 7, 234, 8, 0},
                {kBar, ControlKind::kProgress, "", 7, 23, 234, 9, WS_BORDER},
                {kName, ControlKind::kEdit, "", 7, 35, 100, 12, 0},
                {IDOK, ControlKind::kDefaultButton, "OK", 135, 51, 50, 14, 0},
                {IDCANCEL, ControlKind::kButton, "Cancel", 191, 51, 50, 14, 0}};
  return t;
}

class ProgressDialog : public CDialog {
 public:
  ProgressDialog() : CDialog(kTemplate) {}
  CProgressCtrl bar;
  CButton cancel;
  CStatic status;
  std::string name = "first";
  int initialised = 0;

 protected:
  // Ties members to controls by id: the DDX_Control members are attached to their windows, while
  // DDX_Text copies name to the field or back, depending on the direction of the exchange.
  void DoDataExchange(CDataExchange* exchange) override {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, kBar, bar);
    DDX_Control(exchange, IDCANCEL, cancel);
    DDX_Control(exchange, kStatus, status);
    DDX_Text(exchange, kName, name);
  }
  BOOL OnInitDialog() override {
    // The base class runs the data exchange, so it has to come first: bar and status have no
    // window to work on before that.
    CDialog::OnInitDialog();
    ++initialised;
    bar.SetRange32(0, 1000);
    bar.SetPos(250);
    status.SetWindowText(L"Vaxil rendering 25%");
    // FALSE tells the framework not to set the default focus itself.
    return FALSE;
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    // Reset comes first so that the registration starts from an empty state; a failed assertion
    // here keeps the test body from running.
    ASSERT_TRUE(RegisterDialogTemplate(ProgressTemplate()));
  }
  void TearDown() override { ui::test::Reset(); }
};

TEST_F(DialogTest, AModelessDialogFromItsTemplateBindsItsControlsByIdAndInitialisesThem) {
  ProgressDialog dialog;
  ASSERT_TRUE(dialog.Create(kTemplate));
  EXPECT_EQ(dialog.initialised, 1);
  // Each member must hold the handle found under its id, and the handle must map back to that same
  // member rather than to a temporary wrapper.
  for (auto [control, id] : {std::pair<CWnd*, int>{&dialog.bar, kBar}, {&dialog.cancel, IDCANCEL}, {&dialog.status, kStatus}}) {
    EXPECT_EQ(control->m_hWnd, ::GetDlgItem(dialog.m_hWnd, id)) << id;
    EXPECT_EQ(CWnd::FromHandle(control->m_hWnd), control) << id;
  }
  int low = -1, high = -1;
  dialog.bar.GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1000);
  EXPECT_EQ(dialog.bar.GetPos(), 250);
  // Positions stay inside the range.
  EXPECT_EQ(dialog.bar.SetPos(1700), 250);
  // 1700 is cut to the upper limit of 1000; SetPos returned 250, the position before the call.
  EXPECT_EQ(dialog.bar.GetPos(), 1000);
  dialog.bar.SetPos(-5);
  EXPECT_EQ(dialog.bar.GetPos(), 0);
  EXPECT_EQ(::GetDlgItemText(dialog.m_hWnd, kStatus), "Vaxil rendering 25%");
  EXPECT_EQ(::GetDlgItemText(dialog.m_hWnd, kName), "first");

  dialog.cancel.ShowWindow(SW_HIDE);
  EXPECT_FALSE(dialog.cancel.IsWindowVisible());
  // A modeless dialog is not waited for: OK reads its values, ends and hides it.
  ::SetDlgItemText(dialog.m_hWnd, kName, "typed");
  EXPECT_TRUE(ui::test::PressButton(dialog.m_hWnd, IDOK));
  EXPECT_EQ(dialog.name, "typed");
  EXPECT_TRUE(::IsDialogEnded(dialog.m_hWnd));
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(ui::test::Dialogs().empty());
}

TEST_F(DialogTest, AModalDialogRunsThroughTheDriverAndReadsItsValuesOnOk) {
  ProgressDialog dialog;
  // The driver stands in for the user: it runs while DoModal is active, fills in the field and
  // presses OK, which ends the dialog.
  ui::test::SetDialogDriver([](HWND hwnd) {
    ::SetDlgItemText(hwnd, kName, "second");
    ui::test::PressButton(hwnd, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.name, "second");
  EXPECT_EQ(dialog.m_hWnd, nullptr);

  ProgressDialog unattended;
  // With no driver nobody can answer, so DoModal is expected to cancel by itself and write a line
  // with the caption to stderr. Initialisation still runs, but name keeps its old value.
  ui::test::SetDialogDriver(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(unattended.DoModal(), IDCANCEL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[Progress]"), std::string::npos);
  EXPECT_EQ(unattended.initialised, 1);
  EXPECT_EQ(unattended.name, "first");
}

TEST_F(DialogTest, TemplatesAreFoundByIdAndAnIdIsNotTakenTwice) {
  // SetUp has already registered this template. Repeating an identical one succeeds, while
  // different content under the same id is refused and the first stays in place.
  EXPECT_TRUE(RegisterDialogTemplate(ProgressTemplate()));
  DialogTemplate other = ProgressTemplate();
  other.caption = "Other";
  EXPECT_FALSE(RegisterDialogTemplate(other));
  ASSERT_NE(FindDialogTemplate(kTemplate), nullptr);
  EXPECT_EQ(FindDialogTemplate(kTemplate)->caption, "Progress");
  CDialog unknown;
  EXPECT_FALSE(unknown.Create(kTemplate + 100));
  EXPECT_EQ(unknown.m_hWnd, nullptr);
}

}  // namespace
