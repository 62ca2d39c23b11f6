// A classic material and the basic material that renders it are one
// material: an edit of either shows in the other, and undo and redo of a
// classic edit put back both. Documents read from their text, as opening
// links a classic material to a basic material made from it ("Paint") or to
// the content it names ("Wood", which carries a procedural texture and
// colours of its own).

#include "RenderKitFixture.h"

#include <ulvane/UlvaneDocumentFile.h>

namespace {
const std::string kText =
    "ulvane-document 1\n"
    "content material \"Wood\" type basic-material id 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F01\n"
    "  param \"diffuse\" color 0.55 0.36 0.2 1\n"
    "  param \"specular\" color 1 1 1 1\n"
    "  child \"bitmap-texture\" texture type wood-texture id 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F02 name \"Grain\"\n"
    "    param \"grain-thickness\" double 0.4\n"
    "  end-child\n"
    "end-content\n"
    "material \"Paint\" diffuse 220 20 20 texture bitmap \"red.bmp\"\n"
    "material \"Wood\" content 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F01 diffuse 150 100 60 specular 255 255 255\n";

KV_Color ColourOf(const CUlMpxContent& content, const wchar_t* name) { return content.GetParameter(name).AsColor().OnColor(); }

std::wstring BitmapOf(const CUlMpxContent& content) {
  const CUlMpxContent* bitmap = content.FindChild(L"bitmap-texture");
  return bitmap ? bitmap->GetParameter(L"filename").AsString() : L"(none)";
}

class ClassicMaterialLinkTest : public RenderKitTest {
 protected:
  void SetUp() override {
    RenderKitTest::SetUp();
    UlvaneDocumentViews views;
    std::string error;
    ASSERT_TRUE(UlvaneReadDocumentText(kText, doc, views, error)) << error;
    ASSERT_EQ(doc.MaterialCount(), 2);
    paint = doc.FindContent(doc.Material(0)->m_rdk_material_instance_id);
    wood = doc.FindContent(doc.Material(1)->m_rdk_material_instance_id);
    ASSERT_NE(paint, nullptr);
    ASSERT_NE(wood, nullptr);
  }

  CUlvaneDoc doc;
  CUlMpxContent* paint = nullptr;
  CUlMpxContent* wood = nullptr;
};
}  // namespace

TEST_F(ClassicMaterialLinkTest, AClassicEditCarriesOntoItsBasicMaterialAndUndoAndRedoTakeBoth) {
  ASSERT_EQ(ColourOf(*paint, L"diffuse"), KV_Color(220, 20, 20));
  ASSERT_EQ(BitmapOf(*paint), L"red.bmp");
  const KV_Color woodDiffuse = ColourOf(*wood, L"diffuse");

  const unsigned int record = doc.BeginUndoRecord(L"Edit both");
  KV_Material blue = *doc.Material(0);
  blue.SetDiffuse(KV_Color(20, 20, 220));
  blue.m_textures[blue.FindTexture(KV_Texture::bitmap_texture)].m_image_file_name = KV_wString(L"blue.bmp");
  ASSERT_TRUE(doc.ModifyMaterial(0, blue));
  KV_Material dull = *doc.Material(1);
  dull.SetSpecular(KV_Color(10, 10, 10));
  ASSERT_TRUE(doc.ModifyMaterial(1, dull));
  ASSERT_TRUE(doc.EndUndoRecord(record));

  const auto expect = [&](const KV_Color& paintDiffuse, const wchar_t* paintBitmap, const KV_Color& woodSpecular,
                          const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(ColourOf(*paint, L"diffuse"), paintDiffuse);
    EXPECT_EQ(doc.Material(0)->Diffuse(), paintDiffuse);
    EXPECT_EQ(BitmapOf(*paint), paintBitmap);
    EXPECT_EQ(ColourOf(*wood, L"specular"), woodSpecular);
    EXPECT_EQ(doc.Material(1)->Specular(), woodSpecular);
    // What the classic edits left alone keeps the content's own values.
    EXPECT_EQ(ColourOf(*wood, L"diffuse"), woodDiffuse);
    ASSERT_NE(wood->FindChild(L"bitmap-texture"), nullptr);
    EXPECT_EQ(wood->FindChild(L"bitmap-texture")->TypeName(), L"wood-texture");
  };
  expect(KV_Color(20, 20, 220), L"blue.bmp", KV_Color(10, 10, 10), "edited");
  ASSERT_TRUE(doc.Undo());
  expect(KV_Color(220, 20, 20), L"red.bmp", KV_Color(255, 255, 255), "undone");
  ASSERT_TRUE(doc.Redo());
  expect(KV_Color(20, 20, 220), L"blue.bmp", KV_Color(10, 10, 10), "redone");
}

TEST_F(ClassicMaterialLinkTest, AnEditOfTheBasicMaterialShowsInItsClassicMaterial) {
  paint->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(KV_Color(20, 220, 20))));
  paint->Changed(0);
  EXPECT_EQ(doc.Material(0)->Diffuse(), KV_Color(20, 220, 20));

  CUlMpxContent* bitmap = paint->FindChild(L"bitmap-texture");
  ASSERT_NE(bitmap, nullptr);
  bitmap->SetParameter(L"filename", CUlMpxVariant(L"green.bmp"));
  bitmap->Changed(0);
  const KV_Material& classic = *doc.Material(0);
  const int texture = classic.FindTexture(KV_Texture::bitmap_texture);
  ASSERT_GE(texture, 0);
  EXPECT_EQ(std::wstring(classic.m_textures[texture].m_image_file_name.Array()), L"green.bmp");

  // The written document says so on the material's own line too.
  const std::string text = UlvaneWriteDocumentText(doc, UlvaneDocumentViews());
  EXPECT_NE(text.find("material \"Paint\""), std::string::npos);
  EXPECT_NE(text.find("diffuse 20 220 20"), std::string::npos) << text;
}
