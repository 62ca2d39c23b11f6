// PNG output, read back with a small decoder of stored deflate blocks.

#include <gtest/gtest.h>

#include <ulvane/KvBasics.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvanePng.h>

namespace {
// PNG stores numbers with the high byte first. The casts come before the shifts because a byte of
// 128 or more shifted by 24 would overflow a signed int.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

struct Decoded {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> rows;  // filter byte + pixels per row
};

// Checks signature, chunk CRCs and the zlib stream; fails the test otherwise.
Decoded Decode(const std::vector<uint8_t>& png) {
  Decoded out;
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(sig, sig + 8, png.begin()));
  std::vector<uint8_t> z;
  // A chunk is length, type, data and CRC, so it takes 12 bytes besides its data.
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const uint32_t len = Be32(&png[pos]);
    const std::string type(png.begin() + long(pos + 4), png.begin() + long(pos + 8));
    EXPECT_LE(pos + 12 + len, png.size());
    // The CRC covers the type and the data but not the length, hence len + 4 bytes from pos + 4.
    EXPECT_EQ(Be32(&png[pos + 8 + len]), KV_CRC32(0, len + 4, &png[pos + 4])) << type;
    const uint8_t* data = &png[pos + 8];
    if (type == "IHDR") out.width = int(Be32(data)), out.height = int(Be32(data + 4)), out.channels = data[9] == 6 ? 4 : 3;
    if (type == "IDAT") z.insert(z.end(), data, data + len);
    pos += 12 + len;
  }
  // Skips the two-byte zlib header. Each stored block then has five bytes of its own: the
  // last-block flag, the length with its low byte first, and the length's complement.
  size_t p = 2;
  for (bool last = false; !last && p + 5 <= z.size();) {
    last = z[p] & 1;
    const size_t n = z[p + 1] | (z[p + 2] << 8);
    EXPECT_EQ(n ^ 0xffff, size_t(z[p + 3] | (z[p + 4] << 8)));
    out.rows.insert(out.rows.end(), z.begin() + long(p + 5), z.begin() + long(p + 5 + n));
    p += 5 + n;
  }
  // Adler-32 over the unpacked bytes, which follows the last block.
  uint32_t a = 1, b = 0;
  for (uint8_t c : out.rows) a = (a + c) % 65521, b = (b + a) % 65521;
  EXPECT_EQ(Be32(&z[p]), (b << 16) | a);
  return out;
}
}  // namespace

TEST(Png, PixelsComeBackRowByRowFromTheTop) {
  for (bool alpha : {false, true}) {
    CUlvaneUiDib dib;
    // Without alpha this makes 120 * 901 = 108120 bytes, more than the 65535 that one stored block
    // can hold.
    ASSERT_TRUE(dib.CreateDib(300, 120, 32));  // rows longer than one stored block together
    for (int y = 0; y < dib.Height(); ++y)
      for (int x = 0; x < dib.Width(); ++x) dib.SetPixel(x, y, KV_Color(x % 256, y, (x + y) % 256).Packed(), (x * 7) % 256);
    const Decoded d = Decode(UlvaneEncodePng(dib, alpha));
    ASSERT_EQ(d.width, 300);
    ASSERT_EQ(d.height, 120);
    ASSERT_EQ(d.channels, alpha ? 4 : 3);
    // The extra byte is the filter type that starts each row.
    const size_t stride = 1 + 300 * size_t(d.channels);
    ASSERT_EQ(d.rows.size(), stride * 120);
    for (int y : {0, 57, 119})
      for (int x : {0, 13, 299}) {
        const uint8_t* px = &d.rows[size_t(y) * stride + 1 + size_t(x) * size_t(d.channels)];
        EXPECT_EQ(px[0], x % 256);
        EXPECT_EQ(px[1], y);
        EXPECT_EQ(px[2], (x + y) % 256);
        if (alpha) {
          EXPECT_EQ(px[3], (x * 7) % 256);
        }
      }
  }
  // A bitmap that was never created encodes to nothing.
  EXPECT_TRUE(UlvaneEncodePng(CUlvaneUiDib()).empty());
}
