#pragma once
// The console manager GetMgrConsole answers once the process-wide manager
// has been destroyed at unload: it discards every message, keeps no
// console and changes nothing, so that a destructor which prints during
// exit finds a manager and not a destroyed one.
// Threads: any; it holds no state.

#include <Orvex/IMgrConsole.h>

namespace Orvex {

class MgrConsoleDiscarding final : public IMgrConsole {
 public:
  bool AddConsole(IConsole*) override { return false; }
  IConsole* GetBuiltinConsole(int) override { return nullptr; }
  void RemoveConsole(IConsole*, bool) override {}
  void DestroyBuiltinConsole(int) override {}
  void ShutdownConsoles(bool) override {}
  bool VisitConsoles(fastdelegate::FastDelegate1<IConsole*, bool>&) override { return true; }
  bool SetUIConsole(IConsole*) override { return false; }
  bool SetBuiltinUIConsole(int) override { return false; }
  bool OpenUIConsole(HWND, int) override { return false; }
  bool SetUIConsolePlacement(int) override { return false; }
  bool SetUIConsoleTitle(const std::string&) override { return false; }
  bool CloseUIConsole() override { return false; }
  void SetPopupOnMessage(bool, bool, HWND, int) override {}
  void SetVerbosity(int) override {}
  int GetVerbosity() override { return IConsole::kSilent; }
  void SetAssertOnError(bool) override {}
  bool GetAssertOnError() override { return false; }

  void Print(int, int, const wchar_t*, ...) override {}
  void Print(int, int, const char*, ...) override {}
  void Debug(const wchar_t*, ...) override {}
  void Debug(const char*, ...) override {}
  void Verbose(const wchar_t*, ...) override {}
  void Verbose(const char*, ...) override {}
  void Info(const wchar_t*, ...) override {}
  void Info(const char*, ...) override {}
  void Warning(const wchar_t*, ...) override {}
  void Warning(const char*, ...) override {}
  void Error(const wchar_t*, ...) override {}
  void Error(const char*, ...) override {}
  void BlockBegin(int, const wchar_t*, ...) override {}
  void BlockBegin(int, const char*, ...) override {}
  void BlockEnd(int, const wchar_t*, ...) override {}
  void BlockEnd(int, const char*, ...) override {}
};

}  // namespace Orvex
