// The light-shader manager over the installed effect libraries: Init files
// the eleven null shaders under their interfaces, an element of every array
// class is created with every connection filled by the null shader of its
// interface, and renumbering after a middle light goes keeps the values of
// the lights that stay.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/MgrLightShaders.h>
#include <Orvex/Effects/Shader_LightShader.h>

#include "ClassTable.h"
#include "ManagerFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

const std::map<std::string, std::string>& kNullOfInterface = NullShaderOfInterface();

// The array classes of the class table: the classes of the two array
// libraries with an element-indexed interface.
std::vector<std::string> ArrayClasses() {
  std::vector<std::string> names;
  for (const ClassRow& row : ClassTable())
    if ((row.library == "StdEffectClasses_LightsArray.orfx" || row.library == "StdEffectClasses_ShadowsArray.orfx") &&
        !row.interface.empty() && row.interface != "ILightManager")
      names.push_back(row.name);
  return names;
}

// The interface inputs of a shader by name, with their interface.
struct InterfaceInputs {
  std::map<std::string, std::string> inputs;
  bool Add(const std::string& name, IParameter* parameter) {
    if (kNullOfInterface.count(parameter->GetType()) != 0) inputs[name] = parameter->GetType();
    return true;
  }
};

IShader* Bound(IShader* shader, const std::string& input) {
  IShader* bound = nullptr;
  EXPECT_TRUE(shader->GetParameter(input)->Get(bound)) << input;
  return bound;
}

class InstalledLightShaders : public LibrariesFixture {
 protected:
  void SetUp() override {
    LibrariesFixture::SetUp();
    LoadEveryLibrary();
    ASSERT_TRUE(lights.Init(&manager, GetMgrConsole()));
  }
  void TearDown() override {
    lights.Shutdown();
    LibrariesFixture::TearDown();
  }
  Shader_LightShader* Element(const std::string& className) {
    Result result;
    auto* element = dynamic_cast<Shader_LightShader*>(lights.CreateShader(className, &result));
    EXPECT_NE(element, nullptr) << className << ": " << result.ToString();
    return element;
  }

  MgrLightShaders lights;
};

// Every connection of a fresh element holds the null shader of its
// interface; so each null shader is filed under the interface of the table,
// and no array class has an input whose interface lacks one.
TEST_P(InstalledLightShaders, EveryArrayClassGetsAnElementWithTheNullShadersOfItsInterfaces) {
  std::map<std::string, int> filled;
  ASSERT_EQ(ArrayClasses().size(), 44u);
  for (const std::string& name : ArrayClasses()) {
    SCOPED_TRACE(name);
    Shader_LightShader* element = Element(name);
    if (element == nullptr) continue;
    EXPECT_EQ(element->GetClassName(), name);
    InterfaceInputs collector;
    IShader::VisitorParameter visit(&collector, &InterfaceInputs::Add);
    element->VisitParameters(visit);
    for (const auto& [input, face] : collector.inputs) {
      IShader* bound = Bound(element, input);
      ASSERT_NE(bound, nullptr) << input << " has no null shader";
      EXPECT_EQ(bound->GetClassName(), kNullOfInterface.at(face)) << input;
      EXPECT_EQ(bound->GetInterfaceName(), face) << input;
      ++filled[face];
    }
    EXPECT_TRUE(element->GetWrappedShader()->IsComplete());
  }
  // Every null shader but the light instances' serves some array class (the
  // instances' is filled into receivers' users, not into array classes).
  for (const auto& [face, null] : kNullOfInterface)
    if (face != "ILightInstanceArray") { EXPECT_GT(filled[face], 0) << face; }
}

// The light instances' null shader is an element of its own class, filed
// under ILightInstanceArray; a receiver takes the standard instances.
TEST_P(InstalledLightShaders, LightInstancesHaveTheirNullShaderAndAReceiverHoldsThem) {
  Shader_LightShader* none = Element("LightInstanceNullArray");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetInterfaceName(), "ILightInstanceArray");
  // The null element made by Init is the first of its class.
  EXPECT_EQ(none->GetIndex(), 1);
  IShader* receiver = lights.CreateShader("LightManagerArray", nullptr);
  ASSERT_NE(receiver, nullptr);
  EXPECT_EQ(receiver->GetInterfaceName(), "ILightManager");
  Shader_LightShader* instances[2] = {Element("LightInstanceStandardArray"), Element("LightInstanceStandardArray")};
  ASSERT_NE(instances[1], nullptr);
  IParameter* slots = receiver->GetParameter("m_aLightInstances");
  ASSERT_NE(slots, nullptr);
  ASSERT_TRUE(slots->SetLength(2));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(slots->Set(instances[i], i)) << i;
  for (int i = 0; i < 2; ++i) {
    IShader* held = nullptr;
    ASSERT_TRUE(slots->Get(held, i));
    EXPECT_EQ(held, instances[i]) << i;
  }
  EXPECT_TRUE(lights.DestroyShader(receiver));
}

// Three point lights with their own values and decays; the middle light and
// its decay go; after Update the last light is element 1 with all its
// values and its own decay, the first unchanged.
TEST_P(InstalledLightShaders, RenumberingAfterAMiddleLightGoesKeepsEachLightsValues) {
  Shader_LightShader* points[3];
  Shader_LightShader* decays[3];
  for (int i = 0; i < 3; ++i) {
    points[i] = Element("LightPointArray");
    decays[i] = Element("LightDecayInvSquareArray");
    ASSERT_NE(points[i], nullptr);
    ASSERT_NE(decays[i], nullptr);
    const float f = float(i + 1);
    Result result;
    EXPECT_TRUE(points[i]->SetParameter(&result, "m_vColor", Vector3f(f, 2 * f, 3 * f)));
    EXPECT_TRUE(points[i]->SetParameter(&result, "m_fMinDistance", 0.01f * f));
    EXPECT_TRUE(points[i]->SetParameter(&result, "m_fIllumDiffuse", 0.5f * f));
    EXPECT_TRUE(points[i]->SetParameter(&result, "m_bBackShadowingOn", i != 1));
    EXPECT_TRUE(points[i]->SetParameter(&result, "m_rShaderDecay", static_cast<IShader*>(decays[i])));
    EXPECT_TRUE(decays[i]->SetParameter(&result, "m_fScale", 10.0f * f));
    EXPECT_TRUE(result.Empty()) << result.ToString();
  }
  IShader* arrayShader = points[0]->GetWrappedShader();
  EXPECT_EQ(arrayShader->GetParameter("m_vColor")->GetLength(), 3);

  EXPECT_TRUE(lights.DestroyShader(points[1]));
  EXPECT_TRUE(lights.DestroyShader(decays[1]));
  EXPECT_TRUE(lights.Update(false));

  EXPECT_EQ(points[0]->GetIndex(), 0);
  EXPECT_EQ(points[2]->GetIndex(), 1);
  EXPECT_EQ(decays[2]->GetIndex(), 1);
  for (const char* input : {"m_vColor", "m_fMinDistance", "m_fIllumDiffuse", "m_bBackShadowingOn", "m_rShaderDecayRef"})
    EXPECT_EQ(arrayShader->GetParameter(input)->GetLength(), 2) << input;
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    const float f = float(i + 1);
    Vector3f color;
    float minDistance = 0, diffuse = 0, scale = 0;
    bool back = false;
    EXPECT_TRUE(points[i]->GetParameter("m_vColor")->Get(color));
    EXPECT_TRUE(points[i]->GetParameter("m_fMinDistance")->Get(minDistance));
    EXPECT_TRUE(points[i]->GetParameter("m_fIllumDiffuse")->Get(diffuse));
    EXPECT_TRUE(points[i]->GetParameter("m_bBackShadowingOn")->Get(back));
    EXPECT_EQ(color, Vector3f(f, 2 * f, 3 * f));
    EXPECT_EQ(minDistance, 0.01f * f);
    EXPECT_EQ(diffuse, 0.5f * f);
    EXPECT_TRUE(back);
    EXPECT_EQ(Bound(points[i], "m_rShaderDecay"), decays[i]);
    EXPECT_TRUE(decays[i]->GetParameter("m_fScale")->Get(scale));
    EXPECT_EQ(scale, 10.0f * f);
    // The array shader's own entries at the new index.
    const int index = points[i]->GetIndex();
    Vector2i ref(-9, -9);
    EXPECT_TRUE(arrayShader->GetParameter("m_rShaderDecayRef")->Get(ref, index));
    EXPECT_EQ(ref.y, decays[i]->GetIndex());
    EXPECT_TRUE(arrayShader->GetParameter("m_vColor")->Get(color, index));
    EXPECT_EQ(color, Vector3f(f, 2 * f, 3 * f));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, InstalledLightShaders, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
