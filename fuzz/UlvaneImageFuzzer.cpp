// The host's image readers (BMP and RGBE, told apart by their first bytes);
// an image they read is written in both formats and read back.

#include <cstddef>
#include <cstdint>
#include <string>

#include <ulvane/UlvaneImage.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CUlvaneImage image;
  if (!UlvaneDecodeImage(bytes, "fuzz", image).empty()) return 0;
  std::string written;
  if (UlvaneEncodeBmp(image, true, written).empty()) {
    CUlvaneImage again;
    UlvaneDecodeImage(written, "fuzz.bmp", again);
  }
  written.clear();
  if (UlvaneEncodeHdr(image, written).empty()) {
    CUlvaneImage again;
    UlvaneDecodeImage(written, "fuzz.hdr", again);
  }
  return 0;
}
