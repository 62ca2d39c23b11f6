#pragma once
// Small helpers shared by the tone-map tests.

#include <Orvex/Color.h>
#include <Orvex/IAssertHandler.h>

#include <string>
#include <vector>

namespace Orvex::Render::Testing {

// An image of width x height aligned pixels, freed with the test.
struct Image {
  Image(int w, int h, Color4fSSE fill = Color4fSSE()) : width(w), height(h), pixels(Color4fSSE::Allocate(w * h)) {
    for (int i = 0; i < w * h; ++i) pixels[i] = fill;
  }
  ~Image() { Color4fSSE::Deallocate(pixels); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Color4fSSE& At(int x, int y) { return pixels[y * width + x]; }

  int width;
  int height;
  Color4fSSE* pixels;
};

// Records the expressions of failed assertions while it is active.
class RecordingAssertHandler : public IAssertHandler {
 public:
  RecordingAssertHandler() : m_previous(GetActiveAssertHandler()) { SetActiveAssertHandler(this); }
  ~RecordingAssertHandler() override { SetActiveAssertHandler(m_previous); }
  int Assert(const char* expression, int, const char*, const char*) override {
    expressions.push_back(expression);
    return kContinue;
  }
  std::vector<std::string> expressions;

 private:
  IAssertHandler* m_previous;
};

}  // namespace Orvex::Render::Testing
