// The data-spy tone map: pass-through plus a raw float dump of the frames.

#include <Orvex/Render/ToneMapDataSpy.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "PixelOps.h"

namespace Orvex::Render {

namespace {

const uint32_t kDumpMagic = 0xf001f002u;

// Writes the lowest byte first on any host: 0x01020304 goes out as 04 03 02 01.
bool WriteLittleEndian(FILE* file, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return std::fwrite(bytes, 1, 4, file) == 4;
}

}  // namespace

void ToneMapDataSpy::InitSession(int width, int height) {
  m_width = width;
  m_height = height;
}

void ToneMapDataSpy::MapColors(Color4fSSE* in, Color4fSSE* out) {
  // The copy comes before every early return, so the picture passes through whether or not a dump
  // is written.
  CopyImage(in, out, m_width, m_height);
  if (in == nullptr) return;
  if (m_singleFrameOnly && m_pass != m_frameNoToSave) return;
  // A single saved frame always replaces the file. Otherwise pass 0 starts it afresh and later
  // passes append.
  const bool newFile = m_singleFrameOnly || m_pass == 0;
  if (m_fileName.empty()) return;

  FILE* file = std::fopen(m_fileName.c_str(), newFile ? "wb" : "ab");
  if (file == nullptr) {
    std::printf("%s", std::strerror(errno));
    return;
  }
  if (newFile) {
    // Five words, 20 bytes, stand once at the start of the file; appended frames follow as bare
    // pixels.
    for (uint32_t value : {kDumpMagic, 1u, static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height), 1u})
      WriteLittleEndian(file, value);
  }
  const size_t width = ImagePixelCount(m_width, 1);
  for (int y = 0; y < m_height; ++y) std::fwrite(in + static_cast<size_t>(y) * width, sizeof(Color4fSSE), width, file);
  std::fclose(file);
}

}  // namespace Orvex::Render
