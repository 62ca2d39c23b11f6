#pragma once
// Device-independent bitmaps of 24 or 32 bits a pixel. A positive height is
// stored bottom-up (the last row first), a negative one top-down. Rows are
// padded to a multiple of 4 bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <ui/Handles.h>

struct BITMAPINFOHEADER {
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biBitCount;
};

class DibBitmap {
 public:
  // An empty bitmap when the header is refused (width or height 0, negative
  // width, bit count other than 24 or 32).
  explicit DibBitmap(const BITMAPINFOHEADER& header);

  static int Stride(int width, int bitCount);

  bool IsValid() const { return !m_bits.empty(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool TopDown() const { return m_topDown; }
  int BitCount() const { return m_bitCount; }
  int Stride() const { return Stride(m_width, m_bitCount); }

  // Raw storage in memory order.
  uint8_t* Bits() { return m_bits.data(); }
  const uint8_t* Bits() const { return m_bits.data(); }
  size_t SizeBytes() const { return m_bits.size(); }

  // Row y counted from the top of the picture, whatever the storage order.
  uint8_t* Row(int y);
  const uint8_t* Row(int y) const;

  // Pixels as 0x00RRGGBB (32-bit: 0xAARRGGBB), counted from the top-left.
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t value);

 private:
  int m_width = 0;
  int m_height = 0;
  int m_bitCount = 0;
  bool m_topDown = false;
  std::vector<uint8_t> m_bits;
};
