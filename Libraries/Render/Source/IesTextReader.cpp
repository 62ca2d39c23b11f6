/*
 * Reads a private copy of the text through one cursor that lines and numbers share, so a caller
 * can take header lines first and values after them. Values may run across line ends.
 */
#include "IesTextReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Orvex::Render {

// Stops at the first NUL or at size; null text reads as empty.
IesTextReader::IesTextReader(const char* text, size_t size) {
  const size_t length = text ? strnlen(text, size) : 0;
  m_text.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\r') {
      m_text += '\n';
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    } else {
      m_text += text[i];
    }
  }
}

IesTextReader::Result IesTextReader::ReadLine(std::string& line) {
  if (m_pos >= m_text.size()) return kEnd;
  const size_t end = m_text.find('\n', m_pos);
  const size_t stop = end == std::string::npos ? m_text.size() : end;
  line.assign(m_text, m_pos, stop - m_pos);
  // A final line end adds no empty line after it.
  m_pos = end == std::string::npos ? m_text.size() : end + 1;
  return kOk;
}

IesTextReader::Result IesTextReader::ReadToken(double& value) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; };
  while (m_pos < m_text.size() && isSpace(m_text[m_pos])) ++m_pos;
  if (m_pos >= m_text.size()) return kEnd;
  size_t end = m_pos;
  while (end < m_text.size() && !isSpace(m_text[end])) ++end;
  const std::string token(m_text, m_pos, end - m_pos);
  // The cursor moves past a bad token too, so a retry reads the next one.
  m_pos = end;
  char* stop = nullptr;
  value = std::strtod(token.c_str(), &stop);
  if (stop == token.c_str() || *stop != '\0' || !std::isfinite(value)) return kBad;
  return kOk;
}

IesTextReader::Result IesTextReader::ReadFloat(float& value) {
  double d = 0.0;
  const Result r = ReadToken(d);
  if (r == kOk) value = static_cast<float>(d);
  return r;
}

IesTextReader::Result IesTextReader::ReadInt(int& value) {
  double d = 0.0;
  const Result r = ReadToken(d);
  if (r != kOk) return r;
  // Accepts 3.0 or 1e2 but not 2.5. The range is checked first because casting an oversized double
  // is undefined.
  if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return kBad;
  value = static_cast<int>(d);
  return kOk;
}

}  // namespace Orvex::Render
