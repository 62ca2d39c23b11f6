#pragma once
// Turns a float image into what a display needs: bytes in one of six byte
// orders with a gamma curve, gamma-corrected floats, or a single channel.

#include <cstdint>

#include <Orvex/Color.h>
#include <Orvex/Mutex.h>

namespace Orvex::Render {

class IToneMap;

class IDisplayDataServer {
 public:
  // Bytes a pixel and the byte offset of each channel within a pixel.
  enum ByteFormat : int {
    kByteFormat_RGB = 0,   // 3 bytes: R G B
    kByteFormat_BGR = 1,   // 3 bytes: B G R
    kByteFormat_RGBA = 2,  // 4 bytes: R G B A
    kByteFormat_BGRA = 3,  // 4 bytes: B G R A
    kByteFormat_ABGR = 4,  // 4 bytes: A B G R
    kByteFormat_ARGB = 5,  // 4 bytes: A R G B
  };
  // Four floats a pixel, or one channel alone; other values count as RGBA.
  enum FloatFormat : int { kFloatFormat_RGBA = 0, kFloatFormat_R = 1, kFloatFormat_G = 2, kFloatFormat_B = 3 };

  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  // Height rows of display bytes, each padded to a multiple of rowAlignment
  // bytes (padding bytes are not written). A tone map, when given, maps the
  // float image first.
  virtual bool GetBytes(IToneMap* toneMap, float gamma, void* destination, ByteFormat format,
                        uint64_t rowAlignment) = 0;
  virtual bool GetFloats(IToneMap* toneMap, float gamma, float* destination, FloatFormat format) = 0;
  // The normalised float image; null when there is none.
  virtual Color4fSSE* GetFloatBuffer() = 0;
  // Refresh the float image from the shown attachment: divided by alpha, or
  // scaled by a factor.
  virtual bool NormalizeByAlpha() = 0;
  virtual bool ScaleColors(float factor) = 0;
  virtual ~IDisplayDataServer() {}
  // The re-entrant lock that serialises refreshes, conversions, resizing and
  // filter changes; clients use it as the frame buffer's lock.
  virtual Mutex* GetLock() = 0;
};

}  // namespace Orvex::Render
