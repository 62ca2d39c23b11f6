#pragma once
// A tone map that leaves every pixel as it is.

#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render {

class ToneMapNOP : public IToneMap {
 public:
  void InitSession(int width, int height) override;
  void InitPass(int) override {}
  void Shutdown() override {}
  void MapColors(Color4fSSE* in, Color4fSSE* out) override;

 private:
  int m_width = 0;
  int m_height = 0;
};

}  // namespace Orvex::Render
