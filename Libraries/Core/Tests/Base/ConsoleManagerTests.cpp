/*
 * Checks the console manager, which formats messages and passes them to a list of consoles, along
 * with the stdout console, the scoped block helper and printing during process exit. Recording
 * consoles keep what arrives, so tests can compare levels, texts and order. Much of the code turns
 * on ownership: a manager deletes the consoles still listed when it is destroyed, so a console on
 * the stack has to be taken out first. Two tests change consoles and settings while other threads
 * print, and the last ones print after the global manager has been destroyed.
 */
#include <gtest/gtest.h>

#include "Support/ReadAll.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <Orvex/AssertHandlers.h>
#include <Orvex/AutoConsoleBlock.h>
#include <Orvex/Console_Null.h>
#include <Orvex/Console_Stdout.h>
#include <Orvex/IUIConsoleInterface.h>
#include <Orvex/MgrConsole.h>

#include "RecordingConsole.h"

using namespace Orvex;

namespace {

// Counts the instances alive so tests can see deletions.
class CountedConsole : public IConsole {
 public:
  // Shared by all instances, so tests that rely on it set it to 0 first.
  static int alive;
  CountedConsole() { ++alive; }
  ~CountedConsole() override { --alive; }
  void Print(int, int, const char*) override {}
};
int CountedConsole::alive = 0;

}  // namespace

TEST(ConsoleStdout, WritesBlocksAndLevelsExactly) {
  MgrConsole manager;
  FILE* out = tmpfile();
  ASSERT_NE(out, nullptr);
  // The console takes the manager because it reads the verbosity from there, and the stream so
  // that the test can read back its output.
  Console_Stdout console(&manager, out);
  manager.AddConsole(&console);

  manager.BlockBegin(IConsole::kInfo, "Loading\n");
  manager.Info("x\n");
  manager.BlockEnd(IConsole::kInfo, "Done\n");
  // The begin text is followed by a brace on its own line. Text inside the block is indented by
  // four spaces, and so is the closing brace, which precedes the end text and an extra line break.
  EXPECT_EQ(ReadAll(out), "[I] Loading\n{\n    [I] x\n    } [I] Done\n\n");
  EXPECT_EQ(console.GetBlockDepth(), 0);

  // An unbalanced end stays at depth 0.
  manager.BlockEnd(IConsole::kInfo, "again\n");
  EXPECT_EQ(console.GetBlockDepth(), 0);
  // The console is on the stack, so it is removed without being destroyed; left in the list, it
  // would be deleted by the manager's destructor.
  manager.RemoveConsole(&console, false);
  fclose(out);
}

// A message is shown when its level is not above the verbosity: at verbosity 2, levels 0, 1 and 2
// pass while 3, 4 and 5 are dropped.
TEST(ConsoleStdout, FiltersByManagerVerbosity) {
  // Rows: verbosity; columns: message level 0..5; value: whether it is shown.
  const bool shown[6][6] = {
      {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0},
      {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1},
  };
  const char* tags[6] = {"[S] m\n", "[E] m\n", "[W] m\n", "[I] m\n", "[V] m\n", "[D] m\n"};
  for (int verbosity = 0; verbosity <= 5; ++verbosity) {
    for (int level = 0; level <= 5; ++level) {
      MgrConsole manager;
      manager.SetVerbosity(verbosity);
      FILE* out = tmpfile();
      Console_Stdout console(&manager, out);
      // The console is called directly and was never added to the manager, so the filtering seen
      // here is its own.
      console.Print(IConsole::kMessage, level, "m\n");
      EXPECT_EQ(ReadAll(out), shown[verbosity][level] ? tags[level] : "")
          << "verbosity " << verbosity << " level " << level;
      fclose(out);
    }
  }
}

TEST(MgrConsole, EveryLevelReachesAConsoleThatDoesNotFilter) {
  MgrConsole manager;
  // Made with new because the manager takes it over and deletes it at the end of the test.
  auto* recorder = new RecordingConsole;
  ASSERT_TRUE(manager.AddConsole(recorder));
  manager.Print(IConsole::kMessage, 0, "s%d\n", 0);
  manager.Error("e%s\n", "1");
  manager.Warning("w\n");
  manager.Info("i\n");
  manager.Verbose("v\n");
  manager.Debug("d\n");
  ASSERT_EQ(recorder->messages.size(), 6u);
  // The calls above go from level 0 to level 5 in order, so the index in the list equals the
  // expected level.
  for (int level = 0; level <= 5; ++level) EXPECT_EQ(recorder->messages[level].level, level);
  EXPECT_EQ(recorder->messages[0].text, "s0\n");
  EXPECT_EQ(recorder->messages[1].text, "e1\n");
  // The manager deletes an added console at shutdown with destroy set.
}

TEST(MgrConsole, WideMessagesArriveAsTheSameNarrowText) {
  MgrConsole manager;
  RecordingConsole recorder;
  manager.AddConsole(&recorder);
  // In the wide format %ls takes a wide argument and %s a narrow one, the same meaning they have
  // in the narrow format below.
  manager.Info(L"%ls and %s: %d\n", L"wide", "narrow", 42);
  manager.Info("%s and %s: %d\n", "wide", "narrow", 42);
  // Long enough to show a message cut off at a smaller buffer size.
  std::wstring longText(5000, L'w');
  manager.Info(L"%ls", longText.c_str());
  ASSERT_EQ(recorder.messages.size(), 3u);
  EXPECT_EQ(recorder.messages[0].text, "wide and narrow: 42\n");
  EXPECT_EQ(recorder.messages[0].text, recorder.messages[1].text);
  EXPECT_EQ(recorder.messages[2].text, std::string(5000, 'w'));
  manager.RemoveConsole(&recorder, false);
}

// In the plain "C" locale: a UTF-8 document name in a wide message and a
// wide name with accents in a narrow one arrive whole, as UTF-8.
TEST(MgrConsole, NonAsciiArgumentsArriveWhole) {
  MgrConsole manager;
  RecordingConsole recorder;
  manager.AddConsole(&recorder);
  // The escapes are UTF-8: C3 A9 is one accented letter and E6 9D B1 one three-byte character. The
  // test sets no locale, so a conversion that relied on the locale could lose them.
  manager.Info(L"Opening %s\n", "Caf\xC3\xA9 \xE6\x9D\xB1.uvd");
  manager.Info("Layer %ls\n", L"\u00C9t\u00E9");
  manager.Info(L"Layer %ls\n", L"\u00C9t\u00E9");
  ASSERT_EQ(recorder.messages.size(), 3u);
  EXPECT_EQ(recorder.messages[0].text, "Opening Caf\xC3\xA9 \xE6\x9D\xB1.uvd\n");
  // U+00C9 becomes the two bytes C3 89 and U+00E9 becomes C3 A9.
  EXPECT_EQ(recorder.messages[1].text, "Layer \xC3\x89t\xC3\xA9\n");
  EXPECT_EQ(recorder.messages[2].text, recorder.messages[1].text);
  manager.RemoveConsole(&recorder, false);
}

TEST(MgrConsole, ListOperations) {
  MgrConsole manager;
  CountedConsole::alive = 0;
  auto* added = new CountedConsole;
  EXPECT_TRUE(manager.AddConsole(added));
  // A console can be listed only once; a second entry would print everything twice and be deleted
  // twice.
  EXPECT_FALSE(manager.AddConsole(added));

  IConsole* builtinNull = manager.GetBuiltinConsole(MgrConsole::kNull);
  ASSERT_NE(builtinNull, nullptr);
  // The first request made the builtin console and listed it. Later requests answer the same
  // object, and adding it by hand is refused as a duplicate.
  EXPECT_EQ(manager.GetBuiltinConsole(MgrConsole::kNull), builtinNull);
  EXPECT_FALSE(manager.AddConsole(builtinNull));
  EXPECT_EQ(manager.GetBuiltinConsole(-1), nullptr);
  EXPECT_EQ(manager.GetBuiltinConsole(5), nullptr);

  CountedConsole never;
  manager.RemoveConsole(&never, true);  // not listed: ignored
  // Two are alive: the added one and the one on the stack. A remove that ignored the list would
  // have deleted the stack object.
  EXPECT_EQ(CountedConsole::alive, 2);

  int visited = 0;
  struct Visitor {
    int* count;
    // Returning true asks for the next console, and VisitConsoles answers true when no visit
    // returned false.
    bool Visit(IConsole*) { ++*count; return true; }
  } visitor{&visited};
  fastdelegate::FastDelegate1<IConsole*, bool> visit(&visitor, &Visitor::Visit);
  EXPECT_TRUE(manager.VisitConsoles(visit));
  EXPECT_EQ(visited, 2);  // the Null slot and the added console

  manager.RemoveConsole(added, false);
  EXPECT_EQ(CountedConsole::alive, 2);  // still the caller's
  EXPECT_TRUE(manager.AddConsole(added));
  manager.RemoveConsole(added, true);
  // Only the stack object is left, so this removal did delete the console.
  EXPECT_EQ(CountedConsole::alive, 1);
}

TEST(MgrConsole, RemovingABuiltinConsoleAlwaysDestroysIt) {
  MgrConsole manager;
  IConsole* first = manager.GetBuiltinConsole(MgrConsole::kStdout);
  ASSERT_NE(first, nullptr);
  // Making it the UI console as well gives the manager a second pointer to it, which has to be
  // cleared when the console is destroyed.
  manager.SetUIConsole(first);
  // The false flag does not save a builtin console, so first must not be used from here on.
  manager.RemoveConsole(first, false);
  EXPECT_FALSE(manager.CloseUIConsole());  // the UI console was forgotten
  // The slot was emptied, so the request makes a new console and lists it again, as the visit
  // below confirms.
  IConsole* second = manager.GetBuiltinConsole(MgrConsole::kStdout);
  ASSERT_NE(second, nullptr);
  int visited = 0;
  struct Visitor {
    int* count;
    bool Visit(IConsole*) { ++*count; return false; }
  } visitor{&visited};
  fastdelegate::FastDelegate1<IConsole*, bool> visit(&visitor, &Visitor::Visit);
  // The visitor's false is passed on as the result of the whole visit.
  EXPECT_FALSE(manager.VisitConsoles(visit));
  EXPECT_EQ(visited, 1);
}

TEST(MgrConsole, ShutdownDeletesAddedConsolesWhenAsked) {
  // The inner scope ends the manager's life with both consoles still listed, and the count shows
  // that its destructor deleted them.
  CountedConsole::alive = 0;
  {
    MgrConsole manager;
    manager.AddConsole(new CountedConsole);
    manager.AddConsole(new CountedConsole);
    EXPECT_EQ(CountedConsole::alive, 2);
  }
  EXPECT_EQ(CountedConsole::alive, 0);

  CountedConsole kept;
  MgrConsole manager;
  manager.AddConsole(&kept);
  manager.ShutdownConsoles(false);
  EXPECT_EQ(CountedConsole::alive, 1);
  EXPECT_TRUE(manager.AddConsole(&kept));  // the list was emptied
  // Empties the list again; otherwise the manager's destructor would delete a console that lives
  // on the stack.
  manager.ShutdownConsoles(false);
}

namespace {
// A console with a UI sub-interface that logs every call into one journal.
class UIConsole : public IConsole {
 public:
  // Writes into the journal of the enclosing console through a pointer, so window calls and prints
  // land in one list and their relative order can be checked.
  struct UI : IUIConsoleInterface {
    std::vector<std::string>* journal;
    bool Open(HWND, int placement) override { journal->push_back("open " + std::to_string(placement)); return true; }
    bool SetPlacement(int p) override { journal->push_back("placement " + std::to_string(p)); return true; }
    bool SetTitle(const std::string& t) override { journal->push_back("title " + t); return true; }
    bool Close() override { journal->push_back("close"); return true; }
  } ui;
  std::vector<std::string> journal;
  // Only the address is stored, and both members belong to the same object, so the pointer stays
  // valid as long as the console is not copied or moved.
  UIConsole() { ui.journal = &journal; }
  // Type 0 answers the window interface and any other type answers null.
  InterfaceBase* GetInterface(int type) override { return type == 0 ? &ui : nullptr; }
  void Print(int, int level, const char* text) override { journal.push_back(std::string("print ") + text); }
};
}  // namespace

TEST(MgrConsole, UIOperationsAndPopUps) {
  MgrConsole manager;
  // Without a UI console these calls have nothing to act on and answer false.
  EXPECT_FALSE(manager.OpenUIConsole(nullptr, 0));
  EXPECT_FALSE(manager.SetUIConsoleTitle("t"));
  EXPECT_FALSE(manager.SetBuiltinUIConsole(MgrConsole::kRemote + 3));

  UIConsole console;
  // Adding makes the console receive prints, and setting it as the UI console makes it receive the
  // window calls; the test needs both.
  manager.AddConsole(&console);
  manager.SetUIConsole(&console);
  EXPECT_TRUE(manager.SetUIConsoleTitle("T"));
  EXPECT_TRUE(manager.SetUIConsolePlacement(2));

  manager.Error("e1");
  manager.Warning("w1");
  // The first flag stands for warnings and the second for errors. With only errors on, w2 is just
  // printed while e2 opens the window at placement 1 first.
  manager.SetPopupOnMessage(false, true, nullptr, 1);
  manager.Warning("w2");
  manager.Error("e2");
  // The flags are swapped, so w3 opens the window at placement 2.
  manager.SetPopupOnMessage(true, false, nullptr, 2);
  manager.Warning("w3");
  EXPECT_TRUE(manager.CloseUIConsole());
  // Each open comes before the print that caused it, so the window is already there when the
  // message arrives.
  std::vector<std::string> expected = {"title T", "placement 2", "print e1", "print w1", "print w2",
                                       "open 1",  "print e2",    "open 2",   "print w3", "close"};
  EXPECT_EQ(console.journal, expected);
  manager.RemoveConsole(&console, false);
}

namespace {
// Keeps the messages of failed asserts and returns a configurable answer. The expression is
// checked on every call, and a null message is stored as an empty string.
class RecordingAssertHandler : public IAssertHandler {
 public:
  int answer = 0;
  std::vector<std::string> messages;
  int Assert(const char* expression, int, const char*, const char* message) override {
    messages.push_back(message ? message : "");
    EXPECT_STREQ(expression, "false");
    return answer;
  }
};
}  // namespace

TEST(MgrConsole, AssertOnErrorRaisesAndIgnoreAlwaysSilencesOnlyThatSite) {
  RecordingAssertHandler handler;
  IAssertHandler* previous = GetActiveAssertHandler();
  SetActiveAssertHandler(&handler);

  MgrConsole manager;
  manager.Error("not yet\n");
  EXPECT_TRUE(handler.messages.empty());

  manager.SetAssertOnError(true);
  manager.Warning("a warning\n");
  EXPECT_TRUE(handler.messages.empty());
  // A block that begins at error level counts as an error too, and the handler receives the text
  // already formatted.
  manager.BlockBegin(IConsole::kError, "block %d\n", 1);
  ASSERT_EQ(handler.messages.size(), 1u);
  EXPECT_EQ(handler.messages[0], "Console received an Error message: block 1\n");

  // The answer is remembered by the failing site, not by the handler. Setting it back to kContinue
  // below therefore does not make the narrow site ask again.
  handler.answer = IAssertHandler::kIgnoreAlways;
  manager.Error("narrow\n");
  EXPECT_EQ(handler.messages.size(), 2u);
  handler.answer = IAssertHandler::kContinue;
  manager.Error("narrow again\n");
  EXPECT_EQ(handler.messages.size(), 2u);  // the narrow site is silenced
  manager.Error(L"wide\n");
  ASSERT_EQ(handler.messages.size(), 3u);  // the wide site still asks
  EXPECT_EQ(handler.messages[2], "Console received an Error message: wide\n");

  // The handler is a local, so the earlier one has to be active again before the test ends.
  SetActiveAssertHandler(previous);
}

TEST(AutoConsoleBlock, PrintsTextsVerbatimAndEachCopyEndsTheBlock) {
  MgrConsole manager;
  RecordingConsole recorder;
  manager.AddConsole(&recorder);
  {
    // Percent signs in both texts show that they are printed as they are and never used as
    // formats.
    AutoConsoleBlock block(&manager, IConsole::kVerbose, "100% begin\n", "%s end\n");
    // Copying prints no second begin, but both objects print the end text when destroyed. One
    // begin and two ends make the three messages below.
    AutoConsoleBlock copy(block);
  }
  ASSERT_EQ(recorder.messages.size(), 3u);
  EXPECT_EQ(recorder.messages[0].type, IConsole::kBlockBegin);
  EXPECT_EQ(recorder.messages[0].text, "100% begin\n");
  EXPECT_EQ(recorder.messages[1].type, IConsole::kBlockEnd);
  EXPECT_EQ(recorder.messages[1].text, "%s end\n");
  EXPECT_EQ(recorder.messages[2].type, IConsole::kBlockEnd);
  EXPECT_EQ(recorder.messages[2].level, IConsole::kVerbose);
  manager.RemoveConsole(&recorder, false);
}

TEST(MgrConsole, PrintingFromThreadsWhileConsolesComeAndGo) {
  MgrConsole manager;
  manager.SetVerbosity(0);  // keep the test's output quiet
  FILE* out = tmpfile();
  // Made with new because ShutdownConsoles(true) deletes it at the end.
  auto* stdoutConsole = new Console_Stdout(&manager, out);
  manager.AddConsole(stdoutConsole);
  std::atomic<bool> stop{false};
  std::vector<std::thread> printers;
  for (int t = 0; t < 4; ++t) {
    printers.emplace_back([&manager, &stop, t] {
      // The stop flag is read only between rounds, so a begin that was printed always gets its
      // end.
      for (int i = 0; i < 2000 && !stop; ++i) {
        manager.BlockBegin(0, "t%d\n", t);
        manager.Print(IConsole::kMessage, 0, "line %d\n", i);
        manager.BlockEnd(0, "t%d\n", t);
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    // Each console is listed only briefly while the printers run, so a print may meet the list
    // just before, during or after a change.
    auto* console = new RecordingConsole;
    manager.AddConsole(console);
    manager.RemoveConsole(console, true);
  }
  stop = true;
  for (auto& printer : printers) printer.join();
  // All four threads share one depth. It returns to 0 only if no begin or end was lost or counted
  // twice.
  EXPECT_EQ(stdoutConsole->GetBlockDepth(), 0);
  // The console is deleted before its stream is closed, so it never holds a closed file.
  manager.ShutdownConsoles(true);
  fclose(out);
}

// The window console's menu sets the verbosity and the assert-on-error
// flag on the UI thread while other threads print, and each print reads
// both (the pop-up settings too).
TEST(MgrConsole, SettingsChangeWhileOtherThreadsPrint) {
  MgrConsole manager;
  FILE* out = tmpfile();
  auto* stdoutConsole = new Console_Stdout(&manager, out);
  manager.AddConsole(stdoutConsole);
  std::atomic<bool> stop{false};
  std::vector<std::thread> printers;
  for (int t = 0; t < 2; ++t) {
    printers.emplace_back([&manager, &stop] {
      for (int i = 0; i < 500 && !stop; ++i) manager.Info("info %d\n", i);
    });
  }
  for (int i = 0; i < 200; ++i) {
    manager.SetVerbosity(i % 2 ? IConsole::kInfo : 0);
    // Assert-on-error may be switched on freely here, because the threads print only info messages
    // and none of them can raise an assert.
    manager.SetAssertOnError(i % 2 == 0);
    manager.SetPopupOnMessage(i % 2 == 0, false, nullptr, i);
  }
  stop = true;
  for (auto& printer : printers) printer.join();
  // The loop ends on odd values, but the settings are fixed explicitly so that the final message
  // is sure to be shown.
  manager.SetVerbosity(IConsole::kInfo);
  manager.SetAssertOnError(false);
  EXPECT_EQ(manager.GetVerbosity(), IConsole::kInfo);
  EXPECT_FALSE(manager.GetAssertOnError());
  manager.Info("last\n");
  const std::string text = ReadAll(out);
  // Earlier output depends on timing, so only the final five characters are compared.
  EXPECT_EQ(text.substr(text.size() - 5), "last\n");
  manager.ShutdownConsoles(true);
  fclose(out);
}

TEST(MgrConsole, GetMgrConsoleAnswersOneObject) {
  EXPECT_NE(GetMgrConsole(), nullptr);
  EXPECT_EQ(GetMgrConsole(), GetMgrConsole());
  // Holds as long as no earlier code in the process changed the shared manager's verbosity.
  EXPECT_EQ(GetMgrConsole()->GetVerbosity(), IConsole::kInfo);
}

namespace {

// Runs after the manager's destruction at exit: a print there finds a
// manager that discards it (and takes no console) instead of crashing.
void PrintAfterTheManager() {
  IMgrConsole* manager = GetMgrConsole();
  // The call has to be harmless even though the manager's destructor has already run.
  manager->Error("after the manager: %s\n", "discarded");
  Console_Null console(nullptr);
  // Leaves at once, skipping the remaining exit handlers. Code 0 means the console was refused and
  // 3 that it was accepted.
  _exit(manager->AddConsole(&console) ? 3 : 0);
}

// Puts the print into a destructor, so that it can run while static objects are destroyed.
struct PrintsWhenDestroyed {
  ~PrintsWhenDestroyed() { PrintAfterTheManager(); }
};

enum class AfterExit { Handler, StaticDestructor };

struct AfterExitCase {
  const char* name;
  AfterExit kind;
};

// The test framework finds this function by its name and uses it to show the parameter; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const AfterExitCase& c, std::ostream* os) { *os << c.name; }

const AfterExitCase kAfterExitCases[] = {
    {"AtExitHandler", AfterExit::Handler},
    {"StaticDestructor", AfterExit::StaticDestructor},
};

class MgrConsoleAfterExitDeathTest : public ::testing::TestWithParam<AfterExitCase> {};

// Registered before the manager exists (the death test runs the test alone
// in a fresh process), so each runs after the manager's destruction at exit.
TEST_P(MgrConsoleAfterExitDeathTest, PrintsAreDiscarded) {
  // In this style the child process starts the test binary anew and runs just this test, so the
  // manager has not been made before the statement below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const AfterExit kind = GetParam().kind;
  // The statement ends with exit(1), yet code 0 is expected. Only the late print can produce it
  // through its own _exit, so the test also fails if that print never runs.
  EXPECT_EXIT(
      {
        if (kind == AfterExit::Handler) atexit(PrintAfterTheManager);
        if (kind == AfterExit::StaticDestructor) {
          // Exit handlers and static destructors run in reverse order of registration. This object
          // is built before the manager is first requested, so it is destroyed after it.
          static PrintsWhenDestroyed printer;
        }
        GetMgrConsole()->Info("made\n");
        exit(1);
      },
      testing::ExitedWithCode(0), "");
}

// Test names end with the name of the case instead of its index.
INSTANTIATE_TEST_SUITE_P(Exit, MgrConsoleAfterExitDeathTest, ::testing::ValuesIn(kAfterExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
