/*
 * Prints through a console manager and reads back the HTML log that its file console writes. A
 * message passes the verbosity check first; the first one let through opens the log and writes the
 * header, and later ones append a time-stamped line. Directory and file name therefore have to be
 * set before that first message, which the fixture does by pointing the log at a temporary folder.
 * The death test covers printing while the process is shutting down.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <string>

#include <Orvex/AssertHandlers.h>
#include <Orvex/Console_File.h>
#include <Orvex/CoreLibrary.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrFiles.h>
#include <Orvex/MgrConsole.h>

#include "Support/TempFolder.h"

using namespace Orvex;

namespace {

// Patterns: '%' stands for one digit, '~' for a run of letters; every other
// character stands for itself.
const char kHeaderPattern[] =
    "<html><head><title>Orvex Log</title></head><body><h2>Session started: ~, ~ %%, %%%% | %%:%%:%%</h2>\r\n";
const char kStamp[] = "[%%:%%:%%]  ";

// Walks the pattern once and never backtracks: '~' takes every letter it can and needs at least
// one, so a letter right after '~' could never match. "[%%:%%:%%]" matches "[09:15:30]" but not
// "[9:15:30]".
bool MatchesPattern(const std::string& text, const std::string& pattern) {
  size_t t = 0;
  for (char p : pattern) {
    if (p == '%') {
      // isdigit is undefined for negative values, which a plain char above 127 can be, hence the
      // cast.
      if (t >= text.size() || !isdigit(static_cast<unsigned char>(text[t]))) return false;
      ++t;
    } else if (p == '~') {
      size_t start = t;
      while (t < text.size() && isalpha(static_cast<unsigned char>(text[t]))) ++t;
      if (t == start) return false;
    } else {
      if (t >= text.size() || text[t] != p) return false;
      ++t;
    }
  }
  // Text left over after the pattern is a mismatch, so extra log lines make a test fail.
  return t == text.size();
}

// Both pointers refer to objects that belong to the manager and are dead once the console is
// destroyed. Members are destroyed in reverse order, so the manager goes before the temporary
// folder.
class FileConsole : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Ok());
    console = manager.GetBuiltinConsole(MgrConsole::kFile);
    ASSERT_NE(console, nullptr);
    settings = static_cast<IFileConsoleInterface*>(console->GetInterface(InterfaceBase::kFileConsoleInterface));
    ASSERT_NE(settings, nullptr);
    settings->SetDirectory(temp.Path());
  }
  std::string Log() const { return temp.Read(Console_File::kDefaultFileName); }

  TempFolder temp;
  MgrConsole manager;
  IConsole* console = nullptr;
  IFileConsoleInterface* settings = nullptr;
};

TEST_F(FileConsole, IsTheBuiltinConsoleWithItsSubInterface) {
  EXPECT_NE(dynamic_cast<Console_File*>(console), nullptr);
  EXPECT_EQ(settings->GetType(), InterfaceBase::kFileConsoleInterface);
  EXPECT_EQ(console->GetInterface(InterfaceBase::kUIConsoleInterface), nullptr);
  EXPECT_EQ(console->GetInterface(InterfaceBase::kRemoteConsoleInterface), nullptr);
}

TEST_F(FileConsole, AMessageAboveTheVerbosityCreatesNoFile) {
  manager.SetVerbosity(IConsole::kInfo);
  manager.Verbose("not shown\n");
  // Nothing is opened until a message passes the verbosity check, so a filtered one leaves the
  // folder empty.
  EXPECT_FALSE(temp.Exists(Console_File::kDefaultFileName));
  manager.Info("shown\n");
  EXPECT_TRUE(temp.Exists(Console_File::kDefaultFileName));
}

TEST_F(FileConsole, FirstMessageWritesTheHeaderThenTheLine) {
  manager.Info("hello %d\n", 7);
  manager.BlockBegin(IConsole::kInfo, "block");
  // The header appears once. A message's own newline is kept and the <br> follows it; the block
  // title had none, so only the <br> ends it.
  std::string expected = std::string(kHeaderPattern) + kStamp + "hello 7\n<br>" + kStamp + "block<br>";
  EXPECT_TRUE(MatchesPattern(Log(), expected)) << Log();
}

TEST_F(FileConsole, ColourMarksPerLevel) {
  // At the highest level used here, all six messages get through to the log.
  manager.SetVerbosity(IConsole::kDebug);
  struct Case {
    int level;
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {IConsole::kSilent, "s", "s<br>"},
      {IConsole::kError, "e", "<font color=#FF0000>e</font><br>"},
      {IConsole::kWarning, "w", "<font color=#FF00FF>w</font><br>"},
      {IConsole::kInfo, "i", "i<br>"},
      {IConsole::kVerbose, "v", "v<br>"},
      {IConsole::kDebug, "d\n", "<font color=#808080>d\n</font><br>"},
  };
  std::string expected = kHeaderPattern;
  for (const Case& c : cases) {
    manager.Print(IConsole::kMessage, c.level, "%s", c.text);
    expected += std::string(kStamp) + c.line;
  }
  EXPECT_TRUE(MatchesPattern(Log(), expected)) << Log();
}

TEST_F(FileConsole, MarkupInMessagesIsEscaped) {
  manager.Error("<b>Tom & Jerry</b>");
  std::string log = Log();
  // The ampersands made by escaping must not be escaped again: "<b>" becomes "&lt;b&gt;", not
  // "&amp;lt;b&amp;gt;". The console's own font tags stay real markup.
  EXPECT_NE(log.find("<font color=#FF0000>&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;</font><br>"), std::string::npos)
      << log;
}

TEST_F(FileConsole, DirectoryAndFileNameAreJoined) {
  auto* file = static_cast<Console_File*>(console);
  settings->SetDirectory("logs");
  settings->SetFileName("a.htm");
  EXPECT_EQ(file->LogPath(), "logs/a.htm");
  settings->SetDirectory("");
  // An empty directory adds no slash, which would otherwise turn the name into a path at the root.
  EXPECT_EQ(file->LogPath(), "a.htm");

  settings->SetDirectory(temp.Path());
  settings->SetTitle("Render <Log>");
  manager.Info("x");
  EXPECT_EQ(temp.Read("a.htm").rfind("<html><head><title>Render <Log></title>", 0), 0u);
  EXPECT_FALSE(temp.Exists(Console_File::kDefaultFileName));
}

TEST_F(FileConsole, SettingsAfterTheOpenChangeNothing) {
  manager.Info("first");
  settings->SetFileName("other.htm");
  settings->SetDirectory(temp.Join("elsewhere"));
  // The log stays open after the first message, so this one goes to the same file whatever the
  // settings now say.
  manager.Info("second");
  EXPECT_FALSE(temp.Exists("other.htm"));
  std::string log = Log();
  EXPECT_NE(log.find("first<br>"), std::string::npos);
  EXPECT_NE(log.find("second<br>"), std::string::npos);
}

TEST_F(FileConsole, ALogThatCannotOpenDropsTheMessageAndRetries) {
  // The folder does not exist, so the open fails. The message is not kept for later, but the next
  // one tries to open again with the settings of that moment.
  settings->SetDirectory(temp.Join("missing"));
  manager.Info("lost");
  settings->SetDirectory(temp.Path());
  manager.Info("kept");
  std::string log = Log();
  EXPECT_EQ(log.find("lost"), std::string::npos);
  EXPECT_NE(log.find("kept<br>"), std::string::npos);
}

TEST_F(FileConsole, DestroyingTheConsoleClosesItsLog) {
  manager.Info("one");
  // Taken now because the console pointer is dangling after the next call.
  std::string path = static_cast<Console_File*>(console)->LogPath();
  manager.DestroyBuiltinConsole(MgrConsole::kFile);
  // Closed: opening the name again gives a fresh object that truncates.
  IFileObj* again = GetMgrFiles()->OpenFile(path, IMgrFiles::kModeReadWrite);
  ASSERT_NE(again, nullptr);
  // Had the log still been open, the file manager would have shared that object, with its
  // contents, instead of truncating.
  EXPECT_EQ(again->GetSize(), 0);
  EXPECT_TRUE(GetMgrFiles()->CloseFile(again));
}

void PrintLate() { GetMgrConsole()->Error("after the file manager is gone\n"); }

// Exit handlers and static destructors run in reverse order of registration. The console manager
// is made first, then PrintLate is registered, and the file manager comes with the first message,
// so at exit PrintLate runs between the two destructions. The DeathTest suffix makes googletest
// run this suite before ordinary ones, which could otherwise create the managers in another order.
TEST(FileConsoleDeathTest, PrintingThroughUnloadExitsCleanly) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  EXPECT_EXIT(
      {
        IMgrConsole* consoles = GetMgrConsole();
        // Runs after the file manager (made later) is destroyed, and before
        // the console manager and its file console are.
        atexit(PrintLate);
        IConsole* console = consoles->GetBuiltinConsole(MgrConsole::kFile);
        static_cast<IFileConsoleInterface*>(console->GetInterface(InterfaceBase::kFileConsoleInterface))
            ->SetDirectory(temp.Path());
        consoles->Info("before exit\n");
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  // The child process wrote the log; the folder was made in the parent, which can still read it
  // after the child has gone.
  std::string log = temp.Read(Console_File::kDefaultFileName);
  EXPECT_NE(log.find("before exit\n<br>"), std::string::npos);
  EXPECT_EQ(log.find("after the file manager"), std::string::npos);
}

TEST(CoreLibrary, StateRightAfterLoad) {
  EXPECT_EQ(GetActiveAssertHandler(), &GetBuiltinStdoutAssertHandler());
  EXPECT_EQ(GetMgrConsole(), GetMgrConsole());
  EXPECT_NE(GetCoreModuleHandle(), nullptr);
}

}  // namespace
