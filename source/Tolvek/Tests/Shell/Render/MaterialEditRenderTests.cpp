// Material edits rendered through the host: a sphere whose document material
// changes colour shows the new colour in the next image, and a lit cube
// whose basic material takes a 2 x 2 image of red and blue squares shows
// both on its faces until the texture is pointed at a green image. Under
// the linear workflow a cube showing a bitmap of one colour renders like a
// cube of a plain material of that colour, decoded; a cube whose texture is
// baked (it has two mapping channels) renders like the bitmap and follows
// the texture's edits. A classic material of a document read from its text
// renders through the basic material the host made from it, and its edits
// (colour, bitmap file) show, as do their undo and redo and the document
// saved and opened again; an edit of that basic material made since stays
// in the picture through the classic edit's undo and redo.

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/KvMesh.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvaneImage.h>

#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "../../Textures/TestImages.h"
#include "Base/TolvekLinearWorkflow.h"
#include "Base/TolvekTextureBaking.h"
#include "RenderHarness.h"

namespace {

// A colour that stands out of the other two, however dim the lighting.
bool Reddish(const Rgb& c) { return c.r > 30 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool Greenish(const Rgb& c) { return c.g > 30 && c.g > 2 * c.r && c.g > 2 * c.b; }
bool Bluish(const Rgb& c) { return c.b > 30 && c.b > 2 * c.r && c.b > 2 * c.g; }

class MaterialEditRender : public RenderTest {
 protected:
  // A white basic material of the render kit whose "bitmap-texture" reads
  // the file; its index in the document, the texture in `texture`.
  int AddBitmapMaterial(const std::string& file, CUlMpxTexture*& texture) {
    texture = nullptr;
    return AddContentMaterial(L"Pictured", L"basic-material", [&](CUlMpxContent& content) {
      content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(1, 1, 1)));
      texture = UlMpxNewBasicTexture(KV_Widen(file).c_str());
      texture->SetChildSlotName(L"bitmap-texture");
      content.AddChild(texture);
    });
  }

  // Reads a document of one box painted with the classic material "Paint"
  // of the settings, lit by a directional light, and opens a view on it.
  void ReadPaintedBox(const std::string& paint) {
    std::ostringstream text;
    text << "ulvane-document 1\n"
         << "material \"Paint\" " << paint << "\n"
         << "light \"Sun\" style directional location 0 0 0 direction -0.5 0.6 -0.6 color 255 255 255 intensity 1\n"
         << "mesh \"Box\" material 0\n";
    for (int i = 0; i < 8; ++i)
      text << "  v " << (i & 1 ? 2 : -2) << ' ' << (i & 2 ? 2 : -2) << ' ' << (i & 4 ? 2 : -2) << '\n';
    text << "  f 0 2 3 1\n  f 4 5 7 6\n  f 0 1 5 4\n  f 1 3 7 5\n  f 3 2 6 7\n  f 2 0 4 6\nend\n";
    UlvaneDocumentViews views;
    std::string error;
    ASSERT_TRUE(UlvaneReadDocumentText(text.str(), *doc, views, error)) << error;
    ASSERT_NE(OpenView(kBoxViewFrom, kBoxViewTo), nullptr);
  }

  // The next image shows the colour it should and none of the other.
  void ExpectShown(bool (*shown)(const Rgb&), bool (*gone)(const Rgb&), const char* when) {
    const RenderedImage image = RenderImage();
    ASSERT_FALSE(image.IsEmpty()) << when;
    EXPECT_GT(image.Count(shown), 100) << when;
    EXPECT_EQ(image.Count(gone), 0) << when;
  }

  // Reads the painted box (red), makes `edit` of the material in an undo
  // record (blue), undoes and redoes it, and saves the document and opens
  // it again: each image shows the colour it should and none of the other.
  void ExpectClassicEditShows(const std::string& paint, const std::function<void(KV_Material&)>& edit) {
    ReadPaintedBox(paint);
    if (HasFatalFailure()) return;
    ExpectShown(Reddish, Bluish, "as read");

    KV_Material blue = *doc->Material(0);
    edit(blue);
    const unsigned int record = doc->BeginUndoRecord(L"Paint it blue");
    ASSERT_TRUE(doc->ModifyMaterial(0, blue));
    ASSERT_TRUE(doc->EndUndoRecord(record));
    view->Redraw(0);
    ExpectShown(Bluish, Reddish, "edited");
    ASSERT_TRUE(doc->Undo());
    ExpectShown(Reddish, Bluish, "undone");
    ASSERT_TRUE(doc->Redo());
    ExpectShown(Bluish, Reddish, "redone");

    TempFolder folder;
    ASSERT_TRUE(SaveAndReopen((folder.Path() / "painted.uvd").string()));
    ASSERT_NE(OpenView(kBoxViewFrom, kBoxViewTo), nullptr);
    ExpectShown(Bluish, Reddish, "saved and opened again");
  }

  const KV_3dPoint kBoxViewFrom{7, -9, 6}, kBoxViewTo{0, 0, 0};
};

TEST_F(MaterialEditRender, AClassicMaterialOfADocumentReadFromItsTextShowsItsNewColour) {
  ExpectClassicEditShows("diffuse 220 20 20 shine 0", [](KV_Material& m) { m.SetDiffuse(KV_Color(20, 20, 220)); });
}

TEST_F(MaterialEditRender, AClassicMaterialOfADocumentReadFromItsTextShowsItsNewBitmap) {
  const std::string red = TestImageFolder::Get().WriteBmp("classic-red.bmp", PlainImage(2, 2, 0.9f, 0.1f, 0.1f));
  const std::string blue = TestImageFolder::Get().WriteBmp("classic-blue.bmp", PlainImage(2, 2, 0.1f, 0.1f, 0.9f));
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  ExpectClassicEditShows("diffuse 255 255 255 shine 0 texture bitmap \"" + red + "\"", [&](KV_Material& m) {
    const int texture = m.FindTexture(KV_Texture::bitmap_texture);
    ASSERT_GE(texture, 0);
    m.m_textures[texture].m_image_file_name = KV_wString(KV_Widen(blue).c_str());
  });
}

// The user edits the classic material (its specular colour), then the
// basic material that renders it (green), then undoes and redoes the
// classic edit: the content's edit, which made no undo step, stays in the
// picture.
TEST_F(MaterialEditRender, AContentEditSinceAClassicEditStaysInThePictureThroughItsUndoAndRedo) {
  ReadPaintedBox("diffuse 220 20 20 shine 0");
  if (HasFatalFailure()) return;
  ExpectShown(Reddish, Greenish, "as read");
  KV_Material dull = *doc->Material(0);
  dull.SetSpecular(KV_Color(40, 40, 40));
  const unsigned int record = doc->BeginUndoRecord(L"Dull the paint");
  ASSERT_TRUE(doc->ModifyMaterial(0, dull));
  ASSERT_TRUE(doc->EndUndoRecord(record));
  CUlMpxContent* content = doc->FindContent(doc->Material(0)->m_rdk_material_instance_id);
  ASSERT_NE(content, nullptr);
  content->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(KV_Color(20, 220, 20))));
  content->Changed(0);
  view->Redraw(0);
  ExpectShown(Greenish, Reddish, "the content edited");
  ASSERT_TRUE(doc->Undo());
  ExpectShown(Greenish, Reddish, "the classic edit undone");
  ASSERT_TRUE(doc->Redo());
  ExpectShown(Greenish, Reddish, "the classic edit redone");
}

TEST_F(MaterialEditRender, ASpheresNewMaterialColourShowsInTheNextImage) {
  const int glow = AddEmissiveMaterial(L"Glow", 1, 0, 0);
  const int green = AddEmissiveMaterial(L"Green", 0, 1, 0);
  ASSERT_NE(AddSphere(KV_3dPoint(0, 0, 0), 2.0, glow), nullptr);
  ASSERT_NE(OpenView(KV_3dPoint(0, -12, 0), KV_3dPoint(0, 0, 0)), nullptr);
  double x = 0, y = 0;
  ASSERT_TRUE(Project(KV_3dPoint(0, 0, 0), x, y));

  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_TRUE(Reddish(image.At(int(x), int(y)))) << image.At(int(x), int(y));

  // The sphere's own material is edited through the host's material table.
  ASSERT_TRUE(doc->ModifyMaterial(glow, *doc->Material(green)));
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_TRUE(Greenish(image.At(int(x), int(y)))) << image.At(int(x), int(y));
  EXPECT_EQ(image.Count(Reddish), 0);
}

TEST_F(MaterialEditRender, ABitmapTextureShowsItsSquaresAndFollowsItsFile) {
  CUlvaneImage squares(2, 2);
  squares.SetPixel(0, 0, 1, 0, 0);
  squares.SetPixel(1, 1, 1, 0, 0);
  squares.SetPixel(1, 0, 0, 0, 1);
  squares.SetPixel(0, 1, 0, 0, 1);
  const std::string squaresFile = TestImageFolder::Get().WriteBmp("squares.bmp", squares);
  const std::string greenFile = TestImageFolder::Get().WriteBmp("green.bmp", PlainImage(2, 2, 0, 1, 0));
  ASSERT_FALSE(squaresFile.empty());
  ASSERT_FALSE(greenFile.empty());
  CUlMpxTexture* texture = nullptr;
  const int pictured = AddBitmapMaterial(squaresFile, texture);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(AddTexturedCube(KV_3dPoint(-2, -2, -2), KV_3dPoint(2, 2, 2), pictured), nullptr);
  // The default light lights the faces the camera sees.
  ASSERT_NE(OpenView(KV_3dPoint(7, -9, 6), KV_3dPoint(0, 0, 0)), nullptr);

  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_GT(image.Count(Reddish), 20);
  EXPECT_GT(image.Count(Bluish), 20);
  EXPECT_EQ(image.Count(Greenish), 0);

  texture->SetParameter(L"filename", CUlMpxVariant(KV_Widen(greenFile).c_str()));
  texture->Changed(0);
  // The host redraws its views after a content edit; the drawn frame hands
  // the edited material to the scene.
  view->Redraw(0);
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_GT(image.Count(Greenish), 40);
  EXPECT_EQ(image.Count(Reddish), 0);
  EXPECT_EQ(image.Count(Bluish), 0);
}

TEST_F(MaterialEditRender, AOneColourBitmapRendersLikeAPlainMaterialOfItsColourUnderTheLinearWorkflow) {
  // The document's linear workflow, as the plug-in reads it from the render
  // kit.
  bool on = false;
  double gamma = 1.0;
  TolvekLinearWorkflowInfo(on, gamma);
  ASSERT_TRUE(on);
  ASSERT_EQ(gamma, kShowroomGamma);
  const float r = 200 / 255.0f, g = 110 / 255.0f, b = 90 / 255.0f;
  const std::string brickFile = TestImageFolder::Get().WriteBmp("brick.bmp", PlainImage(2, 2, r, g, b));
  ASSERT_FALSE(brickFile.empty());
  CUlMpxTexture* texture = nullptr;
  const int pictured = AddBitmapMaterial(brickFile, texture);
  ASSERT_NE(texture, nullptr);
  // The plain material of the bitmap's colour, which the plug-in decodes
  // as the render kit decodes the bitmap.
  const int plain = AddContentMaterial(L"Plain", L"basic-material", [&](CUlMpxContent& content) {
    content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(r, g, b)));
  });
  ASSERT_NE(AddTexturedCube(KV_3dPoint(-3, -1, -1), KV_3dPoint(-1, 1, 1), pictured), nullptr);
  ASSERT_NE(AddTexturedCube(KV_3dPoint(1, -1, -1), KV_3dPoint(3, 1, 1), plain), nullptr);
  // Both fronts face the camera's directional light alike.
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  const RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  const Rgb fromBitmap = ColourAt(image, KV_3dPoint(-2, -1, 0)), fromColour = ColourAt(image, KV_3dPoint(2, -1, 0));
  // Decoded once, lit and encoded for the display, the plain cube shows its
  // colour's own proportions, dimmed alike in every channel (decoded twice
  // or not at all, the channels would drift apart).
  ASSERT_GT(fromColour.r, 30) << fromColour;
  const double dim = fromColour.r / 200.0;
  const Rgb proportional{static_cast<int>(std::lround(200 * dim)), static_cast<int>(std::lround(110 * dim)),
                         static_cast<int>(std::lround(90 * dim))};
  EXPECT_TRUE(fromColour.IsNear(proportional, 3)) << fromColour << " against " << proportional;
  EXPECT_TRUE(fromBitmap.IsNear(fromColour, 2)) << "bitmap " << fromBitmap << ", plain " << fromColour;
}

// An object with two mapping channels has its textures baked into images
// through the render kit: the baked bitmap renders like the same bitmap
// unbaked (its colours decoded once), and an edit of the texture shows in
// the next image (a new bake is a new image).
TEST_F(MaterialEditRender, ABakedBitmapRendersLikeItsBitmapAndFollowsItsEdits) {
  const std::string brickFile = TestImageFolder::Get().WriteBmp("baked-brick.bmp", PlainImage(2, 2, 0.8f, 0.3f, 0.25f));
  const std::string greenFile = TestImageFolder::Get().WriteBmp("baked-green.bmp", PlainImage(2, 2, 0, 1, 0));
  ASSERT_FALSE(brickFile.empty());
  ASSERT_FALSE(greenFile.empty());
  CUlMpxTexture* texture = nullptr;
  const int pictured = AddBitmapMaterial(brickFile, texture);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(AddTexturedCube(KV_3dPoint(-3, -1, -1), KV_3dPoint(-1, 1, 1), pictured), nullptr);
  CUlvaneObject* baked = AddTexturedCube(KV_3dPoint(1, -1, -1), KV_3dPoint(3, 1, 1), pictured);
  ASSERT_NE(baked, nullptr);
  for (int channel : {1, 2}) {
    KV_TextureMapping mapping;
    mapping.m_mapping_id = KV_CreateUuid();
    mapping.m_type = KV_TextureMapping::planar_mapping;
    ASSERT_GE(doc->AddTextureMapping(mapping), 0);
    baked->AttributesForChange().m_rendering.m_mappings.push_back(CUlvaneMappingChannel{channel, mapping.m_mapping_id});
  }
  ASSERT_TRUE(TolvekObjectNeedsTextureBaking(baked, nullptr));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  const Rgb fromBitmap = ColourAt(image, KV_3dPoint(-2, -1, 0));
  Rgb fromBaked = ColourAt(image, KV_3dPoint(2, -1, 0));
  EXPECT_TRUE(Reddish(fromBitmap)) << fromBitmap;
  EXPECT_TRUE(fromBaked.IsNear(fromBitmap, 3)) << "baked " << fromBaked << ", bitmap " << fromBitmap;

  texture->SetParameter(L"filename", CUlMpxVariant(KV_Widen(greenFile).c_str()));
  texture->Changed(0);
  view->Redraw(0);
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  fromBaked = ColourAt(image, KV_3dPoint(2, -1, 0));
  EXPECT_TRUE(Greenish(fromBaked)) << fromBaked;
}

}  // namespace
