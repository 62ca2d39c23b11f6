/*
 * Keeps a wide text in a heap block the string owns, or points at one shared read-only empty text
 * when it has no block. Assignment copies through AssignText or moves a block between strings
 * through TakeOver, Detach and Attach. Code that lengthens the text calls Reserve before it
 * writes, which also swaps the shared text for an owned block. The length is cached, with -1
 * meaning it must be counted again, so a caller that changes the length through GetBuffer has to
 * call InvalidateLength afterwards.
 */
#include "Utilities/QFTString.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

#include "Utilities/QFTCRC.h"
#include "Utilities/QFTCodePage.h"
#include "Utilities/QFTMemory.h"
#include "Utilities/QFTUTF16.h"

namespace {

// The one read-only empty text every string without storage points at.
const wchar_t kSharedEmpty[1] = {0};

// The cast only lets m_text point here. The shared text must not be written or freed, so Empty,
// Reallocate, Attach, Detach and the destructor test for it first.
wchar_t* SharedEmpty() { return const_cast<wchar_t*>(kSharedEmpty); }

const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : kSharedEmpty; }

int64_t TextLength(const wchar_t* text) { return text ? static_cast<int64_t>(std::wcslen(text)) : 0; }

int CompareIgnoringCase(const wchar_t* a, const wchar_t* b) {
  // Walks both texts to the first difference in lower case. A text that ends early sorts first
  // because its terminator, 0, is the lowest value; "Ab" and "aB" give 0.
  for (;; ++a, ++b) {
    const auto la = static_cast<wint_t>(std::towlower(static_cast<wint_t>(*a)));
    const auto lb = static_cast<wint_t>(std::towlower(static_cast<wint_t>(*b)));
    if (la != lb) return la < lb ? -1 : 1;
    if (*a == 0) return 0;
  }
}

// wcschr also finds the terminator, so 0 has to be ruled out first.
bool InSet(const wchar_t* set, wchar_t c) { return c != 0 && std::wcschr(set, c) != nullptr; }

}  // namespace

CQFTString::CQFTString()
    : m_text(SharedEmpty()), m_narrow(nullptr), m_capacity(0), m_length(0), m_temporary(false) {}

// The members start as a string with no block and an uncounted length because the assignment in
// the body reads them; it leaves m_text non-null even when other is empty.
CQFTString::CQFTString(const CQFTString& other)
    : m_text(nullptr), m_narrow(nullptr), m_capacity(0), m_length(-1), m_temporary(false) {
  *this = other;
}

CQFTString::CQFTString(CQFTString&& other) noexcept
    : m_text(nullptr), m_narrow(nullptr), m_capacity(0), m_length(-1), m_temporary(false) {
  TakeOver(other);
}

CQFTString::CQFTString(const wchar_t* text)
    : m_text(nullptr), m_narrow(nullptr), m_capacity(0), m_length(-1), m_temporary(false) {
  *this = text;
}

CQFTString::CQFTString(const char* text)
    : m_text(nullptr), m_narrow(nullptr), m_capacity(0), m_length(-1), m_temporary(false) {
  *this = text;
}

CQFTString::CQFTString(wchar_t c)
    : m_text(nullptr), m_narrow(nullptr), m_capacity(0), m_length(-1), m_temporary(false) {
  *this = c;
}

CQFTString::CQFTString(char c)
    : m_text(nullptr), m_narrow(nullptr), m_capacity(0), m_length(-1), m_temporary(false) {
  *this = c;
}

CQFTString::CQFTString(const wchar_t* text, int n)
    : m_text(nullptr), m_narrow(nullptr), m_capacity(0), m_length(-1), m_temporary(false) {
  if (n < 0) n = 0;
  // With no block yet, Reserve allocates even for n = 0, so the terminator written below never
  // lands on the shared empty text.
  Reserve(n);
  int copied = 0;
  if (text)
    while (copied < n && text[copied] != 0) {
      m_text[copied] = text[copied];
      ++copied;
    }
  m_text[copied] = 0;
  m_length = copied;
}

CQFTString::~CQFTString() {
  if (m_text && !OnSharedEmpty()) QFTMemFree(m_text);
  FreeNarrow();
}

bool CQFTString::OnSharedEmpty() const { return m_text == kSharedEmpty; }

void CQFTString::FreeNarrow() const {
  QFTMemFree(m_narrow);
  m_narrow = nullptr;
}

void CQFTString::Reallocate(uint64_t capacity) {
  // The shared text can't be passed to the reallocation, so a first block is allocated and
  // terminated here; an owned block is resized with its text.
  if (!m_text || OnSharedEmpty()) {
    m_text = static_cast<wchar_t*>(QFTMemAlloc(capacity * sizeof(wchar_t)));
    m_text[0] = 0;
  } else {
    m_text = static_cast<wchar_t*>(QFTMemRealloc(m_text, capacity * sizeof(wchar_t)));
  }
  m_capacity = capacity;
}

void CQFTString::Reserve(int64_t n) {
  if (n < 0) n = 0;
  // The capacity counts the terminator and is 0 on the shared text, so even Reserve(0) yields a
  // writable block there. When growth is needed, asking for 10 gives 33, for 40 gives 161 and for
  // 200000 gives 210001.
  if (static_cast<uint64_t>(n) + 1 <= m_capacity) return;
  uint64_t capacity;
  if (n < 32)
    capacity = 33;
  else if (n > 100000)
    capacity = static_cast<uint64_t>(n) + 10001;
  else
    capacity = 4 * static_cast<uint64_t>(n) + 1;
  Reallocate(capacity);
}

void CQFTString::ReserveExact(int64_t n) {
  if (n < 0) n = 0;
  if (static_cast<uint64_t>(n) + 1 <= m_capacity) return;
  Reallocate(static_cast<uint64_t>(n) + 1);
}

void CQFTString::Empty() {
  m_length = 0;
  // An owned block is kept, with its capacity, for the next text.
  if (!m_text)
    m_text = SharedEmpty();
  else if (!OnSharedEmpty())
    m_text[0] = 0;
}

void CQFTString::AssignText(const wchar_t* text, int64_t length) {
  Reserve(length + 1);
  std::memmove(m_text, text, static_cast<size_t>(length) * sizeof(wchar_t));
  m_text[length] = 0;
  m_length = length;
}

void CQFTString::TakeOver(CQFTString& other) {
  if (other.IsEmpty()) {
    Empty();
    return;
  }
  // Detach resets the length of other, so it is read before the block is handed over.
  const int64_t length = other.Length();
  Attach(other.Detach(), length);
}

CQFTString& CQFTString::operator=(const CQFTString& other) {
  m_temporary = false;
  if (this == &other) return *this;
  if (other.IsEmpty()) {
    Empty();
    return *this;
  }
  AssignText(other.m_text, other.Length());
  return *this;
}

CQFTString& CQFTString::operator=(CQFTString&& other) noexcept {
  m_temporary = false;
  if (this != &other) TakeOver(other);
  return *this;
}

CQFTString& CQFTString::operator=(const wchar_t* text) {
  m_temporary = false;
  if (!text || text == kSharedEmpty || text[0] == 0) {
    Empty();
    return *this;
  }
  // This test minds case, unlike ==, because assigning "ABC" over "abc" must still change the
  // text. Returning here also covers a string that is assigned its own text.
  if (m_text && std::wcscmp(m_text, text) == 0) return *this;
  AssignText(text, TextLength(text));
  return *this;
}

CQFTString& CQFTString::operator=(const char* text) {
  m_temporary = false;
  if (!text) {
    Empty();
    return *this;
  }
  std::wstring wide;
  QFTAnsiToWide(text, std::strlen(text), wide);
  Reserve(static_cast<int64_t>(std::strlen(text)));
  AssignText(wide.c_str(), static_cast<int64_t>(wide.size()));
  return *this;
}

CQFTString& CQFTString::operator=(wchar_t c) {
  // A character of 0 makes an empty text, which ends in Empty.
  const wchar_t text[2] = {c, 0};
  return *this = static_cast<const wchar_t*>(text);
}

CQFTString& CQFTString::operator=(char c) { return *this = QFTAnsiToWideChar(c); }

void CQFTString::Set(const wchar_t* text, int n) {
  // Exactly n characters are copied with no look for a terminator, so text must have that many.
  if (n < 0) n = 0;
  AssignText(text, n);
}

void CQFTString::Attach(wchar_t* buffer, int64_t length) {
  if (m_text && !OnSharedEmpty()) QFTMemFree(m_text);
  FreeNarrow();
  m_text = buffer;
  m_length = length == -1 ? TextLength(buffer) : length;
  // The real size of the block isn't known here, so just the text and its terminator are counted.
  // A larger block is therefore resized sooner than it would have to be.
  m_capacity = static_cast<uint64_t>(m_length) + 1;
}

wchar_t* CQFTString::Detach() {
  // The caller frees the result, so a string without a block hands out a fresh one-character block
  // and never the shared text.
  if (!m_text || OnSharedEmpty()) {
    m_text = static_cast<wchar_t*>(QFTMemAlloc(sizeof(wchar_t)));
    m_text[0] = 0;
  }
  wchar_t* buffer = m_text;
  FreeNarrow();
  m_text = SharedEmpty();
  m_capacity = 0;
  m_length = 0;
  return buffer;
}

// m_length is mutable so that the const Length can fill the cache.
int CQFTString::ComputeLength() const {
  m_length = TextLength(m_text);
  return static_cast<int>(m_length);
}

int CQFTString::Length() const { return m_length == -1 ? ComputeLength() : static_cast<int>(m_length); }

bool CQFTString::IsEmpty() const { return !m_text || m_text[0] == 0; }

const wchar_t* CQFTString::PointerAt(int i) const {
  // An index outside 0 to Length falls back to the start; Length itself is allowed and gives the
  // terminator.
  if (i < 0 || i > Length()) i = 0;
  return m_text + i;
}

const wchar_t* CQFTString::RightPointer(int n) const {
  const int length = Length();
  if (n < 0) n = 0;
  // For "abcdef", 2 points at "ef", while 6 or more gives the whole text.
  if (n >= length) return m_text;
  return m_text + (length - n);
}

char CQFTString::GetAtAnsi(int i) const { return QFTWideToAnsiChar(m_text[i]); }

void CQFTString::SetAtAnsi(int i, char c) {
  m_text[i] = QFTAnsiToWideChar(c);
}

// The block has room for n characters plus the terminator. It may have moved, so pointers taken
// earlier must not be used.
wchar_t* CQFTString::GetBuffer(int n) {
  Reserve(n);
  return m_text;
}

wchar_t* CQFTString::GetBufferExact(int n) {
  ReserveExact(n);
  return m_text;
}

const char* CQFTString::AsMBCSString() const {
  std::string narrow;
  QFTWideToAnsi(m_text, static_cast<size_t>(Length()), narrow);
  // The string owns the narrow copy. It is replaced only when the conversion differs, so repeated
  // calls on an unchanged text return the same pointer; after a change, the next call frees the
  // old one.
  if (!m_narrow || narrow != m_narrow) {
    FreeNarrow();
    m_narrow = static_cast<char*>(QFTMemAlloc(narrow.size() + 1));
    std::memcpy(m_narrow, narrow.c_str(), narrow.size() + 1);
  }
  return m_narrow;
}

uint32_t CQFTString::DataCRC() const {
  // Empty text has this fixed value. Other text is hashed as UTF-16LE without the terminator, so
  // the size of wchar_t plays no part; case does, although == ignores it.
  if (IsEmpty()) return 0x1234;
  const std::string bytes = QFTToUTF16LE(m_text, static_cast<size_t>(Length()));
  return QFTCRC32(bytes.data(), bytes.size());
}

int CQFTString::Compare(const wchar_t* text) const {
  // Orders by unsigned character value and minds case, so "B" (66) comes before "a" (97).
  const wchar_t* a = m_text;
  const wchar_t* b = OrEmpty(text);
  for (;; ++a, ++b) {
    const auto ua = static_cast<uint32_t>(*a);
    const auto ub = static_cast<uint32_t>(*b);
    if (ua != ub) return ua < ub ? -1 : 1;
    if (ua == 0) return 0;
  }
}

int CQFTString::CompareNoCase(const wchar_t* text) const { return CompareIgnoringCase(m_text, OrEmpty(text)); }

int CQFTString::CompareNoCase(const char* text) const {
  std::wstring wide;
  if (text) QFTAnsiToWide(text, std::strlen(text), wide);
  return CompareIgnoringCase(m_text, wide.c_str());
}

bool CQFTString::StartsWithNoCase(const CQFTString& prefix) const {
  const int n = prefix.Length();
  // An empty prefix matches nothing, not everything.
  if (n == 0 || n > Length()) return false;
  return CQFTString(m_text, n).CompareNoCase(prefix.m_text) == 0;
}

bool operator==(const wchar_t* text, const CQFTString& s) { return s == text; }
bool operator!=(const wchar_t* text, const CQFTString& s) { return s != text; }
bool operator==(const char* text, const CQFTString& s) { return s.CompareNoCase(text) == 0; }

void CQFTString::Append(const wchar_t* text, int n) {
  if (!text || text[0] == 0 || n <= 0) return;
  const int length = Length();
  // Reserve may move the block and leave text dangling, so a piece of this string is copied first.
  // The copy lies elsewhere, so the inner call takes the plain path; s += s works this way.
  if (text >= m_text && text <= m_text + length) {
    const CQFTString copy(text, n);
    Append(copy.m_text, copy.Length());
    return;
  }
  Reserve(static_cast<int64_t>(length) + n);
  std::memcpy(m_text + length, text, static_cast<size_t>(n) * sizeof(wchar_t));
  m_text[length + n] = 0;
  m_length = length + n;
}

CQFTString& CQFTString::operator+=(const CQFTString& other) {
  Append(other.m_text, other.Length());
  return *this;
}

CQFTString& CQFTString::operator+=(const wchar_t* text) {
  Append(text, static_cast<int>(TextLength(text)));
  return *this;
}

CQFTString& CQFTString::operator+=(const char* text) { return *this += CQFTString(text); }

CQFTString& CQFTString::operator+=(wchar_t c) {
  const wchar_t text[2] = {c, 0};
  Append(text, 1);
  return *this;
}

namespace {
// left is a copy, so appending to it leaves the caller's operand as it was.
CQFTString Concatenate(CQFTString left, const CQFTString& right) {
  left += right;
  left.SetTemporary(true);
  return left;
}
}  // namespace

CQFTString operator+(const CQFTString& a, const CQFTString& b) { return Concatenate(a, b); }
CQFTString operator+(const CQFTString& a, const wchar_t* b) { return Concatenate(a, CQFTString(b)); }
CQFTString operator+(const CQFTString& a, const char* b) { return Concatenate(a, CQFTString(b)); }
CQFTString operator+(const CQFTString& a, wchar_t b) { return Concatenate(a, CQFTString(b)); }
CQFTString operator+(const wchar_t* a, const CQFTString& b) { return Concatenate(CQFTString(a), b); }
CQFTString operator+(const char* a, const CQFTString& b) { return Concatenate(CQFTString(a), b); }
CQFTString operator+(wchar_t a, const CQFTString& b) { return Concatenate(CQFTString(a), b); }

int CQFTString::Insert(int position, wchar_t c, int count) {
  // A count below 1 gives an empty text, so the other Insert changes nothing and returns the old
  // length.
  std::wstring text(count > 0 ? static_cast<size_t>(count) : 0, c);
  return Insert(position, text.c_str());
}

int CQFTString::Insert(int position, const wchar_t* text) {
  const int length = Length();
  const int n = static_cast<int>(TextLength(text));
  if (position < 0) position = 0;
  if (position > length) position = length;
  if (n == 0) return length;
  const CQFTString inserted(text, n);  // the text may lie in this buffer
  Reserve(static_cast<int64_t>(length) + n);
  // The tail moves together with its terminator, hence the + 1, and the two ranges may overlap.
  // Inserting "XY" at 2 in "abcd" shifts three characters to index 4 and gives "abXYcd" with
  // length 6.
  std::memmove(m_text + position + n, m_text + position,
               static_cast<size_t>(length - position + 1) * sizeof(wchar_t));
  std::memcpy(m_text + position, inserted.m_text, static_cast<size_t>(n) * sizeof(wchar_t));
  m_length = length + n;
  return length + n;
}

void CQFTString::Truncate(int n) {
  if (n <= 0) {
    Empty();
    return;
  }
  // The terminator is written only for a real cut, so the shared empty text is not touched.
  if (n < Length()) {
    m_text[n] = 0;
    m_length = n;
  }
}

void CQFTString::DeleteFront(int n) {
  if (n < 0) n = 0;
  const int length = Length();
  // A count beyond the length leaves the text as it is; a count equal to it moves just the
  // terminator and so empties the text.
  if (n == 0 || n > length) return;
  std::memmove(m_text, m_text + n, static_cast<size_t>(length - n + 1) * sizeof(wchar_t));
  m_length = length - n;
}

void CQFTString::MakeUpper() {
  if (IsEmpty()) return;
  // Each character is replaced by exactly one other, so the cached length stays right.
  for (wchar_t* p = m_text; *p; ++p) *p = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*p)));
}

void CQFTString::MakeLower() {
  if (IsEmpty()) return;
  for (wchar_t* p = m_text; *p; ++p) *p = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*p)));
}

void CQFTString::TrimLeft() {
  int i = 0;
  const int length = Length();
  while (i < length && std::iswspace(static_cast<wint_t>(m_text[i]))) ++i;
  DeleteFront(i);
}

void CQFTString::TrimRight() {
  int length = Length();
  while (length > 0 && std::iswspace(static_cast<wint_t>(m_text[length - 1]))) --length;
  Truncate(length);
}

void CQFTString::TrimLeft(const wchar_t* set) {
  if (!set || set[0] == 0) return;
  int i = 0;
  const int length = Length();
  while (i < length && InSet(set, m_text[i])) ++i;
  DeleteFront(i);
}

void CQFTString::TrimRight(const wchar_t* set) {
  if (!set || set[0] == 0) return;
  int length = Length();
  while (length > 0 && InSet(set, m_text[length - 1])) --length;
  Truncate(length);
}

void CQFTString::TrimRight(wchar_t c) {
  // A character of 0 gives an empty set, and nothing is trimmed.
  const wchar_t set[2] = {c, 0};
  TrimRight(set);
}

int CQFTString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  if (IsEmpty() || !oldText || oldText[0] == 0) return 0;
  const int oldLength = static_cast<int>(TextLength(oldText));
  // Both texts may lie in this buffer, which growing can move.
  const CQFTString from(oldText, oldLength);
  const CQFTString to(OrEmpty(newText));
  const int newLength = to.Length();
  const int difference = newLength - oldLength;
  int replaced = 0;
  int position = 0;
  for (;;) {
    const wchar_t* found = oldLength == 1 ? std::wcschr(m_text + position, from.m_text[0])
                                          : std::wcsstr(m_text + position, from.m_text);
    if (!found) break;
    // The match is kept as an index because the Reserve below may move the block and leave found
    // dangling.
    const int i = static_cast<int>(found - m_text);
    const int length = Length();
    if (difference != 0) {
      if (difference > 0) Reserve(static_cast<int64_t>(length) + difference + 1);
      // Replacing "a" by "aa" in "aba": the match at 0 moves "ba" and its terminator from 1 to 2,
      // giving "aaba"; the search goes on at 2, matches at 3 and ends with "aabaa" and a result of
      // 2.
      std::memmove(m_text + i + newLength, m_text + i + oldLength,
                   static_cast<size_t>(length - i - oldLength + 1) * sizeof(wchar_t));
      m_length = length + difference;
    }
    std::memcpy(m_text + i, to.m_text, static_cast<size_t>(newLength) * sizeof(wchar_t));
    // The search resumes after the new text, so a newText that contains oldText can't keep the
    // loop running for ever.
    position = i + newLength;
    ++replaced;
  }
  return replaced;
}

int CQFTString::Count(wchar_t c) const {
  int count = 0;
  for (const wchar_t* p = m_text; *p; ++p)
    if (*p == c) ++count;
  return count;
}

int CQFTString::ReverseFind(wchar_t c) const {
  for (int i = Length() - 1; i >= 0; --i)
    if (m_text[i] == c) return i;
  return -1;
}

CQFTString CQFTString::Mid(int start, int count) const {
  const int length = Length();
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  CQFTString result;
  if (start < length) {
    // Comparing with what is left avoids adding start and count, which could overflow. Mid(4, 10)
    // of "abcdef" takes 2 characters, "ef"; a start at or past the end gives an empty result.
    if (count > length - start) count = length - start;
    result.Set(m_text + start, count);
  }
  result.SetTemporary(true);
  return result;
}

CQFTString CQFTString::Left(int n) const { return Mid(0, n); }

bool CQFTString::IsValidRealNumber() const {
  if (IsEmpty()) return false;
  int points = 0;
  int exponents = 0;
  bool seenText = false;
  bool spaceAfterText = false;
  for (const wchar_t* p = m_text; *p; ++p) {
    const wchar_t c = *p;
    if (std::iswspace(static_cast<wint_t>(c))) {
      // White space may surround the number but not split it: " 12 " passes, while "1 2" fails at
      // the 2.
      if (seenText) spaceAfterText = true;
      continue;
    }
    if (spaceAfterText) return false;
    seenText = true;
    // Point and comma share one count, so "1,5" passes and "1.2,3" does not.
    if (c == L'.' || c == L',')
      ++points;
    else if (c == L'e' || c == L'E')
      ++exponents;
    else if (!(c >= L'0' && c <= L'9') && c != L'-' && c != L'+')
      return false;
  }
  return points <= 1 && exponents <= 1;
}

bool CQFTString::IsValidNumberList(int n) const {
  if (IsEmpty() || n < 1) return false;
  // A single number may have a decimal comma; from two numbers on, a comma separates.
  if (n == 1) return IsValidRealNumber();
  // The added comma ends the last number like the others: "1.5, 2" becomes "1.5, 2," and splits
  // into "1.5" and " 2". An empty part fails because IsValidRealNumber rejects empty text.
  const CQFTString list = *this + L",";
  const wchar_t* part = list.m_text;
  for (int i = 0; i < n; ++i) {
    const wchar_t* comma = std::wcschr(part, L',');
    if (!comma) return false;
    const CQFTString number(part, static_cast<int>(comma - part));
    if (!number.IsValidRealNumber()) return false;
    part = comma + 1;
  }
  return true;
}

bool CQFTString::NeedsXMLEncoding() const {
  if (IsEmpty()) return false;
  return std::wcspbrk(m_text, L"&\"'<>") != nullptr;
}

void CQFTString::EncodeXML() {
  if (IsEmpty()) return;
  // The ampersand must go first; done later, it would encode the ones just added and turn "<" into
  // "&amp;lt;".
  Replace(L"&", L"&amp;");
  Replace(L"\"", L"&quot;");
  Replace(L"'", L"&apos;");
  Replace(L"<", L"&lt;");
  Replace(L">", L"&gt;");
}

void CQFTString::DecodeXML() {
  if (IsEmpty() || !std::wcschr(m_text, L'&')) return;
  Replace(L"&quot;", L"\"");
  Replace(L"&apos;", L"'");
  Replace(L"&lt;", L"<");
  Replace(L"&gt;", L">");
  // The ampersand must go last, so that "&amp;lt;" decodes to "&lt;" and not on to "<".
  Replace(L"&amp;", L"&");
}
