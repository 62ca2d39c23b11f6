/*
 * Collects formatted messages in order and joins them into one text in which each message ends
 * with a line feed.
 */
#include <Orvex/Result.h>

#include <cstdarg>

#include <Orvex/StringFormat.h>

namespace Orvex {

bool Result::Add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_lines.push_back(FormatStringV(format, args));
  va_end(args);
  return true;
}

bool Result::Add(const Result& other) {
  if (&other == this) {
    // Inserting a vector's own range into itself is not allowed, as growth invalidates the
    // iterators, hence the copy.
    std::vector<std::string> copy = m_lines;
    m_lines.insert(m_lines.end(), copy.begin(), copy.end());
  } else {
    m_lines.insert(m_lines.end(), other.m_lines.begin(), other.m_lines.end());
  }
  return true;
}

std::string Result::ToString() const {
  std::string out;
  for (const std::string& line : m_lines) {
    out += line;
    if (line.empty() || line.back() != '\n') out += '\n';
  }
  return out;
}

}  // namespace Orvex
