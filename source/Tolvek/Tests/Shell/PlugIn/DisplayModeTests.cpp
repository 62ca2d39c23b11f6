// The raytraced display mode: registered at load only with its definition
// file beside the plug-in, an existing entry renamed and repointed, and the
// host's plain attributes class given back at unload.

#include <filesystem>
#include <fstream>
#include <memory>

#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvanePipeline.h>

#include "Base/TolvekPlugInInfo.h"
#include "PlugInFixture.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/VaxilDisplayAttributes.h"

namespace {

namespace fs = std::filesystem;

// Follows the raytraced mode's entry in the host's list of display modes while the plug-in is
// loaded and unloaded. The fixture starts from the host's built-in modes and registers the
// pipeline class; a test then places its files, loads the plug-in and looks the entry up by its
// id. Files must be in place before Load, as the definition file is looked for at that time. The
// last test needs no plug-in and builds an attributes record straight from its runtime class.
const CRuntimeClass* PipelineClass() { return RUNTIME_CLASS(CTolvekOnlineRendererPipeline); }

// The module registers its pipeline class when it loads; this program holds
// the shell itself, so the tests do it.
class DisplayModeTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    CUlvaneDisplayAttrsMgr::ResetToBuiltIns();
    ASSERT_TRUE(RegisterDisplayPipeline(PipelineClass(), TolvekPipelineUuid(), L"Vaxil", true, true));
  }
  // The base fixture goes down while the pipeline class is still registered. The list is reset
  // last, because an unload keeps the mode's entry and the next test would find it as an existing
  // one.
  void TearDown() override {
    PlugInTest::TearDown();
    UnregisterDisplayPipeline(PipelineClass());
    CUlvaneDisplayAttrsMgr::ResetToBuiltIns();
  }
  // Call it before Load and once per test: copy_file throws when the target already exists.
  void PlaceDefinitionFile() {
    fs::copy_file(fs::path(TOLVEK_LAYOUT_DIR) / "TolvekRaytraced.ini", layout.Path() / "TolvekRaytraced.ini");
  }
  // Looked up afresh at each call and null when there is no entry, so a test can ask again after a
  // load or unload without holding an old pointer.
  static DisplayAttrsMgrListDesc* Mode() { return CUlvaneDisplayAttrsMgr::FindDisplayAttrsDesc(TolvekDisplayModeUuid()); }
  // Answers null when the entry or its attributes are missing, so a comparison fails instead of
  // crashing.
  static const CRuntimeClass* AttributesClass() { return Mode() && Mode()->m_pAttrs ? Mode()->m_pAttrs->GetRuntimeClass() : nullptr; }
};

TEST_F(DisplayModeTest, WithoutTheDefinitionFileTheLoadSucceedsAndNoModeIsOffered) {
  const int before = CUlvaneDisplayAttrsMgr::Count();
  ASSERT_TRUE(Load()) << KV_Narrow(CommandLine());
  EXPECT_EQ(Mode(), nullptr);
  // The count is compared as well, since a mode added under another id would not show in the
  // lookup.
  EXPECT_EQ(CUlvaneDisplayAttrsMgr::Count(), before);
  Unload();
  EXPECT_EQ(Mode(), nullptr);
  EXPECT_EQ(CUlvaneDisplayAttrsMgr::Count(), before);
}

TEST_F(DisplayModeTest, TheDefinitionFileMakesTheModeWithThePlugInsAttributesUntilUnload) {
  PlaceDefinitionFile();
  ASSERT_TRUE(Load()) << KV_Narrow(CommandLine());
  ASSERT_NE(Mode(), nullptr);
  EXPECT_EQ(AttributesClass(), RUNTIME_CLASS(CVaxilDisplayAttributes));
  // Valid only until Unload, which puts an object of the host's class in its place; the checks
  // after that go through Mode again.
  const CDisplayPipelineAttributes& attrs = *Mode()->m_pAttrs;
  EXPECT_EQ(attrs.Name(), L"Raytraced with Vaxil");
  EXPECT_STREQ(attrs.EnglishName(), L"Raytraced with Vaxil");
  EXPECT_EQ(attrs.Uuid(), TolvekDisplayModeUuid());
  EXPECT_EQ(attrs.Pipeline(), PipelineClass());
  EXPECT_EQ(CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"Raytraced with Vaxil"), Mode());

  Unload();
  ASSERT_NE(Mode(), nullptr);  // the entry stays, with the host's own class
  EXPECT_EQ(AttributesClass(), RUNTIME_CLASS(CDisplayPipelineAttributes));
  EXPECT_EQ(Mode()->m_pAttrs->Uuid(), TolvekDisplayModeUuid());
}

TEST_F(DisplayModeTest, AnExistingEntryIsRenamedAndRepointedWithoutReadingTheFileAgain) {
  PlaceDefinitionFile();
  const fs::path older = layout.Path() / "older.ini";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. Its entry has the mode's id but another name and other settings.
  std::ofstream(older) << "[DisplayMode Older]\nName=Older raytraced\nUuid=" << KV_Narrow(TolvekDisplayModeUuidText)
                       << "\nLightingScheme=3\nBackgroundMode=2\n";
  ASSERT_EQ(CUlvaneDisplayAttrsMgr::LoadProfileFile(older.wstring().c_str()), 1);
  // Taken after the older entry was added, so an equal count after Load shows that this entry was
  // reused and no second one made.
  const int count = CUlvaneDisplayAttrsMgr::Count();

  ASSERT_TRUE(Load()) << KV_Narrow(CommandLine());
  ASSERT_NE(Mode(), nullptr);
  EXPECT_EQ(CUlvaneDisplayAttrsMgr::Count(), count);
  EXPECT_EQ(AttributesClass(), RUNTIME_CLASS(CVaxilDisplayAttributes));
  EXPECT_EQ(Mode()->m_pAttrs->Name(), L"Raytraced with Vaxil");
  EXPECT_EQ(Mode()->m_pAttrs->Pipeline(), PipelineClass());
  // The definition file says 2 and 6: the entry's own settings stay.
  EXPECT_EQ(Mode()->m_pAttrs->m_LightingScheme, 3);
  EXPECT_EQ(Mode()->m_pAttrs->m_BackgroundMode, 2);
  EXPECT_FALSE(Mode()->m_bSupportsShading);
  EXPECT_EQ(Mode()->m_nSortOrder, 1);
}

// Runs without the fixture: the id, pipeline and look must come from the record itself, with no
// definition file and no load.
TEST(VaxilDisplayAttributes, ANewRecordCarriesTheModeAndAPlainShadedLook) {
  // CreateObject hands over a new object; made owns it, and attrs is only a typed view of it.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CVaxilDisplayAttributes)->CreateObject());
  auto* attrs = dynamic_cast<CVaxilDisplayAttributes*>(made.get());
  ASSERT_NE(attrs, nullptr);
  EXPECT_TRUE(attrs->IsKindOf(RUNTIME_CLASS(CDisplayPipelineAttributes)));
  EXPECT_EQ(attrs->Uuid(), TolvekDisplayModeUuid());
  EXPECT_EQ(attrs->Pipeline(), PipelineClass());
  EXPECT_STREQ(attrs->LocalName(), L"Raytraced with Vaxil");
  EXPECT_EQ(attrs->FillMode(), CDisplayPipelineAttributes::bg_none);
  EXPECT_EQ(attrs->m_LightingScheme, CDisplayPipelineAttributes::ls_document);
  EXPECT_TRUE(attrs->m_bShadeSurface);
  EXPECT_TRUE(attrs->m_FrontMaterial.m_bUseObjectMaterial);
  EXPECT_EQ(attrs->m_FrontMaterial.m_Material.Shine(), 0.0);
  EXPECT_EQ(attrs->m_FrontMaterial.m_Material.Transparency(), 0.0);
  EXPECT_EQ(attrs->m_FrontMaterial.m_Material.Ambient(), KV_Color(128, 128, 128));
  EXPECT_EQ(attrs->m_BackMaterial.m_Material.Ambient(), KV_Color(128, 128, 128));
  EXPECT_TRUE(attrs->m_Lights.empty());

  // Defaults puts back what an edit changed.
  attrs->m_LightingScheme = CDisplayPipelineAttributes::ls_custom;
  attrs->m_FrontMaterial.m_Material.SetShine(100);
  // Cleared so that the last check proves Defaults sets the pipeline again and does not merely
  // leave it alone.
  attrs->SetPipeline(nullptr);
  attrs->Defaults();
  EXPECT_EQ(attrs->m_LightingScheme, CDisplayPipelineAttributes::ls_document);
  EXPECT_EQ(attrs->m_FrontMaterial.m_Material.Shine(), 0.0);
  EXPECT_EQ(attrs->Pipeline(), PipelineClass());
}

}  // namespace
