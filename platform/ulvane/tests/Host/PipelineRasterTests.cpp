// The software pipeline's own pixel work: which pixels a surface covers,
// and what copying a bitmap over the back buffer leaves.

#include "HostFixture.h"

#include <cmath>

#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneView.h>

namespace {
// The square x, z in [0.2, 0.8] at y = 0, facing the front view's camera
// (off the pixel grid's half steps, so no pixel centre sits on an edge).
KV_Mesh Square(bool reversed) {
  KV_Mesh square;
  for (const KV_3fPoint& p : {KV_3fPoint{0.2f, 0, 0.2f}, KV_3fPoint{0.8f, 0, 0.2f}, KV_3fPoint{0.8f, 0, 0.8f}, KV_3fPoint{0.2f, 0, 0.8f}})
    square.m_V.Append(p);
  KV_MeshFace f;
  f.vi[0] = 0, f.vi[1] = 1, f.vi[2] = 2, f.vi[3] = 3;
  if (reversed) std::swap(f.vi[1], f.vi[3]);
  square.m_F.Append(f);
  return square;
}

uint32_t Pixel(const CUlvaneUiDib& dib, int x, int y) {
  uint32_t c = 0;
  EXPECT_EQ(dib.GetPixel(x, y, c), 1) << x << "," << y;
  return c;
}
}  // namespace

class PipelineRasterTest : public HostTest {};

// Both windings of a square (front and back faces, whose screen areas have
// opposite signs) cover exactly the pixels whose centres lie inside its
// screen rectangle: none missing along the diagonal the two triangles
// share, none outside.
TEST_F(PipelineRasterTest, ASquareCoversThePixelsWhoseCentresItHoldsEitherWay) {
  struct Case {
    bool reversed;
    int width, height;
  } cases[] = {{false, 64, 48}, {true, 64, 48}, {false, 37, 53}, {true, 37, 53}};
  for (const Case& c : cases) {
    UlvaneApp().Reset();
    CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(0, 0, 0));
    CUlvaneDoc* doc = UlvaneApp().NewDocument();
    CUlvaneObjectAttributes a;
    a.m_color = KV_Color(0, 0, 150);
    doc->AddMeshObject(Square(c.reversed), &a);
    CUlvaneView* view = UlvaneApp().NewView(*doc, FrontView(), c.width, c.height);
    ASSERT_TRUE(view->DrawNow());
    KV_Xform toScreen;
    ASSERT_TRUE(view->MainViewport().VP().GetXform(KV_world_cs, KV_screen_cs, toScreen));
    const KV_3dPoint low = toScreen * KV_3dPoint(0.2, 0, 0.8), high = toScreen * KV_3dPoint(0.8, 0, 0.2);
    int covered = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const bool inside = px > low.x && px < high.x && py > low.y && py < high.y;
        covered += inside;
        EXPECT_EQ(Pixel(*view->BackBuffer(), x, y) != 0, inside) << c.reversed << " " << c.width << " at " << x << "," << y;
      }
    EXPECT_GT(covered, 0) << c.reversed << " " << c.width;
  }
}

// A bitmap copied over the back buffer replaces the pixels both share with
// its colours, made opaque, and leaves the rest; 24- and 32-bit bitmaps,
// smaller and larger than the buffer.
TEST_F(PipelineRasterTest, ACopiedBitmapReplacesTheSharedPixelsOpaquely) {
  CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(1, 2, 3));
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneView* view = UlvaneApp().NewView(*doc, FrontView(), 12, 10);
  struct Case {
    int bits, width, height;
  } cases[] = {{32, 12, 10}, {24, 12, 10}, {32, 5, 7}, {24, 7, 3}, {32, 20, 15}, {24, 13, 11}};
  for (const Case& c : cases) {
    ASSERT_TRUE(view->DrawNow());
    CUlvaneUiDib source;
    ASSERT_TRUE(source.CreateDib(c.width, c.height, c.bits));
    // A colour of its own in every pixel, each channel telling x or y, and
    // a transparent alpha where the bitmap has one.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_TRUE(source.SetPixel(x, y, KV_Color(10 + x, 100 + y, 200 - x - y).Packed(), 0));
    ASSERT_TRUE(view->DisplayPipeline()->CopyToBackBuffer(source));
    const CUlvaneUiDib& back = *view->BackBuffer();
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x) {
        const bool shared = x < c.width && y < c.height;
        const KV_Color expected = shared ? KV_Color(10 + x, 100 + y, 200 - x - y) : KV_Color(1, 2, 3);
        EXPECT_EQ(KV_Color::FromPacked(Pixel(back, x, y)), expected) << c.bits << " " << c.width << " at " << x << "," << y;
        EXPECT_EQ(back.GetAlpha(x, y), 255) << c.bits << " " << c.width << " at " << x << "," << y;
      }
  }
}
