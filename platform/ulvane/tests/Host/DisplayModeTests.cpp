// Display-mode attributes: profile keys, the background fill modes the
// host draws, and the display materials of front and back faces.

#include "HostFixture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvaneProfile.h>
#include <ulvane/UlvaneView.h>

namespace {
// Puts the given lines under a [DisplayMode] header and loads them from memory, so a test can look
// at parsed attributes without registering a mode or drawing a view. The keys need their own line
// ends. A parse failure is recorded by EXPECT but does not stop the helper, which still returns
// the attributes.
CDisplayPipelineAttributes FromProfile(const std::string& keys) {
  CUlvaneIniProfileContext p;
  EXPECT_TRUE(p.SetIniText("[DisplayMode]\n" + keys));
  CDisplayPipelineAttributes a;
  a.LoadProfile(L"DisplayMode", p);
  return a;
}

// A display mode of the given settings, made current on a new view.
class DisplayModeTest : public HostTest {
 protected:
  // The base fixture is set up before the document is requested. GoogleTest builds a new fixture
  // for each test, so no test sees objects left in another one's document.
  void SetUp() override {
    HostTest::SetUp();
    m_doc = UlvaneApp().NewDocument();
  }
  // Appends a fresh mode to the manager on each call, so table-driven tests can call it in a loop
  // without one case's keys leaking into the next. The mode is chosen before DrawNow and the view
  // comes back already drawn, which lets At read its pixels at once. At the default 8 by 8 size
  // the valid coordinates are 0 to 7.
  CUlvaneView* ViewIn(const std::string& keys, int w = 8, int h = 8) {
    DisplayAttrsMgrListDesc* entry = CUlvaneDisplayAttrsMgr::AppendNewEntry();
    CUlvaneIniProfileContext p;
    EXPECT_TRUE(p.SetIniText("[DisplayMode]\nName=Under test\n" + keys));
    entry->LoadProfile(L"DisplayMode", p);
    CUlvaneView* view = UlvaneApp().NewView(*m_doc, FrontView(), w, h);
    EXPECT_TRUE(view->SetDisplayMode(entry->m_pAttrs->Uuid()));
    EXPECT_TRUE(view->DrawNow());
    return view;
  }
  // GetPixel reports success with 1. On failure the EXPECT marks the test and the colour is
  // unpacked from the 0 that c started with.
  static KV_Color At(const CUlvaneView* view, int x, int y) {
    uint32_t c = 0;
    EXPECT_EQ(view->BackBuffer()->GetPixel(x, y, c), 1);
    return KV_Color::FromPacked(c);
  }
  CUlvaneDoc* m_doc = nullptr;
};
}  // namespace

TEST_F(DisplayModeTest, ProfileValuesLandInTheirMembers) {
  // The numbers differ from key to key, so a value that lands in the wrong member shows up as a
  // mismatch.
  const CDisplayPipelineAttributes a = FromProfile(
      "BackgroundMode=4\nSolidBackgroundColor=1,2,3\nGradientTopColor=10,0,0\nGradientBottomColor=20,0,0\n"
      "GradientTopRightColor=30,0,0\nGradientBottomRightColor=40,0,0\nBackgroundBitmap=wall paper.bmp\n"
      "LightingScheme=3\nHiddenLights=1\nFaceted=1\nSingleSided=1\nSeparateBackFaces=1\n"
      "FrontUseObjectMaterial=0\nFrontUseWholeMaterial=1\nFrontKeepColor=0\nFrontColor=5,6,7\nFrontShine=40\nFrontTransparency=0.25\n"
      "BackUseObjectMaterial=0\nBackColor=8,9,10\nBackDiffuseColor=11,12,13\n"
      "Light1Direction=0,0,-1\nLight1Color=255,0,0\nLight1Intensity=0.5\nLight3Direction=1,0,0\nLight3On=0\n");
  EXPECT_EQ(a.m_BackgroundMode, CDisplayPipelineAttributes::bg_gradient_4);
  EXPECT_EQ(a.m_SolidColor, KV_Color(1, 2, 3));
  // The array order is top left, bottom left, top right, bottom right: the keys hold 10, 20, 30
  // and 40, and index i must hold 10 * (i + 1).
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.m_GradientColors[i], KV_Color(10 * (i + 1), 0, 0)) << i;
  EXPECT_EQ(a.m_BackgroundBitmap, KV_wString(L"wall paper.bmp"));
  EXPECT_EQ(a.m_LightingScheme, CDisplayPipelineAttributes::ls_custom);
  EXPECT_TRUE(a.m_bShowHiddenLights && a.m_bFlatShade && a.m_bSingleSided && a.m_bUseSeparateBack);
  EXPECT_FALSE(a.m_FrontMaterial.m_bUseObjectMaterial);
  EXPECT_TRUE(a.m_FrontMaterial.m_bUseWholeMaterial);
  EXPECT_FALSE(a.m_FrontMaterial.m_bKeepColor);
  EXPECT_EQ(a.m_FrontMaterial.m_Color, KV_Color(5, 6, 7));
  EXPECT_DOUBLE_EQ(a.m_FrontMaterial.m_Material.Shine(), 40);
  EXPECT_DOUBLE_EQ(a.m_FrontMaterial.m_Material.Transparency(), 0.25);
  EXPECT_FALSE(a.m_BackMaterial.m_bUseObjectMaterial);
  // The profile has no BackUseWholeMaterial key, so this checks the default. It also shows that
  // the front's setting of 1 is not carried over to the back.
  EXPECT_FALSE(a.m_BackMaterial.m_bUseWholeMaterial);
  // BackColor and BackDiffuseColor are stored apart: the first in m_Color, the second inside the
  // material.
  EXPECT_EQ(a.m_BackMaterial.m_Color, KV_Color(8, 9, 10));
  EXPECT_EQ(a.m_BackMaterial.m_Material.Diffuse(), KV_Color(11, 12, 13));
  // The profile describes lights 1 and 3 but not 2. Lights are packed without gaps, so Light3 is
  // found at index 1. The size is asserted because the lines below index the vector.
  ASSERT_EQ(a.m_Lights.size(), 2u);
  EXPECT_EQ(a.m_Lights[0].m_diffuse, KV_Color(255, 0, 0));
  EXPECT_DOUBLE_EQ(a.m_Lights[0].m_intensity, 0.5);
  // No Light1On key was given, so a light is on unless the profile turns it off, as it does for
  // Light3.
  EXPECT_TRUE(a.m_Lights[0].m_bOn);
  EXPECT_EQ(a.m_Lights[1].m_direction, KV_3dVector(1, 0, 0));
  EXPECT_FALSE(a.m_Lights[1].m_bOn);
  EXPECT_EQ(a.m_Lights[1].m_style, KV_Light::camera_directional_light);

  // Older profiles: 0 is the viewport colour, and "UseObjectMaterial" is the front's.
  const CDisplayPipelineAttributes old = FromProfile("BackgroundMode=0\nUseObjectMaterial=0\n");
  EXPECT_EQ(old.m_BackgroundMode, CDisplayPipelineAttributes::bg_viewport);
  EXPECT_FALSE(old.m_FrontMaterial.m_bUseObjectMaterial);
  // Values outside the modes draw as the viewport colour; a light with a bad direction is not made.
  const CDisplayPipelineAttributes odd = FromProfile("BackgroundMode=9\nLight1Direction=1,x,0\nLight2Direction=nan,0,0\n");
  // The check goes through FillMode, which gives the mode used for drawing, and not through the
  // stored m_BackgroundMode.
  EXPECT_EQ(odd.FillMode(), CDisplayPipelineAttributes::bg_viewport);
  // One direction has a part that is no number, the other has a nan. Both lights are dropped whole
  // and leave no placeholder.
  EXPECT_TRUE(odd.m_Lights.empty());
}

TEST_F(DisplayModeTest, AtMostEightOwnLights) {
  CDisplayPipelineAttributes a;
  KV_Light light;
  for (int i = 0; i < CDisplayPipelineAttributes::kMaxLights; ++i) EXPECT_TRUE(a.AddLight(light));
  EXPECT_FALSE(a.AddLight(light));
  // The literal 8 pins the limit, so a change to kMaxLights fails here even though the loop above
  // adapts to it.
  EXPECT_EQ(a.m_Lights.size(), 8u);
  const uint32_t crc = a.DataCRC(0);
  // Changes the last slot, to prove that the checksum reaches the full list and not just the first
  // lights. Both sums start from 0, so the light is the sole difference.
  a.m_Lights[7].m_intensity = 2;
  EXPECT_NE(a.DataCRC(0), crc);
}

TEST_F(DisplayModeTest, TheBackgroundFollowsTheFillMode) {
  // The viewport, the render settings and the mode's own keys all use different colours, so the
  // colour of a corner tells which source was drawn.
  CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(1, 2, 3));
  KV_3dmRenderSettings rs;
  rs.m_background_color = KV_Color(50, 60, 70);
  rs.m_background_bottom_color = KV_Color(90, 100, 110);
  rs.m_background_style = 2;
  m_doc->SetRenderSettings(rs);
  const std::string gradients =
      "SolidBackgroundColor=9,9,9\nGradientTopColor=200,0,0\nGradientBottomColor=0,200,0\n"
      "GradientTopRightColor=0,0,200\nGradientBottomRightColor=100,100,100\n";
  // The four corners tell the fills apart: a solid fill has one colour, mode 3 varies from top to
  // bottom, and mode 4 has a colour of its own in each corner. The colours are compared exactly,
  // so a gradient must reach its end colour on the last pixel, 7, and not somewhere past it.
  struct Case {
    int mode;
    KV_Color topLeft, bottomLeft, topRight, bottomRight;
  } cases[] = {
      {0, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
      {1, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
      {2, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}},
      {3, {200, 0, 0}, {0, 200, 0}, {200, 0, 0}, {0, 200, 0}},
      {4, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {100, 100, 100}},
      {5, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},  // no bitmap file: the viewport colour
      {6, {50, 60, 70}, {90, 100, 110}, {50, 60, 70}, {90, 100, 110}},
  };
  for (const Case& c : cases) {
    // The gradient and solid keys are present in all cases, so BackgroundMode alone decides which
    // of them count.
    CUlvaneView* view = ViewIn(gradients + "BackgroundMode=" + std::to_string(c.mode) + "\n");
    EXPECT_EQ(At(view, 0, 0), c.topLeft) << c.mode;
    EXPECT_EQ(At(view, 0, 7), c.bottomLeft) << c.mode;
    EXPECT_EQ(At(view, 7, 0), c.topRight) << c.mode;
    EXPECT_EQ(At(view, 7, 7), c.bottomRight) << c.mode;
  }
}

TEST_F(DisplayModeTest, ABitmapBackgroundIsStretchedOverTheFrame) {
  char dir[] = "/tmp/ulvane-background-XXXXXX";
  // mkdtemp writes the final name over the X characters, which is why dir is a writable array and
  // not a pointer to a literal.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/wall.bmp";
  CUlvaneImage image(2, 1);
  image.SetPixel(0, 0, 1, 0, 0);
  image.SetPixel(1, 0, 0, 0, 1);
  ASSERT_EQ(UlvaneSaveBmp(file, image), "");
  // The profile gives a bare file name, so the bitmap can be found only through this path. It has
  // to be set before ViewIn draws.
  UlvaneSetTextureSearchPath({dir});
  CUlvaneView* view = ViewIn("BackgroundMode=5\nBackgroundBitmap=wall.bmp\n");
  EXPECT_EQ(At(view, 0, 0), KV_Color(255, 0, 0));
  // Two texels over eight pixels give four columns each: x = 3 falls in texel 3 * 2 / 8 = 0 and x
  // = 4 in texel 1. The exact colours on both sides of the seam show that the texels are not
  // blended there.
  EXPECT_EQ(At(view, 3, 7), KV_Color(255, 0, 0));
  EXPECT_EQ(At(view, 4, 0), KV_Color(0, 0, 255));
  // The file goes first because rmdir removes empty directories only.
  std::remove(file.c_str());
  rmdir(dir);
}

TEST_F(DisplayModeTest, SidesShowTheirDisplayMaterials) {
  // Black is the colour a culled face leaves behind. The red material, the blue object colour and
  // the colours in the keys are all different from it, so the centre pixel names its source.
  CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(0, 0, 0));
  KV_Material red;
  red.SetDiffuse(KV_Color(200, 0, 0));
  CUlvaneObjectAttributes a;
  a.m_material_index = m_doc->AddMaterial(red);
  a.m_material_source = CUlvaneObjectAttributes::material_from_object;
  a.m_color = KV_Color(0, 0, 150);
  // A single square facing the camera (-y): its front, or, wound the other way, its back.
  KV_Mesh square;
  // The winding sets the front side: (1,0,0) cross (1,0,1) is (0,-1,0), a normal that points to
  // the camera.
  for (const KV_3fPoint& p : {KV_3fPoint{0, 0, 0}, KV_3fPoint{1, 0, 0}, KV_3fPoint{1, 0, 1}, KV_3fPoint{0, 0, 1}}) square.m_V.Append(p);
  KV_MeshFace f;
  f.vi[0] = 0, f.vi[1] = 1, f.vi[2] = 2, f.vi[3] = 3;
  square.m_F.Append(f);
  KV_Mesh flipped = square;
  // Swapping corners 1 and 3 turns the order 0,1,2,3 into 0,3,2,1. The square covers the same
  // place but its normal now points away, to +y.
  std::swap(flipped.m_F[0].vi[1], flipped.m_F[0].vi[3]);
  CUlvaneObject* facing = m_doc->AddMeshObject(square, &a);
  // The rows show which setting wins. FrontColor replaces the object's material, FrontKeepColor=0
  // falls back to the object's colour, and the whole material's diffuse 7,7,7 beats FrontColor.
  // Back settings count only with SeparateBackFaces=1; without it a back face takes the front's
  // colour.
  struct Case {
    const char* keys;
    bool flip;
    KV_Color expected;
  } cases[] = {
      {"FrontUseObjectMaterial=1\n", false, {200, 0, 0}},
      {"FrontUseObjectMaterial=0\nFrontColor=0,100,0\n", false, {0, 100, 0}},
      {"FrontUseObjectMaterial=0\nFrontColor=0,100,0\nFrontKeepColor=0\n", false, {0, 0, 150}},
      {"FrontUseObjectMaterial=0\nFrontUseWholeMaterial=1\nFrontDiffuseColor=7,7,7\nFrontColor=0,100,0\n", false, {7, 7, 7}},
      {"FrontUseObjectMaterial=0\nFrontColor=0,100,0\nBackUseObjectMaterial=0\nBackColor=50,50,0\n", true, {0, 100, 0}},
      {"FrontUseObjectMaterial=0\nFrontColor=0,100,0\nSeparateBackFaces=1\nBackUseObjectMaterial=0\nBackColor=50,50,0\n", true, {50, 50, 0}},
      {"SeparateBackFaces=1\nBackUseObjectMaterial=1\nCullBackfaces=1\n", true, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Nothing puts the unflipped square back, so rows with flip set must stay at the end of the
    // table. The old object is deleted first, otherwise two squares would lie in the same plane,
    // and facing is updated so that the next flipped row deletes the right one.
    if (c.flip) {
      m_doc->DeleteObject(facing);
      facing = m_doc->AddMeshObject(flipped, &a);
    }
    CUlvaneView* view = ViewIn(c.keys, 40, 40);
    EXPECT_EQ(At(view, 20, 20), c.expected) << c.keys;
  }
}
