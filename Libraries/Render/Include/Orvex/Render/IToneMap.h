#pragma once
// A tone map: a post-process from a float RGBA image to another of the same
// size. InitSession gives the image size, InitPass the index of each finished
// pass, MapColors maps width x height pixels (rows without padding) from in
// to out. Every tone map also works in place (in == out).

#include <Orvex/Color.h>

namespace Orvex::Render {

class IToneMap {
 public:
  virtual ~IToneMap() {}
  virtual void InitSession(int width, int height) = 0;
  virtual void InitPass(int pass) = 0;
  virtual void Shutdown() = 0;
  virtual void MapColors(Color4fSSE* in, Color4fSSE* out) = 0;
};

// Number of pixels of a width x height image; 0 for a non-positive side.
inline size_t ImagePixelCount(int width, int height) {
  return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace Orvex::Render
