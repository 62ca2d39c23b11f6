/*
 * Tests the basic and advanced assertion dialogs, the minidump writer behind the advanced one, and
 * the handling of pure virtual calls. Run installs a driver that stands in for the user, raises
 * one assertion and returns the handler's answer; the driver's callback reads the dialog's fields
 * while it is open. FailStep makes a chosen debug-help step fail, so the error texts can be
 * checked. The fixture gives each test its own temporary folder, where the dumps land. The last
 * two tests need no dialog and check the process's pure-call symbol.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <ui/Clipboard.h>
#include <ui/TestControl.h>
#include <ui/Window.h>

#include <Orvex/AssertHandlers_Windows.h>
#include <Orvex/DebugHelp.h>
#include <Orvex/DebugHelpTestControl.h>

using namespace Orvex;
using debughelp_test::Step;

namespace {

std::string Clipboard(UINT format) { return GetClipboardBytes(format); }

// A file that cannot be opened reads as an empty string, so the content checks fail instead of
// crashing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Resets the dialog driver and the forced failures before each test and points TMPDIR at a new
// folder, which is removed afterwards.
class AssertDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    debughelp_test::Reset();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/orvex-assert-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_tmp = pattern;
    setenv("TMPDIR", m_tmp.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(m_tmp);
    unsetenv("TMPDIR");
  }
  // Runs one assertion with a driver that may inspect the dialog and then
  // presses `button` (0: presses nothing, which closes the dialog).
  int Run(IAssertHandler& handler, int button, std::function<void(HWND)> inspect = nullptr,
          const char* message = "broken \"state\"\nsecond line") {
    // The inspection runs before the button press, since the press may close the dialog.
    ui::test::SetDialogDriver([&](HWND dialog) {
      m_owner = GetDialogOwner(dialog);
      if (inspect) inspect(dialog);
      if (button != 0) {
        EXPECT_TRUE(ui::test::PressButton(dialog, button));
      }
    });
    // The expectations in the tests repeat these fixed values, so change them together.
    return handler.Assert("p != nullptr", 42, "src/Thing.cpp", message);
  }
  // Must match the path the dump writer builds: a folder per user id below TMPDIR, with a fixed
  // file name.
  std::string DumpPath() const {
    return m_tmp + "/orvex-" + std::to_string(getuid()) + "/OrvexMinidump.dmp";
  }
  std::string m_tmp;
  // Owner of the last dialog Run showed, kept because the dialog is gone by the time the tests
  // compare it.
  HWND m_owner = nullptr;
};

// An empty or null message drops the quoted paragraph, and an empty expression drops its line;
// file and line remain. The last check covers the change from LF to CRLF for dialog text.
TEST_F(AssertDialogTest, AssertionTextHasItsPartsInOrder) {
  struct Case { const char* expression; const char* message; const char* text; };
  const Case cases[] = {
      {"a < b", "bad", "\"bad\"\n\nExpression: \"a < b\"\nFile: f.cpp\nLine: 7\n"},
      {"a < b", "", "Expression: \"a < b\"\nFile: f.cpp\nLine: 7\n"},
      {"", nullptr, "File: f.cpp\nLine: 7\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildAssertionText(c.expression, 7, "f.cpp", c.message), c.text);
  EXPECT_EQ(WithDialogLineEnds("a\nb\n"), "a\r\nb\r\n");
}

TEST_F(AssertDialogTest, BasicDialogShowsCrLfTextAndCopiesLf) {
  AssertHandler_BasicWin handler;
  HWND parent = GetDesktopWindow();
  handler.SetParentWindow(parent);
  // The LF form, which the clipboard must hold even though the edit field shows CRLF.
  const std::string text = BuildAssertionText("p != nullptr", 42, "src/Thing.cpp", "broken \"state\"\nsecond line");
  std::string shown;
  int answer = Run(handler, kAssertButtonIgnore, [&](HWND dialog) {
    shown = GetDlgItemText(dialog, kAssertEditText);
    EXPECT_EQ(GetWindowText(dialog), "Orvex Assertion Failed");
    EXPECT_TRUE(ui::test::PressButton(dialog, kAssertButtonCopyText));  // the dialog stays open
  });
  EXPECT_EQ(answer, IAssertHandler::kContinue);
  EXPECT_EQ(m_owner, parent);
  EXPECT_EQ(shown,
            "\"broken \"state\"\r\nsecond line\"\r\n\r\nExpression: \"p != nullptr\"\r\nFile: "
            "src/Thing.cpp\r\nLine: 42\r\n");
  // CF_TEXT data includes its terminating zero, so the expected string has one more character than
  // the text.
  EXPECT_EQ(Clipboard(CF_TEXT), text + '\0');
}

// Both handlers must give the same answer for each button. The case with button 0 closes the
// dialog without a press, which counts as ignore always.
TEST_F(AssertDialogTest, EachButtonGivesItsAnswer) {
  struct Case { int button; int answer; };
  const Case cases[] = {{kAssertButtonIgnore, 0}, {kAssertButtonIgnoreAlways, 1}, {kAssertButtonDebug, 2}, {0, 1}};
  AssertHandler_BasicWin basic;
  AssertHandler_AdvancedWin advanced;
  for (const Case& c : cases) {
    EXPECT_EQ(Run(basic, c.button), c.answer) << "basic " << c.button;
    EXPECT_EQ(Run(advanced, c.button), c.answer) << "advanced " << c.button;
  }
}

// No driver is installed here, so no dialog can be answered. Both handlers must then return at
// once and print the message and file instead.
TEST_F(AssertDialogTest, WithoutADriverTheAnswerIsIgnoreAlwaysAndTheTextGoesToStderr) {
  AssertHandler_BasicWin basic;
  AssertHandler_AdvancedWin advanced;
  for (IAssertHandler* handler : {static_cast<IAssertHandler*>(&basic), static_cast<IAssertHandler*>(&advanced)}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(handler->Assert("x > 0", 9, "a.cpp", "no screen"), IAssertHandler::kIgnoreAlways);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("no screen"), std::string::npos);
    EXPECT_NE(printed.find("a.cpp"), std::string::npos);
  }
}

// Checks that the advanced dialog splits the assertion into separate fields, and that its copy
// button joins them again with the call stack.
TEST_F(AssertDialogTest, AdvancedDialogShowsPartsAndDebugText) {
  AssertHandler_AdvancedWin handler;
  handler.SetParentWindow(GetDesktopWindow());
  std::string stack;
  Run(handler, kAssertButtonIgnore, [&](HWND dialog) {
    EXPECT_EQ(GetWindowText(dialog), "");
    // Unlike the basic dialog's text, the message keeps its plain LF here.
    EXPECT_EQ(GetDlgItemText(dialog, kAssertEditDescription), "broken \"state\"\nsecond line");
    EXPECT_EQ(GetDlgItemText(dialog, kAssertEditExpression), "p != nullptr");
    EXPECT_EQ(GetDlgItemText(dialog, kAssertEditFile), "src/Thing.cpp");
    EXPECT_EQ(GetDlgItemText(dialog, kAssertEditLine), "42");
    stack = GetDlgItemText(dialog, kAssertEditCallStack);
    // Nothing can be copied until a minidump has been made.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kAssertButtonCopyMinidump)));
    ui::test::PressButton(dialog, kAssertButtonCopyText);
  });
  EXPECT_EQ(m_owner, nullptr);  // the advanced dialog has no owner
  // rfind with position 0 matches only at the start, which makes this a "starts with" test; the
  // rest depends on the machine.
  EXPECT_EQ(stack.rfind("DbgHelp.dll information\r\nDLL location:", 0), 0u) << stack;
  EXPECT_NE(stack.find("\r\nAPI version: 1.0.0\r\n\r\n"), std::string::npos);
  EXPECT_NE(stack.find("Call stack of the asserting thread:"), std::string::npos);
  std::string copied = Clipboard(CF_TEXT);
  // The copied text uses LF throughout, so the CRLF of the call stack field must have been
  // converted.
  std::string expectedStart =
      BuildAssertionText("p != nullptr", 42, "src/Thing.cpp", "broken \"state\"\nsecond line") +
      "\n\nCall Stack\nDbgHelp.dll information\nDLL location:";
  EXPECT_EQ(copied.rfind(expectedStart, 0), 0u) << copied;
}

// Forces one debug-help step after another to fail. The first two failures leave only an error
// line, while after the last two the call stack is still gathered; collected says which is
// expected.
TEST_F(AssertDialogTest, DebugTextFailuresAreShownAsText) {
  struct Case { Step step; uint32_t error; const char* start; bool collected; };
  const Case cases[] = {
      {Step::kLoadImageHelp, 126, "LoadLibrary( \"imagehlp.dll\" ) failed: GetLastError() = 126\r\n", false},
      {Step::kLookUpFunctions, 127, "GetProcAddress(): some required function not found.", false},
      {Step::kSuspendThread, 5,
       "could not suspend the caller thread error=5\r\ndebug info will be collected with no "
       "suspension\r\nDbgHelp.dll information\r\n", true},
      {Step::kThreadContext, 6, "DbgHelp.dll information\r\n", true},
  };
  AssertHandler_AdvancedWin handler;
  for (const Case& c : cases) {
    // Clears the failure forced by the previous case, so just one step fails at a time.
    debughelp_test::Reset();
    debughelp_test::FailStep(c.step, c.error);
    std::string stack;
    Run(handler, kAssertButtonIgnore, [&](HWND dialog) {
      stack = GetDlgItemText(dialog, kAssertEditCallStack);
      ui::test::PressButton(dialog, kAssertButtonCopyText);
    });
    EXPECT_EQ(stack.rfind(c.start, 0), 0u) << stack;
    // The copied text has a call stack section only when something was collected; an error line
    // alone is left out.
    EXPECT_EQ(Clipboard(CF_TEXT).find("\n\nCall Stack\n") != std::string::npos, c.collected) << c.start;
    // This failure is reported further down in the text, so the check of the start cannot see it.
    if (c.step == Step::kThreadContext) {
      EXPECT_NE(stack.find("GetThreadContext() failed: GetLastError() = 6\r\n"), std::string::npos);
    }
  }
}

// Follows a dump from the create button to the clipboard: the path is shown, the copy button
// becomes enabled, and file and folder are open to their owner alone.
TEST_F(AssertDialogTest, MinidumpIsWrittenPrivatelyAndCopiedAsADroppedFile) {
  AssertHandler_AdvancedWin handler;
  std::string field;
  // Starts as the opposite of the expected value, so the test fails if the driver never runs.
  bool enabledAfter = false;
  Run(handler, kAssertButtonIgnore, [&](HWND dialog) {
    ui::test::PressButton(dialog, kAssertButtonCreateMinidump);
    field = GetDlgItemText(dialog, kAssertEditMinidumpFile);
    enabledAfter = IsWindowEnabled(GetDlgItem(dialog, kAssertButtonCopyMinidump));
    ui::test::PressButton(dialog, kAssertButtonCopyMinidump);
  });
  EXPECT_EQ(field, DumpPath());
  EXPECT_TRUE(enabledAfter);
  struct stat info;
  ASSERT_EQ(stat(DumpPath().c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((m_tmp + "/orvex-" + std::to_string(getuid())).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(DumpPath()).rfind("ORVEX MINIDUMP 1\nkind: normal\n", 0), 0u);

  std::string drop = Clipboard(CF_HDROP);
  // The data is a 20-byte header, the path at two bytes per character and two closing zero
  // characters: a path of 50 characters makes 20 + 2 * 52 = 124 bytes.
  ASSERT_EQ(drop.size(), 20 + 2 * (DumpPath().size() + 2));
  // The length is given because the literal contains zeros, at the first of which the string would
  // otherwise end.
  EXPECT_EQ(drop.substr(0, 20), std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20));
  // Each character is stored low byte first; the path is plain ASCII here, so the high byte is 0.
  const std::string firstTwo = {DumpPath()[0], '\0', DumpPath()[1], '\0'};
  EXPECT_EQ(drop.substr(20, 4), firstTwo);
  // Two zero characters of two bytes each: one ends the path, the other ends the list.
  EXPECT_EQ(drop.substr(drop.size() - 4), std::string(4, '\0'));

  // A full dump replaces the earlier file.
  Run(handler, kAssertButtonIgnore, [&](HWND dialog) {
    // The box has to be ticked before the button is pressed, since the press writes the dump.
    ui::test::ClickCheckBox(dialog, kAssertCheckFullDump);
    ui::test::PressButton(dialog, kAssertButtonCreateMinidump);
  });
  std::string full = ReadFile(DumpPath());
  EXPECT_EQ(full.rfind("ORVEX MINIDUMP 1\nkind: full\n", 0), 0u);
  EXPECT_NE(full.find("== memory "), std::string::npos);
}

// Whichever step of writing the dump fails, its own message takes the place of the path and the
// copy button stays disabled.
TEST_F(AssertDialogTest, MinidumpFailuresLeaveCopyDisabled) {
  struct Case { Step step; const char* text; };
  const Case cases[] = {
      {Step::kLoadDbgHelp, "<Could not load DbgHelp.dll, minidump could not be created>"},
      {Step::kLookUpDumpWriter, "<Could not get entry point to write minidump; minidump could not be created>"},
      {Step::kTemporaryFolder, "<Couldn't get temp file location>"},
      {Step::kCreateDumpFile, "<could not create dump file; minidump could not be created>"},
      {Step::kWriteDump, "<write operation failed; minidump could not be created>"},
  };
  AssertHandler_AdvancedWin handler;
  for (const Case& c : cases) {
    debughelp_test::Reset();
    debughelp_test::FailStep(c.step, 1);
    std::string field;
    // Starts as true, so a driver that never ran would be noticed.
    bool enabled = true;
    Run(handler, kAssertButtonIgnore, [&](HWND dialog) {
      ui::test::PressButton(dialog, kAssertButtonCreateMinidump);
      field = GetDlgItemText(dialog, kAssertEditMinidumpFile);
      enabled = IsWindowEnabled(GetDlgItem(dialog, kAssertButtonCopyMinidump));
      // PressButton reports false for a disabled button, so this press must have no effect.
      EXPECT_FALSE(ui::test::PressButton(dialog, kAssertButtonCopyMinidump));
    });
    EXPECT_EQ(field, c.text);
    EXPECT_FALSE(enabled) << c.text;
  }
}

// Checks that WriteMiniDump turns down a folder that others can read, and that it does not write
// through a symbolic link.
TEST_F(AssertDialogTest, MinidumpRefusesAnUnsafeFolderOrALinkAtItsName) {
  std::string folder = m_tmp + "/orvex-" + std::to_string(getuid());
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);  // open to others: not trusted
  MiniDumpOutcome outcome = WriteMiniDump(false);
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.text, "<Couldn't get temp file location>");

  // With the folder now acceptable, the second refusal can only come from the link.
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  std::string target = m_tmp + "/elsewhere";
  // The target does not exist, so following the link would create it; the final check looks for
  // exactly that.
  ASSERT_EQ(symlink(target.c_str(), DumpPath().c_str()), 0);
  outcome = WriteMiniDump(false);
  EXPECT_EQ(outcome.text, "<could not create dump file; minidump could not be created>");
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Checks that each built-in id selects its handler object and, for the basic one, that the parent
// window is passed on.
TEST_F(AssertDialogTest, BuiltinIdsActivateTheWindowHandlers) {
  HWND parent = GetDesktopWindow();
  ASSERT_TRUE(SetActiveAssertHandler(kAssertHandler_BasicWin, parent));
  EXPECT_EQ(GetActiveAssertHandler(), &GetBuiltinBasicWinAssertHandler());
  EXPECT_EQ(GetBuiltinBasicWinAssertHandler().ParentWindow(), parent);
  ASSERT_TRUE(SetActiveAssertHandler(kAssertHandler_AdvancedWin, parent));
  EXPECT_EQ(GetActiveAssertHandler(), &GetBuiltinAdvancedWinAssertHandler());

  int asked = 0;
  ui::test::SetDialogDriver([&](HWND dialog) {
    ++asked;
    ui::test::PressButton(dialog, kAssertButtonIgnoreAlways);
  });
  // The condition is false for i = 0, 1 and 2, all at the same place in the code. Ignore always,
  // answered the first time, silences the other two, so the driver is asked once.
  for (int i = 0; i < 3; ++i) ORVEX_ASSERT_MSG(i < 0, "never true");
  EXPECT_EQ(asked, 1);
  // The active handler outlives the test, so later tests must not inherit a window handler.
  SetActiveAssertHandler(kAssertHandler_Stdout, nullptr);
}

// What the vtable slot of every pure virtual function holds: the symbol as
// the process resolves it. Calling it is what a pure call does, without the
// undefined behaviour of reaching a pure function through an object (which
// the optimiser is free to drop).
using PureCallSlot = void (*)();
PureCallSlot ResolvedPureCallSlot() {
  // Searches the loaded libraries in the default order and gives null when none defines the
  // symbol.
  return reinterpret_cast<PureCallSlot>(dlsym(RTLD_DEFAULT, "__cxa_pure_virtual"));
}

// Prints to stderr because that is the output EXPECT_DEATH matches. It answers kContinue, so the
// program's end cannot be the handler's doing.
class PrintingHandler : public IAssertHandler {
 public:
  int Assert(const char* expression, int, const char*, const char* message) override {
    fprintf(stderr, "asserted %s: %s\n", expression, message);
    return kContinue;
  }
};

// Other libraries may define the same symbol, so dladdr is asked which loaded file holds the
// resolved address.
TEST(PureCallDeathTest, TheProcessResolvesPureCallsToTheCoreLibrary) {
  PureCallSlot slot = ResolvedPureCallSlot();
  ASSERT_NE(slot, nullptr);
  Dl_info info = {};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(slot), &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  EXPECT_NE(std::string(info.dli_fname).find("libOrvexCore"), std::string::npos) << info.dli_fname;
}

// The block runs in a child process, so neither the handler set there nor the crash reaches the
// other tests. The expected text shows that the handler is called with the expression "0" before
// the program ends.
TEST(PureCallDeathTest, PureVirtualCallAssertsThenEndsTheProgram) {
  EXPECT_DEATH(
      {
        static PrintingHandler handler;
        SetActiveAssertHandler(&handler);
        ResolvedPureCallSlot()();
      },
      "asserted 0: System Error: pure virtual call detected!");
}

}  // namespace
