#pragma once
// The console manager. Its list starts with five built-in slots (created on
// first request) followed by the consoles callers add.
//
// Printing may happen from several threads at once (render and UI threads),
// and consoles may be added or removed meanwhile: the list is guarded by a
// re-entrant lock held during each fan-out, so a console may print from inside
// its own Print.

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <vector>

#include <Orvex/IMgrConsole.h>

namespace Orvex {

class MgrConsole : public IMgrConsole {
 public:
  enum BuiltinConsoleID { kNull = 0, kStdout = 1, kWindows = 2, kFile = 3, kRemote = 4, kNumBuiltin = 5 };

  MgrConsole();
  ~MgrConsole() override;

  bool AddConsole(IConsole* console) override;
  IConsole* GetBuiltinConsole(int id) override;
  void RemoveConsole(IConsole* console, bool destroy) override;
  void DestroyBuiltinConsole(int id) override;
  void ShutdownConsoles(bool destroy) override;
  bool VisitConsoles(fastdelegate::FastDelegate1<IConsole*, bool>& visitor) override;
  bool SetUIConsole(IConsole* console) override;
  bool SetBuiltinUIConsole(int id) override;
  bool OpenUIConsole(HWND parent, int placement) override;
  bool SetUIConsolePlacement(int placement) override;
  bool SetUIConsoleTitle(const std::string& title) override;
  bool CloseUIConsole() override;
  void SetPopupOnMessage(bool onWarning, bool onError, HWND parent, int placement) override;
  void SetVerbosity(int verbosity) override;
  int GetVerbosity() override;
  void SetAssertOnError(bool assertOnError) override;
  bool GetAssertOnError() override;

  void Print(int type, int level, const wchar_t* format, ...) override;
  void Print(int type, int level, const char* format, ...) override ORVEX_PRINTF_METHOD(4, 5);
  void Debug(const wchar_t* format, ...) override;
  void Debug(const char* format, ...) override ORVEX_PRINTF_METHOD(2, 3);
  void Verbose(const wchar_t* format, ...) override;
  void Verbose(const char* format, ...) override ORVEX_PRINTF_METHOD(2, 3);
  void Info(const wchar_t* format, ...) override;
  void Info(const char* format, ...) override ORVEX_PRINTF_METHOD(2, 3);
  void Warning(const wchar_t* format, ...) override;
  void Warning(const char* format, ...) override ORVEX_PRINTF_METHOD(2, 3);
  void Error(const wchar_t* format, ...) override;
  void Error(const char* format, ...) override ORVEX_PRINTF_METHOD(2, 3);
  void BlockBegin(int level, const wchar_t* format, ...) override;
  void BlockBegin(int level, const char* format, ...) override ORVEX_PRINTF_METHOD(3, 4);
  void BlockEnd(int level, const wchar_t* format, ...) override;
  void BlockEnd(int level, const char* format, ...) override ORVEX_PRINTF_METHOD(3, 4);

  // The print cores behind every printing operation.
  void PrintV(int type, int level, const char* format, va_list args);
  void PrintV(int type, int level, const wchar_t* format, va_list args);

  // Factory of a built-in console kind that lives in another source file.
  typedef IConsole* (*BuiltinFactory)(IMgrConsole* manager);
  static bool RegisterBuiltinFactory(int id, BuiltinFactory factory);

 private:
  void PopUpIfAsked(int level);
  void FanOut(int type, int level, const char* text);
  InterfaceBase* UIInterface();

  std::recursive_mutex m_lock;
  std::vector<IConsole*> m_consoles;
  IConsole* m_uiConsole = nullptr;
  // The pop-up settings are written and read under m_lock.
  bool m_popupOnWarning = false;
  bool m_popupOnError = false;
  HWND m_popupParent = nullptr;
  int m_popupPlacement = 0;
  // Set from the window console's menu on the UI thread and read by every
  // print on any thread.
  std::atomic<int> m_verbosity{IConsole::kInfo};
  std::atomic<bool> m_assertOnError{false};
};

}  // namespace Orvex
