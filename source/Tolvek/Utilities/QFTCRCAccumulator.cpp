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
  // Truncation toward zero; values outside the 32-bit range (and NaN) are held
  // at the range's ends instead of being converted with undefined results.
  const double scaled = std::trunc((value + 1e-10) * m_factor);
  int32_t fixed = 0;
  if (std::isnan(scaled))
    fixed = 0;
  else if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    fixed = std::numeric_limits<int32_t>::max();
  else if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    fixed = std::numeric_limits<int32_t>::min();
  else
    fixed = static_cast<int32_t>(scaled);
  AddInt(fixed);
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
