/*
 * Registers a recording console with the process-wide manager for the object's lifetime and hands
 * back the recorded texts, either all of them or those of one level.
 */
#pragma once
// Collects the lines printed to the process-wide console manager while a test
// runs, with their levels, at every verbosity.

#include <string>
#include <vector>

#include <Orvex/IMgrConsole.h>

#include "../../../Core/Tests/Base/RecordingConsole.h"

class ConsoleLines {
 public:
  ConsoleLines() {
    Orvex::GetMgrConsole()->SetVerbosity(Orvex::IConsole::kDebug);
    Orvex::GetMgrConsole()->AddConsole(&_console);
  }
  // The manager holds the address of the member console, so it must be removed before that member
  // is destroyed. For the same reason copying is disabled.
  ~ConsoleLines() { Orvex::GetMgrConsole()->RemoveConsole(&_console, false); }
  ConsoleLines(const ConsoleLines&) = delete;
  ConsoleLines& operator=(const ConsoleLines&) = delete;

  std::vector<std::string> Lines() const { return Filter(-1); }
  std::vector<std::string> Lines(int level) const { return Filter(level); }
  void Clear() { _console.messages.clear(); }

 private:
  // Any negative level selects all messages; otherwise the level must match exactly.
  std::vector<std::string> Filter(int level) const {
    std::vector<std::string> lines;
    for (const RecordedMessage& message : _console.messages)
      if (level < 0 || message.level == level) lines.push_back(message.text);
    return lines;
  }
  RecordingConsole _console;
};
