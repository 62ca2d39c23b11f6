#pragma once
// CQFTString: the plug-in's text type. Wide characters with a cached length,
// growth in steps (quadrupling up to 100000 characters, then 10000 at a time),
// case-insensitive equality, printf-style formatting where "%s" takes a narrow
// text and "%S" (or "%ls") a wide one, and the small text algorithms the
// variant and the XML tree need.

#include <cstdarg>
#include <cstdint>

class CQFTString {
 public:
  CQFTString();
  CQFTString(const CQFTString& other);
  CQFTString(CQFTString&& other) noexcept;
  CQFTString(const wchar_t* text);
  CQFTString(const char* text);
  explicit CQFTString(wchar_t c);
  explicit CQFTString(char c);
  CQFTString(const wchar_t* text, int n);
  ~CQFTString();

  CQFTString& operator=(const CQFTString& other);
  CQFTString& operator=(CQFTString&& other) noexcept;
  CQFTString& operator=(const wchar_t* text);
  CQFTString& operator=(const char* text);
  CQFTString& operator=(wchar_t c);
  CQFTString& operator=(char c);

  void Set(const wchar_t* text, int n);
  // Takes over a buffer from QFTMemAlloc; a length of -1 is counted.
  void Attach(wchar_t* buffer, int64_t length);
  // Hands the (always owned and terminated) buffer to the caller, who frees
  // it with QFTMemFree; the string is left empty.
  wchar_t* Detach();
  void Empty();

  int Length() const;
  bool IsEmpty() const;
  operator const wchar_t*() const { return m_text; }
  const wchar_t* PointerAt(int i) const;
  const wchar_t* RightPointer(int n) const;
  char GetAtAnsi(int i) const;
  void SetAtAnsi(int i, char c);
  wchar_t* GetBuffer(int n);
  wchar_t* GetBufferExact(int n);
  void InvalidateLength() { m_length = -1; }
  const char* AsMBCSString() const;
  uint32_t DataCRC() const;

  int Compare(const wchar_t* text) const;
  int CompareNoCase(const wchar_t* text) const;
  int CompareNoCase(const char* text) const;
  bool operator==(const wchar_t* text) const { return CompareNoCase(text) == 0; }
  bool operator!=(const wchar_t* text) const { return CompareNoCase(text) != 0; }
  bool operator==(const CQFTString& other) const { return CompareNoCase(other.m_text) == 0; }
  bool operator!=(const CQFTString& other) const { return CompareNoCase(other.m_text) != 0; }
  bool StartsWithNoCase(const CQFTString& prefix) const;

  void Append(const wchar_t* text, int n);
  CQFTString& operator+=(const CQFTString& other);
  CQFTString& operator+=(const wchar_t* text);
  CQFTString& operator+=(const char* text);
  CQFTString& operator+=(wchar_t c);

  int Insert(int position, wchar_t c, int count);
  int Insert(int position, const wchar_t* text);
  void Truncate(int n);
  void DeleteFront(int n);
  void MakeUpper();
  void MakeLower();
  void TrimLeft();
  void TrimRight();
  void TrimLeft(const wchar_t* set);
  void TrimRight(const wchar_t* set);
  void TrimRight(wchar_t c);
  int Replace(const wchar_t* oldText, const wchar_t* newText);

  int Count(wchar_t c) const;
  int ReverseFind(wchar_t c) const;
  CQFTString Mid(int start, int count) const;
  CQFTString Left(int n) const;

  void Format(const wchar_t* format, ...);
  void Format(const char* format, ...);
  void FormatV(const wchar_t* format, va_list args);
  void SetFromInt(int value);
  void SetFromFloat(float value);
  void SetFromDouble(double value);

  bool IsValidRealNumber() const;
  bool IsValidNumberList(int n) const;
  bool IsValid2dPoint() const { return IsValidNumberList(2); }
  bool IsValid3dPoint() const { return IsValidNumberList(3); }
  bool IsValid4dPoint() const { return IsValidNumberList(4); }
  bool IsValidMatrix() const { return IsValidNumberList(16); }

  bool NeedsXMLEncoding() const;
  void EncodeXML();
  void DecodeXML();

  // Marks a result returned by value; assignments clear the mark.
  void SetTemporary(bool temporary) { m_temporary = temporary; }
  bool IsTemporary() const { return m_temporary; }
  // Characters the buffer holds, terminator included (0 on the shared empty text).
  uint64_t Capacity() const { return m_capacity; }

 private:
  bool OnSharedEmpty() const;
  void Reserve(int64_t n);
  void ReserveExact(int64_t n);
  void Reallocate(uint64_t capacity);
  void FreeNarrow() const;
  void AssignText(const wchar_t* text, int64_t length);
  void TakeOver(CQFTString& other);
  int ComputeLength() const;

  wchar_t* m_text;
  mutable char* m_narrow;
  uint64_t m_capacity;
  mutable int64_t m_length;
  bool m_temporary;
};

bool operator==(const wchar_t* text, const CQFTString& s);
bool operator!=(const wchar_t* text, const CQFTString& s);
bool operator==(const char* text, const CQFTString& s);

CQFTString operator+(const CQFTString& a, const CQFTString& b);
CQFTString operator+(const CQFTString& a, const wchar_t* b);
CQFTString operator+(const CQFTString& a, const char* b);
CQFTString operator+(const CQFTString& a, wchar_t b);
CQFTString operator+(const wchar_t* a, const CQFTString& b);
CQFTString operator+(const char* a, const CQFTString& b);
CQFTString operator+(wchar_t a, const CQFTString& b);

CQFTString QFTFormat(const wchar_t* format, ...);
CQFTString QFTFormat(const char* format, ...);
