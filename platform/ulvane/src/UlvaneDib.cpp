/*
 * Gives access to single pixels in two ways: CUlvaneUiDib owns a DibBitmap and converts colours
 * between its byte order and the host's, while the free functions work on raw bytes laid out as a
 * header describes. Both check the coordinates first and report a place outside the image as
 * failure. Copies of the class are deep, so changing one leaves the other alone.
 */
#include <ulvane/UlvaneDib.h>

#include <climits>

CUlvaneUiDib::CUlvaneUiDib(const CUlvaneUiDib& other) : m_header(other.m_header) {
  if (other.m_dib) m_dib = std::make_unique<DibBitmap>(*other.m_dib);
}

CUlvaneUiDib& CUlvaneUiDib::operator=(const CUlvaneUiDib& other) {
  if (this != &other) {
    // The new bitmap is built before the old one is dropped, so a failed allocation leaves this
    // object as it was.
    m_dib = other.m_dib ? std::make_unique<DibBitmap>(*other.m_dib) : nullptr;
    m_header = other.m_header;
  }
  return *this;
}

bool CUlvaneUiDib::CreateDib(int width, int height, int bitCount, bool clear, const void* palette) {
  (void)palette;
  (void)clear;  // new storage is always zero-filled
  BITMAPINFOHEADER header{width, height, static_cast<uint16_t>(bitCount)};
  auto dib = std::make_unique<DibBitmap>(header);
  // A refused size or depth also drops the bitmap held before.
  if (!dib->IsValid()) {
    m_dib.reset();
    return false;
  }
  m_dib = std::move(dib);
  m_header = header;
  return true;
}

void* CUlvaneUiDib::FindDIBBits() { return IsValid() ? m_dib->Bits() : nullptr; }
const void* CUlvaneUiDib::FindDIBBits() const { return IsValid() ? m_dib->Bits() : nullptr; }

namespace {
// DibBitmap pixels are 0xAARRGGBB; the host speaks 0x00BBGGRR.
uint32_t ToHost(uint32_t v) { return ((v >> 16) & 0xff) | (v & 0xff00) | ((v & 0xff) << 16); }
}  // namespace

int CUlvaneUiDib::GetPixel(int x, int y, uint32_t& colour) const {
  if (!IsValid() || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  // ToHost swaps red and blue and clears the top byte: 0xFF112233 becomes 0x00332211. The swap is
  // its own inverse, so SetPixel uses it for the way back.
  colour = ToHost(m_dib->GetPixel(x, y));
  return 1;
}

bool CUlvaneUiDib::SetPixel(int x, int y, uint32_t colour, int alpha) {
  if (!IsValid() || x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
  uint32_t a = 0;
  // A negative alpha keeps the pixel's present one; otherwise the low eight bits count. Without 32
  // bits the top byte stays 0.
  if (BitCount() == 32) a = alpha < 0 ? (m_dib->GetPixel(x, y) & 0xff000000u) : (uint32_t(alpha & 0xff) << 24);
  m_dib->SetPixel(x, y, (ToHost(colour & 0xffffff) & 0xffffff) | a);
  return true;
}

int CUlvaneUiDib::GetAlpha(int x, int y) const {
  if (!IsValid() || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  return BitCount() == 32 ? static_cast<int>(m_dib->GetPixel(x, y) >> 24) : 255;
}

void CUlvaneUiDib::Fill(uint32_t colour) {
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) SetPixel(x, y, colour, 255);
}

namespace {
// The byte offset of pixel (x, y), or -1 when the header or place is refused.
int64_t PixelOffset(const BITMAPINFOHEADER* h, int x, int y) {
  if (!h || (h->biBitCount != 24 && h->biBitCount != 32) || h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN) return -1;
  const int64_t height = h->biHeight < 0 ? -int64_t(h->biHeight) : int64_t(h->biHeight);
  if (x < 0 || y < 0 || x >= h->biWidth || y >= height) return -1;
  // Rows are padded to four bytes: three 24-bit pixels make 72 bits, and (72 + 31) / 32 * 4 gives
  // 12 bytes.
  const int64_t stride = (int64_t(h->biWidth) * h->biBitCount + 31) / 32 * 4;
  // A positive height stores the bottom row first, so with height 10, y = 0 lies in row 9; a
  // negative height stores the top row first.
  const int64_t row = h->biHeight < 0 ? y : height - 1 - y;
  return row * stride + int64_t(x) * (h->biBitCount / 8);
}
}  // namespace

bool UlvaneUiDIBGetPixel(const BITMAPINFOHEADER* header, const void* bits, int x, int y, UlvaneUiPixel& pixel) {
  const int64_t at = PixelOffset(header, x, y);
  if (at < 0 || !bits) return false;
  const uint8_t* p = static_cast<const uint8_t*>(bits) + at;
  pixel.blue = p[0], pixel.green = p[1], pixel.red = p[2];
  // With 24 bits pixel.alpha keeps what the caller had in it.
  if (header->biBitCount == 32) pixel.alpha = p[3];
  return true;
}

bool UlvaneUiDIBSetPixel(const BITMAPINFOHEADER* header, void* bits, int x, int y, const UlvaneUiPixel& pixel) {
  const int64_t at = PixelOffset(header, x, y);
  if (at < 0 || !bits) return false;
  uint8_t* p = static_cast<uint8_t*>(bits) + at;
  p[0] = pixel.blue, p[1] = pixel.green, p[2] = pixel.red;
  if (header->biBitCount == 32) p[3] = pixel.alpha;
  return true;
}
