// Every class the effect libraries deliver so far, created by name through
// the effects manager with all twenty libraries loaded: its interface and its
// inputs (name, type, static) as the class table gives them; a set of the
// right type succeeds, a set of a wrong type or of an unknown name fails with
// a message in the Result.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <Orvex/IQVPrimitive.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IShader.h>

#include "ClassTable.h"
#include "ManagerFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// One input as the table writes it.
struct Input {
  bool isStatic = false;
  std::string type, name, neutral;  // neutral: the default class of an interface input
  bool array = false;
  int length = 0;  // the declared length of a fixed array, 0 for an open one
  bool operator==(const Input& other) const {
    return std::tie(isStatic, type, name, array) == std::tie(other.isStatic, other.type, other.name, other.array);
  }
};

std::ostream& operator<<(std::ostream& out, const Input& input) {
  return out << (input.isStatic ? "static " : "") << input.type << (input.array ? "[] " : " ") << input.name;
}

Input ReadInput(const std::string& text) {
  static const std::regex form(R"((static )?(\w+)(\[(\d*)\])? (\w+)( = ([A-Z]\w*)\(\)| = .*)?)");
  std::smatch match;
  Input input;
  if (!std::regex_match(text, match, form)) return input;
  input.isStatic = match[1].matched;
  input.type = match[2].str();
  input.array = match[3].matched;
  input.length = match[4].length() > 0 ? std::stoi(match[4].str()) : 0;
  input.name = match[5].str();
  input.neutral = match[7].str();
  return input;
}

// Collects the parameters a visit reports.
struct Collector {
  bool isStatic = false;
  std::vector<Input> inputs;
  bool Add(const std::string& name, IParameter* parameter) {
    inputs.push_back({isStatic, parameter->GetType(), name, "", parameter->IsArray()});
    return true;
  }
};

// A class of each interface that the value sets bind; the null shaders for
// the connections and shared inputs of the light-shader arrays.
const std::map<std::string, std::string> kClassOfInterface = WithNullShaders({
    {"ILightInstance", "LightInstanceStandard"}, {"IIntegrator2", "Integrator2Null"}, {"ITexture", "TextureWhite"},
    {"IBRDF", "BRDFLambert"},                    {"ISurface", "SurfaceNull"},
    {"IAABBNode", "AABBBinarySearchNodeEndPoint"}});

// Interface arrays have no defaults: a class with one is complete once its
// elements are set; so are the surfaces that default to a light manager,
// whose light slots start empty.
bool CompleteWhenCreated(const ClassRow& row) {
  for (const std::string& text : row.inputs) {
    if (text == "ILightManager m_rLightManager = LightManager()") return false;
    static const std::regex interfaceArray(R"(I[A-Z]\w*\[\d*\] \w+)");
    if (std::regex_match(text, interfaceArray)) return false;
    // The shared interface inputs of the light-shader arrays have no default.
    static const std::regex interfaceWithoutDefault(R"(I[A-Z]\w* \w+)");
    if (std::regex_match(text, interfaceWithoutDefault)) return false;
  }
  return true;
}

class ShaderTable : public LoadedLibrariesFixture {
 protected:
  void SetUp() override {
    LoadedLibrariesFixture::SetUp();
    primitive = context->CreatePrimitive();
    ASSERT_NE(primitive, nullptr);
  }
  void TearDown() override {
    if (primitive != nullptr) context->DestroyPrimitive(primitive);
    LoadedLibrariesFixture::TearDown();
  }
  // Sets a value of the input's own type; answers the set's outcome.
  bool SetRightType(IShader* shader, const Input& input, Result& result) {
    const std::string& t = input.type;
    if (input.array) {
      // Open arrays are resized before they are filled; fixed ones are
      // filled to their length.
      const int n = input.length > 0 ? input.length : 2;
      if (input.length == 0 && !shader->GetParameter(input.name)->SetLength(n)) return false;
      if (t == "vec3") {
        const std::vector<Vector3f> values(n, Vector3f(0.0f, 0.0f, 1.0f));
        return shader->SetParameter(&result, input.name, values.data(), n);
      }
      if (t == "vec2") {
        const std::vector<Vector2f> values(n, Vector2f(0.5f, 0.25f));
        return shader->SetParameter(&result, input.name, values.data(), n);
      }
      if (t == "float") return SetArray(shader, input.name, 0.25f, n, result);
      if (t == "int") return SetArray(shader, input.name, 2, n, result);
      if (t == "ivec2") return SetArray(shader, input.name, Vector2i(0, 1), n, result);
      if (t == "mat3") return SetArray(shader, input.name, Matrix33f(), n, result);
      if (t == "mat4") return SetArray(shader, input.name, Matrix44f(), n, result);
      if (t == "bool") {
        const std::unique_ptr<bool[]> values(new bool[n]);
        for (int i = 0; i < n; ++i) values[i] = true;
        return shader->SetParameter(&result, input.name, values.get(), n);
      }
      auto found = kClassOfInterface.find(t);
      if (found == kClassOfInterface.end()) return false;
      std::vector<IShader*> elements;
      for (int i = 0; i < n; ++i) elements.push_back(Make(found->second));
      return shader->SetParameter(&result, input.name, elements.data(), n);
    }
    if (t == "ILightManager") return shader->SetParameter(&result, input.name, MakeLightManager());
    if (!input.neutral.empty()) return shader->SetParameter(&result, input.name, Make(input.neutral));
    if (kClassOfInterface.count(t) != 0) return shader->SetParameter(&result, input.name, Make(kClassOfInterface.at(t)));
    if (t == "float") return shader->SetParameter(&result, input.name, 0.25f);
    if (t == "int") return shader->SetParameter(&result, input.name, 2);
    if (t == "bool") return shader->SetParameter(&result, input.name, true);
    if (t == "vec2") return shader->SetParameter(&result, input.name, Vector2f(0.5f, 0.25f));
    if (t == "vec3") return shader->SetParameter(&result, input.name, Vector3f(0.5f, 0.25f, 1.0f));
    if (t == "vec4") return shader->SetParameter(&result, input.name, Vector4f(0.5f, 0.25f, 1.0f, 1.0f));
    if (t == "mat3") return shader->SetParameter(&result, input.name, Matrix33f());
    if (t == "mat4") return shader->SetParameter(&result, input.name, Matrix44f());
    if (t == "sampler2D") return shader->SetParameter(&result, input.name, QVtexture(nullptr));
    if (t == "primitive") return shader->SetParameter(&result, input.name, primitive);
    return false;
  }
  // Sets a value of another type: a shader of another interface for
  // interface inputs, a matrix (a float for matrices) for single values, a
  // float for an element of a vector array (a matrix for a float array).
  bool SetWrongType(IShader* shader, const Input& input, Result& result) {
    const bool valueArray = input.array && kClassOfInterface.count(input.type) == 0;
    if (valueArray && input.type == "float") return shader->SetParameter(&result, input.name, Matrix44f(), 0);
    if (valueArray) return shader->SetParameter(&result, input.name, 1.0f, 0);
    IShader* other = Make(input.type == "IFunctor" ? "RemapFloatNull" : "FunctorNull");
    if (input.array) return shader->SetParameter(&result, input.name, other, 0);
    if (!input.neutral.empty()) return shader->SetParameter(&result, input.name, other);
    if (input.type == "mat4") return shader->SetParameter(&result, input.name, 1.0f);
    return shader->SetParameter(&result, input.name, Matrix44f());
  }

  // n copies of a value into an array input.
  template <typename T>
  static bool SetArray(IShader* shader, const std::string& name, const T& value, int n, Result& result) {
    const std::vector<T> values(n, value);
    return shader->SetParameter(&result, name, values.data(), n);
  }

  // A light manager with two light instances: complete.
  IShader* MakeLightManager() {
    IShader* manager = Make("LightManager");
    IShader* instances[2] = {Make("LightInstanceStandard"), Make("LightInstanceStandard")};
    Result result;
    EXPECT_TRUE(manager->GetParameter("m_aLightInstances")->SetLength(2));
    EXPECT_TRUE(manager->SetParameter(&result, "m_aLightInstances", instances, 2)) << result.ToString();
    return manager;
  }

  IQVPrimitive* primitive = nullptr;
};

TEST_P(ShaderTable, ClassesAreCreatedByNameWithTheirInterfaceAndInputs) {
  for (const ClassRow& row : ClassTable()) {
    SCOPED_TRACE(row.name);
    IShader* shader = Make(row.name);
    if (shader == nullptr) continue;
    EXPECT_EQ(shader->GetClassName(), row.name);
    EXPECT_EQ(shader->GetInterfaceName(), row.interface);
    EXPECT_EQ(shader->IsComplete(), CompleteWhenCreated(row));
    std::vector<Input> expected;
    for (const std::string& text : row.inputs) expected.push_back(ReadInput(text));
    Collector collector;
    collector.isStatic = true;
    IPrototypeShader::VisitorParameter visitStatic(&collector, &Collector::Add);
    shader->GetPrototype()->VisitParameters(visitStatic);
    collector.isStatic = false;
    IShader::VisitorParameter visit(&collector, &Collector::Add);
    shader->VisitParameters(visit);
    // Visits run in name order; the table lists declaration order.
    auto byName = [](const Input& a, const Input& b) { return a.name < b.name; };
    std::sort(expected.begin(), expected.end(), byName);
    std::sort(collector.inputs.begin(), collector.inputs.end(), byName);
    EXPECT_EQ(collector.inputs, expected);
    const std::vector<std::string> coords = CoordsAndOutputs(row, GetParam());
    for (const std::string& text : row.coordsAndOutputs) {
      const std::string name = text.substr(text.rfind(' ') + 1);
      if (text.rfind("output", 0) == 0) continue;
      const bool declared = std::find(coords.begin(), coords.end(), text) != coords.end();
      EXPECT_EQ(shader->GetCoord(name) != nullptr, declared) << name;
    }
  }
}

TEST_P(ShaderTable, RightTypesAreSetAndWrongTypesAndNamesRefusedWithAMessage) {
  for (const ClassRow& row : ClassTable()) {
    if (row.interface.empty()) continue;
    SCOPED_TRACE(row.name);
    IShader* shader = Make(row.name);
    if (shader == nullptr) continue;
    for (const std::string& text : row.inputs) {
      const Input input = ReadInput(text);
      if (input.isStatic) continue;
      SCOPED_TRACE(input.name);
      Result right;
      EXPECT_TRUE(SetRightType(shader, input, right)) << right.ToString();
      EXPECT_TRUE(right.Empty()) << right.ToString();
      Result wrong;
      EXPECT_FALSE(SetWrongType(shader, input, wrong));
      EXPECT_FALSE(wrong.Empty());
    }
    EXPECT_TRUE(shader->IsComplete());
    Result unknown;
    EXPECT_FALSE(shader->SetParameter(&unknown, "m_fNoSuchInput", 1.0f));
    EXPECT_NE(unknown.ToString().find("m_fNoSuchInput"), std::string::npos) << unknown.ToString();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ShaderTable, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
