#pragma once
// Where the channels of a display pixel sit in each byte format, shared by
// the display data servers.

#include <iterator>

#include <Orvex/Render/IDisplayDataServer.h>

namespace Orvex::Render {

// Byte offsets of R, G, B and A in a pixel of one byte format (-1: none).
struct ByteLayout {
  int bytes;
  int r, g, b, a;
};

// The layout of a byte format; null for an unknown one.
inline const ByteLayout* LayoutOf(IDisplayDataServer::ByteFormat format) {
  static const ByteLayout kLayouts[] = {
      {3, 0, 1, 2, -1}, {3, 2, 1, 0, -1}, {4, 0, 1, 2, 3}, {4, 2, 1, 0, 3}, {4, 3, 2, 1, 0}, {4, 1, 2, 3, 0},
  };
  return format >= 0 && format < static_cast<int>(std::size(kLayouts)) ? &kLayouts[format] : nullptr;
}

}  // namespace Orvex::Render
