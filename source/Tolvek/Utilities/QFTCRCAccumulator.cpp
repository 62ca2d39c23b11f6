#include "Utilities/QFTCRCAccumulator.h"

#include <cmath>
#include <cwchar>
#include <limits>
#include <string>

#include "Utilities/QFTCRC.h"
#include "Utilities/QFTPower.h"
#include "Utilities/QFTSimpleByteArray.h"
#include "Utilities/QFTUTF16.h"

CQFTCRCAccumulator::CQFTCRCAccumulator(size_t initialCapacity)
    : m_bytes(new CQFTSimpleByteArray(initialCapacity)), m_factor(10000.0) {}

CQFTCRCAccumulator::~CQFTCRCAccumulator() { delete m_bytes; }

void CQFTCRCAccumulator::AddBytes(const void* bytes, size_t count) { m_bytes->Append(bytes, count); }

void CQFTCRCAccumulator::AddString(const wchar_t* text) {
  if (!text || text[0] == 0) {
    const unsigned char zero = 0;
    AddBytes(&zero, 1);
    return;
  }
  const std::string bytes = QFTToUTF16LE(text, std::wcslen(text));
  AddBytes(bytes.data(), bytes.size());
}

void CQFTCRCAccumulator::AddInt(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                  static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  AddBytes(bytes, 4);
}

void CQFTCRCAccumulator::AddDouble(double value) {
  // Truncation toward zero. Values inside the 32-bit range add their 4 bytes;
  // larger ones add the 8 bytes of the 64-bit value, so that far-away values
  // (a light 300000 units out at four decimals) still tell apart. Values
  // beyond the 64-bit range are held at its ends; NaN adds a 32-bit 0.
  const double scaled = std::trunc((value + 1e-10) * m_factor);
  if (std::isnan(scaled)) {
    AddInt(0);
    return;
  }
  if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
      scaled <= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    AddInt(static_cast<int32_t>(scaled));
    return;
  }
  // 2^63 is exactly representable; anything at or past it is held.
  const double limit = 9223372036854775808.0;
  int64_t wide = 0;
  if (scaled >= limit)
    wide = std::numeric_limits<int64_t>::max();
  else if (scaled < -limit)
    wide = std::numeric_limits<int64_t>::min();
  else
    wide = static_cast<int64_t>(scaled);
  const auto u = static_cast<uint64_t>(wide);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(u >> (8 * i));
  AddBytes(bytes, 8);
}

void CQFTCRCAccumulator::SetPrecision(int digits) {
  static const double kTable[7] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};
  if (digits >= 0 && digits <= 6)
    m_factor = kTable[digits];
  else if (digits > 6)
    m_factor = QFTPowerOfTen(digits);
  else
    m_factor = 1.0 / QFTPowerOfTen(-digits);
}

uint32_t CQFTCRCAccumulator::CRC() const { return QFTCRC32(m_bytes->Data(), m_bytes->Count()); }

size_t CQFTCRCAccumulator::ByteCount() const { return m_bytes->Count(); }

const unsigned char* CQFTCRCAccumulator::Bytes() const { return m_bytes->Data(); }
