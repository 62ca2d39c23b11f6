// What the scene remembers of an object (its record of CRCs, shadows and ray
// visibility, with the older renderer's "vis-*" values and their defaults),
// which block definitions are the older renderer's own, and which host
// commands draw a history preview.

#include <string>

#include <gtest/gtest.h>

#include "Base/TolvekSceneCRC.h"
#include "Base/TolvekUuid.h"
#include "Base/OlderRendererFixture.h"
#include "Scene/TolvekHistoryCommands.h"
#include "Scene/TolvekObjectAttributes.h"
#include "Scene/TolvekSpecialBlocks.h"

namespace {

// Casts, receives, primary, indirect, reflect, refract as "101111".
std::string Flags(const CTolvekObjectAttributes& a) {
  std::string out;
  // The order of this list fixes each digit's place, and the expected strings in the tests rely on
  // it.
  for (bool b : {a.m_bCastsShadows, a.m_bReceivesShadows, a.m_bVisiblePrimary, a.m_bVisibleIndirect, a.m_bVisibleReflect,
                 a.m_bVisibleRefract})
    out += b ? '1' : '0';
  return out;
}

// These defaults matter where a read finds nothing to change: everything is visible, and both CRCs
// are zero until an object is read.
TEST(ObjectRecord, ANewRecordIsSeenEverywhereWithoutCRCsCustomMeshesOrBaking) {
  const CTolvekObjectAttributes record;
  EXPECT_TRUE(QFTUuidIsEqual(record.m_uuid, UUID{}));
  EXPECT_EQ(record.m_nDecalCRC, 0u);
  EXPECT_EQ(record.m_nMappingCRC, 0u);
  EXPECT_FALSE(record.m_bHasCustomMeshes);
  EXPECT_FALSE(record.m_bNeedsBaking);
  EXPECT_EQ(Flags(record), "111111");
}

class ObjectRecordTest : public OlderRendererTest {};

TEST_F(ObjectRecordTest, VisibilityFollowsTheOlderRenderersValuesWithTheShadowAttributeAsDefault) {
  LoadOlderRenderer();
  UseEngine(TolvekPalvio2EngineUuid());
  struct Case {
    const char* name;
    bool castShadows, receiveShadows;
    // Pairs of a key and a stored text, the text giving the type before the colon and the value
    // after it.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> values;
    std::string flags;
  };
  // Without stored values the first two digits follow the object's own shadow attributes and the
  // other four are 1. A stored "vis-shadow" replaces only the casting digit. In the last row
  // primary, indirect and refract are off and "vis-reflect" is not stored, so it stays on:
  // "110010".
  const Case cases[] = {
      {"no values", true, true, {}, "111111"},
      {"no shadows cast, none received", false, false, {}, "001111"},
      {"vis-shadow wins over the attribute", false, true, {{L"vis-shadow", L"bool:1"}}, "111111"},
      {"vis-shadow off", true, true, {{L"vis-shadow", L"bool:0"}}, "011111"},
      {"only in reflections", true, true,
       {{L"vis-primary", L"bool:0"}, {L"vis-indirect", L"bool:0"}, {L"vis-refract", L"bool:0"}}, "110010"},
  };
  // Made after the older renderer is loaded; the check makes sure the cases don't run on defaults
  // alone.
  CTolvekPelkLink link;
  ASSERT_TRUE(link.IsBound());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUlvaneObjectAttributes attributes;
    attributes.m_cast_shadows = c.castShadows;
    attributes.m_receive_shadows = c.receiveShadows;
    KV_Mesh mesh;
    // Each case gets an object of its own, so values stored for one case can't reach the next.
    CUlvaneMeshObject* object = doc->AddMeshObject(mesh, &attributes);
    ASSERT_NE(object, nullptr);
    for (const auto& [key, value] : c.values) SetObjectValue(*object, key, value);
    CTolvekObjectAttributes record;
    record.ReadVisibility(*object, link);
    EXPECT_EQ(Flags(record), c.flags);
  }
}

// The engine is looked at on each read, not when the link is made: one link, object and record
// serve both reads, and only the engine changes between them. The stored value turns the third
// digit off in the second read.
TEST_F(ObjectRecordTest, ValuesCountOnlyWhileTheOlderRendererIsTheEngine) {
  LoadOlderRenderer();
  KV_Mesh mesh;
  CUlvaneMeshObject* object = doc->AddMeshObject(mesh);
  SetObjectValue(*object, L"vis-primary", L"bool:0");
  CTolvekPelkLink link;
  CTolvekObjectAttributes record;
  UseEngine(TolvekPlugInUuid());
  record.ReadVisibility(*object, link);
  EXPECT_EQ(Flags(record), "111111");
  UseEngine(TolvekPalvio2EngineUuid());
  record.ReadVisibility(*object, link);
  EXPECT_EQ(Flags(record), "110111");
}

TEST_F(ObjectRecordTest, ARecordTakesTheObjectsUuidAndCRCs) {
  CUlvaneObjectAttributes attributes;
  // A decal makes the decal CRC differ from the zero of a new record, so the test can tell that
  // Read filled it in.
  attributes.m_rendering.m_decals.push_back(KV_CreateUuid());
  KV_Mesh mesh;
  CUlvaneMeshObject* object = doc->AddMeshObject(mesh, &attributes);
  CTolvekObjectAttributes record;
  record.Read(*object);
  EXPECT_TRUE(QFTUuidIsEqual(record.m_uuid, TolvekUuid(object->Id())));
  EXPECT_EQ(record.m_nDecalCRC, TolvekDecalCRC(object));
  EXPECT_NE(record.m_nDecalCRC, 0u);
  EXPECT_EQ(record.m_nMappingCRC, TolvekMappingCRC(object));
}

// The whole name has to match, ignoring case. One character more ("plane2") or less ("lightdom")
// makes it a plain block.
TEST_F(ObjectRecordTest, TheOlderRenderersBlocksAreKnownByNameWhateverTheCase) {
  struct Case {
    const wchar_t* name;
    TolvekBlockKind kind;
  };
  const Case cases[] = {{L"PALVIO$LightDome", TolvekBlockKind::kLightDome},
                        {L"palvio$prim$finite$plane", TolvekBlockKind::kFinitePlane},
                        {L"Palvio$Prim$Infinite$Plane", TolvekBlockKind::kInfinitePlane},
                        {L"palvio$prim$infinite$plane2", TolvekBlockKind::kPlain},
                        {L"palvio$lightdom", TolvekBlockKind::kPlain},
                        {L"Chair", TolvekBlockKind::kPlain}};
  for (const Case& c : cases) {
    const int index = doc->AddInstanceDefinition(c.name, {});
    ASSERT_GE(index, 0);
    CUlvaneInstanceObject* instance = doc->AddInstanceObject(index, KV_Xform::Identity());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(TolvekBlockKindOf(*instance), c.kind) << KV_Narrow(c.name);
  }
  KV_Mesh mesh;
  // An object that is no block instance has a kind of its own, while a null pointer counts as a
  // plain block.
  EXPECT_EQ(TolvekBlockKindOf(*doc->AddMeshObject(mesh)), TolvekBlockKind::kNotABlock);
  EXPECT_EQ(TolvekBlockKindOf(nullptr), TolvekBlockKind::kPlain);
}

// The comparison is exact: another case, a missing digit or a trailing space makes the name
// unknown. Null is accepted and gives false.
TEST(HistoryCommands, TheTwelveCommandsByTheirExactEnglishName) {
  for (const wchar_t* name : {L"BlendSrf", L"Revolve", L"ExtrudeCrv", L"Loft", L"NetworkSrf", L"Sweep1", L"Sweep2",
                              L"MatchSrf", L"EndBulge", L"FilletEdge", L"Patch", L"Boolean2Objects"})
    EXPECT_TRUE(TolvekIsHistoryCommand(name)) << KV_Narrow(name);
  for (const wchar_t* name : {L"loft", L"Sweep", L"Sweep3", L"Move", L"", L"Boolean2Objects "})
    EXPECT_FALSE(TolvekIsHistoryCommand(name)) << KV_Narrow(name);
  EXPECT_FALSE(TolvekIsHistoryCommand(nullptr));
}

}  // namespace
