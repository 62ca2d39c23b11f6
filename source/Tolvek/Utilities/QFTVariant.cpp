/*
 * Holds one value at a time in a union, a text member or an owned buffer, with m_type saying which
 * applies. Setters drop the old buffer where it no longer applies and then set the type; the As
 * reads convert on request and give zero, false or an empty value where no conversion exists. A
 * string marked pending goes through ResolvePendingType at the start of a typed read, which may
 * rewrite the variant, so reads are not const. AsString reuses the text member as its output area,
 * and both DataCRC and assignment are built on these reads.
 */
#include "Utilities/QFTVariant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "Utilities/QFTTimeText.h"
#include "Utilities/QFTUuid.h"
#include "Utilities/QFT_XMLException.h"

namespace {

// The zeros that the pointer forms hand out for values that are not points;
// rewritten on every such call.
double* SharedZeros() {
  // Sixteen doubles are enough for the largest read, a matrix. GetDoubles tells failure by this
  // address differing from the variant's own value area.
  static double zeros[16];
  std::memset(zeros, 0, sizeof zeros);
  return zeros;
}

// Emptied again on each call, so a change made through an earlier reference does not show up in a
// later null read.
const CQFTString& SharedEmptyText() {
  static CQFTString empty;
  empty.Empty();
  return empty;
}

// Lets assignment refuse a bad source before it changes the target. A new type needs an entry here
// as well as in the switches below.
bool IsKnownType(int32_t type) {
  switch (type) {
    case CQFTVariant::kInteger:
    case CQFTVariant::kFloat:
    case CQFTVariant::kDouble:
    case CQFTVariant::k3dPoint:
    case CQFTVariant::kString:
    case CQFTVariant::kBool:
    case CQFTVariant::kMatrix:
    case CQFTVariant::kNull:
    case CQFTVariant::k2dPoint:
    case CQFTVariant::kColor:
    case CQFTVariant::kUuid:
    case CQFTVariant::kTime:
    case CQFTVariant::kBuffer:
    case CQFTVariant::k4dPoint:
      return true;
    default:
      return false;
  }
}

bool IsTrueText(const CQFTString& text) { return text == L"true" || text == L"t"; }

// The C library's decimal reading of the start of a text, held to the int range.
int ReadInt(const CQFTString& text) {
  // The 64-bit read leaves room for the range tests: "3000000000" is read whole and then held to
  // 2147483647. "12abc" gives 12, and text without a leading number gives 0.
  const long long value = std::wcstoll(text, nullptr, 10);
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Truncation toward zero held to the int range (NaN reads as 0).
int TruncateToInt(double value) {
  // Converting NaN or an out-of-range double to int is undefined in C++, so these tests must come
  // before the cast. 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Reads the leading number and ignores what follows, so "1.5x" gives 1.5; text that starts with no
// number gives 0.
double ReadDouble(const CQFTString& text) { return std::atof(text.AsMBCSString()); }

}  // namespace

// Starts as a string without a buffer. The other constructors delegate here first because their
// setters call DeleteBuffer, which needs m_buffer to be null or owned.
CQFTVariant::CQFTVariant() : m_type(kString), m_typePending(false), m_buffer(nullptr) {}

CQFTVariant::CQFTVariant(int value) : CQFTVariant() { SetInteger(value); }
CQFTVariant::CQFTVariant(float value) : CQFTVariant() { SetFloat(value); }
CQFTVariant::CQFTVariant(bool value) : CQFTVariant() { SetBool(value); }
CQFTVariant::CQFTVariant(const CQFTString& value) : CQFTVariant() { SetString(value); }
CQFTVariant::CQFTVariant(const wchar_t* value) : CQFTVariant() { SetString(CQFTString(value)); }
CQFTVariant::CQFTVariant(const CQFTVariant& other) : CQFTVariant() { *this = other; }

CQFTVariant::~CQFTVariant() { DeleteBuffer(); }

// Clearing the pointer lets later setters and the destructor call this again without a double
// delete.
void CQFTVariant::DeleteBuffer() {
  delete m_buffer;
  m_buffer = nullptr;
}

// An explicitly set value already has its final type, so the pending mark goes. A caller that
// wants the mark must set it after the setter.
void CQFTVariant::SetType(int32_t type) {
  m_type = type;
  m_typePending = false;
}

void CQFTVariant::SetInteger(int value) {
  DeleteBuffer();
  m_value.integer = value;
  SetType(kInteger);
}

void CQFTVariant::SetFloat(float value) {
  DeleteBuffer();
  m_value.single = value;
  SetType(kFloat);
}

void CQFTVariant::SetDouble(double value) {
  DeleteBuffer();
  m_value.real = value;
  SetType(kDouble);
}

void CQFTVariant::SetString(const CQFTString& value) {
  DeleteBuffer();
  m_text = value;
  SetType(kString);
}

void CQFTVariant::SetBool(bool value) {
  DeleteBuffer();
  m_value.boolean = value;
  SetType(kBool);
}

// The count alone picks the type, so four doubles make a 4d point and a colour has to come through
// SetColor. An unsupported count returns before the old value is touched.
void CQFTVariant::SetDoubles(const double* values, int count) {
  int32_t type;
  switch (count) {
    case 16: type = kMatrix; break;
    case 3: type = k3dPoint; break;
    case 4: type = k4dPoint; break;
    case 2: type = k2dPoint; break;
    default: return;
  }
  DeleteBuffer();
  // ResolvePendingType passes in a pointer that may be this same value area, which memmove allows
  // and memcpy would not.
  std::memmove(m_value.doubles, values, static_cast<size_t>(count) * sizeof(double));
  SetType(type);
}

// Stored in the same four slots as a 4d point, which is why the point reads can hand out a colour
// directly.
void CQFTVariant::SetColor(const CQFTColor& color) {
  DeleteBuffer();
  m_value.doubles[0] = color.Red();
  m_value.doubles[1] = color.Green();
  m_value.doubles[2] = color.Blue();
  m_value.doubles[3] = color.Alpha();
  SetType(kColor);
}

void CQFTVariant::SetUuid(const UUID& uuid) {
  DeleteBuffer();
  QFTUuidCopy(m_value.uuid, uuid);
  SetType(kUuid);
}

void CQFTVariant::SetTime(int64_t seconds) {
  DeleteBuffer();
  m_value.time = seconds;
  SetType(kTime);
}

// Unlike the other setters this keeps an existing buffer object and assigns into it.
void CQFTVariant::SetBuffer(const CQFTBuffer& buffer) {
  if (!m_buffer)
    m_buffer = new CQFTBuffer(buffer);
  else
    *m_buffer = buffer;
  SetType(kBuffer);
}

// Changes the type alone. A held buffer stays allocated until the next setter that drops it, an
// assignment or the destructor.
void CQFTVariant::SetNull() { m_type = kNull; }

// Computed from the text form, so the integer 1 and the string "1" give the same result. The
// AsString call also settles a pending value as a string.
uint32_t CQFTVariant::DataCRC() { return AsString().DataCRC(); }

void CQFTVariant::ResolvePendingType(int32_t requested) {
  if (!m_typePending) return;
  // Cleared before the switch because the As calls below enter this method again and must return
  // at once, reading m_text as a plain string.
  m_typePending = false;
  if (m_type != kString) return;
  // Converts through the string branch of the matching read and stores the result with its setter.
  // A pending "42" asked for as an integer becomes the integer 42; text that is no valid 3d point
  // becomes a 3d point of zeros.
  switch (requested) {
    case kInteger: SetInteger(AsInteger()); break;
    case kFloat: SetFloat(AsFloat()); break;
    case kDouble: SetDouble(AsDouble()); break;
    case k3dPoint: SetDoubles(As3dPoint(), 3); break;
    case kBool: SetBool(AsBool()); break;
    case kMatrix: SetDoubles(AsMatrix(), 16); break;
    case k2dPoint: SetDoubles(As2dPoint(), 2); break;
    case kColor: SetColor(AsColor()); break;
    case kUuid: SetUuid(AsUuid()); break;
    case kTime: SetTime(AsTime()); break;
    case kBuffer: SetBuffer(AsBuffer()); break;
    case k4dPoint: SetDoubles(As4dPoint(), 4); break;
    default: break;  // a string or null request only clears the mark
  }
}

int CQFTVariant::AsInteger() {
  ResolvePendingType(kInteger);
  switch (m_type) {
    case kInteger: return m_value.integer;
    case kFloat: return TruncateToInt(m_value.single);
    case kDouble: return TruncateToInt(m_value.real);
    // The words for true are tested first, since ReadInt would turn them into 0.
    case kString: return IsTrueText(m_text) ? 1 : ReadInt(m_text);
    case kBool: return m_value.boolean ? 1 : 0;
    default: return 0;
  }
}

// Integers, strings and bools can give true; the remaining types, floats and doubles among them,
// read as false. Text goes through ReadInt, so "2" is true and "0.5" is false.
bool CQFTVariant::AsBool() {
  ResolvePendingType(kBool);
  switch (m_type) {
    case kInteger: return m_value.integer != 0;
    case kString: return IsTrueText(m_text) || ReadInt(m_text) != 0;
    case kBool: return m_value.boolean;
    default: return false;
  }
}

float CQFTVariant::AsFloat() {
  ResolvePendingType(kFloat);
  switch (m_type) {
    case kInteger: return static_cast<float>(m_value.integer);
    case kFloat: return m_value.single;
    case kDouble: return static_cast<float>(m_value.real);
    case kString: return static_cast<float>(ReadDouble(m_text));
    case kBool: return m_value.boolean ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

// Text is read as a number without the test for true words, so the string "true" gives 0 here but
// 1 from AsInteger.
double CQFTVariant::AsDouble() {
  ResolvePendingType(kDouble);
  switch (m_type) {
    case kInteger: return m_value.integer;
    case kFloat: return m_value.single;
    case kDouble: return m_value.real;
    case kString: return ReadDouble(m_text);
    case kBool: return m_value.boolean ? 1.0 : 0.0;
    default: return 0.0;
  }
}

UUID CQFTVariant::AsUuid() {
  ResolvePendingType(kUuid);
  if (m_type == kUuid) return m_value.uuid;
  if (m_type == kString) return QFTUuidFromString(m_text);
  return QFTUuidNil();
}

int64_t CQFTVariant::AsTime() {
  ResolvePendingType(kTime);
  if (m_type == kTime) return m_value.time;
  if (m_type == kString) return QFTTimeFromText(m_text);
  return 0;
}

CQFTBuffer CQFTVariant::AsBuffer() {
  ResolvePendingType(kBuffer);
  if (m_type == kBuffer && m_buffer) return *m_buffer;
  if (m_type == kString) return CQFTBuffer(m_text);
  return CQFTBuffer();
}

CQFTColor CQFTVariant::AsColor() {
  ResolvePendingType(kColor);
  if (m_type == kColor) return CQFTColor(m_value.doubles[0], m_value.doubles[1], m_value.doubles[2], m_value.doubles[3]);
  if (m_type == kString) {
    // No validity check comes first: missing components read as 0, so "1,0.5" gives red 1, green
    // 0.5, blue 0 and alpha 0.
    ParseDoubles(4);
    return CQFTColor(m_value.doubles[0], m_value.doubles[1], m_value.doubles[2], m_value.doubles[3]);
  }
  return CQFTColor();
}

// Longer points and colours serve as they are, since the caller reads just the first two slots.
// The pointer leads into this variant or to the shared zeros, so copy the numbers before the next
// call.
const double* CQFTVariant::As2dPoint() {
  ResolvePendingType(k2dPoint);
  switch (m_type) {
    case k3dPoint:
    case k2dPoint:
    case kColor:
    case k4dPoint:
      return m_value.doubles;
    case kString:
      // Invalid text falls through to the shared zeros, which makes Get2dPoint answer false.
      if (!m_text.IsValid2dPoint()) break;
      ParseDoubles(2);
      return m_value.doubles;
    default:
      break;
  }
  return SharedZeros();
}

const double* CQFTVariant::As3dPoint() {
  ResolvePendingType(k3dPoint);
  switch (m_type) {
    case k3dPoint:
    case kColor:
    case k4dPoint:
      return m_value.doubles;
    case k2dPoint:
      // The third slot may hold leftovers from an earlier value, so it is zeroed in place; the
      // type stays a 2d point.
      m_value.doubles[2] = 0.0;
      return m_value.doubles;
    case kString:
      if (!m_text.IsValid3dPoint()) break;
      ParseDoubles(3);
      return m_value.doubles;
    default:
      break;
  }
  return SharedZeros();
}

const double* CQFTVariant::As4dPoint() {
  ResolvePendingType(k4dPoint);
  switch (m_type) {
    case kColor:
    case k4dPoint:
      return m_value.doubles;
    case k3dPoint:
      m_value.doubles[3] = 0.0;
      return m_value.doubles;
    case k2dPoint:
      m_value.doubles[2] = 0.0;
      m_value.doubles[3] = 0.0;
      return m_value.doubles;
    case kString:
      if (!m_text.IsValid4dPoint()) break;
      ParseDoubles(4);
      return m_value.doubles;
    default:
      break;
  }
  return SharedZeros();
}

// Points are not widened to a matrix: anything but a matrix or valid matrix text gives the shared
// zeros.
const double* CQFTVariant::AsMatrix() {
  ResolvePendingType(kMatrix);
  if (m_type == kMatrix) return m_value.doubles;
  if (m_type == kString && m_text.IsValidMatrix()) {
    ParseDoubles(16);
    return m_value.doubles;
  }
  return SharedZeros();
}

bool CQFTVariant::GetDoubles(const double* (CQFTVariant::*read)(), int count, double* out) {
  const double* values = (this->*read)();
  // A read that found no usable value returns the shared zeros instead of the own value area. In
  // that case out is left untouched.
  if (values != m_value.doubles) return false;
  std::memcpy(out, values, static_cast<size_t>(count) * sizeof(double));
  return true;
}

bool CQFTVariant::Get2dPoint(double* out) { return GetDoubles(&CQFTVariant::As2dPoint, 2, out); }
bool CQFTVariant::Get3dPoint(double* out) { return GetDoubles(&CQFTVariant::As3dPoint, 3, out); }
bool CQFTVariant::Get4dPoint(double* out) { return GetDoubles(&CQFTVariant::As4dPoint, 4, out); }
bool CQFTVariant::GetMatrix(double* out) { return GetDoubles(&CQFTVariant::AsMatrix, 16, out); }

// Overwrites the value area while the type stays string, which loses nothing because a string
// lives in m_text.
void CQFTVariant::ParseDoubles(int n) {
  if (n > 16) n = 16;
  CQFTString rest = m_text;
  // The padding supplies zeros for missing numbers: "1,2" read with n = 4 gives 1, 2, 0, 0.
  // Sixteen zeros cover the largest n.
  for (int i = 0; i < 16; ++i) rest += L",0";
  rest += L",";
  const wchar_t* p = rest;
  for (int i = 0; i < n; ++i) {
    const wchar_t* comma = std::wcschr(p, L',');
    const CQFTString number(p, comma ? static_cast<int>(comma - p) : static_cast<int>(std::wcslen(p)));
    m_value.doubles[i] = ReadDouble(number);
    p = comma ? comma + 1 : p + std::wcslen(p);
  }
}

// For types other than string and null the text is formatted into m_text and returned by
// reference, so a later read or setter can change what the caller sees. For a pending string this
// just clears the mark, and later typed reads convert without storing the result.
const CQFTString& CQFTVariant::AsString() {
  ResolvePendingType(kString);
  int count = 0;
  switch (m_type) {
    case kString: return m_text;
    case kInteger: m_text.Format(L"%d", m_value.integer); return m_text;
    // Four decimals at most survive: 1.23456 becomes "1.2346".
    case kFloat: m_text.Format(L"%.4f", static_cast<double>(m_value.single)); return m_text;
    case kDouble: m_text.Format(L"%.15g", m_value.real); return m_text;
    case kBool: m_text = m_value.boolean ? L"true" : L"false"; return m_text;
    case kUuid: m_text = QFTUuidToString(m_value.uuid); return m_text;
    case kTime: QFTTimeToText(m_value.time, m_text); return m_text;
    case kBuffer:
      if (m_buffer)
        m_buffer->ToString(m_text);
      else
        CQFTBuffer().ToString(m_text);
      return m_text;
    case k2dPoint: count = 2; break;
    case k3dPoint: count = 3; break;
    case k4dPoint:
    case kColor: count = 4; break;
    case kMatrix: count = 16; break;
    default: return SharedEmptyText();
  }
  CQFTString text;
  // Each number gets a comma and the last one is trimmed afterwards: the 2d point 1.5, 2 goes from
  // "1.5,2," to "1.5,2".
  for (int i = 0; i < count; ++i) text += QFTFormat(L"%.15g,", m_value.doubles[i]);
  text.TrimRight(L',');
  m_text = text;
  return m_text;
}

CQFTVariant& CQFTVariant::operator=(const CQFTVariant& other) {
  if (this == &other) return *this;
  // Checked before any member changes, so the target keeps its value when this throws.
  if (!IsKnownType(other.m_type))
    throw CQFT_XMLException(CQFT_XMLException::kBadType, CQFTString(L"Source has unknown type"));
  // Reading the source clears its type-pending mark; it is put back below.
  auto& source = const_cast<CQFTVariant&>(other);
  // Saved because the source is logically const: the copy must leave its mark as it was, and the
  // target takes the same mark.
  const bool pending = source.m_typePending;
  m_type = source.m_type;
  m_typePending = pending;
  // A buffer is kept when the new value is one too, so that the branch below can assign into it.
  if (m_type != kBuffer) DeleteBuffer();
  switch (m_type) {
    case kInteger: m_value.integer = source.AsInteger(); break;
    case kFloat: m_value.single = source.AsFloat(); break;
    case kDouble: m_value.real = source.AsDouble(); break;
    case kBool: m_value.boolean = source.AsBool(); break;
    case kUuid: m_value.uuid = source.AsUuid(); break;
    case kTime: m_value.time = source.AsTime(); break;
    case k2dPoint: source.Get2dPoint(m_value.doubles); break;
    case k3dPoint: source.Get3dPoint(m_value.doubles); break;
    case k4dPoint:
    // Colours go through the 4d read, which accepts both types and copies the same four slots.
    case kColor: source.Get4dPoint(m_value.doubles); break;
    case kMatrix: source.GetMatrix(m_value.doubles); break;
    case kString: m_text = source.AsString(); break;
    case kBuffer: {
      const CQFTBuffer buffer = source.AsBuffer();
      if (!m_buffer)
        m_buffer = new CQFTBuffer(buffer);
      else
        *m_buffer = buffer;
      break;
    }
    default: break;  // null copies nothing
  }
  source.m_typePending = pending;
  return *this;
}
