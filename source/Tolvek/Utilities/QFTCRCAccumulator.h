#pragma once
// A fingerprint of a sequence of values: every value is appended to a byte
// array in a fixed form, and the CRC-32 of all bytes is the fingerprint.
// Doubles are compared at a precision of four decimals unless told otherwise.

#include <cstddef>
#include <cstdint>

class CQFTSimpleByteArray;

class CQFTCRCAccumulator {
 public:
  explicit CQFTCRCAccumulator(size_t initialCapacity = 100);
  ~CQFTCRCAccumulator();
  CQFTCRCAccumulator(const CQFTCRCAccumulator&) = delete;
  CQFTCRCAccumulator& operator=(const CQFTCRCAccumulator&) = delete;

  void AddBytes(const void* bytes, size_t count);
  // UTF-16 little-endian bytes; a null or empty text adds one zero byte.
  void AddString(const wchar_t* text);
  void AddInt(int32_t value);
  // The value times the precision factor, truncated: 4 little-endian bytes
  // within the 32-bit range, else the 8 bytes of the 64-bit value.
  void AddDouble(double value);
  void SetPrecision(int digits);
  double PrecisionFactor() const { return m_factor; }
  uint32_t CRC() const;
  size_t ByteCount() const;
  const unsigned char* Bytes() const;

 private:
  CQFTSimpleByteArray* m_bytes;
  double m_factor;
};
