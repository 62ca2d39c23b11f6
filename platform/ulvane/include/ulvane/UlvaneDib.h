#pragma once
// The host's device-independent bitmaps, on the desktop toolkit's bitmaps.
// Rows are stored bottom-up; pixels are addressed from the top-left.

#include <cstdint>
#include <memory>

#include <ui/Bitmap.h>

class CUlvaneUiDib {
 public:
  CUlvaneUiDib() = default;
  CUlvaneUiDib(const CUlvaneUiDib& other);
  CUlvaneUiDib& operator=(const CUlvaneUiDib& other);
  // Bit count 24 or 32. `clear` fills with zero. The palette is not used.
  bool CreateDib(int width, int height, int bitCount, bool clear = true, const void* palette = nullptr);
  void DestroyDib() { m_dib.reset(); }
  bool IsValid() const { return m_dib && m_dib->IsValid(); }
  int Width() const { return m_dib ? m_dib->Width() : 0; }
  int Height() const { return m_dib ? m_dib->Height() : 0; }
  int BitCount() const { return m_dib ? m_dib->BitCount() : 0; }
  int Stride() const { return m_dib ? m_dib->Stride() : 0; }
  // Pixel memory (bottom row first), null when empty.
  void* FindDIBBits();
  const void* FindDIBBits() const;
  // Colour as 0x00BBGGRR (the geometry library's KV_Color order). GetPixel
  // answers 1 on success, 0 outside the bitmap.
  int GetPixel(int x, int y, uint32_t& colour) const;
  // Alpha -1 keeps the pixel's alpha (32-bit bitmaps), otherwise 0..255.
  bool SetPixel(int x, int y, uint32_t colour, int alpha = -1);
  // Alpha of a 32-bit pixel, 255 for 24-bit bitmaps.
  int GetAlpha(int x, int y) const;
  void Fill(uint32_t colour);
  DibBitmap* Bitmap() { return m_dib.get(); }
  const DibBitmap* Bitmap() const { return m_dib.get(); }
  // The bitmap's header (size and bit count), null when empty; with
  // FindDIBBits it is what UlvaneUiDIBGetPixel and UlvaneUiDIBSetPixel take.
  const BITMAPINFOHEADER* FindDIBHeader() const { return IsValid() ? &m_header : nullptr; }

 private:
  std::unique_ptr<DibBitmap> m_dib;
  BITMAPINFOHEADER m_header{0, 0, 0};
};

// One pixel of bitmap memory.
struct UlvaneUiPixel {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

// Pixels of bitmap memory described by a header (24 or 32 bits; a positive
// height is stored bottom-up, a negative one top-down; rows padded to 4
// bytes), addressed from the top-left. `bits` must hold every row the
// header promises. False outside the bitmap or for a header they do not
// take. Reading a 24-bit pixel leaves `pixel.alpha` as it was; writing one
// ignores it.
bool UlvaneUiDIBGetPixel(const BITMAPINFOHEADER* header, const void* bits, int x, int y, UlvaneUiPixel& pixel);
bool UlvaneUiDIBSetPixel(const BITMAPINFOHEADER* header, void* bits, int x, int y, const UlvaneUiPixel& pixel);
