// Renders one frame of the current program into a one-row RGBA float target
// and answers the target's floats (four per pixel). The library-code harnesses
// put one check per pixel and read the results back from here.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include <quarvel/quarvel.h>

namespace Orvex {
namespace Effects {
namespace Testing {

inline std::vector<float> RenderOneRow(int width) {
  std::vector<float> memory(static_cast<size_t>(width) * 4, 0.0f);
  _QVtexture* target = nullptr;
  qvGenTextures(1, &target);
  qvBindTexture(QV_TEXTURE_2D, target);
  qvPixelStorei(QV_CLIENT_STORAGE, 1);
  qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, width, 1, 0, QV_RGBA, QV_FLOAT, memory.data());
  qvPixelStorei(QV_CLIENT_STORAGE, 0);
  QVframebuffer framebuffer = 0;
  qvGenFramebuffers(1, &framebuffer);
  qvBindFramebuffer(QV_FRAMEBUFFER, framebuffer);
  qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_TEXTURE_2D, target, 0);
  qvViewport(0, 0, width, 1);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  qvBindFramebuffer(QV_FRAMEBUFFER, 0);
  qvDeleteFramebuffers(1, &framebuffer);
  qvDeleteTextures(1, &target);
  return memory;
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
