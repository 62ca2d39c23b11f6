#pragma once
// Converts between the library's wide text and UTF-8, through UTF-32. Wide
// text may hold either one character per code point or UTF-16 surrogate pairs;
// both read the same. Text converted back from UTF-8 holds one character per
// code point. An unpaired surrogate or a code point above U+10FFFD makes a
// conversion fail.

#include <cstddef>
#include <vector>

#include "Utilities/QFTString.h"

class CQFT_UTF {
 public:
  CQFT_UTF();
  virtual ~CQFT_UTF();
  CQFT_UTF(const CQFT_UTF&) = delete;
  CQFT_UTF& operator=(const CQFT_UTF&) = delete;

  void SetWide(const CQFTString& text);
  // The UTF-8 form (terminated), or null when the text cannot be converted.
  const char* GetUTF8();
  // Bytes of GetUTF8 without the terminator.
  size_t UTF8Count() const { return m_record->utf8Count; }
  // Holds the wide form of a terminated UTF-8 text; the wide text stays empty
  // when it cannot be converted.
  void SetUTF8(const char* text);
  const wchar_t* GetWide() const { return m_record->wide; }

 private:
  struct Record {
    char* utf8 = nullptr;
    size_t utf8Count = 0;
    CQFTString wide;
    char32_t* utf32 = nullptr;
    size_t codePoints = 0;
  };
  void Reset();
  Record* m_record;
};

// The individual steps, exposed for the code that stores UTF-8 records.
// Each answers false when the input cannot be converted.
bool QFTUTF16ToUTF32(const wchar_t* text, std::vector<char32_t>& out);
bool QFTUTF32ToUTF8(const std::vector<char32_t>& codePoints, std::vector<char>& out);
void QFTUTF8ToUTF32(const char* text, std::vector<char32_t>& out);
bool QFTUTF32ToWide(const std::vector<char32_t>& codePoints, CQFTString& out);
// The text with one character per code point (surrogate pairs joined) and
// U+FFFD for every character a conversion would refuse (an unpaired
// surrogate, a code point above U+10FFFD).
CQFTString QFTWideCodePoints(const wchar_t* text);
