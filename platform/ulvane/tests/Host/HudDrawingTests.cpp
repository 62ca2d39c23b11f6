// The drawing calls a heads-up display uses (a translucent bar, glyphs of a
// sprite strip, recorded strings) and pixel access to bitmap memory.

#include "HostFixture.h"

#include <ulvane/UlvaneView.h>

namespace {
// Gives each test a black 40 x 20 view that has been drawn once, with an empty list of recorded
// calls, so that DrawCalls()[0] is the test's own first call.
class HudDrawingTest : public HostTest {
 protected:
  void SetUp() override {
    // The base reset has to come first, before the settings, document and view are made.
    HostTest::SetUp();
    CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(0, 0, 0));
    CUlvaneDoc* doc = UlvaneApp().NewDocument();
    KV_3dmView v;
    v.m_vp.SetCameraFrame({0, -10, 0}, {0, 1, 0}, {0, 0, 1});
    m_view = UlvaneApp().NewView(*doc, v, 40, 20);
    // Drawing now puts the black background into the back buffer, against which the tests compare
    // untouched pixels. The call list is cleared afterwards for the same reason: this draw must
    // not count as the test's.
    ASSERT_TRUE(m_view->DrawNow());
    m_pipeline = m_view->DisplayPipeline();
    m_pipeline->ClearDrawCalls();
  }
  // Reads one pixel of the back buffer. A failed read is reported as a test failure, but the test
  // goes on with the colour of packed 0.
  KV_Color At(int x, int y) const {
    uint32_t c = 0;
    EXPECT_EQ(m_pipeline->BackBuffer().GetPixel(x, y, c), 1);
    return KV_Color::FromPacked(c);
  }
  CUlvaneView* m_view = nullptr;
  CUlvaneDisplayPipeline* m_pipeline = nullptr;
};
}  // namespace

TEST_F(HudDrawingTest, ABarIsBlendedByItsTransparencyAndClipped) {
  // A bar along the bottom, reaching past the right edge.
  ASSERT_TRUE(m_pipeline->FillSolidRect(16, 9, 40, 11, KV_Color(255, 127, 0).Packed(), 120));
  // The last argument of FillSolidRect is a transparency, 0 being opaque, so 120 leaves a weight
  // of 135 out of 255.
  const int alpha = 255 - 120;
  // Over black the background adds nothing, and + 127 rounds to nearest. Red is (255 * 135 + 127)
  // / 255 = 135 and green is (127 * 135 + 127) / 255 = 67.
  EXPECT_EQ(At(16, 9), KV_Color((255 * alpha + 127) / 255, (127 * alpha + 127) / 255, 0));
  // The bar spans x 16 to 55 and y 9 to 19, so (39, 19) is the view's last pixel and still inside
  // the bar.
  EXPECT_EQ(At(39, 19), At(16, 9));
  EXPECT_EQ(At(15, 19), KV_Color(0, 0, 0));
  EXPECT_EQ(At(20, 8), KV_Color(0, 0, 0));
  // From -5 with size 6 the rectangle ends before 1, which leaves just pixel (0, 0) inside the
  // view.
  EXPECT_TRUE(m_pipeline->FillSolidRect(-5, -5, 6, 6, KV_Color(10, 20, 30).Packed(), 0));  // opaque, partly outside
  EXPECT_EQ(At(0, 0), KV_Color(10, 20, 30));
  EXPECT_EQ(At(1, 1), KV_Color(0, 0, 0));
  // The position plus the size does not fit in a 32-bit int, so clipping must not rely on that
  // plain sum.
  EXPECT_TRUE(m_pipeline->FillSolidRect(0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0, 0));  // nothing to fill
  EXPECT_FALSE(m_pipeline->FillSolidRect(0, 0, -1, 5, 0, 0));
  // Four calls are expected, so the empty fill and the refused negative width are recorded as
  // well.
  ASSERT_EQ(m_pipeline->DrawCalls().size(), 4u);
  // The colour is printed in its packed order, blue first: (255, 127, 0) becomes 007FFF.
  EXPECT_EQ(m_pipeline->DrawCalls()[0].args, "16,9 40x11 007FFF 120");
}

TEST_F(HudDrawingTest, ASpriteDrawsOneGlyphOfItsStrip) {
  // Three glyphs of 2 x 2: red, green, blue; the blue one half transparent.
  CUlvaneUiDib strip;
  ASSERT_TRUE(strip.CreateDib(6, 2, 32));
  const uint32_t colours[] = {KV_Color(255, 0, 0).Packed(), KV_Color(0, 255, 0).Packed(), KV_Color(0, 0, 255).Packed()};
  // Glyph g takes columns 2g and 2g + 1. The mask drops the top byte of the packed colour because
  // alpha is passed on its own.
  for (int g = 0; g < 3; ++g)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) strip.SetPixel(2 * g + x, y, colours[g] & 0xffffff, g == 2 ? 128 : 255);
  // The last two arguments are the glyph's index and the number of glyphs; the strip's width over
  // that number, 6 / 3, gives the glyph width of 2.
  ASSERT_TRUE(m_pipeline->DrawSprite(strip, 3, 4, 1, 3));
  EXPECT_EQ(At(3, 4), KV_Color(0, 255, 0));
  EXPECT_EQ(At(4, 5), KV_Color(0, 255, 0));
  EXPECT_EQ(At(5, 4), KV_Color(0, 0, 0));  // the next glyph is not drawn
  ASSERT_TRUE(m_pipeline->DrawSprite(strip, 38, 18, 2, 3));  // translucent, at the corner
  // Half-transparent blue over black is (255 * 128 + 127) / 255 = 128.
  EXPECT_EQ(At(39, 19), KV_Color(0, 0, (255 * 128 + 127) / 255));
  // With its corner at (-1, -1), the 2 x 2 glyph has one pixel left in view, its lower right one,
  // which lands on (0, 0).
  EXPECT_TRUE(m_pipeline->DrawSprite(strip, -1, -1, 0, 3));  // clipped
  EXPECT_EQ(At(0, 0), KV_Color(255, 0, 0));
  // Refused are an index equal to the count, a negative index, a count of zero, and 7 glyphs in a
  // strip 6 pixels wide, which leaves less than a pixel for each.
  for (auto [glyph, count] : {std::pair{3, 3}, std::pair{-1, 3}, std::pair{0, 0}, std::pair{0, 7}})
    EXPECT_FALSE(m_pipeline->DrawSprite(strip, 0, 0, glyph, count)) << glyph << "/" << count;
  EXPECT_EQ(m_pipeline->DrawCalls()[0].args, "6x2 glyph 1/3 at 3,4");
}

TEST_F(HudDrawingTest, StringsAreRecordedWithTheirFont) {
  // A length of -1 takes the whole text, while the 3 in the next call cuts "12/256" to "12/".
  EXPECT_TRUE(m_pipeline->DrawString(L"VAXIL", -1, KV_Color(255, 140, 0).Packed(), POINT{20, 18}, false, 0, 9, L"Arial"));
  EXPECT_TRUE(m_pipeline->DrawString(L"12/256", 3, 0xffffff, POINT{-2, 3}, true, 90, 12, nullptr));
  EXPECT_FALSE(m_pipeline->DrawString(nullptr, 0, 0, POINT{0, 0}, false, 0, 9, L"Arial"));
  // The call with null text returns false and is still recorded, which makes three.
  ASSERT_EQ(m_pipeline->DrawCalls().size(), 3u);
  EXPECT_EQ(m_pipeline->DrawCalls()[0].args, "VAXIL 008CFF at 20,18 rotation 0 height 9 font Arial");
  // A null font name is recorded as an empty one, so the text ends in a space after "font".
  EXPECT_EQ(m_pipeline->DrawCalls()[1].args, "12/ FFFFFF at -2,3 centred rotation 90 height 12 font ");
  EXPECT_EQ(At(20, 18), KV_Color(0, 0, 0));  // nothing is rasterised
}

TEST(DibPixels, MemoryIsReadAndWrittenThroughItsHeader) {
  for (int bits : {24, 32}) {
    CUlvaneUiDib dib;
    ASSERT_TRUE(dib.CreateDib(3, 2, bits));
    const BITMAPINFOHEADER* header = dib.FindDIBHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 2);
    EXPECT_EQ(header->biBitCount, bits);
    UlvaneUiPixel p;
    p.red = 10, p.green = 20, p.blue = 30, p.alpha = 40;
    // The pixel is written through the raw header and bits, then read back through the bitmap's
    // own GetPixel, so both must agree on row order and channel order.
    ASSERT_TRUE(UlvaneUiDIBSetPixel(header, dib.FindDIBBits(), 2, 0, p));
    uint32_t c = 0;
    ASSERT_EQ(dib.GetPixel(2, 0, c), 1);  // the same place through the bitmap
    EXPECT_EQ(KV_Color::FromPacked(c), KV_Color(10, 20, 30));
    UlvaneUiPixel back;
    // A 24-bit pixel has no alpha byte, so the reader leaves the caller's value alone; 255 differs
    // from the 40 written and shows which happened.
    back.alpha = 255;  // kept for 24 bits
    ASSERT_TRUE(UlvaneUiDIBGetPixel(header, dib.FindDIBBits(), 2, 0, back));
    EXPECT_EQ(back.red, 10);
    EXPECT_EQ(back.blue, 30);
    EXPECT_EQ(back.alpha, bits == 32 ? 40 : 255);
    // One past the width, one past the height, and a negative x of the 3 x 2 bitmap.
    for (auto [x, y] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}})
      EXPECT_FALSE(UlvaneUiDIBGetPixel(header, dib.FindDIBBits(), x, y, back)) << x << "," << y;
  }
  // A top-down header over plain memory: row 0 comes first.
  BITMAPINFOHEADER topDown{1, -2, 24};
  // Each row is 3 bytes padded to 4, so two rows take 8 bytes.
  uint8_t memory[8] = {};
  UlvaneUiPixel p;
  p.red = 7;
  ASSERT_TRUE(UlvaneUiDIBSetPixel(&topDown, memory, 0, 0, p));
  // Channels are stored blue, green, red, which puts red at offset 2. With a bottom-up header, row
  // 0 would start at byte 4 instead.
  EXPECT_EQ(memory[2], 7);
  // An unsupported depth, a zero width, a zero height, and a height whose negation does not fit in
  // 32 bits, so its row count cannot be had by changing the sign.
  BITMAPINFOHEADER refused[] = {{1, 1, 16}, {0, 1, 24}, {1, 0, 32}, {1, INT32_MIN, 24}};
  for (const BITMAPINFOHEADER& h : refused) EXPECT_FALSE(UlvaneUiDIBSetPixel(&h, memory, 0, 0, p)) << h.biWidth << " " << h.biBitCount;
  EXPECT_FALSE(UlvaneUiDIBGetPixel(nullptr, memory, 0, 0, p));
  // A bitmap on which CreateDib was never called has no header.
  EXPECT_EQ(CUlvaneUiDib().FindDIBHeader(), nullptr);
}
