#pragma once
// The process-wide console manager: formats each message once and hands the
// text to every registered console.

#include <string>

#include <ui/Handles.h>

#include <Orvex/FastDelegate.h>
#include <Orvex/IConsole.h>

#if defined(__GNUC__)
#define ORVEX_PRINTF_METHOD(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define ORVEX_PRINTF_METHOD(formatIndex, firstArg)
#endif

namespace Orvex {

class IMgrConsole {
 public:
  virtual ~IMgrConsole() {}

  virtual bool AddConsole(IConsole* console) = 0;
  virtual IConsole* GetBuiltinConsole(int id) = 0;
  virtual void RemoveConsole(IConsole* console, bool destroy) = 0;
  virtual void DestroyBuiltinConsole(int id) = 0;
  virtual void ShutdownConsoles(bool destroy) = 0;
  virtual bool VisitConsoles(fastdelegate::FastDelegate1<IConsole*, bool>& visitor) = 0;
  virtual bool SetUIConsole(IConsole* console) = 0;
  virtual bool SetBuiltinUIConsole(int id) = 0;
  virtual bool OpenUIConsole(HWND parent, int placement) = 0;
  virtual bool SetUIConsolePlacement(int placement) = 0;
  virtual bool SetUIConsoleTitle(const std::string& title) = 0;
  virtual bool CloseUIConsole() = 0;
  virtual void SetPopupOnMessage(bool onWarning, bool onError, HWND parent, int placement) = 0;
  virtual void SetVerbosity(int verbosity) = 0;
  virtual int GetVerbosity() = 0;
  virtual void SetAssertOnError(bool assertOnError) = 0;
  virtual bool GetAssertOnError() = 0;

  // Wide formats: "%s" takes a narrow string and "%ls" a wide one.
  virtual void Print(int type, int level, const wchar_t* format, ...) = 0;
  virtual void Print(int type, int level, const char* format, ...) ORVEX_PRINTF_METHOD(4, 5) = 0;
  virtual void Debug(const wchar_t* format, ...) = 0;
  virtual void Debug(const char* format, ...) ORVEX_PRINTF_METHOD(2, 3) = 0;
  virtual void Verbose(const wchar_t* format, ...) = 0;
  virtual void Verbose(const char* format, ...) ORVEX_PRINTF_METHOD(2, 3) = 0;
  virtual void Info(const wchar_t* format, ...) = 0;
  virtual void Info(const char* format, ...) ORVEX_PRINTF_METHOD(2, 3) = 0;
  virtual void Warning(const wchar_t* format, ...) = 0;
  virtual void Warning(const char* format, ...) ORVEX_PRINTF_METHOD(2, 3) = 0;
  virtual void Error(const wchar_t* format, ...) = 0;
  virtual void Error(const char* format, ...) ORVEX_PRINTF_METHOD(2, 3) = 0;
  virtual void BlockBegin(int level, const wchar_t* format, ...) = 0;
  virtual void BlockBegin(int level, const char* format, ...) ORVEX_PRINTF_METHOD(3, 4) = 0;
  virtual void BlockEnd(int level, const wchar_t* format, ...) = 0;
  virtual void BlockEnd(int level, const char* format, ...) ORVEX_PRINTF_METHOD(3, 4) = 0;
};

// The process-wide manager, created on the first call; never null. Once it
// has been destroyed at unload, a manager that discards every message.
IMgrConsole* GetMgrConsole();

}  // namespace Orvex
