// A document's objects as the scene adds them at start and the render thread
// then applies them: one mesh list per object and one instance per place it
// is seen (nested blocks composing their transforms outer first), hidden and
// unmeshable objects, the older renderer's plane primitives, materials from
// the parent instance and from a display mode, and baked objects.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <palvio/PalvioTestControl.h>
#include <ulvane/MpxModule.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneMeshing.h>
#include <ulvane/UlvanePlugIn.h>

#include "../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"
#include "SceneFromDocumentFixture.h"
#include "Scene/TolvekObjectAttributes.h"
#include "Scene/TolvekPalvioLightDome.h"
#include "Base/TolvekMpxEntryPoints.h"
#include "Base/TolvekPlugInInfo.h"

namespace {

// Writes a quarter turn into the upper left of a translation and leaves the translation column as
// it is, so a point is turned first and moved afterwards. With a move of (10, 0, 0), the point (1,
// 0, 0) turns to (0, 1, 0) and lands at (10, 1, 0).
KV_Xform Turn90AboutZThenMove(const KV_3dVector& by) {
  KV_Xform xform = KV_Xform::Translation(by);
  xform.m_xform[0][0] = 0, xform.m_xform[0][1] = -1, xform.m_xform[1][0] = 1, xform.m_xform[1][1] = 0;
  return xform;
}

// A surface that has no meshes and cannot make any.
class Unmeshable : public CUlvaneObject {
 public:
  UlvaneObjectType ObjectType() const override { return UL_surface_object; }
  std::unique_ptr<CUlvaneObject> Duplicate() const override { return std::make_unique<Unmeshable>(*this); }
};

// Gives these tests a suite name of their own. The base makes a fresh document before each test,
// then stops the scene and resets the host after it.
class SceneFromDocumentObjects : public SceneFromDocumentTest {};

TEST_F(SceneFromDocumentObjects, PlainAndNestedObjectsGetOneMeshListAndAnInstancePerPlace) {
  CUlvaneMeshObject* plain = AddBox(KV_3dPoint(0, 0, 0));
  std::vector<std::unique_ptr<CUlvaneObject>> leafObjects;
  leafObjects.push_back(Box(KV_3dPoint(0, 0, 0)));
  // The inner definition has to exist first, because the outer block's only object refers to it by
  // this index.
  const int inner = doc->AddInstanceDefinition(L"Inner", std::move(leafObjects));
  std::vector<std::unique_ptr<CUlvaneObject>> outerObjects;
  outerObjects.push_back(std::make_unique<CUlvaneInstanceObject>(inner, KV_Xform::Translation(KV_3dVector(1, 0, 0))));
  const int outer = doc->AddInstanceDefinition(L"Outer", std::move(outerObjects));
  // The objects were moved into their definitions, so the pointers are read back from the
  // document. Their ids are what the storage is searched by.
  const CUlvaneObject* leaf = doc->InstanceDefinition(inner)->m_objects[0].get();
  const CUlvaneObject* nested = doc->InstanceDefinition(outer)->m_objects[0].get();
  CUlvaneInstanceObject* first = doc->AddInstanceObject(outer, Turn90AboutZThenMove(KV_3dVector(10, 0, 0)));
  CUlvaneInstanceObject* second = doc->AddInstanceObject(outer, KV_Xform::Translation(KV_3dVector(-10, 0, 0)));
  // A hidden object adds nothing of its own.
  CUlvaneObjectAttributes hidden;
  hidden.m_visible = false;
  CUlvaneMeshObject* invisible = AddBox(KV_3dPoint(50, 0, 0), &hidden);

  // The whole document is in place before the scene starts, so these objects arrive through the
  // scene's initial pass and not through events. Apply then runs the queued changes that fill the
  // storage.
  Start();
  Apply();
  EXPECT_EQ(Meshes(plain), 1);
  EXPECT_EQ(Meshes(leaf), 1);  // one mesh list for both places
  EXPECT_EQ(Meshes(invisible), 0);
  // One for the plain box, one for the leaf through the first outer instance and one for it
  // through the second. The hidden box has none.
  EXPECT_EQ(InstanceCount(), 3);
  CTolvekMeshPrimitiveInstance* atPlain = Instance({plain});
  // A path names each level from the outside in: the placed outer instance, the inner instance
  // within it, then the mesh object itself.
  CTolvekMeshPrimitiveInstance* inFirst = Instance({first, nested, leaf});
  CTolvekMeshPrimitiveInstance* inSecond = Instance({second, nested, leaf});
  ASSERT_NE(atPlain, nullptr);
  ASSERT_NE(inFirst, nullptr);
  ASSERT_NE(inSecond, nullptr);
  ExpectNear(Placed(atPlain, KV_3dPoint(0, 0, 0)), KV_3dPoint(0, 0, 0));
  // Outer first: the nested move (1, 0, 0) is turned by the outer transform.
  ExpectNear(Placed(inFirst, KV_3dPoint(0, 0, 0)), KV_3dPoint(10, 1, 0));
  // No turn here: the nested move puts the origin at (1, 0, 0), and the outer move of -10 takes it
  // to (-9, 0, 0).
  ExpectNear(Placed(inSecond, KV_3dPoint(0, 0, 0)), KV_3dPoint(-9, 0, 0));
  // Both paths end in the same nested instance and the same leaf, so only the outermost id can
  // tell their keys apart.
  EXPECT_NE(inFirst->GetPath().GetKey(), inSecond->GetPath().GetKey());
}

// Visibility is tested at two levels: one object is hidden inside the definition, and one whole
// block instance is hidden. A mesh needs both its object and the instance around it to be visible.
TEST_F(SceneFromDocumentObjects, AHiddenObjectGetsItsMeshesThroughAVisibleInstance) {
  CUlvaneObjectAttributes hidden;
  hidden.m_visible = false;
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(Box(KV_3dPoint(0, 0, 0)));
  objects.push_back(Box(KV_3dPoint(3, 0, 0)));
  // Hidden within the definition, so it must stay out even where the instance around it is
  // visible.
  objects[1]->AttributesForChange().m_visible = false;
  const int block = doc->AddInstanceDefinition(L"Block", std::move(objects));
  const CUlvaneObject* shown = doc->InstanceDefinition(block)->m_objects[0].get();
  const CUlvaneObject* notShown = doc->InstanceDefinition(block)->m_objects[1].get();
  CUlvaneInstanceObject* visible = doc->AddInstanceObject(block, KV_Xform::Identity());
  CUlvaneInstanceObject* invisible = doc->AddInstanceObject(block, KV_Xform::Translation(KV_3dVector(0, 9, 0)), &hidden);

  Start();
  Apply();
  EXPECT_EQ(Meshes(shown), 1);
  EXPECT_EQ(Meshes(notShown), 0);
  // Two instances of two objects could give four places. Only the visible instance with the shown
  // object remains.
  EXPECT_EQ(InstanceCount(), 1);
  EXPECT_NE(Instance({visible, shown}), nullptr);
  EXPECT_EQ(Instance({invisible, shown}), nullptr);
}

TEST_F(SceneFromDocumentObjects, AnObjectWithoutMeshesAddsNothing) {
  auto surface = std::make_unique<Unmeshable>();
  CUlvaneObject* unmeshable = doc->AddObject(std::move(surface));
  auto sphere = std::make_unique<CUlvaneSphereObject>(KV_3dPoint(0, 0, 0), 2.0, 16);
  CUlvaneObject* meshable = doc->AddObject(std::move(sphere));
  Start();
  {
    // The test calls the scene's adding method directly here, so it takes the scene's lock itself.
    CTolvekScopedLock lock(*scene->GetLock());
    // The result is the number of meshes added, so zero reports an object that could not be
    // meshed.
    EXPECT_EQ(scene->AddObjectMeshes(*unmeshable, false), 0);
    // A surface is meshed for rendering on request.
    EXPECT_EQ(scene->AddObjectMeshes(*meshable, false), 1);
  }
  Apply();
  EXPECT_EQ(Meshes(unmeshable), 0);
  EXPECT_EQ(Instance({unmeshable}), nullptr);
  // The scene had already taken the sphere at its start, and the call above added it again. The
  // count of one shows that a repeated add does not pile up meshes.
  EXPECT_EQ(Meshes(meshable), 1);
  EXPECT_NE(Instance({meshable}), nullptr);
}

TEST_F(SceneFromDocumentObjects, AnObjectWhoseMaterialComesFromTheParentTakesTheInstancesMaterial) {
  KV_Material red, green;
  red.SetDiffuse(KV_Color(255, 0, 0));
  green.SetDiffuse(KV_Color(0, 255, 0));
  const int redIndex = doc->AddMaterial(red);
  const int greenIndex = doc->AddMaterial(green);
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(Box(KV_3dPoint(0, 0, 0)));
  objects.push_back(Box(KV_3dPoint(2, 0, 0)));
  // The two boxes differ in where their material comes from: the first defers to whatever instance
  // places it, the second names green for itself.
  objects[0]->AttributesForChange().m_material_source = CUlvaneObjectAttributes::material_from_parent;
  objects[1]->AttributesForChange().m_material_source = CUlvaneObjectAttributes::material_from_object;
  objects[1]->AttributesForChange().m_material_index = greenIndex;
  const int block = doc->AddInstanceDefinition(L"Block", std::move(objects));
  CUlvaneObjectAttributes redInstance;
  redInstance.m_material_source = CUlvaneObjectAttributes::material_from_object;
  redInstance.m_material_index = redIndex;
  CUlvaneInstanceObject* instance = doc->AddInstanceObject(block, KV_Xform::Identity(), &redInstance);
  const CUlvaneObject* fromParent = doc->InstanceDefinition(block)->m_objects[0].get();
  const CUlvaneObject* ownMaterial = doc->InstanceDefinition(block)->m_objects[1].get();

  Start();
  Apply();
  // The expected value is computed from the document's stored material, the one that the index
  // refers to.
  EXPECT_EQ(MaterialCRC(Instance({instance, fromParent})), BasicCRC(*doc->Material(redIndex)));
  // The counterpart: the instance's red must not replace the material of an object that has its
  // own.
  EXPECT_EQ(MaterialCRC(Instance({instance, ownMaterial})), BasicCRC(*doc->Material(greenIndex)));
}

TEST_F(SceneFromDocumentObjects, ADisplayModeWithEqualSidesGivesOneMaterial) {
  CDisplayPipelineAttributes attributes;
  attributes.m_bUseSeparateBack = true;
  // Both sides get the same switches and differ only in colour, blue in front and yellow behind.
  for (CDisplayAttributeMaterial* side : {&attributes.m_FrontMaterial, &attributes.m_BackMaterial}) {
    // With the object's material switched off, the red given to the box below must not show in the
    // result.
    side->m_bUseObjectMaterial = false;
    side->m_bKeepColor = true;
  }
  attributes.m_FrontMaterial.m_Color = KV_Color(0, 0, 255);
  attributes.m_BackMaterial.m_Color = KV_Color(255, 255, 0);
  KV_Material own;
  own.SetDiffuse(KV_Color(255, 0, 0));
  CUlvaneObjectAttributes objectAttributes;
  objectAttributes.m_material_source = CUlvaneObjectAttributes::material_from_object;
  objectAttributes.m_material_index = doc->AddMaterial(own);
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0), &objectAttributes);

  // The attributes are handed to the scene's constructor, so the first materials are already made
  // under this display mode.
  Start(&attributes);
  Apply();
  KV_Material front;
  front.SetDiffuse(KV_Color(0, 0, 255));
  // A match with plain blue rules out the object's red and the back side's yellow together.
  EXPECT_EQ(MaterialCRC(Instance({box})), BasicCRC(front));
}

TEST_F(SceneFromDocumentObjects, AnObjectThatNeedsBakingCarriesItsSurfaceCoordinates) {
  KV_Mesh mesh;
  std::unique_ptr<KV_Mesh> grid(UlvaneMeshPlane(KV_Plane::WorldXY(), KV_Interval(0, 4), KV_Interval(0, 2), 2, 1));
  ASSERT_NE(grid, nullptr);
  KV_TextureMapping planar;
  planar.m_mapping_id = KV_CreateUuid();
  planar.m_type = KV_TextureMapping::planar_mapping;
  // The interval is far wider than the grid, so the mapping gives small coordinates: a vertex at x
  // = 4 gets 4 / 40 = 0.1.
  planar.m_x_interval = KV_Interval(0, 40);
  planar.m_y_interval = KV_Interval(0, 40);
  ASSERT_GE(doc->AddTextureMapping(planar), 0);
  struct Case {
    const char* name;
    bool decal;
    bool baked;
  };
  // Both cases use the same grid and the same mapping channel. Only the decal differs, so a change
  // in the coordinates can only come from it.
  for (const Case& c : {Case{"mapped", false, false}, Case{"with a decal", true, true}}) {
    SCOPED_TRACE(c.name);
    CUlvaneObjectAttributes attributes;
    CUlvaneMappingChannel channel;
    channel.m_mapping_id = planar.m_mapping_id;
    attributes.m_rendering.m_mappings.push_back(channel);
    // The decal is no more than a new id in the list. Its presence is enough to make the object
    // need baking.
    if (c.decal) attributes.m_rendering.m_decals.push_back(KV_CreateUuid());
    CUlvaneMeshObject* object = doc->AddMeshObject(*grid, &attributes);
    // The scene starts in the first round only, after that round's object is in the document. The
    // second object therefore joins a scene that is already running.
    if (!scene) Start();
    {
      CTolvekScopedLock lock(*scene->GetLock());
      // In the first round this repeats what the start has done. In the second it is the only
      // thing that brings the object into the scene.
      scene->AddObject(*object);
    }
    Apply();
    const KV_Mesh* applied = PrimitiveMesh(Id(object));
    ASSERT_NE(applied, nullptr);
    // The coordinates must match the vertices one to one before the loop below indexes both by the
    // same number.
    ASSERT_EQ(applied->m_T.Count(), grid->VertexCount());
    ASSERT_NE(scene->GetObjectAttributes(Id(object)), nullptr);
    EXPECT_EQ(scene->GetObjectAttributes(Id(object))->m_bNeedsBaking, c.baked);
    // Baked: the mesh's own (surface) coordinates; else the planar mapping's.
    for (int i = 0; i < grid->VertexCount(); ++i) {
      const KV_3dPoint p = grid->Vertex(i);
      // The unbaked case expects the vertex's x divided by the mapping's interval length, so x = 2
      // gives 0.05.
      const double u = c.baked ? grid->m_T[i].x : p.x / 40;
      EXPECT_NEAR(applied->m_T[i].x, u, 1e-6) << i;
    }
  }
}

TEST_F(SceneFromDocumentObjects, AnObjectBakedInTwoBlockInstancesBakesWhereEachInstancePutsIt) {
  // Baking goes through the render kit's entry points, so the module must be loaded and its bake
  // function found before anything else can be tested.
  ASSERT_TRUE(UlvaneLoadRenderKitModule());
  ASSERT_NE(TolvekLookUpMpxEntryPoints().bakeTexture, nullptr);
  // A material whose colour is a checker of half-unit cells in world space.
  auto material = std::make_unique<CUlMpxBasicMaterial>();
  std::unique_ptr<CUlMpxTexture> checker(
      CUlMpxTexture::Cast(UlMpxContentFactories().NewContentFromType(uuid2DCheckerTextureType)));
  ASSERT_NE(checker, nullptr);
  // World projection ties the colour to where a point stands, not to the mesh's coordinates. This
  // is what makes two placements of one tile look different.
  checker->SetProjectionMode(CUlMpxTexture::wcs);
  // The child is found by its slot name, so it must carry the name that the material uses for its
  // diffuse texture.
  checker->SetChildSlotName(material->DiffuseTextureChildSlotName().c_str());
  // The material takes over the texture here, so the unique pointer gives it up.
  material->AddChild(checker.release());
  material->SetInstanceId(KV_CreateUuid());
  KV_Material classic;
  // The classic material only carries the id of the attached render content. That link leads the
  // scene from the material index to the checker.
  classic.m_rdk_material_instance_id = doc->AttachContent(std::move(material))->InstanceId();
  const int index = doc->AddMaterial(classic);

  // A decal makes the tile bake; the block puts it in two places half a
  // cell apart, where the checker shows the other colours.
  std::unique_ptr<KV_Mesh> grid(UlvaneMeshPlane(KV_Plane::WorldXY(), KV_Interval(0, 1), KV_Interval(0, 1), 2, 2));
  ASSERT_NE(grid, nullptr);
  auto tile = std::make_unique<CUlvaneMeshObject>(*grid);
  CUlvaneObjectAttributes& attributes = tile->AttributesForChange();
  // The attributes are set on the tile before it is moved into the definition, so both instances
  // share one object with one material.
  attributes.m_material_index = index;
  attributes.m_material_source = CUlvaneObjectAttributes::material_from_object;
  attributes.m_rendering.m_decals.push_back(KV_CreateUuid());
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(std::move(tile));
  const int definition = doc->AddInstanceDefinition(L"Tiles", std::move(objects));
  const CUlvaneObject* leaf = doc->InstanceDefinition(definition)->m_objects[0].get();
  CUlvaneInstanceObject* here = doc->AddInstanceObject(definition, KV_Xform::Identity());
  CUlvaneInstanceObject* there = doc->AddInstanceObject(definition, KV_Xform::Translation(KV_3dVector(0.5, 0, 0)));

  Start();
  Apply();
  const uint32_t bakedHere = MaterialCRC(Instance({here, leaf}));
  const uint32_t bakedThere = MaterialCRC(Instance({there, leaf}));
  // Zero is ruled out for both values first, so the comparison below cannot pass merely because
  // one of them is zero.
  ASSERT_NE(bakedHere, 0u);
  ASSERT_NE(bakedThere, 0u);
  // Mesh, material and decal are shared, so only the instance's place can make the two results
  // differ.
  EXPECT_NE(bakedHere, bakedThere) << "each instance bakes the checker where it stands";

  // A change of the material bakes each again where it stands.
  CTolvekMaterialIndexMap changed;
  // The map's key is the index of the changed material.
  changed.SetAt(static_cast<unsigned int>(index), 0);
  scene->OnMaterialsChanged(*doc, changed);
  Apply();
  // Nothing in the material was really edited, so baking again must reproduce both values. One
  // bake shared by both places, or the two swapped, would change at least one of them.
  EXPECT_EQ(MaterialCRC(Instance({here, leaf})), bakedHere);
  EXPECT_EQ(MaterialCRC(Instance({there, leaf})), bakedThere);
  StopScene();
}

// Three block instances at one spot, each giving the baked object a
// material of its own, bake one object, channel and placement three times
// before the change run reads the images; so do three texture edits, one
// in each material, before the next. Every read finds its file.
TEST_F(SceneFromDocumentObjects, EveryBakedImageTheChangeRunReadsIsThere) {
  ASSERT_TRUE(UlvaneLoadRenderKitModule());
  ASSERT_NE(TolvekLookUpMpxEntryPoints().bakeTexture, nullptr);
  // Plain pointers to textures that their materials own. They are kept so that the second half of
  // the test can edit each texture in place.
  std::vector<CUlMpxTexture*> textures;
  std::vector<int> indexes;
  for (float red : {0.2f, 0.4f, 0.6f}) {
    auto material = std::make_unique<CUlMpxBasicMaterial>();
    std::unique_ptr<CUlMpxTexture> single(
        CUlMpxTexture::Cast(UlMpxContentFactories().NewContentFromType(uuidSingleColorTextureType)));
    ASSERT_NE(single, nullptr);
    single->SetParameter(L"color-one", CUlMpxColor(red, 0, 0));
    single->SetChildSlotName(material->DiffuseTextureChildSlotName().c_str());
    // The pointer is noted before the next line hands the texture over to the material.
    textures.push_back(single.get());
    material->AddChild(single.release());
    material->SetInstanceId(KV_CreateUuid());
    KV_Material classic;
    classic.m_rdk_material_instance_id = doc->AttachContent(std::move(material))->InstanceId();
    indexes.push_back(doc->AddMaterial(classic));
  }
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(Box(KV_3dPoint(0, 0, 0)));
  // Taking the material from the parent lets one shared box appear with three different materials,
  // one for each instance.
  objects[0]->AttributesForChange().m_material_source = CUlvaneObjectAttributes::material_from_parent;
  objects[0]->AttributesForChange().m_rendering.m_decals.push_back(KV_CreateUuid());
  const int definition = doc->AddInstanceDefinition(L"Stacked", std::move(objects));
  const CUlvaneObject* leaf = doc->InstanceDefinition(definition)->m_objects[0].get();
  std::vector<CUlvaneInstanceObject*> instances;
  for (int index : indexes) {
    CUlvaneObjectAttributes attributes;
    attributes.m_material_source = CUlvaneObjectAttributes::material_from_object;
    attributes.m_material_index = index;
    // All three stand at the same place, so neither the object nor the placement can tell their
    // bakes apart. Only the material can.
    instances.push_back(doc->AddInstanceObject(definition, KV_Xform::Identity(), &attributes));
  }
  // Listening begins before the scene starts, so messages from the first bakes and from the first
  // change run are both caught.
  ConsoleLines console;
  // Takes the lines afresh on each call, so the same helper serves both halves of the test.
  const auto failedReads = [&] {
    const std::vector<std::string> lines = console.Lines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("Failed to read texture") != std::string::npos;
    });
  };

  Start();
  Apply();
  EXPECT_EQ(failedReads(), 0) << "when the change run read the three bakes";
  // Each instance must be found before its material is asked for in the next lines.
  for (CUlvaneInstanceObject* instance : instances) ASSERT_NE(Instance({instance, leaf}), nullptr);
  // Different values show that neighbouring instances did not end up with the same baked image.
  EXPECT_NE(MaterialCRC(Instance({instances[0], leaf})), MaterialCRC(Instance({instances[1], leaf})));
  EXPECT_NE(MaterialCRC(Instance({instances[1], leaf})), MaterialCRC(Instance({instances[2], leaf})));

  for (size_t i = 0; i < textures.size(); ++i) {
    // The new colours are greens of 0.3, 0.5 and 0.7, so each edit differs from the other two and
    // from the reds before it.
    textures[i]->SetParameter(L"color-one", CUlMpxColor(0, 0.3f + 0.2f * static_cast<float>(i), 0));
    CTolvekMaterialIndexMap changed;
    changed.SetAt(static_cast<unsigned int>(indexes[i]), 0);
    // Each edit is announced by itself with no Apply in between, so all three wait in the queue
    // together when the next change run starts.
    scene->OnMaterialsChanged(*doc, changed);
  }
  // Drops the earlier lines so that the count below covers this one change run.
  console.Clear();
  Apply();
  EXPECT_EQ(failedReads(), 0) << "when the change run read the three edits";
  StopScene();
}

TEST_F(SceneFromDocumentObjects, ThePlanePrimitivesOfTheOlderRenderer) {
  // Declared before the scene starts and destroyed when the test body ends, so the older renderer
  // is current for the scene's whole life.
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());

  // The box makes the scene 300 wide: the infinite plane reaches 15000.
  CUlvaneMeshObject* wide = doc->AddMeshObject(static_cast<CUlvaneMeshObject*>(Box(KV_3dPoint(0, 0, 0)).get())->Mesh());
  KV_Xform stretch = KV_Xform::Identity();
  stretch.m_xform[0][0] = 300;
  // The right-hand factor acts first: x from 0 to 1 is stretched to 0 to 300, then moved to -150
  // to 150.
  wide->Transform(KV_Xform::Translation(KV_3dVector(-150, 0, 0)) * stretch);
  // Both plane definitions are empty. Their names alone tell the scene to make a plane where such
  // an instance stands.
  const int finite = doc->AddInstanceDefinition(L"palvio$prim$finite$plane", {});
  const int infinite = doc->AddInstanceDefinition(L"palvio$prim$infinite$plane", {});
  KV_Xform placed = KV_Xform::Translation(KV_3dVector(0, 0, 2));
  // Scales the square by 8 in x and y and leaves the lift of 2 in z alone.
  placed.m_xform[0][0] = 8, placed.m_xform[1][1] = 8;
  CUlvaneInstanceObject* square = doc->AddInstanceObject(finite, placed);
  CUlvaneInstanceObject* ground = doc->AddInstanceObject(infinite, KV_Xform::Translation(KV_3dVector(0, 0, -1)));

  Start();
  Apply();
  const KV_Mesh* squareMesh = PrimitiveMesh(Id(square));
  const KV_Mesh* groundMesh = PrimitiveMesh(Id(ground));
  ASSERT_NE(squareMesh, nullptr);
  ASSERT_NE(groundMesh, nullptr);
  // The stored mesh already includes the instance's transform: a unit square centred on the origin
  // reaches 0.5, and 8 times that is 4. The height of 2 below comes from the same transform.
  EXPECT_NEAR(squareMesh->BoundingBox().m_max.x, 4, 1e-9);
  EXPECT_NEAR(squareMesh->BoundingBox().m_min.z, 2, 1e-9);
  // The reach is 50 times the scene's width: 50 x 300 = 15000.
  EXPECT_NEAR(groundMesh->BoundingBox().m_max.x, 15000, 1e-6);
  EXPECT_NEAR(groundMesh->BoundingBox().m_min.z, -1, 1e-9);
  // 4 x 4 quads, each split into two triangles.
  EXPECT_EQ(groundMesh->FaceCount(), 32);
  // Drawn once, where the mesh already is.
  ExpectNear(Placed(Instance({square}), KV_3dPoint(1, 2, 3)), KV_3dPoint(1, 2, 3));
  // The wide box and the two planes, one instance each.
  EXPECT_EQ(InstanceCount(), 3);
  // The renderer object above is destroyed at the end of this body, before TearDown runs. The
  // scene is stopped here so that it does not outlive the older renderer.
  StopScene();
}

TEST_F(SceneFromDocumentObjects, ALightDomeObjectLightsTheSceneOnlyWhileTheOlderRendererRenders) {
  // The definition has no objects, so whatever the scene makes of this instance comes from the
  // definition's name.
  const int definition = doc->AddInstanceDefinition(L"palvio$lightdome", {});
  CUlvaneInstanceObject* dome = doc->AddInstanceObject(definition, KV_Xform::Identity());

  // Another engine: the object is neither a mesh nor a light.
  Start();
  Apply();
  EXPECT_EQ(CachedLight(Id(dome)), nullptr);
  EXPECT_EQ(InstanceCount(), 0);
  StopScene();

  {
    // The inner scope limits how long the older renderer is loaded. A new scene is started within
    // it, so the same document is read again under the other engine.
    OlderRendererCurrent older;
    ASSERT_TRUE(older.IsCurrent());
    Start();
    Apply();
    // The cast gives null both when the cache holds no light under this id and when it holds one
    // of another kind, so one check covers both.
    auto* light = dynamic_cast<CTolvekPalvioLightDome*>(CachedLight(Id(dome)));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(InstanceCount(), 0);
    // The dome goes by the id of the block instance itself, which is why the lookups here can use
    // the object's id.
    EXPECT_EQ(light->LightId(), dome->Id());

    // Moved by its grips (removed and added again), the dome stays.
    CTolvekHashMap<UUID, unsigned int> grips;
    grips.SetAt(Id(dome), 0);
    scene->OnObjectsMoved(grips);
    Apply();
    EXPECT_NE(CachedLight(Id(dome)), nullptr);
    // So it does when the view's hidden lights are switched on.
    CDisplayPipelineAttributes attributes;
    // The first call sets document lighting, so the second differs from it in the hidden-lights
    // switch alone.
    attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_document;
    scene->OnDisplayAttributesChanged(&attributes);
    attributes.m_bShowHiddenLights = true;
    scene->OnDisplayAttributesChanged(&attributes);
    Apply();
    EXPECT_NE(CachedLight(Id(dome)), nullptr);

    // Deleting the object takes the dome out of the scene.
    scene->OnObjectDeleted(*doc, *dome);
    Apply();
    EXPECT_EQ(CachedLight(Id(dome)), nullptr);
    // Stopped inside the scope, while the older renderer is still loaded.
    StopScene();
  }
}

TEST_F(SceneFromDocumentObjects, AnEditedTextureQueuesTheLightDomeObjectsThatShowIt) {
  CUlMpxTexture* texture = AttachSmallTexture();
  ASSERT_NE(texture, nullptr);
  const int definition = doc->AddInstanceDefinition(L"palvio$lightdome", {});
  CUlvaneInstanceObject* object = doc->AddInstanceObject(definition, KV_Xform::Identity());
  // An ordinary block instance whose definition does not have the dome's name. With the box below
  // it, it provides an id that belongs to no light-dome object.
  CUlvaneInstanceObject* chair = doc->AddInstanceObject(doc->AddInstanceDefinition(L"chair", {}), KV_Xform::Identity());
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0));
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());
  Start();
  Apply();

  // Domes that show the texture: the object's own, one under another
  // block instance's uuid and one under a plain object's.
  CTolvekPalvioLightDome* own = DomeShowing(object->Id(), *texture);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(DomeShowing(chair->Id(), *texture), nullptr);
  ASSERT_NE(DomeShowing(box->Id(), *texture), nullptr);
  ASSERT_EQ(own->GetSourceTextureUuid(), texture->InstanceId());

  // Created after the domes are made, so the warnings counted below come from the texture edit.
  ConsoleLines console;
  scene->OnContentChanged(*texture, 0);
  const std::vector<std::string> warnings = console.Lines(Orvex::IConsole::kWarning);
  // The domes filed under the chair and the box have no light-dome object behind them. Each of the
  // two warnings is expected exactly once.
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Unidentified UUID in a Palvio Lightdome Object\n"), 1);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Palvio Lightdome object was not found in the document\n"), 1);
  // The object's dome is queued from the object's settings again.
  Apply();
  // The same pointer as before: the dome is refreshed in place, not replaced by a new one.
  EXPECT_EQ(CachedLight(Id(object)), own);
  // The texture was put on the dome directly and never written into the object's settings, so
  // reading those settings again takes it off.
  EXPECT_NE(own->GetSourceTextureUuid(), texture->InstanceId());
  StopScene();
}

}  // namespace
