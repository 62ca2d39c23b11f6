/*
 * Prints a Result as one console error with its last line first, so the outermost message leads
 * and its causes follow.
 */
#include <Orvex/Effects/PrintResult.h>

#include <string>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Effects {

void PrintResult(const Result& result, IMgrConsole* console) {
  if (result.Empty() || console == nullptr) return;
  const auto& lines = result.GetLines();
  std::string text;
  // Lines "a", "b" and "c" come out as "c: b: a".
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line != lines.rbegin()) text += ": ";
    text += *line;
  }
  text += '\n';
  console->Error("%s", text.c_str());
}

}  // namespace Effects
}  // namespace Orvex
