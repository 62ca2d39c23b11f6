#pragma once
// Collects the lines printed to the console manager while a test runs, at
// every verbosity level.

#include <string>
#include <vector>

#include <Orvex/IMgrConsole.h>

#include "../../../Core/Tests/Base/RecordingConsole.h"

class DebugLines {
 public:
  DebugLines() {
    Orvex::GetMgrConsole()->SetVerbosity(Orvex::IConsole::kDebug);
    Orvex::GetMgrConsole()->AddConsole(&_console);
  }
  ~DebugLines() { Orvex::GetMgrConsole()->RemoveConsole(&_console, false); }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const RecordedMessage& message : _console.messages) lines.push_back(message.text);
    return lines;
  }
  void Clear() { _console.messages.clear(); }

 private:
  RecordingConsole _console;
};
