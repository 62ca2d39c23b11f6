// The API's compile log speaks of lines of the printed text; the graph
// tells the library author the library lines that printed them.

#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/LocationRange.h>
#include <Orvex/Effects/Syntax.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

namespace Orvex {
namespace Effects {

namespace {

const char kMarker[] = "String 0 Line ";
// More digits than this are not read: the line stays as the API wrote it.
const size_t kMaxDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The line with its location replaced, or the line itself when its number
// cannot be used.
std::string TranslateLine(const std::string& line, const VisitorPrintQvsl& printer) {
  const size_t marker = line.find(kMarker);
  if (marker == std::string::npos) return line;
  const size_t first = marker + sizeof kMarker - 1;
  size_t end = first;
  while (end < line.size() && IsDigit(line[end])) ++end;
  if (end == first || end == line.size() || end - first > kMaxDigits) return line;
  const int number = std::stoi(line.substr(first, end - first));
  if (number <= 0) return line;
  const Syntax* node = printer.GetSyntaxForLine(number);
  // The module stands for lines printed without a node of their own.
  if (node == nullptr || node->GetClass() == kClass_Module) return line;
  return LocationRangeToString(node->GetRange()) + line.substr(end);
}

}  // namespace

std::string Graph::TranslateErrorMessage(const std::string& message, const VisitorPrintQvsl& printer) {
  std::string translated;
  size_t start = !message.empty() && message[0] == '\n' ? 1 : 0;
  while (start < message.size()) {
    const size_t newline = message.find('\n', start);
    const size_t end = newline == std::string::npos ? message.size() : newline + 1;
    translated += TranslateLine(message.substr(start, end - start), printer);
    start = end;
  }
  return translated;
}

}  // namespace Effects
}  // namespace Orvex
