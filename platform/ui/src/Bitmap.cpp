// Device-independent bitmaps.
#include <ui/Bitmap.h>

// Holds 24-bit or 32-bit pixels in one zeroed buffer with rows padded to four bytes. A header that
// fails the checks leaves the members at their defaults. Row turns a y counted from the top into
// the stored row, and the pixel methods build on it, so coordinates outside the bitmap read as 0
// and are ignored on writing.
DibBitmap::DibBitmap(const BITMAPINFOHEADER& header) {
  if (header.biWidth <= 0 || header.biHeight == 0 ||
      (header.biBitCount != 24 && header.biBitCount != 32))
    return;
  // Refuse sizes whose byte count does not fit comfortably in memory.
  int64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  int64_t bytes = static_cast<int64_t>(Stride(header.biWidth, header.biBitCount)) * height;
  if (bytes <= 0 || bytes > (int64_t(1) << 31)) return;
  m_width = header.biWidth;
  m_height = static_cast<int>(height);
  m_bitCount = header.biBitCount;
  m_topDown = header.biHeight < 0;
  m_bits.assign(static_cast<size_t>(bytes), 0);
}

int DibBitmap::Stride(int width, int bitCount) {
  // Rounds up to whole 32-bit units: width 3 at 24 bits is 72 bits, which gives 12 bytes.
  return static_cast<int>(((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4);
}

uint8_t* DibBitmap::Row(int y) {
  return const_cast<uint8_t*>(static_cast<const DibBitmap*>(this)->Row(y));
}

const uint8_t* DibBitmap::Row(int y) const {
  if (y < 0 || y >= m_height) return nullptr;
  // A bottom-up bitmap stores its last line first: with height 10, y 0 is stored row 9.
  int stored = m_topDown ? y : m_height - 1 - y;
  return m_bits.data() + static_cast<size_t>(stored) * static_cast<size_t>(Stride());
}

uint32_t DibBitmap::GetPixel(int x, int y) const {
  const uint8_t* row = Row(y);
  if (row == nullptr || x < 0 || x >= m_width) return 0;
  const uint8_t* p = row + static_cast<size_t>(x) * (m_bitCount / 8);
  uint32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
  if (m_bitCount == 32) value |= static_cast<uint32_t>(p[3]) << 24;
  return value;
}

void DibBitmap::SetPixel(int x, int y, uint32_t value) {
  uint8_t* row = Row(y);
  if (row == nullptr || x < 0 || x >= m_width) return;
  uint8_t* p = row + static_cast<size_t>(x) * (m_bitCount / 8);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  if (m_bitCount == 32) p[3] = static_cast<uint8_t>(value >> 24);
}
