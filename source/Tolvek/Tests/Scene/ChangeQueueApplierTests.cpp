// What the change queue's appliers do to the scene: mesh primitives with
// their placeholders and replacements, new instances with their ray-class
// masks, materials and source names, material changes (also when a material
// cannot be made), a material whose bitmap's rows fail in the run, and
// dynamic transforms.

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>

#include "DocumentSceneFixture.h"
#include "HalfReadableTexture.h"
#include "InstanceValues.h"
#include "Materials/ContentManager.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekMaterialWrapper.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "ShaderTree.h"
#include "Utilities/QFTUuid.h"

namespace {

const UUID kObject = QFTUuidFromString(L"5C0E0000-3333-4000-8000-000000000001");
const UUID kBlock = QFTUuidFromString(L"5C0E0000-3333-4000-8000-0000000000B0");

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The render CRCs whose materials the content manager fails to make while
// a RefusedMaterials lives.
std::set<uint32_t> g_refused;

CTolvekMaterialWrapper* RefusingCreator(const CUlMpxContent& content, ITolvekSceneServer* sceneServer,
                                        CTolvekMaterialWrapper* owner) {
  if (g_refused.count(content.RenderCRC())) return nullptr;
  return CreateMaterialWrapper(content, sceneServer, owner);
}

struct RefusedMaterials {
  explicit RefusedMaterials(std::set<uint32_t> crcs) {
    g_refused = std::move(crcs);
    ContentManager::GetInstance().SetMaterialCreatorForTests(RefusingCreator);
  }
  ~RefusedMaterials() {
    ContentManager::GetInstance().SetMaterialCreatorForTests(nullptr);
    g_refused.clear();
  }
};

// The content manager's key of the basic material made from a classic
// material of the colour (the default classic material without one).
uint32_t ContentCRC(const KV_Material& material) {
  std::unique_ptr<CUlMpxContent> basic(UlMpxNewBasicMaterial(material));
  return basic->RenderCRC();
}
uint32_t ContentCRC(int red, int green, int blue) {
  KV_Material material;
  material.SetDiffuse(KV_Color(red, green, blue));
  return ContentCRC(material);
}
uint32_t DefaultMaterialCRC() { return ContentCRC(KV_Material()); }

CTolvekMaterialWrapper* MaterialOf(Orvex::Entities::IPrimitiveInstance* instance) {
  return instance ? dynamic_cast<CTolvekMaterialWrapper*>(instance->GetMaterial(0)) : nullptr;
}

CTolvekMeshServer* ServerOf(Orvex::Entities::IMeshPrimitive* primitive) {
  return primitive ? dynamic_cast<CTolvekMeshServer*>(primitive->GetMeshPrimitiveServer()) : nullptr;
}

class Appliers : public DocumentSceneTest {
 protected:
  CTolvekInstancePath Direct(int index = 0) { return PathOf({kObject}, index); }
  int Count(uint32_t crc) { return ContentManager::GetInstance().GetMaterialCount(crc); }
};

// --- meshes ---------------------------------------------------------------

TEST_F(Appliers, EmptyEntriesOfAMeshListBecomePlaceholders) {
  Queue().SetMeshAdded(kObject, Square(), 2);
  Scene().ApplyChanges();
  ASSERT_EQ(StoredPrimitives(kObject), 3);
  for (int index = 0; index < 3; ++index) {
    CTolvekMeshServer* server = ServerOf(Storage().GetMeshPrimitive(kObject, index));
    ASSERT_NE(server, nullptr) << index;
    EXPECT_EQ(server->IsPlaceholder(), index != 2) << index;
    EXPECT_EQ(server->GetMeshIndex(), index);
  }
}

// A block added and deleted again while the view is locked: the definition
// object's meshes are queued with the block's instance, and the deletion
// takes back only the instance. The primitive that the application still
// makes is drawn by nothing and must not stay (a mesh's buffers each time).
TEST_F(Appliers, AMeshWhoseInstancesWereTakenBackBeforeTheApplicationIsNotKept) {
  const CTolvekInstancePath inBlock = PathOf({kBlock, kObject}, 0);
  Queue().SetMeshAdded(kObject, Square(), 0);
  Queue().SetMeshInstanceAdded(inBlock, Queue().CacheMaterial(KV_Material()), KV_Xform::Identity(), true, true, true,
                               true, true, true);
  Queue().SetMeshInstanceDeleted(inBlock);
  Scene().ApplyChanges();
  EXPECT_EQ(StoredInstances(), 0);
  EXPECT_EQ(Storage().GetMeshPrimitive(kObject, 0), nullptr);
  EXPECT_EQ(StoredPrimitives(kObject), 0);
}

TEST_F(Appliers, NewMeshDataReplacesOldByItsKind) {
  const struct {
    const char* name;
    bool oldIsReal, newIsReal;
    bool warned;         // "Trying to replace ..." on the console
    bool keptOld;        // the old primitive at index 0 stays
    bool keptNeighbour;  // the object's other mesh (index 1) and its instance stay
  } cases[] = {
      {"real data replaced by real data", true, true, true, false, false},
      {"real data kept against a placeholder", true, false, false, true, true},
      {"a placeholder replaced by real data", false, true, false, false, true},
      {"a placeholder replaced by a placeholder", false, false, false, false, true},
  };
  for (const auto& c : cases) {
    const uint32_t crc = CacheBasic(120, 120, 120);
    Queue().SetMeshAdded(kObject, c.oldIsReal ? Square() : KV_Mesh(), 0);
    Queue().SetMeshAdded(kObject, Square(), 1);
    Queue().SetMeshInstanceAdded(Direct(0), Queue().CacheMaterial(KV_Material()), KV_Xform::Identity(), true, true,
                                 true, true, true, true);
    Queue().SetMeshInstanceAdded(Direct(1), crc, KV_Xform::Identity(), true, true, true, true, true, true);
    Scene().ApplyChanges();
    Orvex::Entities::IMeshPrimitive* old = Storage().GetMeshPrimitive(kObject, 0);
    ASSERT_NE(old, nullptr) << c.name;
    ASSERT_EQ(StoredInstances(), 2) << c.name;
    ClearLines();

    // The new data comes with an instance of its own, as an object's meshes
    // do; a primitive without any would be collected.
    Queue().SetMeshAdded(kObject, c.newIsReal ? Square() : KV_Mesh(), 0);
    Queue().SetMeshInstanceAdded(PathOf({kBlock, kObject}, 0), CacheBasic(120, 120, 120), KV_Xform::Identity(), true,
                                 true, true, true, true, true);
    Scene().ApplyChanges();
    EXPECT_EQ(Contains(Lines(Orvex::IConsole::kWarning), "Trying to replace existing data before it was deleted\n"),
              c.warned)
        << c.name;
    Orvex::Entities::IMeshPrimitive* now = Storage().GetMeshPrimitive(kObject, 0);
    ASSERT_NE(now, nullptr) << c.name;
    // A replaced primitive's memory may be reused for the new one, so the
    // same address shows only that a kept primitive stayed.
    if (c.keptOld) {
      EXPECT_EQ(now, old) << c.name;
    }
    EXPECT_EQ(ServerOf(now)->IsPlaceholder(), c.keptOld ? !c.oldIsReal : !c.newIsReal) << c.name;
    EXPECT_EQ(Storage().FindPrimitiveInstance(Direct(0)) != nullptr, c.keptOld) << c.name;
    EXPECT_EQ(Storage().GetMeshPrimitive(kObject, 1) != nullptr, c.keptNeighbour) << c.name;
    EXPECT_EQ(Storage().FindPrimitiveInstance(Direct(1)) != nullptr, c.keptNeighbour) << c.name;

    Queue().SetMeshDeleted(kObject);
    Scene().ApplyChanges();
    ASSERT_EQ(StoredPrimitives(kObject), 0) << c.name;
    ASSERT_EQ(StoredInstances(), 0) << c.name;
  }
}

// --- instances --------------------------------------------------------------

TEST_F(Appliers, AnInstanceSeesTheRayClassesItIsVisibleTo) {
  const struct {
    const char* name;
    bool casts, primary, indirect, reflect, refract;
    int mask;
  } cases[] = {
      {"every ray", true, true, true, true, true, -1},
      {"no shadows, reflections only", false, false, false, true, false, ~(2 | 4 | 8 | 32)},
      {"hidden from the camera", true, false, true, true, true, ~32},
      {"no indirect light", true, true, false, true, true, ~4},
      {"not reflected", true, true, true, false, true, ~1},
      {"not refracted", true, true, true, true, false, ~2},
      {"casts no shadow", false, true, true, true, true, ~8},
  };
  const uint32_t crc = CacheBasic(30, 60, 90);
  Queue().SetMeshAdded(kObject, Square(), 0);
  Scene().ApplyChanges();
  for (const auto& c : cases) {
    // The queue's material cache lives for one application.
    const uint32_t cached = CacheBasic(30, 60, 90);
    ASSERT_EQ(cached, crc);
    Queue().SetMeshInstanceAdded(Direct(), crc, KV_Xform::Identity(), c.casts, true, c.primary, c.indirect, c.reflect,
                                 c.refract);
    Scene().ApplyChanges();
    Orvex::Entities::IPrimitiveInstance* instance = Storage().FindPrimitiveInstance(Direct());
    ASSERT_NE(instance, nullptr) << c.name;
    CTolvekMaterialWrapper* material = MaterialOf(instance);
    ASSERT_NE(material, nullptr) << c.name;
    EXPECT_EQ(InstanceValue<int>(*material, instance, "m_iRayClassVisMask"), c.mask) << c.name;
    EXPECT_EQ(instance->GetIsOccluder(0), c.casts) << c.name;
    // A new instance of the same path replaces the old one: only one.
    EXPECT_EQ(StoredInstances(), 1) << c.name;
  }
}

TEST_F(Appliers, AnInstanceIsNamedByItsObjectsUpperCaseUuid) {
  const UUID lower = QFTUuidFromString(L"5c0e0000-abcd-4def-8abc-00000000beef");
  const CTolvekInstancePath path = PathOf({kBlock, lower}, 0);
  CTolvekMeshPrimitiveInstance* instance = AddSquare(path, CacheBasic(1, 2, 3));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetSourceName(0), "5C0E0000-ABCD-4DEF-8ABC-00000000BEEF");
  EXPECT_EQ(instance->GetAnimationHint(), Orvex::Entities::IPrimitiveInstance::kAnimation_Static);
}

TEST_F(Appliers, AnInstanceWhoseMaterialCannotBeMadeGetsTheDefaultMaterialOrIsLeftOut) {
  const uint32_t defaultCRC = DefaultMaterialCRC();
  const struct {
    const char* name;
    bool refuseDefault;
    const char* line;
  } cases[] = {
      {"the default material serves", false, "Material creation failed\n"},
      {"no material at all", true, "Material creation failed : Failed to create a fallback default material\n"},
  };
  for (const auto& c : cases) {
    const uint32_t crc = CacheBasic(250, 0, 250);
    const uint32_t content = ContentCRC(250, 0, 250);
    RefusedMaterials refused(c.refuseDefault ? std::set<uint32_t>{content, defaultCRC} : std::set<uint32_t>{content});
    ClearLines();
    CTolvekMeshPrimitiveInstance* instance = AddSquare(Direct(), crc);
    EXPECT_TRUE(Contains(Lines(Orvex::IConsole::kError), c.line)) << c.name;
    if (c.refuseDefault) {
      EXPECT_EQ(instance, nullptr) << c.name;
    } else {
      ASSERT_NE(instance, nullptr) << c.name;
      ASSERT_NE(MaterialOf(instance), nullptr) << c.name;
      EXPECT_EQ(MaterialOf(instance)->GetCRC(), defaultCRC) << c.name;
      EXPECT_EQ(Count(defaultCRC), 1) << c.name;
    }
    Queue().SetMeshDeleted(kObject);
    Scene().ApplyChanges();
  }
}

// --- materials ----------------------------------------------------------------

// The run reads its bitmaps' rows on another thread, after the material
// took the texture. Rows that fail there leave nothing cached: the material
// translates again in the same run and falls back as with a bitmap that
// cannot be opened (a colour channel to its colour, a bump to none); the
// failure is one warning, no error. Once the file reads, the next edit
// shows it.
TEST_F(Appliers, AMaterialWhoseBitmapRowsFailInTheRunFallsBack) {
  const struct {
    const wchar_t* slot;
    const char* input;
    const char* fallBack;
    const char* fallBackColour;  // null: none to check
  } cases[] = {{L"bitmap-texture", "m_rBRDFBase.m_rColor", "TextureConstantColor4", "(0.2, 0.6, 0.4, 1)"},
               {L"bump-texture", "m_rBump", "TextureBlack", nullptr}};
  ContentManager& manager = ContentManager::GetInstance();
  const UUID objects[] = {kObject, kBlock};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.input);
    const CTolvekInstancePath path = PathOf({objects[k]}, 0);
    std::atomic<bool> rowsFail{true};
    CUlMpxBasicMaterial content;
    content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.2f, 0.6f, 0.4f)));
    auto* bitmap = new HalfReadableTexture(rowsFail);
    bitmap->SetChildSlotName(c.slot);
    ASSERT_TRUE(content.AddChild(bitmap));
    content.SetExtraRequirementParameter(c.slot, L"texture-on", CUlMpxVariant(true), 2);
    content.SetExtraRequirementParameter(c.slot, L"texture-amount", CUlMpxVariant(100.0), 2);
    const uint64_t cachedBefore = manager.GetCachedTextureCount();
    ClearLines();
    CTolvekMaterialWrapper* material = MaterialOf(AddSquare(path, Queue().CacheMaterial(content)));
    ASSERT_NE(material, nullptr);
    ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at(c.input), c.fallBack);
    if (c.fallBackColour) {
      EXPECT_EQ(tree.at(std::string(c.input) + ".m_vColor"), c.fallBackColour);
    }
    EXPECT_FALSE(material->HasBump());
    EXPECT_EQ(manager.GetCachedTextureCount(), cachedBefore);
    const std::vector<std::string> warnings = Lines(Orvex::IConsole::kWarning);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Content Manager::GetBitmapTexture: Failed to read texture\n"),
              1);
    EXPECT_EQ(Lines(Orvex::IConsole::kError), std::vector<std::string>{});

    rowsFail = false;
    content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.3f, 0.6f, 0.4f)));
    Queue().SetMaterialChange(path, Queue().CacheMaterial(content));
    Scene().ApplyChanges();
    material = MaterialOf(Storage().FindPrimitiveInstance(path));
    ASSERT_NE(material, nullptr);
    tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_NE(tree.at(c.input), c.fallBack);
    EXPECT_EQ(manager.GetCachedTextureCount(), cachedBefore + 1);
  }
}

TEST_F(Appliers, AMaterialChangeReassignsAndGivesTheOldMaterialBackAfterwards) {
  const uint32_t red = CacheBasic(255, 0, 0);
  CTolvekMeshPrimitiveInstance* instance = AddSquare(Direct(), red);
  ASSERT_NE(instance, nullptr);
  CTolvekMaterialWrapper* before = MaterialOf(instance);
  ASSERT_NE(before, nullptr);

  const uint32_t green = CacheBasic(0, 255, 0);
  Queue().SetMaterialChange(Direct(), green);
  Scene().ApplyChanges();
  ASSERT_EQ(Storage().FindPrimitiveInstance(Direct()), instance);
  CTolvekMaterialWrapper* after = MaterialOf(instance);
  ASSERT_NE(after, nullptr);
  // A new material of the same type was made while the old one was still
  // in use, so the old one was not recycled under the instance.
  EXPECT_NE(after, before);
  EXPECT_EQ(after->GetCRC(), ContentCRC(0, 255, 0));
  EXPECT_EQ(Count(ContentCRC(0, 255, 0)), 1);
  EXPECT_EQ(Count(ContentCRC(255, 0, 0)), -1);  // given back and collected
}

// An object copied and its material's colour changed while the view is
// locked: both wait in one application, the change for an instance that
// does not exist yet. The new instance shows the new colour and holds no
// material of the old one.
TEST_F(Appliers, AnInstanceAddedInTheSameApplicationAsAMaterialChangeTakesTheNewMaterial) {
  const uint32_t red = CacheBasic(255, 0, 0);
  Queue().SetMeshAdded(kObject, Square(), 0);
  Queue().SetMeshInstanceAdded(Direct(), red, KV_Xform::Identity(), true, true, true, true, true, true);
  Queue().SetMaterialChange(Direct(), CacheBasic(0, 255, 0));
  Scene().ApplyChanges();
  CTolvekMaterialWrapper* material = MaterialOf(Storage().FindPrimitiveInstance(Direct()));
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetCRC(), ContentCRC(0, 255, 0));
  EXPECT_EQ(Count(ContentCRC(0, 255, 0)), 1);
  EXPECT_EQ(Count(ContentCRC(255, 0, 0)), -1);
}

TEST_F(Appliers, AMaterialChangeKeepsTheInstancesRayClassesAndShadows) {
  const struct {
    const char* name;
    bool sameMaterial;
    bool casts, receives;
    int mask;
  } cases[] = {
      {"the same material, casting and receiving", true, true, true, -1},
      {"the same material, casting no shadow", true, false, true, ~8},
      {"another material, casting no shadow, receiving none, not reflected", false, false, false, ~(8 | 1)},
      {"another material, receiving none", false, true, false, -1},
  };
  for (const auto& c : cases) {
    const uint32_t crc = CacheBasic(10, 20, 30);
    Queue().SetMeshAdded(kObject, Square(), 0);
    Queue().SetMeshInstanceAdded(Direct(), crc, KV_Xform::Identity(), c.casts, c.receives, true, true,
                                 (c.mask & 1) != 0, true);
    Scene().ApplyChanges();
    Orvex::Entities::IPrimitiveInstance* instance = Storage().FindPrimitiveInstance(Direct());
    ASSERT_NE(instance, nullptr) << c.name;
    CTolvekMaterialWrapper* before = MaterialOf(instance);
    ASSERT_NE(before, nullptr) << c.name;

    Queue().SetMaterialChange(Direct(), c.sameMaterial ? CacheBasic(10, 20, 30) : CacheBasic(30, 20, 10));
    Scene().ApplyChanges();
    CTolvekMaterialWrapper* after = MaterialOf(instance);
    ASSERT_NE(after, nullptr) << c.name;
    EXPECT_EQ(after == before, c.sameMaterial) << c.name;
    EXPECT_EQ(InstanceValue<int>(*after, instance, "m_iRayClassVisMask"), c.mask) << c.name;
    EXPECT_EQ(InstanceValue<bool>(*after, instance, "m_bReceiveShadows"), c.receives) << c.name;
    EXPECT_EQ(instance->GetIsOccluder(0), c.casts && !after->IsRefractive()) << c.name;
    // A refresh of the materials' probes keeps it too.
    ContentManager::GetInstance().UpdateMaterialsRayProbes();
    EXPECT_EQ(instance->GetIsOccluder(0), c.casts && !after->IsRefractive()) << c.name;

    Queue().SetMeshDeleted(kObject);
    Scene().ApplyChanges();
  }
}

TEST_F(Appliers, AnInstanceAlwaysHoldsALiveMaterialWhenAChangeFails) {
  const uint32_t defaultCRC = DefaultMaterialCRC();
  const struct {
    const char* name;
    bool refuseDefault;
    bool keepsOld;
  } cases[] = {
      {"the default material stands in", false, false},
      {"the old material stays when no material can be made", true, true},
  };
  for (const auto& c : cases) {
    const uint32_t old = CacheBasic(70, 70, 0);
    CTolvekMeshPrimitiveInstance* instance = AddSquare(Direct(), old);
    ASSERT_NE(instance, nullptr) << c.name;
    CTolvekMaterialWrapper* before = MaterialOf(instance);

    const uint32_t wanted = CacheBasic(0, 70, 70);
    const uint32_t content = ContentCRC(0, 70, 70);
    RefusedMaterials refused(c.refuseDefault ? std::set<uint32_t>{content, defaultCRC} : std::set<uint32_t>{content});
    ClearLines();
    Queue().SetMaterialChange(Direct(), wanted);
    Scene().ApplyChanges();
    EXPECT_TRUE(Contains(Lines(Orvex::IConsole::kError), "Material Update failed: GetMaterial returned NULL\n"))
        << c.name;
    CTolvekMaterialWrapper* now = MaterialOf(instance);
    ASSERT_NE(now, nullptr) << c.name;
    EXPECT_EQ(now == before, c.keepsOld) << c.name;
    // The held material is cached with the instance's one reference.
    const uint32_t held = now->GetCRC();
    EXPECT_EQ(Count(held), 1) << c.name;
    EXPECT_EQ(held, c.keepsOld ? ContentCRC(70, 70, 0) : defaultCRC) << c.name;

    Queue().SetMeshDeleted(kObject);
    Scene().ApplyChanges();
    EXPECT_EQ(Count(held), -1) << c.name;
  }
}

TEST_F(Appliers, AMaterialChangeToAnUncachedMaterialIsRefused) {
  const uint32_t crc = CacheBasic(5, 5, 5);
  CTolvekMeshPrimitiveInstance* instance = AddSquare(Direct(), crc);
  ASSERT_NE(instance, nullptr);
  CTolvekMaterialWrapper* material = MaterialOf(instance);
  ClearLines();
  Queue().SetMaterialChange(Direct(), crc);  // the cache went with the last application
  EXPECT_EQ(Lines(Orvex::IConsole::kError), std::vector<std::string>{"SetMaterialChange:: Material CRC was not found\n"});
  Scene().ApplyChanges();
  EXPECT_EQ(ProgressLines().size(), 2u);  // nothing to apply
  EXPECT_EQ(MaterialOf(instance), material);
}

// --- dynamic transforms ---------------------------------------------------------

std::vector<float> MatrixOf(Orvex::Entities::IPrimitiveInstance* instance) {
  const Orvex::Matrix34f& matrix = instance->GetPrimitiveInstanceServer()->GetObjToWorldMatrix();
  return std::vector<float>(matrix.m, matrix.m + 16);
}

TEST_F(Appliers, ADynamicTransformFollowsTheInstancesOwnTransform) {
  const KV_Xform own = KV_Xform::Translation(KV_3dVector(1, 0, 0));
  KV_Xform dynamic = KV_Xform::Identity();
  dynamic[0][0] = 2.0;  // doubles x
  const uint32_t crc = CacheBasic(9, 9, 9);
  Orvex::Entities::IPrimitiveInstance* moved = AddSquare(Direct(), crc, own);
  // The same object in a block, placed where the dynamic transform should
  // take the first instance, and where the other order would take it.
  const CTolvekInstancePath ownFirst = PathOf({kBlock, kObject}, 0);
  const CTolvekInstancePath dynamicFirst = PathOf({kObject, kBlock, kObject}, 0);
  Queue().SetMeshInstanceAdded(ownFirst, CacheBasic(9, 9, 9), dynamic * own, true, true, true, true, true, true);
  Queue().SetMeshInstanceAdded(dynamicFirst, CacheBasic(9, 9, 9), own * dynamic, true, true, true, true, true, true);
  Scene().ApplyChanges();
  ASSERT_NE(moved, nullptr);
  Orvex::Entities::IPrimitiveInstance* expected = Storage().FindPrimitiveInstance(ownFirst);
  Orvex::Entities::IPrimitiveInstance* otherOrder = Storage().FindPrimitiveInstance(dynamicFirst);
  ASSERT_NE(expected, nullptr);
  ASSERT_NE(otherOrder, nullptr);
  ASSERT_NE(MatrixOf(expected), MatrixOf(otherOrder));

  Queue().SetDynamicTransform(Direct(), dynamic);
  Scene().ApplyChanges();
  EXPECT_EQ(MatrixOf(moved), MatrixOf(expected));
  EXPECT_EQ(moved->GetAnimationHint(), Orvex::Entities::IPrimitiveInstance::kAnimation_Moving);
}

TEST_F(Appliers, ADynamicTransformWaitsWhileTheObjectsMeshesChange) {
  const KV_Xform own = KV_Xform::Translation(KV_3dVector(0, 3, 0));
  Orvex::Entities::IPrimitiveInstance* instance = AddSquare(Direct(), CacheBasic(4, 4, 4), own);
  ASSERT_NE(instance, nullptr);
  const std::vector<float> before = MatrixOf(instance);
  // A placeholder does not replace the real mesh, so the instance stays.
  Queue().SetMeshAdded(kObject, KV_Mesh(), 0);
  Queue().SetDynamicTransform(Direct(), KV_Xform::Translation(KV_3dVector(0, 0, 9)));
  Scene().ApplyChanges();
  ASSERT_EQ(Storage().FindPrimitiveInstance(Direct()), instance);
  EXPECT_EQ(MatrixOf(instance), before);
  EXPECT_EQ(instance->GetAnimationHint(), Orvex::Entities::IPrimitiveInstance::kAnimation_Static);
}

}  // namespace
