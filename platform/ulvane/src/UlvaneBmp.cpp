// BMP files: uncompressed 24-bit, and 32-bit either plain (the fourth byte is
// alpha unless every one is 0) or with bit-field masks.

#include <algorithm>
#include <cmath>

#include "UlvaneImageCodecs.h"

namespace {
constexpr size_t kFileHeader = 14;
constexpr uint32_t kPlain = 0, kBitFields = 3;

// One channel of a bit-field mask.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  // Scales the masked bits to 0..1. With mask 0x0000ff00 the shift is 8 and max 255, so pixel
  // 0x00128000 gives 128/255, about 0.5. A zero mask gives 1, which makes a missing alpha channel
  // opaque.
  float Value(uint32_t pixel) const {
    const uint32_t max = mask >> shift;
    return max ? float((pixel & mask) >> shift) / float(max) : 1.0f;
  }
};
// Finds the shift of the lowest set bit, 24 for 0xff000000. A zero mask has no such bit and must
// skip the loop, which would find nothing to stop at.
Channel FromMask(uint32_t mask) {
  Channel c{mask, 0};
  if (mask)
    while (!((mask >> c.shift) & 1u)) ++c.shift;
  return c;
}

// Writes the low byte first whatever the byte order of the machine.
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
}
void Put16(std::string& b, uint16_t v) { b.push_back(char(v & 0xff)), b.push_back(char(v >> 8)); }
// Clamps to 0..1 and rounds to nearest: 0.5 becomes 127.5 and then 128.
uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  return v >= 1.0f ? 255 : uint8_t(std::lround(v * 255.0f));
}
}  // namespace

std::string UlvaneDecodeBmp(const std::string& b, const std::string& name, CUlvaneImage& image) {
  // Eighteen bytes cover the two fields read next, at offsets 10 and 14.
  if (b.size() < kFileHeader + 4) return name + ": the BMP header is truncated";
  const uint32_t dataOffset = UlvaneLe32(b, 10);
  const uint32_t headerSize = UlvaneLe32(b, 14);
  // With at least 40 header bytes, the size check below covers the fields read up to offset 33.
  if (headerSize < 40 || headerSize > 1024) return name + ": unsupported BMP header size " + std::to_string(headerSize);
  if (b.size() < kFileHeader + headerSize) return name + ": the BMP header is truncated";
  const int64_t width = int32_t(UlvaneLe32(b, 18));
  // Read as signed, since a negative height marks rows stored top down, and held in 64 bits so
  // that negating even the lowest 32-bit value does not overflow.
  const int64_t rawHeight = int32_t(UlvaneLe32(b, 22));
  const int bits = UlvaneLe16(b, 28);
  const uint32_t compression = UlvaneLe32(b, 30);
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -rawHeight : rawHeight;
  if (width < 1 || height < 1 || width > kUlvaneMaxImageSide || height > kUlvaneMaxImageSide)
    return name + ": the image size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
           std::to_string(kUlvaneMaxImageSide);
  if (bits != 24 && bits != 32) return name + ": only 24- and 32-bit BMP files are read (this one has " + std::to_string(bits) + " bits)";
  if (compression != kPlain && !(compression == kBitFields && bits == 32))
    return name + ": unsupported BMP compression " + std::to_string(compression);

  Channel channels[4];  // r, g, b, a
  bool alphaMask = false;
  if (compression == kBitFields) {
    // The masks follow a 40-byte header and are part of longer ones.
    const size_t at = kFileHeader + 40;
    // A header of 56 bytes has room for four masks after its first 40; a shorter one gives three,
    // and alpha stays opaque.
    alphaMask = headerSize >= 56;
    // Checked again because the masks after a 40-byte header lie beyond the size tested above.
    if (b.size() < at + (alphaMask ? 16 : 12)) return name + ": the BMP header is truncated";
    for (int c = 0; c < (alphaMask ? 4 : 3); ++c) channels[c] = FromMask(UlvaneLe32(b, at + 4 * size_t(c)));
  } else {
    // Blue is the lowest byte of a plain pixel. A 24-bit file gets a zero alpha mask and so reads
    // as opaque.
    channels[0] = FromMask(0x00ff0000u), channels[1] = FromMask(0x0000ff00u), channels[2] = FromMask(0x000000ffu);
    channels[3] = FromMask(bits == 32 ? 0xff000000u : 0u);
  }
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const uint64_t stride = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
  if (dataOffset < kFileHeader + headerSize || dataOffset > b.size()) return name + ": the pixel data offset is outside the file";
  // The subtraction cannot wrap, because the line above has refused offsets past the end.
  if (b.size() - dataOffset < stride * uint64_t(height)) return name + ": the image data is truncated";

  CUlvaneImage out(static_cast<int>(width), static_cast<int>(height));
  const size_t bytesPerPixel = size_t(bits / 8);
  bool anyAlpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const size_t line = dataOffset + size_t(row * int64_t(stride));
    // In a bottom-up file of height 4, stored row 0 lands at y = 3.
    const int y = int(topDown ? row : height - 1 - row);
    for (int64_t x = 0; x < width; ++x) {
      const size_t at = line + size_t(x) * bytesPerPixel;
      // The uint8_t casts keep a byte of 0x80 or more from being sign-extended over the other
      // channels.
      const uint32_t pixel = bits == 32 ? UlvaneLe32(b, at) : uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                                                 uint32_t(uint8_t(b[at + 2])) << 16;
      const float a = channels[3].Value(pixel);
      anyAlpha = anyAlpha || (channels[3].mask && (pixel & channels[3].mask));
      out.SetPixel(int(x), y, channels[0].Value(pixel), channels[1].Value(pixel), channels[2].Value(pixel), a);
    }
  }
  // A plain 32-bit file whose fourth bytes are all 0 does not use them.
  if (bits == 32 && compression == kPlain && !anyAlpha)
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) out.Pixel(x, y)[3] = 1.0f;
  // Assigned only here, so every error return leaves the caller's image as it was.
  image = std::move(out);
  return {};
}

// Returns an empty string on success, else the reason. An empty image is refused before `b` is
// cleared.
std::string UlvaneEncodeBmp(const CUlvaneImage& image, bool withAlpha, std::string& b) {
  if (image.IsEmpty()) return "the image is empty";
  const int bits = withAlpha ? 32 : 24;
  const uint32_t headerSize = withAlpha ? 108 : 40;  // 32-bit files carry their masks
  const uint64_t stride = (uint64_t(image.Width()) * uint64_t(bits) + 31) / 32 * 4;
  const uint64_t dataSize = stride * uint64_t(image.Height());
  // Pixels start right after the headers, at 14 + 40 = 54 or 14 + 108 = 122.
  const uint32_t offset = uint32_t(kFileHeader + headerSize);
  b.clear();
  b.reserve(size_t(offset + dataSize));
  b += "BM";
  Put32(b, uint32_t(offset + dataSize));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, headerSize);
  Put32(b, uint32_t(image.Width()));
  Put32(b, uint32_t(image.Height()));  // bottom-up rows
  Put16(b, 1);
  Put16(b, uint16_t(bits));
  Put32(b, withAlpha ? kBitFields : kPlain);
  Put32(b, uint32_t(dataSize));
  Put32(b, 2835), Put32(b, 2835);  // 72 dots per inch
  Put32(b, 0), Put32(b, 0);
  if (withAlpha) {
    Put32(b, 0x00ff0000u), Put32(b, 0x0000ff00u), Put32(b, 0x000000ffu), Put32(b, 0xff000000u);
    Put32(b, 0x73524742u);  // "sRGB"
    // The 40 common bytes, 16 of masks and 4 of colour space make 60, so 48 zeros fill the header
    // to the 108 bytes it declares.
    b.append(headerSize - 60, '\0');  // end points and gamma, unused
  }
  for (int row = image.Height() - 1; row >= 0; --row) {
    const size_t start = b.size();
    for (int x = 0; x < image.Width(); ++x) {
      const float* p = image.Pixel(x, row);
      // Blue, green, red and then alpha match the masks above when the bytes are read as a
      // little-endian number.
      b.push_back(char(ToByte(p[2]))), b.push_back(char(ToByte(p[1]))), b.push_back(char(ToByte(p[0])));
      if (withAlpha) b.push_back(char(ToByte(p[3])));
    }
    // Fills the row up to the stride, 3 zeros after the 9 bytes of a 3-pixel row; 32-bit rows need
    // none.
    b.append(size_t(stride) - (b.size() - start), '\0');
  }
  return {};
}
