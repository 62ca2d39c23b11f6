#pragma once
// Opens a console block for the lifetime of a scope. Both texts are printed
// verbatim. Each copy ends the block once more when it is destroyed.

#include <string>

#include <Orvex/IMgrConsole.h>

namespace Orvex {

class AutoConsoleBlock {
 public:
  AutoConsoleBlock(IMgrConsole* console, IConsole::VerbosityLevel level, const std::string& beginText,
                   const std::string& endText)
      : m_console(console), m_level(level), m_endText(endText) {
    m_console->BlockBegin(m_level, "%s", beginText.c_str());
  }
  AutoConsoleBlock(const AutoConsoleBlock&) = default;
  AutoConsoleBlock& operator=(const AutoConsoleBlock&) = default;
  ~AutoConsoleBlock() { m_console->BlockEnd(m_level, "%s", m_endText.c_str()); }

 private:
  IMgrConsole* m_console;
  IConsole::VerbosityLevel m_level;
  std::string m_endText;
};

}  // namespace Orvex
