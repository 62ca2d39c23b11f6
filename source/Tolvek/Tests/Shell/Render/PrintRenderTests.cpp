// Prints of a view whose rendering the user paused or locked: the host's
// clone of the view renders its own picture up to the pass the view had
// reached when the print began, whatever the view's pause or lock, and the
// printed file shows the glowing sphere where the view showed it.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "RenderHarness.h"
#include "Shell/TolvekOnlineRendererPipeline.h"

namespace {

bool Red(const Rgb& c) { return c.r > 150 && c.g < 60 && c.b < 60; }

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// The picture of a PNG file the host wrote: 8-bit RGB rows without filter
// in one stored zlib block, which is how the host writes a small picture.
// Empty when the file is not such a picture.
RenderedImage ReadHostPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (png.size() < 33 || png.compare(12, 4, "IHDR") != 0) return {};
  const uint32_t width = BigEndian32(png, 16), height = BigEndian32(png, 20);
  if (width < 1 || height < 1 || width > 4096 || height > 4096 || png[24] != 8 || png[25] != 2) return {};
  const size_t row = 1 + 3 * size_t(width);
  const size_t idat = png.find("IDAT");
  // The zlib header, then one final stored block: its header byte and length.
  const size_t block = idat + 4 + 2;
  if (idat == std::string::npos || block + 5 + row * height > png.size() || png[block] != 1) return {};
  const size_t length = static_cast<uint8_t>(png[block + 1]) | (size_t(static_cast<uint8_t>(png[block + 2])) << 8);
  if (length != row * height) return {};
  RenderedImage image(static_cast<int>(width), static_cast<int>(height));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = block + 5 + y * row + 1 + 3 * size_t(x);
      image.Set(int(x), int(y), Rgb{static_cast<uint8_t>(png[at]), static_cast<uint8_t>(png[at + 1]),
                                    static_cast<uint8_t>(png[at + 2])});
    }
  return image;
}

struct PrintCase {
  const char* name;
  bool paused, locked;
};
void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

class PrintRender : public RenderTest, public ::testing::WithParamInterface<PrintCase> {};
INSTANTIATE_TEST_SUITE_P(View, PrintRender,
                         ::testing::Values(PrintCase{"Rendering", false, false}, PrintCase{"Paused", true, false},
                                           PrintCase{"Locked", false, true}),
                         [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST_P(PrintRender, ThePrintShowsTheRenderedPictureOfTheViewsPass) {
  const int red = AddEmissiveMaterial(L"Red", 1, 0, 0);
  ASSERT_NE(AddSphere(KV_3dPoint(0, 0, 0), 1, red), nullptr);
  ASSERT_NE(OpenView(KV_3dPoint(0, -8, 0), KV_3dPoint(0, 0, 0), 32, 24, 2), nullptr);
  const RenderedImage shown = RenderImage();
  ASSERT_FALSE(shown.IsEmpty());
  const int redShown = shown.Count(Red);
  ASSERT_GT(redShown, 4) << "the view shows no sphere";
  if (GetParam().paused) Pipeline()->SetPaused(true);
  if (GetParam().locked) Pipeline()->SetLocked(true);

  TempFolder folder;
  const std::string file = (folder.Path() / "print.png").string();
  UlvaneApp().ClearCommandLine();
  ASSERT_TRUE(UlvaneApp().RunScript(KV_Widen("Print _File " + file + " _Enter").c_str()));
  const std::wstring text = UlvaneApp().CommandLineText();
  EXPECT_NE(text.find(L"Printed 32 x 24 pixels"), std::wstring::npos) << KV_Narrow(text);
  EXPECT_EQ(text.find(L"does not wait"), std::wstring::npos) << KV_Narrow(text);

  const RenderedImage printed = ReadHostPng(file);
  ASSERT_EQ(printed.Width(), 32);
  ASSERT_EQ(printed.Height(), 24);
  EXPECT_TRUE(Red(ColourAt(printed, KV_3dPoint(0, 0, 0)))) << ColourAt(printed, KV_3dPoint(0, 0, 0));
  EXPECT_NEAR(printed.Count(Red), redShown, redShown / 5 + 2);
}

}  // namespace
