// Render-kit contents in documents: content blocks with parameters, extra
// requirements, texture settings and nested children survive save and open.

#include "RenderKitFixture.h"

#include <ulvane/UlvaneDocumentFile.h>

namespace {
const std::string kHeader = "ulvane-document 1\n";

// Two contents, then the lines that refer to them by id. The blend material has parameters of many
// value types and two levels of children; the checker inside carries the texture settings. Quotes
// inside a string are escaped with a backslash, so the note reads as say "hi". A change to a value
// here has to be matched in the checks of the test that reads it.
const std::string kContents =
    "content material \"Two tone\" type blend-material id 11111111-2222-4333-8444-555555555555\n"
    "  param \"mix-amount\" double 0.25\n"
    "  param \"note\" string \"say \\\"hi\\\"\"\n"
    "  param \"flags\" bool 1\n"
    "  param \"count\" int -3\n"
    "  param \"tint\" color 0.5 0.25 1 1\n"
    "  param \"axis\" vector 0 0 1\n"
    "  param \"link\" uuid 0A0B0C0D-0001-4000-8000-000000000001\n"
    "  param \"empty\" null\n"
    "  extra \"material-1\" \"texture-on\" bool 0\n"
    "  child \"material-1\" material type basic-material name \"Inner\"\n"
    "    param \"diffuse\" color 1 0 0 1\n"
    "    child \"bitmap-texture\" texture type 2d-checker-texture\n"
    "      repeat 4 4 1\n"
    "      offset 0.5 0 0\n"
    "      rotation 0 0 0.125\n"
    "      projection 2\n"
    "      adjust invert 1\n"
    "      adjust gamma 2.2\n"
    "    end-child\n"
    "  end-child\n"
    "end-content\n"
    "content environment \"Sky\" type basic-environment id 22222222-2222-4333-8444-555555555555\n"
    "  param \"background-color\" color 0.1 0.2 0.3 1\n"
    "  child \"background\" texture type hdr-texture\n"
    "    param \"filename\" string \"sky.hdr\"\n"
    "    env-mapping 2\n"
    "  end-child\n"
    "end-content\n"
    "current environment 22222222-2222-4333-8444-555555555555\n"
    "material \"Uses it\" content 11111111-2222-4333-8444-555555555555\n";

// The views are needed for the call but dropped afterwards, so these tests see only what ends up
// in the document. On failure the message is in error.
bool Read(const std::string& text, CUlvaneDoc& doc, std::string& error) {
  UlvaneDocumentViews views;
  return UlvaneReadDocumentText(text, doc, views, error);
}
}  // namespace

TEST_F(RenderKitTest, ContentBlocksSurviveSaveAndOpen) {
  CUlvaneDoc first;
  std::string error;
  ASSERT_TRUE(Read(kHeader + kContents, first, error)) << error;
  const CUlMpxContent* blend = first.FindContent(KV_UuidFromString("11111111-2222-4333-8444-555555555555"));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->TypeId(), uuidBlendMaterialType);
  EXPECT_EQ(blend->InstanceName(), L"Two tone");
  EXPECT_EQ(blend->GetParameter(L"note").AsString(), L"say \"hi\"");
  EXPECT_EQ(blend->GetParameter(L"count").AsInteger(), -3);
  EXPECT_EQ(blend->GetParameter(L"link").AsUuid(), KV_UuidFromString("0A0B0C0D-0001-4000-8000-000000000001"));
  EXPECT_FALSE(blend->GetExtraRequirementParameter(L"material-1", L"texture-on").AsSmartBool(true, true));
  const CUlMpxContent* inner = blend->FindChild(L"material-1");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->InstanceName(), L"Inner");
  // The type name in a child line has to create the real class, not merely a material that carries
  // the right type id.
  EXPECT_NE(dynamic_cast<const CUlMpxBasicMaterial*>(inner), nullptr);
  const CUlMpxTexture* checker = CUlMpxTexture::Cast(inner->FindChild(L"bitmap-texture"));
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(checker->Repeat(), KV_3dVector(4, 4, 1));
  EXPECT_EQ(checker->Rotation(), KV_3dVector(0, 0, 0.125));
  // The number after "projection" is the enum value, so 2 reads as wcs.
  EXPECT_EQ(checker->ProjectionMode(), CUlMpxTexture::wcs);
  EXPECT_TRUE(checker->AdjustmentInvert());
  EXPECT_DOUBLE_EQ(checker->AdjustmentGamma(), 2.2);
  EXPECT_EQ(first.CurrentContentInstanceId(L"environment"), KV_UuidFromString("22222222-2222-4333-8444-555555555555"));
  ASSERT_EQ(first.MaterialCount(), 1);
  // The "material" line links a classic material to its content by instance id; here that is the
  // blend material read above.
  EXPECT_EQ(first.Material(0)->m_rdk_material_instance_id, blend->InstanceId());

  const std::string written = UlvaneWriteDocumentText(first, {});
  CUlvaneDoc second;
  ASSERT_TRUE(Read(written, second, error)) << error << "\n" << written;
  // Saving what was just opened must give the same text. This compares two saved texts, not the
  // original input, so the field checks above are what shows that the first read was right.
  EXPECT_EQ(UlvaneWriteDocumentText(second, {}), written);
  // The sizes have to agree before the loop, which uses one index for both documents.
  ASSERT_EQ(second.Contents().size(), first.Contents().size());
  for (size_t i = 0; i < first.Contents().size(); ++i) {
    EXPECT_EQ(second.Contents()[i]->RenderCRC(), first.Contents()[i]->RenderCRC()) << i;
    // Ids need their own check, because the render CRC does not depend on them.
    EXPECT_EQ(second.Contents()[i]->InstanceId(), first.Contents()[i]->InstanceId()) << i;
  }
  EXPECT_EQ(second.CurrentContentInstanceId(L"environment"), first.CurrentContentInstanceId(L"environment"));
  EXPECT_EQ(second.Material(0)->m_rdk_material_instance_id, blend->InstanceId());
}

// Quoted text is written without line breaks (a carriage return becomes a
// blank); found by fuzzing: a parameter name holding one was read with it
// and saved without it, so the content changed on the next open.
TEST_F(RenderKitTest, CarriageReturnsInQuotedTextReadAsTheyAreWritten) {
  // The two inputs are a bare carriage return and one that follows a backslash. Both must give the
  // parameter name "a b".
  for (const std::string quoted : {"\"a\rb\"", "\"a\\\rb\""}) {
    CUlvaneDoc doc;
    std::string error;
    ASSERT_TRUE(Read(kHeader + "content material \"m\" type basic-material\n param " + quoted + " int 1\nend-content\n", doc,
                     error))
        << error;
    ASSERT_EQ(doc.Contents().size(), 1u);
    // The blank has to be there after the first read already. If the change came only with saving,
    // the name in memory and the name in the file would differ and so would the CRCs below.
    EXPECT_TRUE(doc.Contents()[0]->HasParameter(L"a b")) << quoted;
    CUlvaneDoc again;
    ASSERT_TRUE(Read(UlvaneWriteDocumentText(doc, {}), again, error)) << error;
    ASSERT_EQ(again.Contents().size(), 1u);
    EXPECT_EQ(again.Contents()[0]->RenderCRC(), doc.Contents()[0]->RenderCRC()) << quoted;
  }
}

TEST_F(RenderKitTest, ContentErrorsNameTheLine) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"content paint \"x\" type basic-material\n", "line 2: unknown content kind: paint"},
      {"content material \"x\" type \"\"\n", "line 2: the content's type is empty"},
      {"content material \"x\" type bitmap-texture\n", "line 2: the type bitmap-texture is not of kind material"},
      {"content material \"x\"\n", "line 2: a value is missing"},
      {"content material \"x\" type basic-material\n param \"a\" colour 1\n", "line 3: unknown value type: colour"},
      {"content material \"x\" type basic-material\n param \"a\" int 1 2\n", "line 3: more words than the value takes"},
      // Found by fuzzing: a colour component beyond the float range was saved
      // as "inf", which did not read again.
      {"content material \"x\" type basic-material\n param \"a\" color 1e41 0.5 0 1\n", "line 3: not a number in the float range: 1e41"},
      {"content material \"x\" type basic-material\n param \"a\" float -1e39\n", "line 3: not a number in the float range: -1e39"},
      {"content material \"x\" type basic-material\n repeat 1 1 1\n", "line 3: only textures have repeat"},
      {"content texture \"x\" type bitmap-texture\n adjust sharpen 1\n", "line 3: unknown adjustment: sharpen"},
      {"content texture \"x\" type bitmap-texture\n projection 6\n", "line 3: not an integer in range: 6"},
      {"content material \"x\" type basic-material\n end-child\n", "line 3: end-child outside a child"},
      {"content material \"x\" type basic-material\n child \"a\" texture type bitmap-texture\nend-content\n",
       "line 4: end-content inside a child"},
      {"content material \"x\" type basic-material\n child \"a\" texture type bitmap-texture\n end-child\n"
       " child \"a\" texture type bitmap-texture\n end-child\n",
       "line 6: the slot a is taken"},
      {"content material \"x\" type basic-material\n", "the file ends inside a content"},
      {"current environment 22222222-2222-4333-8444-555555555555\n", "line 2: no environment content 22222222-2222-4333-8444-555555555555"},
      {"content material \"x\" type basic-material id 22222222-2222-4333-8444-555555555555\nend-content\n"
       "content material \"y\" type basic-material id 22222222-2222-4333-8444-555555555555\nend-content\n",
       "line 5: the content's id is taken"},
      {"content texture \"x\" type bitmap-texture id 22222222-2222-4333-8444-555555555555\nend-content\n"
       "material \"m\" content 22222222-2222-4333-8444-555555555555\n",
       "line 4: the material's content is not a material"},
      // A type name cut short at a zero byte was saved as a document that
      // did not read again.
      {std::string("content texture \"x\" type \0\0a-texture\nend-content\n", 49), "line 2: a zero byte in the line"},
  };
  for (const Case& c : cases) {
    // Each case gets a new document, so ids and contents from one case cannot cause an error in
    // the next.
    CUlvaneDoc doc;
    std::string error;
    EXPECT_FALSE(Read(kHeader + c.text, doc, error)) << c.text;
    // The message is searched for within the error, so extra text around it does no harm. Both
    // strings are printed on failure because the cases have no names.
    EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
  }
}

TEST_F(RenderKitTest, ChildrenNestAtMost32Deep) {
  std::string text = kHeader + "content texture \"x\" type blend-texture\n";
  // Forty levels are well beyond 32, so it does not matter whether the outer content counts as
  // one. No child is closed, yet the error must be about depth and not about the file ending
  // inside a content, so the reader has to stop on the way down. The slot name can repeat because
  // each child sits in a different parent.
  for (int i = 0; i < 40; ++i) text += "child \"blend-texture\" texture type blend-texture\n";
  CUlvaneDoc doc;
  std::string error;
  EXPECT_FALSE(Read(text, doc, error));
  EXPECT_NE(error.find("children nest too deep"), std::string::npos) << error;
}

TEST_F(RenderKitTest, ContentsOfUnknownTypesAreKeptByTheirTypeId) {
  const std::string text = kHeader +
                           "content material \"foreign\" type 0A0B0C0D-0009-4000-8000-000000000009 id "
                           "33333333-2222-4333-8444-555555555555\n  param \"shade\" double 3\nend-content\n";
  CUlvaneDoc doc;
  std::string error;
  ASSERT_TRUE(Read(text, doc, error)) << error;
  const CUlMpxContent* c = doc.FindContent(KV_UuidFromString("33333333-2222-4333-8444-555555555555"));
  ASSERT_NE(c, nullptr);
  // The type is given as a bare id that no name stands for. It has to be kept as it is, since the
  // saved text needs it to name the type again.
  EXPECT_EQ(c->TypeId(), KV_UuidFromString("0A0B0C0D-0009-4000-8000-000000000009"));
  EXPECT_NE(UlvaneWriteDocumentText(doc, {}).find("type 0A0B0C0D-0009-4000-8000-000000000009"), std::string::npos);
}

TEST_F(RenderKitTest, ContentsOfUnregisteredTypeNamesAreKeptWithAWarningAndWrittenBackUnchanged) {
  const std::string body =
      "content material \"Chrome\" type other-renderer-chrome id 33333333-2222-4333-8444-555555555556\n"
      "  param \"shine\" double 0.75\n"
      "  child \"bump\" texture type \"odd type\" id 33333333-2222-4333-8444-555555555557\n"
      "    param \"amount\" float 0.5\n"
      "  end-child\n"
      "end-content\n";
  CUlvaneDoc doc;
  std::string error;
  // The command line text is shared by the whole application, so it is cleared to leave only the
  // warnings of the read that follows.
  UlvaneApp().ClearCommandLine();
  ASSERT_TRUE(Read(kHeader + body, doc, error)) << error;
  const std::wstring printed = UlvaneApp().CommandLineText();
  EXPECT_NE(printed.find(L"Warning: the material type other-renderer-chrome is not registered"), std::wstring::npos) << KV_Narrow(printed);
  // The type name with a blank is quoted in the document, but the warning shows it without quotes.
  EXPECT_NE(printed.find(L"Warning: the texture type odd type is not registered"), std::wstring::npos);
  // A type and name that are not UTF-8 (found by fuzzing: the warning failed
  // its format, was retried with ever larger buffers and printed nothing).
  CUlvaneDoc other;
  UlvaneApp().ClearCommandLine();
  // The bytes ff and fe never occur in UTF-8. Each shows up in the warning as the replacement
  // character U+FFFD, and the read still succeeds.
  ASSERT_TRUE(Read(kHeader + "content texture \"n\xff\" type odd\xfe-type\nend-content\n", other, error)) << error;
  EXPECT_NE(UlvaneApp().CommandLineText().find(L"the texture type odd\xFFFD-type is not registered (its plug-in is not "
                                               L"loaded); the content \"n\xFFFD\" is kept unchanged"),
            std::wstring::npos)
      << KV_Narrow(UlvaneApp().CommandLineText());
  const CUlMpxContent* c = doc.FindContent(KV_UuidFromString("33333333-2222-4333-8444-555555555556"));
  ASSERT_NE(c, nullptr);
  // The kind comes from the word "material" in the content line, so the content can be used as a
  // material although its type is unknown.
  EXPECT_NE(CUlMpxMaterial::Cast(c), nullptr);
  EXPECT_EQ(c->GetParameter(L"shine").AsDouble(), 0.75);
  const std::string written = UlvaneWriteDocumentText(doc, {});
  // The whole line is compared, with its line break, so type name and id must come back exactly as
  // they were read.
  EXPECT_NE(written.find("content material \"Chrome\" type other-renderer-chrome id 33333333-2222-4333-8444-555555555556\n"), std::string::npos)
      << written;
  // The quotes have to be written again, or the blank would split the type name into two words on
  // the next read.
  EXPECT_NE(written.find("child \"bump\" texture type \"odd type\" id"), std::string::npos) << written;
  CUlvaneDoc again;
  ASSERT_TRUE(Read(written, again, error)) << error;
  EXPECT_EQ(UlvaneWriteDocumentText(again, {}), written);
}
