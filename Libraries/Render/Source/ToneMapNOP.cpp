// The pass-through tone map.

#include <Orvex/Render/ToneMapNOP.h>

#include "PixelOps.h"

namespace Orvex::Render {

// Copies the source image to the destination unchanged; InitSession stores the size that MapColors
// copies by.
void ToneMapNOP::InitSession(int width, int height) {
  m_width = width;
  m_height = height;
}

void ToneMapNOP::MapColors(Color4fSSE* in, Color4fSSE* out) { CopyImage(in, out, m_width, m_height); }

}  // namespace Orvex::Render
