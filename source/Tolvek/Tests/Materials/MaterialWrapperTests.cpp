// The material base's shared steps over a small test material: the tree it
// builds, the release of the library's default sub-shaders, updates by
// content, the ray-probe refresh from the render settings, the component
// connections and the leak report of the destructor.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekShaders.h"
#include "MaterialFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekPelkDocumentData.h"

namespace {

using Orvex::Effects::IShader;
using Row = CTolvekPelkDocumentData::Row;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class MaterialWrapper : public MaterialTest {};

TEST_F(MaterialWrapper, TreeRunsFromTheRootThroughTheCoordinatesToTheSurface) {
  auto material = Created();
  // The dump maps paths to values: the empty path is the root's class, and each further step adds
  // an input name after a dot.
  const ShaderTree tree = DumpShaderTree(material->GetRootShader());
  EXPECT_EQ(tree.at(""), "SurfaceRoot");
  EXPECT_EQ(tree.at("m_rSurfaceShader"), "SurfaceMeshTextureCoords");
  EXPECT_EQ(tree.at("m_rSurfaceShader.m_rSurfaceShader"), "SurfaceKV_MaterialAssembly");
  EXPECT_EQ(material->GetSurfaceShader()->GetClassName(), "SurfaceKV_MaterialAssembly");
  // The tree dump shows the classes only, so the coordinate binding is read from the shader
  // itself: its m_vCoord must be bound to "Coord".
  IShader* coordinates = nullptr;
  ASSERT_TRUE(material->GetRootShader()->GetParameter("m_rSurfaceShader")->Get(coordinates));
  Orvex::Effects::IParameter* coord = coordinates->GetCoord("m_vCoord");
  ASSERT_NE(coord, nullptr);
  std::string bound;
  EXPECT_TRUE(coord->GetAsString(bound));
  EXPECT_EQ(bound, "Coord");
  EXPECT_EQ(material->GetName(), L"test material");
  EXPECT_NE(material->GetEffect(), nullptr);
}

TEST_F(MaterialWrapper, ReleaseDefaultsKeepsOnlyTheAccumulators) {
  // Made by hand and not owned by any material, so the test has to release it at the end.
  IShader* surface = Create("SurfaceKV_MaterialAssembly");
  ASSERT_NE(surface, nullptr);
  const ShaderTree before = DumpShaderTree(surface);
  // Shows that the library really fills this input by default; without that the "null" found
  // afterwards would prove nothing.
  ASSERT_EQ(before.at("m_rBRDFBase"), "BRDFNull");
  CTestMaterial material(&Server());
  EXPECT_TRUE(material.ReleaseDefaults(surface));
  // A null surface is accepted and counts as success.
  EXPECT_TRUE(material.ReleaseDefaults(nullptr));
  const ShaderTree after = DumpShaderTree(surface);
  int interfaceInputs = 0;
  for (const auto& [path, value] : after) {
    // Keeps the surface's direct shader inputs only: names that begin with m_r and have no dot,
    // since a dot means an input of a shader further down.
    if (path.rfind("m_r", 0) != 0 || path.find('.') != std::string::npos) continue;
    ++interfaceInputs;
    EXPECT_EQ(value, path == "m_rAccumColor" ? "AccumulatorColorStd" : "null") << path;
  }
  // Guards the loop itself: if the filter matched nothing, no expectation in it would have run and
  // the test would pass empty.
  EXPECT_GE(interfaceInputs, 10);
  IShader* accumulator = nullptr;
  surface->GetParameter("m_rAccumColor")->Get(accumulator);
  // ReleaseDefaults left the accumulator in place, so it is fetched and given back here, before
  // the surface that holds it.
  Release(accumulator);
  Release(surface);
}

TEST_F(MaterialWrapper, EqualRenderCRCChangesNothing) {
  auto material = Created();
  // Counts the parameter visits so far. It must not move when the content's render CRC is the one
  // already stored, and must grow once the shine has changed.
  const int visits = material->Visits();
  EXPECT_EQ(material->GetCRC(), Content().RenderCRC());
  EXPECT_TRUE(material->Update(Content()));
  EXPECT_EQ(material->Visits(), visits);
  Content().SetParameter(L"shine", CUlMpxVariant(0.5));
  EXPECT_TRUE(material->Update(Content()));
  EXPECT_GT(material->Visits(), visits);
  EXPECT_EQ(material->GetCRC(), Content().RenderCRC());
}

TEST_F(MaterialWrapper, ContentOfAnotherTypeIsRefusedWithItsMessage) {
  const struct {
    const char* name;
    KV_UUID type;
    const wchar_t* baseShader;
    const char* message;
  } cases[] = {
      {"blend", uuidBlendMaterialType, nullptr,
       "MaterialWrapper::Update: Trying to update a material with another material of different type\n"},
      {"advanced material", TolvekPalvioAdvancedMaterialType(), L"lambert",
       "MaterialWrapper::Update: Trying to update a Palvio Advanced material with a wrong base shader\n"},
  };
  // One basic material serves both rows. That works because a refused update must leave it as it
  // was, which the CRC check confirms each time.
  auto material = Created();
  const uint32_t crc = material->GetCRC();
  for (const auto& c : cases) {
    ClearLines();
    CUlMpxMaterial other(c.type, L"other");
    // Gives the advanced material a valid base shader, so it is refused for not matching this
    // material and not for lacking one.
    if (c.baseShader) other.SetParameter(L"base-shader", CUlMpxVariant(c.baseShader));
    EXPECT_FALSE(material->Update(other)) << c.name;
    EXPECT_EQ(material->GetCRC(), crc) << c.name;
    EXPECT_EQ(ErrorsWith(c.message), 1) << c.name;
  }
}

TEST_F(MaterialWrapper, FailingRootUpdateKeepsTheOldCRCUntilItSucceeds) {
  auto material = Created();
  const uint32_t crc = material->GetCRC();
  const uint32_t structure = material->GetStructureCRC();
  Content().SetParameter(L"shine", CUlMpxVariant(0.25));
  // The root component fails before the CRCs are stored. Both must keep their old values, or the
  // retry below with the same content would be taken for "nothing changed" and skipped.
  material->Root()->m_bFail = true;
  EXPECT_FALSE(material->Update(Content()));
  EXPECT_EQ(material->GetCRC(), crc);
  EXPECT_EQ(material->GetStructureCRC(), structure);
  material->Root()->m_bFail = false;
  // The same content again, with no further change: it succeeds only because the failed attempt
  // did not store its CRC.
  EXPECT_TRUE(material->Update(Content()));
  EXPECT_EQ(material->GetCRC(), Content().RenderCRC());
  EXPECT_NE(material->GetCRC(), crc);
}

TEST_F(MaterialWrapper, UnknownInputFailsTheUpdateButTheCRCsAreStored) {
  TestMaterialOptions options;
  options.unknownInput = "m_rEmissionColor";
  auto material = std::make_unique<CTestMaterial>(&Server(), options);
  // Differs from a failing root: the failure comes from visiting the inputs, and by then the CRCs
  // count as stored. A repeated update with the same content would therefore be skipped as equal.
  EXPECT_FALSE(material->Create(Content()));
  EXPECT_EQ(material->GetCRC(), Content().RenderCRC());
  EXPECT_NE(material->GetStructureCRC(), 0u);
  EXPECT_EQ(ErrorsWith("TestMaterial::ParameterVisitor: Unknown shader parameter: m_rEmissionColor"), 1);
}

TEST_F(MaterialWrapper, RayProbesFollowTheRenderSettings) {
  const struct {
    const char* name;
    bool secondary;
    const char* reflectProbe;
    bool refractionOn;
    bool refractiveChild;
    // What IsReflective and IsRefractive must answer. With secondary effects on, a material is
    // refractive through its own switch or through a refractive child; with them off it is
    // neither, whatever its switches say.
    bool reflective, refractive;
  } cases[] = {
      {"secondary effects off", false, "RayProbeSpecularReflect", true, false, false, false},
      {"secondary effects on", true, "RayProbeSpecularReflect", true, false, true, true},
      {"null reflection probe", true, "RayProbeNull", true, false, true, true},
      {"refractive child", true, "RayProbeSpecularReflect", false, true, true, true},
      {"switch off", true, "RayProbeSpecularReflect", false, false, true, false},
  };
  // Reflections and refractions stay on for all rows, so only the secondary effects setting and
  // the material's own options make the difference.
  Server().DocumentData().Value(Row::kReflections) = CUlMpxVariant(true);
  Server().DocumentData().Value(Row::kRefractions) = CUlMpxVariant(true);
  for (const auto& c : cases) {
    Server().DocumentData().Value(Row::kSecondaryEffects) = CUlMpxVariant(c.secondary);
    TestMaterialOptions options;
    options.reflectProbe = c.reflectProbe;
    options.refractProbe = "RayProbeSpecularRefract";
    options.reflectionOn = true;
    options.refractionOn = c.refractionOn;
    auto material = Created(options);
    if (c.refractiveChild) {
      TestMaterialOptions childOptions;
      childOptions.refractionOn = true;
      material->AppendChild(new CTestMaterial(&Server(), childOptions));
    }
    // Called after the child is appended, since the child's refraction counts for the parent's
    // answer.
    EXPECT_TRUE(material->UpdateRayProbes()) << c.name;
    EXPECT_EQ(material->IsReflective(), c.reflective) << c.name;
    EXPECT_EQ(material->IsRefractive(), c.refractive) << c.name;
    const ShaderTree surface = DumpShaderTree(material->GetSurfaceShader());
    // The probes stay connected even where the effect is off; only the switches m_iDoReflect and
    // m_iDoRefract change.
    EXPECT_EQ(surface.at("m_rReflectProbe"), c.reflectProbe) << c.name;
    EXPECT_EQ(surface.at("m_rRefractProbe"), "RayProbeSpecularRefract") << c.name;
    // The null probe is the case where the two differ: the material still calls itself reflective,
    // but its surface must not trace reflections, so the switch is 0.
    EXPECT_EQ(IntAt(surface, "m_iDoReflect"), c.reflective && std::string(c.reflectProbe) != "RayProbeNull" ? 1 : 0)
        << c.name;
    EXPECT_EQ(IntAt(surface, "m_iDoRefract"), c.refractive ? 1 : 0) << c.name;
  }
}

TEST_F(MaterialWrapper, ChildListLetsGoOfARemovedMaterial) {
  auto material = Created();
  auto* child = new CTestMaterial(&Server());
  material->AppendChild(child);
  // A null child takes a place in the list too, which is why the count below is 2.
  material->AppendChild(nullptr);
  material->RemoveSubMaterial(child);
  // Removal sets the entry to null and does not close the gap, so the places of the other children
  // stay the same.
  EXPECT_EQ(material->GetChildCount(), 2);
  EXPECT_EQ(material->GetChild(0), nullptr);
  // RemoveSubMaterial only lets go of the child and does not delete it, so the test has to.
  delete child;
}

// The default test material has neither a highlight nor a bump component, so connecting either
// must fail although the surface has inputs for both.
TEST_F(MaterialWrapper, ConnectionsNeedTheirComponent) {
  auto material = Created();
  Orvex::Effects::IParameter* highlight = material->GetSurfaceShader()->GetParameter("m_rBRDFHighlight");
  ASSERT_NE(highlight, nullptr);
  EXPECT_FALSE(material->ConnectHighlight(Content(), highlight));
  EXPECT_FALSE(material->ConnectBump(Content(), material->GetSurfaceShader()->GetParameter("m_rBump")));
  EXPECT_FALSE(material->HasBump());
}

// The failure is passed on from the component, and it is not remembered: once the component works
// again, the same call succeeds.
TEST_F(MaterialWrapper, FailingReflectionComponentMakesItsConnectionFail) {
  TestMaterialOptions options;
  options.reflectProbe = "RayProbeSpecularReflect";
  auto material = Created(options);
  material->Reflection()->m_bFail = true;
  EXPECT_FALSE(material->ConnectReflection(Content(), material->GetSurfaceShader()->GetParameter("m_rReflectProbe")));
  material->Reflection()->m_bFail = false;
  EXPECT_TRUE(material->ConnectReflection(Content(), material->GetSurfaceShader()->GetParameter("m_rReflectProbe")));
}

TEST_F(MaterialWrapper, SurfaceLeftByTheSubclassIsReportedOnce) {
  TestMaterialOptions options;
  options.leaveSurface = true;
  auto material = Created(options);
  // Both pointers are fetched while the material still exists, because the test has to release
  // these shaders after it is gone.
  IShader* surface = material->GetSurfaceShader();
  IShader* accumulator = nullptr;
  surface->GetParameter("m_rAccumColor")->Get(accumulator);
  ClearLines();
  material.reset();
  // Two counts over the same lines: one for the general text and one for the full message. Both
  // being 1 means there is a single report and it is the one about the surface shader.
  EXPECT_EQ(ErrorsWith("Memory leak detected"), 1);
  EXPECT_EQ(ErrorsWith("CTolvekMaterialWrapper::~CTolvekMaterialWrapper: Memory leak detected, Surface shader was "
                       "not deleted by derived class"),
            1);
  // The destructor only reports the surface left behind, so the accumulator and the surface are
  // given back here.
  Release(accumulator);
  Release(surface);
}

// The first row fails before there is a surface. The second names a surface class that exists and
// fails at its probe, so the surface already made must be given back, leaving GetSurfaceShader
// null in both rows.
TEST_F(MaterialWrapper, FailedCreateGivesBackWhatItMade) {
  const struct {
    const char* name;
    const char* surfaceClass;
    const char* reflectProbe;
  } cases[] = {{"missing surface class", "SurfaceNotInAnyLibrary", nullptr},
               {"missing probe class", "SurfaceKV_MaterialAssembly", "RayProbeNotInAnyLibrary"}};
  for (const auto& c : cases) {
    TestMaterialOptions options;
    options.surfaceClass = c.surfaceClass;
    options.reflectProbe = c.reflectProbe;
    auto material = std::make_unique<CTestMaterial>(&Server(), options);
    EXPECT_FALSE(material->Create(Content())) << c.name;
    EXPECT_EQ(material->GetSurfaceShader(), nullptr) << c.name;
    // Drops the errors printed by the failed Create, so that only what the destructor prints is
    // examined.
    ClearLines();
    material.reset();
    EXPECT_EQ(ErrorsWith("Memory leak detected"), 0) << c.name;
  }
}

}  // namespace
