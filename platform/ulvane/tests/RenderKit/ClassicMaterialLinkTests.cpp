// A classic material and the basic material that renders it are one
// material: an edit of either shows in the other, and undo and redo of a
// classic edit put back, on both, what it changed (an edit of the content
// made since stays). Documents read from their text, as opening links a
// classic material to a basic material made from it ("Paint") or to the
// content it names ("Wood", which carries a procedural texture and colours
// of its own); two classic materials that name one content both follow an
// edit of either.

#include "RenderKitFixture.h"

#include <ulvane/UlvaneDocumentFile.h>

#include <functional>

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

// Edits of the content since a classic edit (they make no undo step) stay
// through the classic edit's undo and redo, in the content and in the
// classic material, whatever they edit; the classic edit's own value goes
// and comes back.
TEST_F(ClassicMaterialLinkTest, AContentEditSinceAClassicEditStaysThroughItsUndoAndRedo) {
  struct Case {
    const char* name;
    std::function<void(CUlMpxContent&)> editContent;
    std::function<void(const CUlMpxContent&, const KV_Material&)> expectKept;
  };
  const Case cases[] = {
      {"specular colour",
       [](CUlMpxContent& c) { c.SetParameter(L"specular", CUlMpxVariant(CUlMpxColor(KV_Color(10, 10, 10)))); },
       [](const CUlMpxContent& c, const KV_Material& m) {
         EXPECT_EQ(ColourOf(c, L"specular"), KV_Color(10, 10, 10));
         EXPECT_EQ(m.Specular(), KV_Color(10, 10, 10));
       }},
      {"shine",
       [](CUlMpxContent& c) { c.SetParameter(L"shine", CUlMpxVariant(0.5)); },
       [](const CUlMpxContent& c, const KV_Material& m) {
         EXPECT_EQ(c.GetParameter(L"shine").AsDouble(), 0.5);
         EXPECT_EQ(m.Shine(), 0.5 * KV_Material::MaxShine);
       }},
      {"bitmap file",
       [](CUlMpxContent& c) {
         CUlMpxContent* bitmap = c.FindChild(L"bitmap-texture");
         ASSERT_NE(bitmap, nullptr);
         bitmap->SetParameter(L"filename", CUlMpxVariant(L"green.bmp"));
       },
       [](const CUlMpxContent& c, const KV_Material& m) {
         EXPECT_EQ(BitmapOf(c), L"green.bmp");
         const int texture = m.FindTexture(KV_Texture::bitmap_texture);
         ASSERT_GE(texture, 0);
         EXPECT_EQ(std::wstring(m.m_textures[texture].m_image_file_name.Array()), L"green.bmp");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUlvaneDoc opened;
    UlvaneDocumentViews views;
    std::string error;
    ASSERT_TRUE(UlvaneReadDocumentText(kText, opened, views, error)) << error;
    CUlMpxContent* content = opened.FindContent(opened.Material(0)->m_rdk_material_instance_id);
    ASSERT_NE(content, nullptr);

    const unsigned int record = opened.BeginUndoRecord(L"Paint it blue");
    KV_Material blue = *opened.Material(0);
    blue.SetDiffuse(KV_Color(20, 20, 220));
    ASSERT_TRUE(opened.ModifyMaterial(0, blue));
    ASSERT_TRUE(opened.EndUndoRecord(record));
    c.editContent(*content);
    content->Changed(0);

    const auto expect = [&](const KV_Color& diffuse, const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(ColourOf(*content, L"diffuse"), diffuse);
      EXPECT_EQ(opened.Material(0)->Diffuse(), diffuse);
      c.expectKept(*content, *opened.Material(0));
    };
    expect(KV_Color(20, 20, 220), "edited");
    ASSERT_TRUE(opened.Undo());
    expect(KV_Color(220, 20, 20), "undone");
    ASSERT_TRUE(opened.Redo());
    expect(KV_Color(20, 20, 220), "redone");
  }
}

// A document's file may name one content from two classic materials: both
// are that material, so an edit of either (and its undo and redo) shows in
// the other's entry too, and the file written says so on both lines.
TEST_F(ClassicMaterialLinkTest, TwoClassicMaterialsOfOneContentBothFollowAnEditOfEither) {
  const std::string text =
      "ulvane-document 1\n"
      "material \"Oak\" content 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F11 diffuse 150 100 60\n"
      "material \"Oak again\" content 8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F11 diffuse 150 100 60\n";
  CUlvaneDoc shared;
  UlvaneDocumentViews views;
  std::string error;
  ASSERT_TRUE(UlvaneReadDocumentText(text, shared, views, error)) << error;
  ASSERT_EQ(shared.MaterialCount(), 2);
  ASSERT_EQ(shared.Material(0)->m_rdk_material_instance_id, shared.Material(1)->m_rdk_material_instance_id);
  const CUlMpxContent* content = shared.FindContent(shared.Material(0)->m_rdk_material_instance_id);
  ASSERT_NE(content, nullptr);

  const auto expect = [&](const KV_Color& diffuse, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(ColourOf(*content, L"diffuse"), diffuse);
    EXPECT_EQ(shared.Material(0)->Diffuse(), diffuse);
    EXPECT_EQ(shared.Material(1)->Diffuse(), diffuse);
  };
  for (int edited : {1, 0}) {
    SCOPED_TRACE("the edited material: " + std::to_string(edited));
    const KV_Color before = shared.Material(edited)->Diffuse();
    const KV_Color after(20, 20, 200 + edited);
    const unsigned int record = shared.BeginUndoRecord(L"Repaint");
    KV_Material repainted = *shared.Material(edited);
    repainted.SetDiffuse(after);
    ASSERT_TRUE(shared.ModifyMaterial(edited, repainted));
    ASSERT_TRUE(shared.EndUndoRecord(record));
    expect(after, "edited");
    ASSERT_TRUE(shared.Undo());
    expect(before, "undone");
    ASSERT_TRUE(shared.Redo());
    expect(after, "redone");
  }

  const std::string written = UlvaneWriteDocumentText(shared, UlvaneDocumentViews());
  CUlvaneDoc reopened;
  ASSERT_TRUE(UlvaneReadDocumentText(written, reopened, views, error)) << error << "\n" << written;
  ASSERT_EQ(reopened.MaterialCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(reopened.Material(i)->Diffuse(), KV_Color(20, 20, 200)) << written;
  EXPECT_EQ(reopened.Material(0)->m_rdk_material_instance_id, reopened.Material(1)->m_rdk_material_instance_id);
}
