#include <ulvane/UlvaneDib.h>

CUlvaneUiDib::CUlvaneUiDib(const CUlvaneUiDib& other) {
  if (other.m_dib) m_dib = std::make_unique<DibBitmap>(*other.m_dib);
}

CUlvaneUiDib& CUlvaneUiDib::operator=(const CUlvaneUiDib& other) {
  if (this != &other) m_dib = other.m_dib ? std::make_unique<DibBitmap>(*other.m_dib) : nullptr;
  return *this;
}

bool CUlvaneUiDib::CreateDib(int width, int height, int bitCount, bool clear, const void* palette) {
  (void)palette;
  (void)clear;  // new storage is always zero-filled
  BITMAPINFOHEADER header{width, height, static_cast<uint16_t>(bitCount)};
  auto dib = std::make_unique<DibBitmap>(header);
  if (!dib->IsValid()) {
    m_dib.reset();
    return false;
  }
  m_dib = std::move(dib);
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
  colour = ToHost(m_dib->GetPixel(x, y));
  return 1;
}

bool CUlvaneUiDib::SetPixel(int x, int y, uint32_t colour, int alpha) {
  if (!IsValid() || x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
  uint32_t a = 0;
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
