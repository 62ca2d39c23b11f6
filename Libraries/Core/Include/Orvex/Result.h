#pragma once
// The ordered message lines an operation that can fail leaves for its caller.
// Lines are added innermost first: a step adds its detail, each enclosing step
// its context after it.

#include <string>
#include <vector>

#if defined(__GNUC__)
#define ORVEX_PRINTF_FUNCTION(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define ORVEX_PRINTF_FUNCTION(formatIndex, firstArg)
#endif

namespace Orvex {

class Result {
 public:
  // Appends the formatted text as the new last line; answers true.
  bool Add(const char* format, ...) ORVEX_PRINTF_FUNCTION(2, 3);
  // Appends every line of the other result in order; answers true.
  bool Add(const Result& other);

  size_t GetNumLines() const { return m_lines.size(); }
  const std::string& GetLine(size_t index) const { return m_lines[index]; }
  const std::vector<std::string>& GetLines() const { return m_lines; }
  bool Empty() const { return m_lines.empty(); }
  void Clear() { m_lines.clear(); }
  // Drops the lines added after the first numLines (a count taken earlier
  // with GetNumLines); a count at or beyond the end changes nothing.
  void CutBack(size_t numLines) {
    if (numLines < m_lines.size()) m_lines.resize(numLines);
  }
  // All lines joined, each followed by a line feed unless it ends with one.
  std::string ToString() const;

 private:
  std::vector<std::string> m_lines;
};

}  // namespace Orvex
