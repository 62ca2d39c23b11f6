#pragma once
// A console receives finished message texts from the console manager.

namespace Orvex {

// Base of the consoles' sub-interfaces (window, file, remote).
class InterfaceBase {
 public:
  enum InterfaceType { kUIConsoleInterface = 0, kFileConsoleInterface = 1, kRemoteConsoleInterface = 2 };

  virtual ~InterfaceBase() {}
  virtual int GetType() = 0;
};

class IConsole {
 public:
  enum VerbosityLevel { kSilent = 0, kError = 1, kWarning = 2, kInfo = 3, kVerbose = 4, kDebug = 5 };
  enum MessageType { kMessage = 0, kBlockBegin = 1, kBlockEnd = 2 };

  virtual ~IConsole() {}
  // The console's sub-interface of that type, or null.
  virtual InterfaceBase* GetInterface(int type) { return nullptr; }
  // Receives one finished message. Each console filters by the manager's
  // verbosity itself.
  virtual void Print(int type, int level, const char* text) = 0;
};

}  // namespace Orvex
