// Objects rendered through the host: a box and a sphere that glow red and
// green show each colour where its object stands; the colour follows the
// sphere when it moves between images and goes when it is deleted. Every
// instance's material is the basic material's tree with its glow. A block's
// member keeps its own colour and its place when the document is saved and
// opened again.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/UlvaneObject.h>

#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"

#include "Materials/TolvekMaterialWrapper.h"
#include "RenderHarness.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekWorldStorage.h"
#include "ShaderTree.h"

namespace {

bool Red(const Rgb& c) { return c.r > 150 && c.g < 60 && c.b < 60; }
bool Green(const Rgb& c) { return c.g > 150 && c.r < 60 && c.b < 60; }

class ObjectRender : public RenderTest {
 protected:
  // A glowing red box left of the origin and a glowing green sphere right
  // of it, seen from the front.
  void BuildRedBoxAndGreenSphere() {
    const int red = AddEmissiveMaterial(L"Red", 1, 0, 0);
    const int green = AddEmissiveMaterial(L"Green", 0, 1, 0);
    ASSERT_NE(AddBox(KV_3dPoint(-3, -1, -1), KV_3dPoint(-1, 1, 1), red), nullptr);
    sphere = AddSphere(KV_3dPoint(2, 0, 0), 1, green);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(OpenView(KV_3dPoint(0, -12, 0), KV_3dPoint(0, 0, 0)), nullptr);
  }
  // The mean place of the accepted pixels lies within two pixels of where
  // the point shows.
  void ExpectCentredAt(const RenderedImage& image, bool (*accept)(const Rgb&), const KV_3dPoint& point,
                       const char* what) {
    double x = 0, y = 0, px = 0, py = 0;
    ASSERT_TRUE(image.Centre(accept, x, y)) << what << " shows nowhere";
    ASSERT_TRUE(Project(point, px, py));
    EXPECT_NEAR(x, px, 2.0) << what;
    EXPECT_NEAR(y, py, 2.0) << what;
  }

  CUlvaneObject* sphere = nullptr;
};

TEST_F(ObjectRender, EachColourShowsWhereItsObjectStandsAndFollowsEdits) {
  BuildRedBoxAndGreenSphere();
  const RenderedImage first = RenderImage();
  ASSERT_FALSE(first.IsEmpty());
  ExpectCentredAt(first, Red, KV_3dPoint(-2, 0, 0), "the red box");
  ExpectCentredAt(first, Green, KV_3dPoint(2, 0, 0), "the green sphere");

  // Down by one and a half: the sphere's colour moves, the box's stays.
  ASSERT_TRUE(Move(sphere, KV_3dVector(0, 0, -1.5)));
  const RenderedImage moved = RenderImage();
  ASSERT_FALSE(moved.IsEmpty());
  ExpectCentredAt(moved, Red, KV_3dPoint(-2, 0, 0), "the red box");
  ExpectCentredAt(moved, Green, KV_3dPoint(2, 0, -1.5), "the moved sphere");

  CUlvaneObject* movedSphere = doc->LookupObject(sphere->Id());
  ASSERT_NE(movedSphere, nullptr);
  ASSERT_TRUE(doc->DeleteObject(movedSphere));
  const RenderedImage deleted = RenderImage();
  ASSERT_FALSE(deleted.IsEmpty());
  EXPECT_EQ(deleted.Count(Green), 0);
  EXPECT_EQ(deleted.Count(Red), first.Count(Red));
}

TEST_F(ObjectRender, EachInstancesMaterialIsTheBasicMaterialTreeWithItsGlow) {
  BuildRedBoxAndGreenSphere();
  ASSERT_FALSE(RenderImage().IsEmpty());
  ASSERT_NE(Scene(), nullptr);
  CTolvekWorldStorage* storage = Scene()->GetWorldStorage();
  ASSERT_NE(storage, nullptr);
  std::vector<std::string> glows;
  for (int i = 0; i < storage->GetPrimitiveInstanceCount(); ++i) {
    Orvex::Entities::IPrimitiveInstance* instance = storage->GetPrimitiveInstanceByIndex(i);
    if (!instance) continue;
    auto* material = dynamic_cast<CTolvekMaterialWrapper*>(instance->GetMaterial(0));
    ASSERT_NE(material, nullptr);
    const ShaderTree tree = DumpShaderTree(material->GetRootShader());
    SCOPED_TRACE(ShaderTreeText(tree));
    EXPECT_EQ(tree.at(""), "SurfaceRoot");
    EXPECT_EQ(tree.at("m_rSurfaceShader"), "SurfaceMeshTextureCoords");
    EXPECT_EQ(tree.at("m_rSurfaceShader.m_rSurfaceShader"), "SurfaceKV_MaterialAssembly");
    const ShaderTree glow = SubTree(tree, "m_rSurfaceShader.m_rSurfaceShader.m_rEmissionColor");
    EXPECT_EQ(glow.at(""), "TextureConstantColor4");
    glows.push_back(glow.at("m_vColor"));
  }
  // One instance an object, each with its own glow.
  std::sort(glows.begin(), glows.end());
  EXPECT_EQ(glows, (std::vector<std::string>{"(0, 1, 0, 1)", "(1, 0, 0, 1)"}));
}

// Objects on a layer that is off, or below one, show neither in a view
// opened on the document nor after an edit that adds them to the scene
// again (a move replaces the object), as the host draws none of them.
struct OffLayerCase {
  const char* name;
  bool parentOff, ownOff;
};
void PrintTo(const OffLayerCase& c, std::ostream* out) { *out << c.name; }

class OffLayerRender : public ObjectRender, public ::testing::WithParamInterface<OffLayerCase> {};
INSTANTIATE_TEST_SUITE_P(Layer, OffLayerRender,
                         ::testing::Values(OffLayerCase{"Off", false, true}, OffLayerCase{"BelowOne", true, false}),
                         [](const ::testing::TestParamInfo<OffLayerCase>& info) { return std::string(info.param.name); });

TEST_P(OffLayerRender, ItsObjectsShowNowhere) {
  CUlvaneLayer parent;
  parent.m_name = KV_wString(L"Parent");
  parent.m_visible = !GetParam().parentOff;
  const int parentIndex = doc->AddLayer(parent);
  ASSERT_GE(parentIndex, 0);
  CUlvaneLayer own;
  own.m_name = KV_wString(L"Own");
  own.m_visible = !GetParam().ownOff;
  own.m_parent_index = parentIndex;
  const int ownIndex = doc->AddLayer(own);
  ASSERT_GE(ownIndex, 0);
  BuildRedBoxAndGreenSphere();
  CUlvaneObjectAttributes attributes = sphere->Attributes();
  attributes.m_layer_index = ownIndex;
  ASSERT_TRUE(doc->ModifyObjectAttributes(sphere, attributes));

  const RenderedImage opened = RenderImage();
  ASSERT_FALSE(opened.IsEmpty());
  EXPECT_GT(opened.Count(Red), 10) << "the box on the default layer shows";
  EXPECT_EQ(opened.Count(Green), 0) << "the sphere on the hidden layer shows";

  ASSERT_TRUE(Move(doc->LookupObject(sphere->Id()), KV_3dVector(0, 0, 0.5)));
  const RenderedImage moved = RenderImage();
  ASSERT_FALSE(moved.IsEmpty());
  EXPECT_EQ(moved.Count(Green), 0) << "the sphere on the hidden layer shows after a move";
}

// The object-to-world transforms the scene's primitive instances are
// rendered with (the plug-in's small offset against coplanar faces, which it
// makes from the object's id, included), sorted.
std::vector<std::vector<float>> RenderedPlaces(CTolvekDocumentSceneServer* scene) {
  std::vector<std::vector<float>> places;
  CTolvekWorldStorage* storage = scene ? scene->GetWorldStorage() : nullptr;
  if (!storage) return places;
  for (int i = 0; i < storage->GetPrimitiveInstanceCount(); ++i) {
    Orvex::Entities::IPrimitiveInstance* instance = storage->GetPrimitiveInstanceByIndex(i);
    Orvex::Entities::IPrimitiveInstanceServer* server = instance ? instance->GetPrimitiveInstanceServer() : nullptr;
    if (!server) continue;
    const float* m = server->GetObjToWorldMatrix().m;
    places.emplace_back(m, m + 16);
  }
  std::sort(places.begin(), places.end());
  return places;
}

// The document's file keeps a block's members as they are: saved and
// opened again, the member shows in its own colour (not its layer's) and is
// rendered at the very place it was, so the picture is the same.
TEST_F(ObjectRender, ABlocksMemberKeepsItsColourAndPlaceWhenTheDocumentIsSavedAndOpenedAgain) {
  const int red = AddEmissiveMaterial(L"Red", 1, 0, 0);
  const int green = AddEmissiveMaterial(L"Green", 0, 1, 0);
  CUlvaneLayer layer = *doc->Layer(0);
  layer.m_material_index = red;
  ASSERT_TRUE(doc->ModifyLayer(0, layer));
  auto member = std::make_unique<CUlvaneMeshObject>();
  member->Mesh() = BoxMesh(KV_3dPoint(-1, -1, -1), KV_3dPoint(1, 1, 1));
  member->AttributesForChange().m_material_index = green;
  member->AttributesForChange().m_material_source = CUlvaneObjectAttributes::material_from_object;
  std::vector<std::unique_ptr<CUlvaneObject>> members;
  members.push_back(std::move(member));
  const int block = doc->AddInstanceDefinition(L"Post", std::move(members));
  ASSERT_GE(block, 0);
  ASSERT_NE(doc->AddInstanceObject(block, KV_Xform::Translation(KV_3dVector(1, 0, 0))), nullptr);
  const KV_3dPoint from(0, -12, 0), to(0, 0, 0);
  ASSERT_NE(OpenView(from, to), nullptr);
  const RenderedImage before = RenderImage();
  ASSERT_FALSE(before.IsEmpty());
  EXPECT_GT(before.Count(Green), 10);
  EXPECT_EQ(before.Count(Red), 0);
  const std::vector<std::vector<float>> placesBefore = RenderedPlaces(Scene());
  ASSERT_EQ(placesBefore.size(), 1u);

  TempFolder folder;
  ASSERT_TRUE(SaveAndReopen((folder.Path() / "post.uvd").string()));
  ASSERT_NE(OpenView(from, to), nullptr);
  const RenderedImage after = RenderImage();
  ASSERT_FALSE(after.IsEmpty());
  EXPECT_EQ(after.Count(Green), before.Count(Green));
  EXPECT_EQ(after.Count(Red), 0);
  EXPECT_EQ(RenderedPlaces(Scene()), placesBefore);
}

}  // namespace
