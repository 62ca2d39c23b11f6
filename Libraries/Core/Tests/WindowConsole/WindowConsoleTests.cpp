/*
 * Drives the window console through the toolkit's test controls, with no user present. The fixture
 * makes a fresh console and a parent window for each test; text goes in through the manager, and
 * the tests read back the rich edit control, menus, clipboard, message boxes and window position.
 * The test thread owns the window: its prints go straight into the control, while prints from
 * other threads are queued until that thread pumps messages or prints itself. Menu choices are
 * simulated by sending WM_COMMAND with the item's id.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <ui/Clipboard.h>
#include <ui/Menu.h>
#include <ui/RichText.h>
#include <ui/TestControl.h>
#include <ui/Window.h>

#include <Orvex/ConsoleWindowsTestControl.h>
#include <Orvex/Console_Windows.h>
#include <Orvex/IUIConsoleInterface.h>
#include <Orvex/MgrConsole.h>

using namespace Orvex;

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The manager is shared by the whole process and outlives each test, so SetUp resets the toolkit
// and console state before asking for the console, and TearDown destroys the console and restores
// the verbosity. The next test would otherwise start with the window, text and level left by this
// one.
class WindowConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    console_windows_test::ResetProcessState();
    manager = GetMgrConsole();
    manager->SetVerbosity(IConsole::kInfo);
    console = static_cast<Console_Windows*>(manager->GetBuiltinConsole(MgrConsole::kWindows));
    ASSERT_NE(console, nullptr);
    ui = static_cast<IUIConsoleInterface*>(console->GetInterface(InterfaceBase::kUIConsoleInterface));
    ASSERT_NE(ui, nullptr);
    WNDCLASS info = {};
    info.lpfnWndProc = PlainProc;
    info.lpszClassName = "TestParent";
    RegisterClass(&info);
    // The parent covers (1000, 500) to (1800, 1100); the expected positions in the placement and
    // pop-up tests are derived from this.
    parent = CreateWindowEx(0, "TestParent", "host", WS_OVERLAPPEDWINDOW, 1000, 500, 800, 600, nullptr, nullptr,
                            nullptr, nullptr);
  }
  void TearDown() override {
    // The pop-up setting may still refer to this test's parent window, so it is cleared before the
    // console goes.
    manager->SetPopupOnMessage(false, false, nullptr, 0);
    manager->DestroyBuiltinConsole(MgrConsole::kWindows);
    manager->SetVerbosity(IConsole::kInfo);
  }
  std::string Text() const { return GetRichText(console->RichEdit())->PlainText(); }
  POINT TopLeft() const {
    RECT r;
    GetWindowRect(console->Window(), &r);
    return {r.left, r.top};
  }
  // The verbosity list is the third entry of the window's first menu.
  HMENU VerbosityMenu() const { return GetSubMenu(GetSubMenu(GetMenu(console->Window()), 0), 2); }
  // SendMessage returns after the window has handled the command, so a test can check the effect
  // on the next line.
  void Command(int id) { SendMessage(console->Window(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

  IMgrConsole* manager = nullptr;
  Console_Windows* console = nullptr;
  IUIConsoleInterface* ui = nullptr;
  HWND parent = nullptr;
};

TEST_F(WindowConsoleTest, WorkerPrintsWaitForThePumpAndKeepOrderWithDirectPrints) {
  manager->Info("dropped before the first open\n");
  ASSERT_TRUE(ui->Open(parent, 0));
  EXPECT_EQ(Text(), "");
  manager->Info("a\n");
  // Joining shows that the worker does not wait for the window: its prints are queued and the
  // thread ends while the control still holds only "a".
  std::thread([this] {
    manager->Info("b\n");
    manager->Verbose("hidden\n");  // queued, but above the verbosity
    manager->Info("c\n");
  }).join();
  EXPECT_EQ(Text(), "a\n");
  manager->Info("d\n");  // drains the queue first
  EXPECT_EQ(Text(), "a\nb\nc\nd\n");
  std::thread([this] { manager->Warning("e\n"); }).join();
  EXPECT_EQ(Text(), "a\nb\nc\nd\n");
  PumpMessages();
  EXPECT_EQ(Text(), "a\nb\nc\nd\ne\n");
}

TEST_F(WindowConsoleTest, WorkerPrintsWhileClosedWaitForTheReopenedWindow) {
  ASSERT_TRUE(ui->Open(parent, 0));
  ASSERT_TRUE(ui->Close());
  // Closing affects the two paths differently: the worker's line stays in the queue, while the
  // direct print below finds no window and is lost.
  std::thread([this] { manager->Info("kept\n"); }).join();
  manager->Info("dropped while closed\n");
  ASSERT_TRUE(ui->Open(parent, 0));
  manager->Info("after\n");
  EXPECT_EQ(Text(), "kept\nafter\n");
}

TEST_F(WindowConsoleTest, LevelsHaveTheirColourAndWeightAndBlocksIndent) {
  ASSERT_TRUE(ui->Open(parent, 0));
  // At kDebug even level 5 is shown; at the fixture's kInfo the last two cases would print
  // nothing.
  manager->SetVerbosity(IConsole::kDebug);
  struct Case { int level; COLORREF color; bool bold; };
  const Case cases[] = {{0, RGB(0, 0, 0), false},     {1, RGB(200, 0, 0), true}, {2, RGB(200, 0, 255), true},
                        {3, RGB(0, 0, 0), true},      {4, RGB(0, 0, 0), false},  {5, RGB(120, 120, 120), false}};
  for (const Case& c : cases) {
    // The length before printing is the index of the first new character, whose format is then
    // looked up.
    int32_t at = GetRichText(console->RichEdit())->Length();
    manager->Print(IConsole::kMessage, c.level, "x\n");
    EXPECT_EQ(GetRichText(console->RichEdit())->FormatAt(at), (CharacterFormat{c.color, c.bold})) << c.level;
  }
  GetRichText(console->RichEdit())->Clear();
  manager->BlockBegin(IConsole::kInfo, "Loading");
  manager->Info("item\n");
  manager->BlockEnd(IConsole::kInfo, "Done");
  // No block is open any more, so the indent has to stay at zero. The first BlockEnd prints "Done"
  // still indented by four spaces and steps back afterwards, which is why "Extra" starts at the
  // margin.
  manager->BlockEnd(IConsole::kInfo, "Extra");
  EXPECT_EQ(Text(), "Loading\n    item\n    Done\nExtra\n");
}

TEST_F(WindowConsoleTest, SelectionStaysUnlessTheCaretWasAtTheEnd) {
  ASSERT_TRUE(ui->Open(parent, 0));
  for (int i = 0; i < 40; ++i) manager->Info("line\n");
  RichText* text = GetRichText(console->RichEdit());
  EXPECT_GT(text->ScrollPosition().y, 0);  // followed the new text
  text->SetSelection(5, 9);
  // The selection ends well before the end of the text, so printing has to put back both the range
  // and this scroll position after adding its line.
  text->SetScrollPosition({0, 16});
  manager->Info("more\n");
  int32_t start, end;
  text->GetSelection(&start, &end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 9);
  EXPECT_EQ(text->ScrollPosition().y, 16);

  text->SetSelection(-1, -1);
  manager->Info("last\n");
  text->GetSelection(&start, &end);
  EXPECT_EQ(start, text->Length());
  // 300 / kRichEditLineHeight lines fit into the console's height. Taking that number from the
  // last line's index and adding 1 gives the top visible line, which the multiplication turns into
  // a scroll offset that leaves the last line at the bottom.
  EXPECT_EQ(text->ScrollPosition().y, (text->LineOf(text->Length()) - 300 / kRichEditLineHeight + 1) * kRichEditLineHeight);
}

TEST_F(WindowConsoleTest, AControlThatStopsAnsweringSkipsTheRestOfTheMessage) {
  ASSERT_TRUE(ui->Open(parent, 0));
  manager->Info("shown\n");
  // The three answered messages are spent before any text is inserted. The next one times out and
  // the print gives up, so nothing of "lost" appears.
  ui::test::SetSendsBeforeTimeout(console->RichEdit(), 3);  // length, scroll, selection
  manager->Info("lost\n");
  EXPECT_EQ(Text(), "shown\n");
}

TEST_F(WindowConsoleTest, VerbosityMenuSetsTheVerbosityAndMovesTheCheck) {
  ASSERT_TRUE(ui->Open(parent, 0));
  HMENU verbosity = VerbosityMenu();
  ASSERT_NE(verbosity, nullptr);
  const char* texts[] = {"&Silent", "&Error", "&Warning", "&Info", "&Verbose", "&Debug"};
  for (UINT i = 0; i < 6; ++i) EXPECT_EQ(GetMenuString(verbosity, 9005 + i, MF_BYCOMMAND), texts[i]);
  SendMessage(console->Window(), WM_INITMENUPOPUP, 0, 0);
  // Item ids follow the levels from 9005 on, so the fixture's kInfo, level 3, is 9005 + 3 = 9008.
  // The check is brought up to date by the WM_INITMENUPOPUP sent above.
  EXPECT_TRUE(GetMenuState(verbosity, 9008, MF_BYCOMMAND) & MF_CHECKED);
  Command(9010);
  EXPECT_EQ(manager->GetVerbosity(), 5);
  // No further WM_INITMENUPOPUP is sent here, so the command itself has to move the check.
  for (UINT id = 9005; id <= 9010; ++id)
    EXPECT_EQ((GetMenuState(verbosity, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == 9010) << id;
  manager->Debug("now shown\n");
  EXPECT_EQ(Text(), "now shown\n");
}

TEST_F(WindowConsoleTest, EditMenuCopiesClearsAndSelectsAll) {
  ASSERT_TRUE(ui->Open(parent, 0));
  manager->Info("alpha beta\n");
  SendMessage(console->RichEdit(), EM_SETSEL, 6, 10);
  Command(9013);
  // The selection from 6 up to but not including 10 is "beta"; the fifth byte is the zero that
  // ends CF_TEXT data.
  EXPECT_EQ(GetClipboardBytes(CF_TEXT), std::string("beta", 5));
  Command(9015);
  EXPECT_EQ(GetRichText(console->RichEdit())->SelectedText(), "alpha beta\n");
  EXPECT_EQ(GetFocus(), console->RichEdit());
  Command(9014);
  EXPECT_EQ(Text(), "");
  // Clearing must leave the control read-only, or the user could type into the log.
  EXPECT_TRUE(IsReadOnly(console->RichEdit()));
  Command(9001);  // close is posted
  EXPECT_TRUE(console->IsOpen());
  PumpMessages();
  EXPECT_FALSE(console->IsOpen());
}

TEST_F(WindowConsoleTest, PlacementModesFollowTheParent) {
  // Parent at (1000, 500) - (1800, 1100).
  struct Case { int mode; int32_t x, y; };
  // The console measures 640 by 300. Mode 0 centres it: 1000 + (800 - 640) / 2 = 1080 and 500 +
  // (600 - 300) / 2 = 650. Modes 1 to 4 put it left (1000 - 640 = 360), right, below and above
  // (500 - 300 = 200) of the parent. An unknown mode such as 7 takes the parent's corner.
  const Case cases[] = {{0, 1080, 650}, {1, 360, 500}, {2, 1800, 500}, {3, 1000, 1100}, {4, 1000, 200}, {7, 1000, 500}};
  for (const Case& c : cases) {
    POINT at = Console_Windows::PlacementPosition(parent, c.mode);
    EXPECT_EQ(at.x, c.x) << c.mode;
    EXPECT_EQ(at.y, c.y) << c.mode;
  }
  // Raised to 0, and the desktop with mode 0 without a parent.
  SetWindowPos(parent, nullptr, 10, 20, 0, 0, SWP_NOSIZE);
  // Left of a parent at x = 10 would be 10 - 640 = -630, which is raised to 0; above y = 20 would
  // be -280, raised likewise.
  POINT at = Console_Windows::PlacementPosition(parent, 1);
  EXPECT_EQ(at.x, 0);
  at = Console_Windows::PlacementPosition(parent, 4);
  EXPECT_EQ(at.y, 0);
  // Without a parent the mode does not matter: 2 is passed, yet the console is centred on the 1920
  // by 1080 desktop at (640, 390).
  at = Console_Windows::PlacementPosition(nullptr, 2);
  EXPECT_EQ(at.x, (1920 - 640) / 2);
  EXPECT_EQ(at.y, (1080 - 300) / 2);
  // A parent smaller than the console: the parent's corner.
  SetWindowPos(parent, nullptr, 100, 100, 200, 100, 0);
  // Plain centring would give x = 100 + (200 - 640) / 2 = -120, left of the parent, so the
  // parent's own corner is the lower limit.
  at = Console_Windows::PlacementPosition(parent, 0);
  EXPECT_EQ(at.x, 100);
  EXPECT_EQ(at.y, 100);
}

TEST_F(WindowConsoleTest, OpenPlacesMovesAndRemembersWhereTheUserLeftIt) {
  // There is no window to move yet, so the call fails and the placement has to be passed to Open.
  EXPECT_FALSE(ui->SetPlacement(2));
  ASSERT_TRUE(ui->Open(parent, 2));
  EXPECT_EQ(TopLeft().x, 1800);
  EXPECT_EQ(GetClassName(console->Window()), "ORVEX_DCONSOLE_WND_CLASS");
  RECT r;
  GetWindowRect(console->Window(), &r);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 300);
  ASSERT_TRUE(ui->SetPlacement(3));
  EXPECT_EQ(TopLeft().y, 1100);
  GetWindowRect(console->Window(), &r);
  EXPECT_EQ(r.right - r.left, 640);

  // Stands in for the user dragging the window. Close remembers (33, 44), and the next Open
  // prefers it to the mode it is given.
  SetWindowPos(console->Window(), nullptr, 33, 44, 0, 0, SWP_NOSIZE);
  EXPECT_TRUE(ui->Close());
  EXPECT_FALSE(ui->Close());
  ASSERT_TRUE(ui->Open(parent, 2));
  EXPECT_EQ(TopLeft().x, 33);
  EXPECT_EQ(TopLeft().y, 44);
}

TEST_F(WindowConsoleTest, TitlesAreCutAndKeptForTheNextOpen) {
  std::string longTitle(300, 't');
  // False reports that the title was cut, not that it was refused: its first 254 characters are
  // kept and appear once the window opens.
  EXPECT_FALSE(ui->SetTitle(longTitle));
  ASSERT_TRUE(ui->Open(nullptr, 0));
  EXPECT_EQ(GetWindowText(console->Window()), std::string(254, 't'));
  EXPECT_TRUE(ui->SetTitle("short"));
  EXPECT_EQ(GetWindowText(console->Window()), "short");
}

TEST_F(WindowConsoleTest, FailuresShowTheirMessageBoxAndLeaveTheConsoleClosed) {
  struct Case { std::function<void()> inject; const char* text; };
  const Case cases[] = {
      {[] { ui::test::FailNext(ui::test::Operation::kRegisterClass); }, "Error registering console window class"},
      {[] { ui::test::FailNext(ui::test::Operation::kCreateWindow); }, "Error creating console window"},
      {[] { ui::test::FailNextWindowOfClass(kRichEditClass); }, "Error creating rich edit control"},
  };
  for (const Case& c : cases) {
    // Each round starts from reset state, since a failure has to be hit anew and exactly one
    // message box is expected per round.
    console_windows_test::ResetProcessState();
    ui::test::Reset();
    c.inject();
    EXPECT_FALSE(ui->Open(parent, 0));
    EXPECT_FALSE(console->IsOpen());
    EXPECT_EQ(console->Window(), nullptr);
    auto boxes = ui::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Palvio SDK Console");
  }
  ui::test::Reset();
  ui::test::FailNext(ui::test::Operation::kLoadControlLibrary);
  // The control library is loaded in the constructor, so the box appears without a call to Open.
  Console_Windows withoutLibrary(manager);
  auto boxes = ui::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to load the Rich Edit control 'riched32.dll' ");
  EXPECT_EQ(boxes[0].caption, "Orvex Console");
}

TEST_F(WindowConsoleTest, SaveAsWritesThePlainTextToTheChosenFile) {
  char pattern[] = "/tmp/orvex-console-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string path = std::string(pattern) + "/saved.txt";
  ASSERT_TRUE(ui->Open(parent, 0));
  std::string expected;
  for (int i = 0; i < 600; ++i) {  // more than one streamed piece
    manager->Info("line %d of the console\n", i);
    expected += "line " + std::to_string(i) + " of the console\n";
  }
  // Answers the dialog in the user's place: it fills in the file name, and true means accepted. It
  // must be set before the command is sent, because the save runs to its end within that call.
  ui::test::SetFileDialogHook([&](FileDialogRequest& request) {
    request.fileName = path;
    return true;
  });
  Command(9003);
  std::ifstream in(path);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), expected);
  auto dialogs = ui::test::FileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].save);
  EXPECT_EQ(dialogs[0].request.title, "Save Console Data As....");
  EXPECT_EQ(dialogs[0].request.owner, console->Window());
  EXPECT_EQ(dialogs[0].request.defaultExtension, "txt");
  ASSERT_EQ(dialogs[0].request.filters.size(), 2u);
  EXPECT_EQ(dialogs[0].request.filters[0].first, "Text File (.txt)");
  EXPECT_EQ(dialogs[0].request.filters[1].second, "*.*");
  std::filesystem::remove_all(pattern);
}

// Records whether the window console was open when each message arrived.
class OpenStateConsole : public IConsole {
 public:
  explicit OpenStateConsole(Console_Windows* windowConsole) : m_windowConsole(windowConsole) {}
  // Asks for the window state while the message is being delivered; asking after the call would
  // not show whether the window opened before or after this console's turn.
  void Print(int, int, const char*) override { openAtPrint.push_back(m_windowConsole->IsOpen()); }
  std::vector<bool> openAtPrint;

 private:
  Console_Windows* m_windowConsole;
};

TEST_F(WindowConsoleTest, PopUpOnErrorOpensTheConsoleBeforeAnyConsolePrints) {
  OpenStateConsole observer(console);
  ASSERT_TRUE(manager->AddConsole(&observer));
  ASSERT_TRUE(manager->SetBuiltinUIConsole(MgrConsole::kWindows));
  // With these flags an error opens the window and a warning does not. The 2 is the placement,
  // right of the parent, hence the left edge at 1800.
  manager->SetPopupOnMessage(false, true, parent, 2);
  manager->Warning("not yet\n");
  EXPECT_FALSE(console->IsOpen());
  manager->Error("boom\n");
  EXPECT_TRUE(console->IsOpen());
  EXPECT_EQ(TopLeft().x, 1800);
  EXPECT_EQ(observer.openAtPrint, (std::vector<bool>{false, true}));
  // The warning came while the window was closed and was dropped, so the error is the only text.
  EXPECT_EQ(Text(), "boom\n");
  // The observer lives on the stack, so the manager has to let go of it before the test returns.
  manager->RemoveConsole(&observer, false);
}

}  // namespace
