// The software pipeline's own pixel work: which pixels a surface covers,
// and what copying a bitmap over the back buffer leaves.

#include "HostFixture.h"

#include <cmath>

#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneProfile.h>
#include <ulvane/UlvaneView.h>

namespace {
// The square x, z in [low, high] at y = depth, facing the front view's
// camera; by default x, z in [0.2, 0.8] (off the pixel grid's half steps,
// so no pixel centre sits on an edge) at y = 0.
KV_Mesh Square(bool reversed, float low = 0.2f, float high = 0.8f, float depth = 0) {
  KV_Mesh square;
  for (const KV_3fPoint& p : {KV_3fPoint{low, depth, low}, KV_3fPoint{high, depth, low}, KV_3fPoint{high, depth, high}, KV_3fPoint{low, depth, high}})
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

// Draws the middle ground as a plug-in that shows a picture of its own
// does: the document's surfaces, a bitmap copied over them, then a mesh of
// its own, which the surfaces in front of it still hide.
class CoveringPipeline : public CUlvaneDisplayPipeline_OGL {
  DECLARE_DYNCREATE(CoveringPipeline)
 public:
  bool DrawMiddleground() override {
    const bool ok = CUlvaneDisplayPipeline_OGL::DrawMiddleground();
    if (m_cover.IsValid()) CopyToBackBuffer(m_cover);
    return DrawShadedMesh(m_overlay, &m_overlayMaterial) && ok;
  }
  CUlvaneUiDib m_cover;
  KV_Mesh m_overlay;
  CDisplayAttributeMaterial m_overlayMaterial;
};
IMPLEMENT_DYNCREATE(CoveringPipeline, CUlvaneDisplayPipeline_OGL)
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

// A bitmap copied over the surfaces hides them where it lies, shows them
// where it does not, and a mesh drawn after it stays hidden behind them
// wherever they are in front of it: a copy over the whole frame, over its
// left half, and none.
TEST_F(PipelineRasterTest, ABitmapOverTheSurfacesHidesTheirColoursButNotTheirDepths) {
  const int width = 64, height = 48;
  const KV_Color red(200, 0, 0), blue(0, 0, 200), green(0, 150, 0), grey(90, 90, 90);
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  KV_Material material;
  material.SetDiffuse(red);
  CUlvaneObjectAttributes a;
  a.m_material_index = doc->AddMaterial(material);
  a.m_material_source = CUlvaneObjectAttributes::material_from_object;
  doc->AddMeshObject(Square(false, -0.5f, 1.5f), &a);
  CUlvaneView* view = UlvaneApp().NewView(*doc, FrontView(), width, height);
  DisplayAttrsMgrListDesc* entry = CUlvaneDisplayAttrsMgr::AppendNewEntry();
  CUlvaneIniProfileContext profile;
  ASSERT_TRUE(profile.SetIniText("[DisplayMode]\nName=Covered\nFrontUseObjectMaterial=1\nBackgroundMode=2\nSolidBackgroundColor=0,150,0\n"));
  entry->LoadProfile(L"DisplayMode", profile);
  entry->m_pAttrs->SetPipeline(RUNTIME_CLASS(CoveringPipeline));
  ASSERT_TRUE(view->SetDisplayMode(entry->m_pAttrs->Uuid()));
  auto* pipeline = dynamic_cast<CoveringPipeline*>(view->DisplayPipeline());
  ASSERT_NE(pipeline, nullptr);
  // The pipeline's own mesh: a larger square behind the document's.
  pipeline->m_overlay = Square(false, -1.5f, 2.5f, 2.0f);
  pipeline->m_overlayMaterial.m_Material.SetDiffuse(blue);

  // Probes on the middle row: inside the document's square near each side,
  // inside only the larger square on each side, and the top corners.
  KV_Xform toScreen;
  ASSERT_TRUE(view->MainViewport().VP().GetXform(KV_world_cs, KV_screen_cs, toScreen));
  const KV_3dPoint nearLow = toScreen * KV_3dPoint(-0.5, 0, 1.5), nearHigh = toScreen * KV_3dPoint(1.5, 0, -0.5);
  const KV_3dPoint farLow = toScreen * KV_3dPoint(-1.5, 2, 2.5), farHigh = toScreen * KV_3dPoint(2.5, 2, -1.5);
  const int row = height / 2;
  ASSERT_TRUE(nearLow.x - farLow.x > 3 && farHigh.x - nearHigh.x > 3 && farLow.y > 1) << "the squares' layout";
  struct Probe {
    int x, y;
    KV_Color uncovered;  // the picture without a copy
    bool behindTheSurface;
  } probes[] = {
      {int(nearLow.x) + 2, row, red, true},
      {int(nearHigh.x) - 2, row, red, true},
      {int((farLow.x + nearLow.x) / 2), row, blue, false},
      {int((nearHigh.x + farHigh.x) / 2), row, blue, false},
      {0, 0, green, false},
      {width - 1, 0, green, false},
  };
  struct Case {
    int coverWidth, coverHeight;  // 0: no copy
  } cases[] = {{width, height}, {width / 2, height}, {0, 0}};
  for (const Case& c : cases) {
    pipeline->m_cover.DestroyDib();
    if (c.coverWidth > 0) {
      ASSERT_TRUE(pipeline->m_cover.CreateDib(c.coverWidth, c.coverHeight, 32));
      pipeline->m_cover.Fill(grey.Packed());
    }
    ASSERT_TRUE(view->DrawNow());
    for (const Probe& p : probes) {
      const bool covered = p.x < c.coverWidth && p.y < c.coverHeight;
      // The own mesh shows wherever no surface is in front of it; behind one
      // it shows neither over the surface nor over the copy.
      const KV_Color expected = p.uncovered == blue ? blue : covered ? grey : p.uncovered;
      EXPECT_EQ(KV_Color::FromPacked(Pixel(*view->BackBuffer(), p.x, p.y)), expected)
          << "cover " << c.coverWidth << "x" << c.coverHeight << " at " << p.x << "," << p.y << (p.behindTheSurface ? " (behind)" : "");
    }
  }
}
