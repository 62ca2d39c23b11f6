// The window console is owned by the console manager, a process-wide object
// made on first use; at exit it must still find the toolkit alive, whatever
// state the console was left in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include <Orvex/IUIConsoleInterface.h>
#include <Orvex/MgrConsole.h>

using namespace Orvex;

namespace {

enum class ConsoleState { Made, Open, OpenedAndClosed };

struct ExitCase {
  const char* name;
  ConsoleState state;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

const ExitCase kExitCases[] = {
    {"MadeNeverOpened", ConsoleState::Made},
    {"Open", ConsoleState::Open},
    {"OpenedAndClosed", ConsoleState::OpenedAndClosed},
};

// Runs in a fresh process: the manager is made first, before anything of the
// toolkit, then the program ends the way returning from main does.
[[noreturn]] void LeaveConsoleAndExit(ConsoleState state) {
  IMgrConsole* manager = GetMgrConsole();
  IConsole* console = manager->GetBuiltinConsole(MgrConsole::kWindows);
  if (console == nullptr) std::_Exit(3);
  auto* ui = static_cast<IUIConsoleInterface*>(console->GetInterface(InterfaceBase::kUIConsoleInterface));
  if (ui == nullptr) std::_Exit(4);
  if (state != ConsoleState::Made) {
    if (!ui->Open(nullptr, 0)) std::_Exit(5);
    manager->Info("last words\n");
  }
  if (state == ConsoleState::OpenedAndClosed && !ui->Close()) std::_Exit(6);
  std::exit(0);
}

class WindowConsoleExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(WindowConsoleExit, ProcessEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, nothing made before
  EXPECT_EXIT(LeaveConsoleAndExit(GetParam().state), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(States, WindowConsoleExit, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
