/*
 * Parses one already split line of the document format into typed values, and formats texts and
 * numbers for writing. A reader holds a cursor that moves forward one word at a time, so calls
 * must follow the order of the values on the line. The typed reads all draw on the same word fetch
 * and return false on failure, leaving the reason in the caller's string. The compound reads stop
 * at the first bad value, so their output may be partly filled.
 */
#pragma once
// Words of the document format: reading the values of one line and writing
// quoted texts and numbers.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include <ulvane/KvBasics.h>
#include <ulvane/KvPlane.h>
#include <ulvane/KvXform.h>

// Reads the values of one line after its keyword; failures leave the reason
// in the error text.
class LineReader {
 public:
  LineReader(const std::vector<std::string>& words, std::string& error) : m_words(words), m_error(error) {}
  bool More() const { return m_next < m_words.size(); }
  bool Word(std::string& out) {
    if (!More()) return Fail("a value is missing");
    out = m_words[m_next++];
    return true;
  }
  bool Double(double& out) {
    std::string w;
    if (!Word(w)) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(w.c_str(), &end);
    // An empty word needs its own test because the end pointer then sits on the terminator, as
    // after a full parse. "12x" fails because parsing stops at the x.
    if (w.empty() || *end || errno == ERANGE || !std::isfinite(out)) return Fail("not a number: " + w);
    return true;
  }
  // A number a float holds, so that it is written back as a number.
  bool Float(float& out) {
    double v = 0;
    if (!Double(v)) return false;
    // The word is already consumed, hence the index one back. 1e39 is a valid double but is
    // refused here, before the narrowing cast.
    if (std::fabs(v) > std::numeric_limits<float>::max()) return Fail("not a number in the float range: " + m_words[m_next - 1]);
    out = static_cast<float>(v);
    return true;
  }
  bool Int(int& out, long lo, long hi) {
    std::string w;
    if (!Word(w)) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end || errno == ERANGE || v < lo || v > hi) return Fail("not an integer in range: " + w);
    out = static_cast<int>(v);
    return true;
  }
  // Consumes the next word when it is `word`.
  bool Next(const char* word) {
    if (!More() || m_words[m_next] != word) return false;
    ++m_next;
    return true;
  }
  bool Flag(bool& out) {
    int v = 0;
    if (!Int(v, 0, 1)) return false;
    out = v != 0;
    return true;
  }
  bool Text(KV_wString& out) {
    std::string w;
    if (!Word(w)) return false;
    out = KV_wString(KV_Widen(w));
    return true;
  }
  bool Interval(KV_Interval& i) { return Double(i.m_t[0]) && Double(i.m_t[1]); }
  bool Xform(KV_Xform& x) {
    // Row by row: the seventh value, i = 6, lands in row 1, column 2.
    for (int i = 0; i < 16; ++i)
      if (!Double(x.m_xform[i / 4][i % 4])) return false;
    return true;
  }
  bool Point(KV_3dPoint& p) { return Double(p.x) && Double(p.y) && Double(p.z); }
  bool Vector(KV_3dVector& v) { return Double(v.x) && Double(v.y) && Double(v.z); }
  bool Color(KV_Color& c) {
    int r, g, b;
    if (!Int(r, 0, 255) || !Int(g, 0, 255) || !Int(b, 0, 255)) return false;
    c = KV_Color(r, g, b);
    return true;
  }
  bool Uuid(KV_UUID& id) {
    std::string w;
    if (!Word(w)) return false;
    if (!KV_UuidParse(w, id)) return Fail("not a uuid: " + w);
    return true;
  }
  bool Fail(const std::string& why) {
    m_error = why;
    return false;
  }

 private:
  // Held by reference, so the words and the error string must outlive the reader.
  const std::vector<std::string>& m_words;
  size_t m_next = 1;  // word 0 is the keyword
  std::string& m_error;
};

inline std::string Quote(const std::wstring& text) {
  std::string out = "\"";
  for (char c : KV_Narrow(text)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    // A line break would split the quoted text over two lines, so it becomes a space and is not
    // restored on reading.
    if (c == '\n' || c == '\r') c = ' ';
    out.push_back(c);
  }
  return out + "\"";
}

// Puts a separating space first. Seventeen significant digits let a finite double read back
// exactly; 0.1 is written as 0.10000000000000001.
inline void WriteNumber(std::ostream& out, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, " %.17g", v);
  out << buf;
}
