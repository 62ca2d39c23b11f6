/*
 * Encodes a bitmap as an uncompressed PNG in memory and can write the result to a file. Rows of
 * pixels go into stored zlib blocks, which are then wrapped in checksummed chunks.
 */
#include <ulvane/UlvanePng.h>

#include <ulvane/KvBasics.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneFiles.h>

namespace {
// Highest byte first, as PNG and the zlib checksum require.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length, because the CRC covers the type and data only.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, KV_CRC32(0, out.size() - start, out.data() + start));
}

// A zlib stream of stored blocks (at most 65535 bytes each).
std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // Runs at least once, so empty input still gets a final block. 70000 bytes give blocks of 65535
  // (flag 0) and 4465 (flag 1).
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n)), z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n)), z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
  } while (pos < raw.size());
  uint32_t a = 1, b = 0;
  // Adler-32: b must add the already updated a. The single byte 1 gives a = 2 and b = 2.
  for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  Put32(z, (b << 16) | a);
  return z;
}
}  // namespace

std::vector<uint8_t> UlvaneEncodePng(const CUlvaneUiDib& dib, bool withAlpha) {
  if (!dib.IsValid()) return {};
  const bool alpha = withAlpha && dib.BitCount() == 32;
  const int w = dib.Width(), h = dib.Height();
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (1 + static_cast<size_t>(w) * channels));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      uint32_t c = 0;
      dib.GetPixel(x, y, c);
      raw.push_back(static_cast<uint8_t>(c)), raw.push_back(static_cast<uint8_t>(c >> 8)), raw.push_back(static_cast<uint8_t>(c >> 16));
      if (alpha) raw.push_back(static_cast<uint8_t>(dib.GetAlpha(x, y)));
    }
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(w)), Put32(header, static_cast<uint32_t>(h));
  // Eight bits per channel; colour type 6 is RGB with alpha, 2 is plain RGB.
  header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Stored(raw));
  Chunk(png, "IEND", {});
  return png;
}

bool UlvaneWritePng(const CUlvaneUiDib& dib, const std::string& path, bool withAlpha) {
  const std::vector<uint8_t> png = UlvaneEncodePng(dib, withAlpha);
  // An invalid bitmap encodes to nothing, so no file is written.
  return !png.empty() && UlvaneWriteFile(path, std::string(png.begin(), png.end()));
}
