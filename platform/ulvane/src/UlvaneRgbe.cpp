// Radiance RGBE files: a text header ("#?" first, FORMAT=32-bit_rle_rgbe,
// an empty line, then "-Y H +X W" or "+Y H +X W"), then scanlines that are
// either flat RGBE quadruples or run-length encoded per component.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "UlvaneImageCodecs.h"

namespace {
// Bounds the offset from the start of the data at which a header line may end, not the length of a
// single line.
constexpr size_t kMaxHeader = 64 * 1024;
// Widths outside this range are stored flat. The upper limit fits in 15 bits, which leaves the top
// bit of the high width byte clear, as ReadScanline requires.
constexpr int kMinRunWidth = 8, kMaxRunWidth = 32767;

// Reads the line at `pos` (without its '\n'); false at the end of the bytes.
bool HeaderLine(const std::string& b, size_t& pos, std::string& line) {
  const size_t end = b.find('\n', pos);
  if (end == std::string::npos || end > kMaxHeader) return false;
  line = b.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

void ToFloats(const uint8_t rgbe[4], float* out) {
  if (rgbe[3] == 0) {
    out[0] = out[1] = out[2] = 0.0f;
  } else {
    // The exponent byte is biased by 128, and 8 more turns the byte into a fraction of 256. The
    // added 0.5 lands in the middle of the step that ToRgbe cut off: byte 128 with exponent 129
    // gives 128.5 / 128, about 1.004.
    const float f = std::ldexp(1.0f, int(rgbe[3]) - (128 + 8));
    for (int c = 0; c < 3; ++c) out[c] = (float(rgbe[c]) + 0.5f) * f;
  }
  out[3] = 1.0f;
}

void ToRgbe(const float* p, uint8_t out[4]) {
  float v[3];
  // The cap keeps the exponent byte in range: 1e38 lies below 2^127 and gives at most 255, while
  // the largest float would need 256 and wrap to 0.
  for (int c = 0; c < 3; ++c) v[c] = p[c] > 0.0f ? std::fmin(p[c], 1.0e38f) : 0.0f;  // NaN and negatives give 0
  const float m = std::fmax(v[0], std::fmax(v[1], v[2]));
  // Such small values become black, which also keeps m from being zero in the division below.
  if (m < 1.0e-32f) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  int e = 0;
  // frexp gives a fraction from 0.5 up to 1, so the largest component lands in 128..255. For m =
  // 1.0 the fraction is 0.5 and e is 1, so the scale is 128 and the stored exponent 129.
  const float scale = std::frexp(m, &e) * 256.0f / m;
  for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::fmin(v[c] * scale, 255.0f));
  out[3] = uint8_t(e + 128);
}

// Scanline of `width` pixels at `pos` into `line` (4 bytes a pixel).
std::string ReadScanline(const std::string& b, size_t& pos, int width, std::vector<uint8_t>& line, const std::string& name) {
  const std::string truncated = name + ": the image data is truncated";
  auto byte = [&](size_t at) { return uint8_t(b[at]); };
  // pos never passes b.size(), so the unsigned subtractions here cannot wrap. An empty result
  // means success.
  if (b.size() - pos < 4) return truncated;
  // An encoded line starts with 2, 2 and the width, high byte first: width 300 gives 2, 2, 1, 44.
  // Anything else is read as flat pixels.
  const bool encoded = width >= kMinRunWidth && width <= kMaxRunWidth && byte(pos) == 2 && byte(pos + 1) == 2 &&
                       !(byte(pos + 2) & 0x80) && ((byte(pos + 2) << 8) | byte(pos + 3)) == width;
  if (!encoded) {
    if (b.size() - pos < size_t(width) * 4) return truncated;
    for (size_t i = 0; i < size_t(width) * 4; ++i) line[i] = byte(pos + i);
    pos += size_t(width) * 4;
    return {};
  }
  pos += 4;
  // The components are stored one after another, all of the first, then all of the second, and are
  // interleaved again while being written to line.
  for (int c = 0; c < 4; ++c) {
    int x = 0;
    while (x < width) {
      if (pos >= b.size()) return truncated;
      int count = byte(pos++);
      // A count above 128 is a run: 131 repeats the next byte 3 times, while 3 copies the next 3
      // bytes.
      const bool run = count > 128;
      if (run) count -= 128;
      // A zero count would make no progress, and one larger than the rest of the row would write
      // past the end of line.
      if (count == 0 || count > width - x) return name + ": a scanline's run-length data is corrupt";
      if (run) {
        if (pos >= b.size()) return truncated;
        const uint8_t v = byte(pos++);
        for (int k = 0; k < count; ++k) line[size_t(x++) * 4 + size_t(c)] = v;
      } else {
        if (b.size() - pos < size_t(count)) return truncated;
        for (int k = 0; k < count; ++k) line[size_t(x++) * 4 + size_t(c)] = byte(pos++);
      }
    }
  }
  return {};
}

// One component of a scanline, run-length encoded (runs of 4 or more).
void EncodeComponent(const std::vector<uint8_t>& data, std::string& out) {
  const size_t n = data.size();
  size_t cur = 0;
  while (cur < n) {
    size_t begRun = cur, runCount = 0, oldRunCount = 0;
    // Steps from run to run until one has at least 4 equal bytes or the data ends. begRun is then
    // its start, and what lies between cur and begRun is still to be written. For 5 5 7 7 7 7 it
    // stops with begRun 2, oldRunCount 2 and runCount 4, and the output is 130 5 132 7.
    while (runCount < 4 && begRun < n) {
      begRun += runCount;
      oldRunCount = runCount;
      runCount = 1;
      while (begRun + runCount < n && runCount < 127 && data[begRun] == data[begRun + runCount]) ++runCount;
    }
    if (oldRunCount > 1 && oldRunCount == begRun - cur) {  // a short run before the long one
      out.push_back(char(128 + oldRunCount));
      out.push_back(char(data[cur]));
      cur = begRun;
    }
    while (cur < begRun) {
      // 128 is the largest count that the reader still takes as a literal.
      const size_t literal = std::min<size_t>(128, begRun - cur);
      out.push_back(char(literal));
      out.append(reinterpret_cast<const char*>(&data[cur]), literal);
      cur += literal;
    }
    if (runCount >= 4) {
      out.push_back(char(128 + runCount));
      out.push_back(char(data[begRun]));
      cur += runCount;
    }
  }
}
}  // namespace

// Returns an error text, or an empty string on success. image is replaced only after the last row
// has decoded, so a failure leaves the caller's picture as it was.
std::string UlvaneDecodeRgbe(const std::string& b, const std::string& name, CUlvaneImage& image) {
  size_t pos = 0;
  std::string line;
  if (!HeaderLine(b, pos, line) || line.rfind("#?", 0) != 0) return name + ": the RGBE header is truncated";
  for (;;) {
    if (!HeaderLine(b, pos, line)) return name + ": the RGBE header is truncated";
    if (line.empty()) break;
    // The FORMAT line may be absent, but when present it must match. Other header lines are
    // skipped.
    if (line.rfind("FORMAT=", 0) == 0 && line != "FORMAT=32-bit_rle_rgbe")
      return name + ": unsupported RGBE format " + line.substr(7);
  }
  if (!HeaderLine(b, pos, line)) return name + ": the RGBE header is truncated";
  std::istringstream size(line);
  std::string ySign, xSign, rest;
  long long height = 0, width = 0;
  if (!(size >> ySign >> height >> xSign >> width) || (size >> rest) || (ySign != "-Y" && ySign != "+Y") || xSign != "+X")
    return name + ": unsupported RGBE image orientation " + line;
  if (width < 1 || height < 1 || width > kUlvaneMaxImageSide || height > kUlvaneMaxImageSide)
    return name + ": the image size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
           std::to_string(kUlvaneMaxImageSide);
  // The least a scanline can take: flat pixels, or a header and one run per
  // 127 pixels of each component.
  const uint64_t runs = uint64_t(width + 126) / 127;
  // For width 1000 there are 8 runs, so a row needs at least 4 + 4 * 2 * 8 = 68 bytes, against
  // 4000 flat.
  const uint64_t least = width >= kMinRunWidth && width <= kMaxRunWidth ? std::min<uint64_t>(uint64_t(width) * 4, 4 + 4 * 2 * runs)
                                                                       : uint64_t(width) * 4;
  // Tested before the image is allocated, so a short input that claims a huge size fails without
  // taking the memory.
  if (uint64_t(b.size() - pos) < least * uint64_t(height)) return name + ": the image data is truncated";

  CUlvaneImage out(static_cast<int>(width), static_cast<int>(height));
  std::vector<uint8_t> scan(size_t(width) * 4);
  for (long long row = 0; row < height; ++row) {
    const std::string why = ReadScanline(b, pos, int(width), scan, name);
    if (!why.empty()) return why;
    // "-Y" stores the top row first; "+Y" stores the bottom row first, so with height 100 the
    // first row read goes to y = 99.
    const int y = int(ySign == "-Y" ? row : height - 1 - row);
    for (int x = 0; x < int(width); ++x) ToFloats(&scan[size_t(x) * 4], out.Pixel(x, y));
  }
  image = std::move(out);
  return {};
}

std::string UlvaneEncodeHdr(const CUlvaneImage& image, std::string& b) {
  if (image.IsEmpty()) return "the image is empty";
  const int width = image.Width();
  b = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(image.Height()) + " +X " + std::to_string(width) + "\n";
  std::vector<uint8_t> rgbe(static_cast<size_t>(width) * 4), component(static_cast<size_t>(width));
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < width; ++x) ToRgbe(image.Pixel(x, y), &rgbe[size_t(x) * 4]);
    if (width < kMinRunWidth || width > kMaxRunWidth) {
      b.append(reinterpret_cast<const char*>(rgbe.data()), rgbe.size());
      continue;
    }
    // The same four-byte start that ReadScanline looks for.
    b.push_back(2), b.push_back(2), b.push_back(char(width >> 8)), b.push_back(char(width & 0xff));
    for (int c = 0; c < 4; ++c) {
      for (int x = 0; x < width; ++x) component[size_t(x)] = rgbe[size_t(x) * 4 + size_t(c)];
      EncodeComponent(component, b);
    }
  }
  return {};
}
