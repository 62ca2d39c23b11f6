// Edits that neither add nor delete objects: attribute edits that translate
// an object again or only queue its material, decals, texture mappings,
// block definitions, edited materials through nested blocks, contents the
// older renderer's settings copy, and custom render meshes. What each
// records shows in the world storage once the queue is applied, and in
// what it asks of the renderer.

#include <memory>
#include <string>
#include <vector>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxCustomRenderMeshes.h>
#include <ulvane/MpxTexture.h>

#include "SceneFromDocumentFixture.h"
#include "Scene/TolvekObjectAttributes.h"

namespace {

using Calls = std::vector<std::string>;
using Row = CTolvekPelkDocumentData::Row;

// What the renderer hears when a run translates objects or reads settings again: one begin, then
// one restart as the run ends.
const Calls kRun = {"begin", "restart"};
// The material edits below expect an immediate restart between the two as well.
const Calls kRunRestartedNow = {"begin", "restart now", "restart"};

// Only the diffuse colour differs between two of these, so a test can tell by the CRC which colour
// an object shows.
KV_Material Colored(int r, int g, int b) {
  KV_Material material;
  material.SetDiffuse(KV_Color(r, g, b));
  return material;
}

class SceneFromDocumentEdits : public SceneFromDocumentTest {
 protected:
  // The source is set along with the index, since the index counts only for an object that takes
  // its material from itself.
  CUlvaneObjectAttributes WithMaterial(int index) {
    CUlvaneObjectAttributes attributes;
    attributes.m_material_source = CUlvaneObjectAttributes::material_from_object;
    attributes.m_material_index = index;
    return attributes;
  }
  // Starts the scene, applies it and forgets the start's calls.
  void StartApplied() {
    Start();
    Apply();
    renderer->Forget();
  }
  // The attributes handed over as the old ones are copied after the test's edit, so they equal the
  // current ones. A reaction of the scene therefore can't come from comparing the two; it comes
  // from what the scene already holds about the object.
  void AttributesChanged(CUlvaneObject* object) {
    const CUlvaneObjectAttributes before = object->Attributes();
    scene->OnObjectAttributesChanged(*doc, *object, before);
  }
  // The document takes the content over, and the returned pointer is only borrowed from it. Null
  // means that the factory's content was no texture; nothing has been attached then.
  CUlMpxTexture* AddTexture() {
    std::unique_ptr<CUlMpxContent> content(UlMpxContentFactories().NewContentFromType(uuid2DCheckerTextureType));
    if (!CUlMpxTexture::Cast(content.get())) return nullptr;
    return CUlMpxTexture::Cast(doc->AttachContent(std::move(content)));
  }
};

TEST_F(SceneFromDocumentEdits, ShadowsAndFirstDecalsTranslateTheObjectAgainInOneRun) {
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0));
  StartApplied();
  // Casting shadows has to be the starting state, or the false expected after the edit would prove
  // nothing.
  ASSERT_TRUE(Instance({box})->GetIsOccluder(0));

  // Nothing that shows changed: nothing happens.
  AttributesChanged(box);
  EXPECT_EQ(renderer->Calls(), Calls{});

  box->AttributesForChange().m_cast_shadows = false;
  AttributesChanged(box);
  EXPECT_EQ(renderer->Calls(), kRun);
  Apply();
  ASSERT_NE(Instance({box}), nullptr);
  EXPECT_FALSE(Instance({box})->GetIsOccluder(0));

  // The first decal: the object is baked from now on, and the renderer
  // hears of it.
  renderer->Forget();
  // The list was empty until now, so this edit switches baking on. Replacing a decal of an object
  // that is already baked takes the material's way instead, as a later test shows.
  box->AttributesForChange().m_rendering.m_decals.push_back(KV_CreateUuid());
  AttributesChanged(box);
  EXPECT_EQ(renderer->Calls(), kRun);
  // Read before Apply: the baking flag and the decal CRC are in place as soon as the event
  // returns, not only once the queue is applied.
  ASSERT_NE(scene->GetObjectAttributes(Id(box)), nullptr);
  EXPECT_TRUE(scene->GetObjectAttributes(Id(box))->m_bNeedsBaking);
  EXPECT_NE(scene->GetObjectAttributes(Id(box))->m_nDecalCRC, 0u);
  Apply();
  EXPECT_NE(Instance({box}), nullptr);
}

TEST_F(SceneFromDocumentEdits, EveryShadowEditOfABlockInstanceReachesTheObjectsItHolds) {
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(Box(KV_3dPoint(0, 0, 0)));
  const int definition = doc->AddInstanceDefinition(L"Crate", std::move(objects));
  // The definition now owns the box, so the pointer is fetched from there. An instance inside a
  // block is looked up by its path: the block first, then the object it holds.
  const CUlvaneObject* leaf = doc->InstanceDefinition(definition)->m_objects[0].get();
  CUlvaneInstanceObject* block = doc->AddInstanceObject(definition, KV_Xform::Translation(KV_3dVector(3, 0, 0)));
  StartApplied();
  ASSERT_NE(Instance({block, leaf}), nullptr);
  ASSERT_TRUE(Instance({block, leaf})->GetIsOccluder(0));

  // Off, on, off: each edit translates the block again and shows.
  for (const bool casts : {false, true, false}) {
    SCOPED_TRACE(casts ? "casting" : "not casting");
    renderer->Forget();
    // The middle step goes back to the starting value, so a scene that still compared with the
    // start would miss it. The last step repeats the first, so one that kept the first edit's
    // state would miss that.
    block->AttributesForChange().m_cast_shadows = casts;
    AttributesChanged(block);
    EXPECT_EQ(renderer->Calls(), kRun);
    Apply();
    ASSERT_NE(Instance({block, leaf}), nullptr);
    // The leaf's own attributes are never edited; what it shows here comes down from the block.
    EXPECT_EQ(Instance({block, leaf})->GetIsOccluder(0), casts);
  }
}

TEST_F(SceneFromDocumentEdits, AnEditedDecalQueuesTheMaterialOfEveryObjectOfItsIndex) {
  const int red = doc->AddMaterial(Colored(255, 0, 0));
  const int green = doc->AddMaterial(Colored(0, 255, 0));
  // Two objects share the red index, one with a decal and one without, and a third uses green.
  // That separates what is queued by index from what is queued by object.
  CUlvaneObjectAttributes redWithDecal = WithMaterial(red);
  redWithDecal.m_rendering.m_decals.push_back(KV_CreateUuid());
  CUlvaneMeshObject* decorated = AddBox(KV_3dPoint(0, 0, 0), &redWithDecal);
  const CUlvaneObjectAttributes redAttributes = WithMaterial(red), greenAttributes = WithMaterial(green);
  CUlvaneMeshObject* plain = AddBox(KV_3dPoint(2, 0, 0), &redAttributes);
  CUlvaneMeshObject* other = AddBox(KV_3dPoint(4, 0, 0), &greenAttributes);
  StartApplied();
  // The material changes without an event of its own.
  ASSERT_TRUE(doc->ModifyMaterial(red, Colored(0, 0, 255)));

  // One decal replaces another, so the object needs baking before and after. Only its material is
  // queued, which is why an immediate restart is expected here and not a plain run.
  decorated->AttributesForChange().m_rendering.m_decals[0] = KV_CreateUuid();
  AttributesChanged(decorated);
  EXPECT_EQ(renderer->Calls(), kRunRestartedNow);
  Apply();
  // No event named this box. It turns blue because it shares the index of the decorated one, while
  // the green box lies outside that index and stays as it was.
  EXPECT_EQ(MaterialCRC(Instance({plain})), BasicCRC(Colored(0, 0, 255)));
  EXPECT_EQ(MaterialCRC(Instance({other})), BasicCRC(Colored(0, 255, 0)));
  EXPECT_NE(Instance({decorated}), nullptr);
}

TEST_F(SceneFromDocumentEdits, AnEditedMaterialReachesWhatShowsItThroughBlocks) {
  const int red = doc->AddMaterial(Colored(255, 0, 0));
  const int green = doc->AddMaterial(Colored(0, 255, 0));
  // A block of one object that takes its parent's material and one that
  // keeps its own green.
  std::unique_ptr<CUlvaneObject> follower = Box(KV_3dPoint(0, 0, 0));
  follower->AttributesForChange().m_material_source = CUlvaneObjectAttributes::material_from_parent;
  std::unique_ptr<CUlvaneObject> own = Box(KV_3dPoint(2, 0, 0));
  own->AttributesForChange().m_material_source = CUlvaneObjectAttributes::material_from_object;
  own->AttributesForChange().m_material_index = green;
  // The plain pointers are taken before the objects move into the definition, as they serve below
  // as the second step of the instances' paths.
  const CUlvaneObject* followerObject = follower.get();
  const CUlvaneObject* ownObject = own.get();
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(std::move(follower));
  objects.push_back(std::move(own));
  const int definition = doc->AddInstanceDefinition(L"pair", std::move(objects));
  const CUlvaneObjectAttributes redAttributes = WithMaterial(red), greenAttributes = WithMaterial(green);
  CUlvaneInstanceObject* block = doc->AddInstanceObject(definition, KV_Xform::Translation(KV_3dVector(0, 5, 0)),
                                                        &redAttributes);
  CUlvaneMeshObject* redBox = AddBox(KV_3dPoint(0, -5, 0), &redAttributes);
  CUlvaneMeshObject* greenBox = AddBox(KV_3dPoint(4, -5, 0), &greenAttributes);
  StartApplied();
  // The follower has no material index of its own set; the red it shows is the block's.
  ASSERT_EQ(MaterialCRC(Instance({block, followerObject})), BasicCRC(Colored(255, 0, 0)));

  // An empty map opens no run at all, so not even a begin reaches the renderer.
  CTolvekMaterialIndexMap none;
  scene->OnMaterialsChanged(*doc, none);
  EXPECT_EQ(renderer->Calls(), Calls{});

  ASSERT_TRUE(doc->ModifyMaterial(red, Colored(0, 0, 255)));
  // Green turns yellow in the document but is left out of the map. If the scene read more than the
  // indices it was given, the green objects would show yellow after Apply.
  ASSERT_TRUE(doc->ModifyMaterial(green, Colored(255, 255, 0)));
  CTolvekMaterialIndexMap changed;
  // The material's index is the key of the map.
  changed.SetAt(static_cast<unsigned int>(red), 0);
  scene->OnMaterialsChanged(*doc, changed);
  EXPECT_EQ(renderer->Calls(), kRunRestartedNow);
  Apply();
  const uint32_t blue = BasicCRC(Colored(0, 0, 255));
  EXPECT_EQ(MaterialCRC(Instance({redBox})), blue);
  // The edited index stands in the block's attributes and not in the follower's, so the scene has
  // to follow the parent's material down into the block to find this instance.
  EXPECT_EQ(MaterialCRC(Instance({block, followerObject})), blue);
  // Not edited as far as the scene was told.
  EXPECT_EQ(MaterialCRC(Instance({block, ownObject})), BasicCRC(Colored(0, 255, 0)));
  EXPECT_EQ(MaterialCRC(Instance({greenBox})), BasicCRC(Colored(0, 255, 0)));

  // Without a renderer nothing is queued.
  scene->SetRenderer(nullptr);
  // The document's green has been yellow since the edit above, so anything queued here would show
  // as yellow. The box staying green proves that the event was dropped.
  CTolvekMaterialIndexMap greenChanged;
  greenChanged.SetAt(static_cast<unsigned int>(green), 0);
  scene->OnMaterialsChanged(*doc, greenChanged);
  Apply();
  EXPECT_EQ(MaterialCRC(Instance({greenBox})), BasicCRC(Colored(0, 255, 0)));
}

TEST_F(SceneFromDocumentEdits, AMaterialChangeThatStartsOrEndsBakingTranslatesTheObjectAgain) {
  const int red = doc->AddMaterial(Colored(255, 0, 0));
  const CUlvaneObjectAttributes redAttributes = WithMaterial(red);
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0), &redAttributes);
  StartApplied();
  CTolvekMaterialIndexMap changed;
  // The map names the box's material, and that is the only thing which leads the scene to the box;
  // the decal edit itself is never reported.
  changed.SetAt(static_cast<unsigned int>(red), 0);
  // A decal (without its own event) makes the object need baking.
  for (const bool decal : {true, false}) {
    SCOPED_TRACE(decal ? "baking starts" : "baking ends");
    if (decal)
      box->AttributesForChange().m_rendering.m_decals.push_back(KV_CreateUuid());
    else
      box->AttributesForChange().m_rendering.m_decals.clear();
    // The second pass builds on the first without a new start: baking can only end because the
    // first pass began it.
    scene->OnMaterialsChanged(*doc, changed);
    Apply();
    ASSERT_NE(scene->GetObjectAttributes(Id(box)), nullptr);
    EXPECT_EQ(scene->GetObjectAttributes(Id(box))->m_bNeedsBaking, decal);
    // The CRC goes back to 0 with the last decal, so it tells an object without decals from one
    // that has some.
    EXPECT_EQ(scene->GetObjectAttributes(Id(box))->m_nDecalCRC != 0, decal);
    EXPECT_NE(Instance({box}), nullptr);
  }
}

TEST_F(SceneFromDocumentEdits, AnAttributeEditMarksItsMaterialWhenTheModeShowsObjectColours) {
  BasePlugIn plugIn;
  const int red = doc->AddMaterial(Colored(255, 0, 0));
  const CUlvaneObjectAttributes redAttributes = WithMaterial(red);
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0), &redAttributes);
  for (const bool keepColour : {true, false}) {
    SCOPED_TRACE(keepColour ? "the mode keeps its colour" : "the mode shows the object's colour");
    CDisplayPipelineAttributes attributes;
    // Neither mode uses the object's material; they differ only in whether the mode keeps its own
    // colour. With the colour not kept, the object's material index is expected among the changed
    // ones.
    attributes.m_FrontMaterial.m_bUseObjectMaterial = false;
    attributes.m_FrontMaterial.m_bKeepColor = keepColour;
    Start(&attributes);
    Apply();
    // Cleared after the start, so that a mark found below was made by the event alone.
    plugIn.ChangedMaterialIndices().RemoveAll();
    // The box hasn't been edited at all, so the mark depends on the display mode and not on a
    // difference in the attributes.
    AttributesChanged(box);
    unsigned int unused = 0;
    // Whether the index is in the map is the answer; the value stored with it doesn't matter.
    EXPECT_EQ(plugIn.ChangedMaterialIndices().Lookup(static_cast<unsigned int>(red), unused), !keepColour);
  }
  plugIn.ChangedMaterialIndices().RemoveAll();
}

TEST_F(SceneFromDocumentEdits, AMappingEditTranslatesTheObjectOnlyWhenItsMappingChanged) {
  KV_TextureMapping planar;
  planar.m_mapping_id = KV_CreateUuid();
  planar.m_model_object_id = KV_CreateUuid();
  planar.m_type = KV_TextureMapping::planar_mapping;
  planar.m_x_interval = KV_Interval(0, 10);
  planar.m_y_interval = KV_Interval(0, 10);
  const int index = doc->AddTextureMapping(planar);
  ASSERT_GE(index, 0);
  CUlvaneObjectAttributes attributes;
  CUlvaneMappingChannel channel;
  // The box refers to the mapping by its id, while the document's own edit below goes by the
  // index.
  channel.m_mapping_id = planar.m_mapping_id;
  attributes.m_rendering.m_mappings.push_back(channel);
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(1, 1, 1), &attributes);
  StartApplied();
  ASSERT_NE(PrimitiveMesh(Id(box)), nullptr);
  // Vertex 7 is the box's far corner, at (2, 2, 2). Its x is not 0, so a change of scale shows in
  // its texture coordinate.
  const double before = PrimitiveMesh(Id(box))->m_T[7].x;

  // The mapping equals the one the box was translated with, so no run begins even though the event
  // names it.
  scene->OnTextureMappingModified(planar);
  EXPECT_EQ(renderer->Calls(), Calls{});

  // Both intervals start at 0 and the new one is a tenth as long, so the coordinate grows tenfold:
  // x = 2 lies a fifth of the way along 0 to 10, but at twice the length of 0 to 1.
  planar.m_x_interval = KV_Interval(0, 1);
  ASSERT_TRUE(doc->ModifyTextureMapping(index, planar));
  scene->OnTextureMappingModified(planar);
  EXPECT_EQ(renderer->Calls(), kRun);
  Apply();
  ASSERT_NE(PrimitiveMesh(Id(box)), nullptr);
  EXPECT_NEAR(PrimitiveMesh(Id(box))->m_T[7].x, before * 10, 1e-6);
}

TEST_F(SceneFromDocumentEdits, ABlockDefinitionEditAddsEveryBlockThatShowsItAgain) {
  std::vector<std::unique_ptr<CUlvaneObject>> objects;
  objects.push_back(Box(KV_3dPoint(0, 0, 0)));
  objects.push_back(Box(KV_3dPoint(2, 0, 0)));
  const CUlvaneObject* leaf = objects[0].get();
  const int definition = doc->AddInstanceDefinition(L"two boxes", std::move(objects));
  CUlvaneInstanceObject* first = doc->AddInstanceObject(definition, KV_Xform::Identity());
  CUlvaneInstanceObject* second = doc->AddInstanceObject(definition, KV_Xform::Translation(KV_3dVector(0, 5, 0)));
  CUlvaneMeshObject* loose = AddBox(KV_3dPoint(9, 9, 9));
  StartApplied();
  // Two blocks of two boxes each, and the loose box: 2 * 2 + 1.
  ASSERT_EQ(InstanceCount(), 5);

  // Both blocks moved without events: only the re-added ones show it.
  first->SetInstanceXform(KV_Xform::Translation(KV_3dVector(0, 0, 3)));
  second->SetInstanceXform(KV_Xform::Translation(KV_3dVector(0, 0, 6)));
  loose->Transform(KV_Xform::Translation(KV_3dVector(0, 0, 1)));
  scene->OnInstanceDefinitionModified(*doc, doc->InstanceDefinition(definition), nullptr);
  EXPECT_EQ(renderer->Calls(), kRun);
  Apply();
  // The same count again shows that the blocks' old instances went as the new ones came; blocks
  // added on top would give 9.
  EXPECT_EQ(InstanceCount(), 5);
  ExpectNear(Placed(Instance({first, leaf}), KV_3dPoint(0, 0, 0)), KV_3dPoint(0, 0, 3));
  ExpectNear(Placed(Instance({second, leaf}), KV_3dPoint(0, 0, 0)), KV_3dPoint(0, 0, 6));
  // The loose box was not translated again.
  ASSERT_NE(PrimitiveMesh(Id(loose)), nullptr);
  // In the document this corner is now at z = 10. The stored mesh still has 9, because the
  // definition's edit doesn't reach objects outside its blocks.
  EXPECT_NEAR(PrimitiveMesh(Id(loose))->Vertex(0).z, 9, 1e-9);
}

TEST_F(SceneFromDocumentEdits, ATextureTheOlderRenderersSettingsCopyIsReadAgain) {
  CUlMpxTexture* reflection = AddTexture();
  CUlMpxTexture* unrelated = AddTexture();
  ASSERT_NE(reflection, nullptr);
  ASSERT_NE(unrelated, nullptr);
  StartApplied();
  // Settings that name the texture as their reflection map.
  scene->LockPelkDocumentData()->Value(Row::kReflectionMap) = CUlMpxVariant(reflection->InstanceId());
  scene->UnlockPelkDocumentData();

  // No row of the settings names this texture, so its edit leaves the queue without pending
  // settings.
  scene->OnContentChanged(*unrelated, 0);
  EXPECT_FALSE(scene->GetChangeQueue().HasPendingPelkDocumentData());
  scene->OnContentChanged(*reflection, 0);
  EXPECT_TRUE(scene->GetChangeQueue().HasPendingPelkDocumentData());
  EXPECT_EQ(renderer->Calls(), kRun);
  // Applied, the settings are those read afresh.
  Apply();
  // Null shows that the pending settings came from the document and replaced the value entered by
  // hand.
  EXPECT_TRUE(scene->LockPelkDocumentData()->Value(Row::kReflectionMap).IsNull());
  scene->UnlockPelkDocumentData();
}

// Notes whether the older renderer's settings are still locked when an
// edited content hands over to the environment or to the settings.
class LockWatchingScene : public CTolvekDocumentSceneServer {
 public:
  using CTolvekDocumentSceneServer::CTolvekDocumentSceneServer;
  // The base class is not called, so the hand-over ends here and only its kind and the state of
  // the lock are noted, at the moment of the call.
  void OnEnvironmentChanged(CUlvaneDoc&, const KV_UUID&, const CTolvekPelkDocumentData*) override {
    handedOver.push_back(m_csPelkDocumentData.IsHeldByCaller() ? "environment, settings locked" : "environment");
  }
  void OnPalvio2DocumentChanged() override {
    handedOver.push_back(m_csPelkDocumentData.IsHeldByCaller() ? "settings, settings locked" : "settings");
  }
  std::vector<std::string> handedOver;
};

TEST_F(SceneFromDocumentEdits, AnEditedContentHandsOverOnlyAfterTheSettingsAreUnlocked) {
  CUlMpxTexture* skylight = AddTexture();
  ASSERT_NE(skylight, nullptr);
  CUlMpxContent* selected = doc->AttachContent(std::unique_ptr<CUlMpxContent>(UlMpxNewBasicEnvironment(CUlMpxColor(1, 0, 0))));
  CUlMpxContent* other = doc->AttachContent(std::unique_ptr<CUlMpxContent>(UlMpxNewBasicEnvironment(CUlMpxColor(0, 1, 0))));
  ASSERT_NE(selected, nullptr);
  ASSERT_NE(other, nullptr);
  Start<LockWatchingScene>();
  // The cast holds because the scene was started as this type just above.
  auto& watching = static_cast<LockWatchingScene&>(*scene);
  CTolvekPelkDocumentData* held = scene->LockPelkDocumentData();
  // The rows name the selected environment and the sky-light texture; the other environment
  // appears in none of them.
  held->Value(Row::kEnvInUse) = CUlMpxVariant(L"Selected");
  held->Value(Row::kEnvSelected) = CUlMpxVariant(selected->InstanceId());
  held->Value(Row::kSkylightMap) = CUlMpxVariant(skylight->InstanceId());
  scene->UnlockPelkDocumentData();

  scene->OnContentChanged(*other, 0);
  scene->OnContentChanged(*selected, 0);
  scene->OnContentChanged(*skylight, 0);
  // The unnamed environment adds no entry, the selected one goes to the environment and the
  // texture to the settings. A lock still held during a hand-over would change the text of its
  // entry.
  EXPECT_EQ(watching.handedOver, (std::vector<std::string>{"environment", "settings"}));
}

// Gives a triangle of its own for one object, once switched on; registered
// for its lifetime.
class OneTriangleProvider : public CUlMpxCustomRenderMeshProvider {
 public:
  // The manager is given this object's address, so the destructor has to take it back before the
  // object goes.
  OneTriangleProvider() { registered = UlMpxCustomRenderMeshManager().Register(this); }
  ~OneTriangleProvider() override { UlMpxCustomRenderMeshManager().Unregister(this); }
  // The target has to be set before the switch is turned on; other objects keep their own meshes.
  bool WillBuildCustomMeshes(const KV_3dmView&, const CUlvaneObject& object, const KV_UUID&) const override {
    return on && object.Id() == target;
  }
  bool BuildCustomMeshes(const KV_3dmView& view, const CUlvaneObject& object, const KV_UUID& plugIn,
                         CUlMpxCustomRenderMeshes& meshes) const override {
    // When it declines, it returns before touching the list of meshes.
    if (!WillBuildCustomMeshes(view, object, plugIn)) return false;
    KV_Mesh mesh;
    mesh.SetVertex(0, KV_3dPoint(0, 0, 7));
    mesh.SetVertex(1, KV_3dPoint(1, 0, 7));
    mesh.SetVertex(2, KV_3dPoint(0, 1, 7));
    mesh.SetTriangle(0, 0, 1, 2);
    // Three vertices against the box's eight: the vertex count alone tells the tests whose mesh is
    // stored.
    meshes.Add(mesh);
    return true;
  }
  KV_UUID target;
  bool on = false;
  bool registered = false;
};

TEST_F(SceneFromDocumentEdits, CustomMeshesReplaceAnObjectsMeshesAndTheRestartWaitsForTheQueue) {
  CUlvaneMeshObject* box = AddBox(KV_3dPoint(0, 0, 0));
  // Still switched off, so the start translates the box's own mesh although the provider is
  // registered.
  OneTriangleProvider provider;
  provider.target = box->Id();
  ASSERT_TRUE(provider.registered);
  StartApplied();
  ASSERT_EQ(PrimitiveMesh(Id(box))->VertexCount(), 8);

  bool restartedUnderTheQueuesLock = false;
  // The value is gathered over all restarts, so one restart under the queue's lock is enough to
  // fail the test.
  renderer->onRestart = [&] { restartedUnderTheQueuesLock |= scene->GetChangeQueue().IsHeldByCaller(); };
  provider.on = true;
  scene->OnRestartRequested();
  // The request's own calls are dropped, so the run compared below is the frame end's alone.
  renderer->Forget();
  scene->OnEndFrame();
  EXPECT_EQ(renderer->Calls(), kRun);
  EXPECT_FALSE(restartedUnderTheQueuesLock);
  Apply();
  ASSERT_NE(PrimitiveMesh(Id(box)), nullptr);
  EXPECT_EQ(PrimitiveMesh(Id(box))->VertexCount(), 3);

  // Gone again: the object's own meshes come back.
  provider.on = false;
  scene->OnRestartRequested();
  scene->OnEndFrame();
  Apply();
  ASSERT_NE(PrimitiveMesh(Id(box)), nullptr);
  EXPECT_EQ(PrimitiveMesh(Id(box))->VertexCount(), 8);
}

}  // namespace
