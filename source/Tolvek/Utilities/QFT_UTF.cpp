/*
 * Each free function does one step between wide text, code points and UTF-8 bytes, and CQFT_UTF
 * chains them and keeps the results in its record. SetWide stores the text and leaves the bytes to
 * the first GetUTF8 call, while SetUTF8 fills all forms at once. The steps that read do not check
 * the upper code point limit; the steps that write do. Pointers from the getters last until the
 * record is reset.
 */
#include "Utilities/QFT_UTF.h"

#include <cstring>
#include <string>

#include "Utilities/QFTCodePage.h"
#include "Utilities/QFTMemory.h"

namespace {
bool IsValidCodePoint(char32_t cp) { return cp <= 0x10FFFD && (cp < 0xD800 || cp > 0xDFFF); }
}  // namespace

// A null text counts as an empty one. On failure out still holds the code points read so far.
bool QFTUTF16ToUTF32(const wchar_t* text, std::vector<char32_t>& out) {
  out.clear();
  if (!text) return true;
  for (const wchar_t* p = text; *p; ++p) {
    const auto unit = static_cast<char32_t>(*p);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // The pair's second unit must be a low surrogate; taking any other
      // character would swallow it into a made-up code point.
      const auto second = static_cast<char32_t>(p[1]);
      // For a high surrogate at the end of the text the second unit is the terminator, which fails
      // this test too.
      if (second < 0xDC00 || second > 0xDFFF) return false;
      ++p;
      // Ten bits come from each unit: D83D DE00 gives F600, and adding 10000 makes it U+1F600.
      out.push_back((((unit & 0x3FF) << 10) | (second & 0x3FF)) + 0x10000);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    } else {
      out.push_back(unit);
    }
  }
  return true;
}

bool QFTUTF32ToUTF8(const std::vector<char32_t>& codePoints, std::vector<char>& out) {
  out.clear();
  // All code points are checked before any byte is made, so a failure leaves out empty.
  for (char32_t cp : codePoints)
    if (!IsValidCodePoint(cp)) return false;
  std::string bytes;
  for (char32_t cp : codePoints) QFTAppendUtf8(cp, bytes);
  out.assign(bytes.begin(), bytes.end());
  // The terminator is part of out, so its size is one more than the text length.
  out.push_back(0);
  return true;
}

void QFTUTF8ToUTF32(const char* text, std::vector<char32_t>& out) {
  out.clear();
  if (!text) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t length = std::strlen(text);
  size_t i = 0;
  while (i < length) {
    const unsigned char first = bytes[i];
    size_t sequence = 1;
    char32_t cp = first;
    // The first byte decides the length and gives the top bits: E2 82 AC starts with 2, becomes 82
    // and ends as U+20AC. A byte below C0 stands alone.
    if (first >= 0xF0)
      sequence = 4, cp = first & 0x07;
    else if (first >= 0xE0)
      sequence = 3, cp = first & 0x0F;
    else if (first >= 0xC0)
      sequence = 2, cp = first & 0x1F;
    // Continuation bytes beyond the end of the text carry no bits.
    for (size_t k = 1; k < sequence; ++k) {
      const char32_t bits = i + k < length ? (bytes[i + k] & 0x3F) : 0;
      cp = (cp << 6) | bits;
    }
    out.push_back(cp);
    // May step past the end after a cut-off sequence, which the loop condition handles.
    i += sequence;
  }
}

bool QFTUTF32ToWide(const std::vector<char32_t>& codePoints, CQFTString& out) {
  out.Empty();
  for (char32_t cp : codePoints)
    if (!IsValidCodePoint(cp)) return false;
  std::wstring wide(codePoints.begin(), codePoints.end());
  out = wide.c_str();
  return true;
}

CQFTString QFTWideCodePoints(const wchar_t* text) {
  std::wstring out;
  // An unpaired surrogate advances by one unit only, so the character after it is kept: D83D
  // followed by "A" gives U+FFFD and "A".
  for (const wchar_t* p = text; p && *p; ++p) {
    const auto unit = static_cast<char32_t>(*p);
    const auto second = static_cast<char32_t>(p[1]);
    if (unit >= 0xD800 && unit <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF) {
      const char32_t cp = (((unit & 0x3FF) << 10) | (second & 0x3FF)) + 0x10000;
      out.push_back(IsValidCodePoint(cp) ? static_cast<wchar_t>(cp) : L'\xFFFD');
      ++p;
    } else {
      out.push_back(IsValidCodePoint(unit) ? *p : L'\xFFFD');
    }
  }
  return CQFTString(out.c_str());
}

CQFT_UTF::CQFT_UTF() : m_record(new Record) {}

CQFT_UTF::~CQFT_UTF() {
  Reset();
  delete m_record;
}

void CQFT_UTF::Reset() {
  QFTMemFree(m_record->utf8);
  m_record->utf8 = nullptr;
  m_record->utf8Count = 0;
  QFTMemFree(m_record->utf32);
  m_record->utf32 = nullptr;
  m_record->codePoints = 0;
  m_record->wide.Empty();
}

void CQFT_UTF::SetWide(const CQFTString& text) {
  // The same storage means the text is already held, so the cached UTF-8 is still right and is
  // kept.
  if (static_cast<const wchar_t*>(text) == static_cast<const wchar_t*>(m_record->wide)) return;
  Reset();
  m_record->wide = text;
}

// Built once per text. UTF8Count stays 0 until this has succeeded, so call this first after
// SetWide.
const char* CQFT_UTF::GetUTF8() {
  if (m_record->utf8) return m_record->utf8;
  std::vector<char32_t> codePoints;
  if (!QFTUTF16ToUTF32(m_record->wide, codePoints)) return nullptr;
  std::vector<char> bytes;
  if (!QFTUTF32ToUTF8(codePoints, bytes)) return nullptr;
  m_record->utf8 = static_cast<char*>(QFTMemAlloc(bytes.size()));
  std::memcpy(m_record->utf8, bytes.data(), bytes.size());
  m_record->utf8Count = bytes.size() - 1;
  return m_record->utf8;
}

void CQFT_UTF::SetUTF8(const char* text) {
  // Reset would free the very bytes about to be read when a caller passes back the GetUTF8
  // pointer.
  if (text && text == m_record->utf8) return;
  Reset();
  if (!text) return;
  const size_t length = std::strlen(text);
  m_record->utf8 = static_cast<char*>(QFTMemAlloc(length + 1));
  std::memcpy(m_record->utf8, text, length + 1);
  m_record->utf8Count = length;
  std::vector<char32_t> codePoints;
  QFTUTF8ToUTF32(text, codePoints);
  m_record->utf32 = static_cast<char32_t*>(QFTMemAlloc((codePoints.size() + 1) * sizeof(char32_t)));
  // An empty vector may give a null data pointer, which memcpy must not receive.
  if (!codePoints.empty())
    std::memcpy(m_record->utf32, codePoints.data(), codePoints.size() * sizeof(char32_t));
  m_record->utf32[codePoints.size()] = 0;
  m_record->codePoints = codePoints.size();
  // The result can be ignored because a failure leaves the wide text empty.
  QFTUTF32ToWide(codePoints, m_record->wide);
}
