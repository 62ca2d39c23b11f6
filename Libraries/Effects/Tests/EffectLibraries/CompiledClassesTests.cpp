// Every class of the effect libraries compiled and linked on the stand-in
// as a graph would compile it: a shader of the class (interface arrays
// filled with neutral classes, material surfaces given a light), its code
// collected with everything it calls, as the program kind its class runs
// in (renderers frame programs, the decay prefix a prefix program, the
// others ray programs).

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/IParameter.h>

#include "ClassTable.h"
#include "GraphProgram.h"
#include "ManagerFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// The class the elements of an interface array are filled with; the null
// shaders for the connections and shared inputs of the light-shader arrays.
const std::map<std::string, std::string> kElementClass = WithNullShaders({
    {"ITexture", "TextureWhite"}, {"IBRDF", "BRDFLambert"},           {"ISurface", "SurfaceNull"},
    {"IIntegrator2", "Integrator2Null"}, {"ILightInstance", "LightInstanceStandard"},
    {"IAABBNode", "AABBBinarySearchNodeEndPoint"}});

class CompiledClasses : public LoadedLibrariesFixture {
 protected:
  // A shader of the row's class with every connection a graph needs.
  IShader* MakeComplete(const ClassRow& row) {
    IShader* shader = Make(row.name);
    if (shader == nullptr) return nullptr;
    static const std::regex array(R"((\w+)\[(\d*)\] (\w+))");
    static const std::regex withoutDefault(R"((I[A-Z]\w*) (\w+))");
    for (const std::string& text : row.inputs) {
      Result result;
      std::smatch match;
      if (text == "ILightManager m_rLightManager = LightManager()") {
        IShader* lights = Make("LightManager");
        IShader* instance = Make("LightInstanceStandard");
        EXPECT_TRUE(lights->GetParameter("m_aLightInstances")->SetLength(1));
        EXPECT_TRUE(lights->SetParameter(&result, "m_aLightInstances", &instance, 1)) << result.ToString();
        EXPECT_TRUE(shader->SetParameter(&result, "m_rLightManager", lights)) << result.ToString();
      } else if (std::regex_match(text, match, array) && kElementClass.count(match[1].str()) != 0) {
        const int count = match[2].length() > 0 ? std::stoi(match[2].str()) : 1;
        if (match[2].length() == 0) { EXPECT_TRUE(shader->GetParameter(match[3].str())->SetLength(count)); }
        std::vector<IShader*> elements;
        for (int i = 0; i < count; ++i) elements.push_back(Make(kElementClass.at(match[1].str())));
        EXPECT_TRUE(shader->SetParameter(&result, match[3].str(), elements.data(), count)) << result.ToString();
      } else if (std::regex_match(text, match, withoutDefault) && kElementClass.count(match[1].str()) != 0) {
        // Shared interface inputs of the array classes have no default.
        EXPECT_TRUE(shader->SetParameter(&result, match[2].str(), Make(kElementClass.at(match[1].str()))))
            << result.ToString();
      }
    }
    // Coordinate members bound to the mesh's coordinate sets.
    for (const std::string& text : CoordsAndOutputs(row, GetParam())) {
      if (text.rfind("output", 0) == 0) continue;
      const std::string name = text.substr(text.rfind(' ') + 1);
      EXPECT_TRUE(shader->SetCoord(nullptr, name, name == "m_vVertexColors" ? "CoordVertexColors" : "Coord")) << name;
    }
    EXPECT_TRUE(shader->IsComplete());
    return shader;
  }
  static IQVShader::Type KindOf(const ClassRow& row) {
    if (row.interface == "IRenderer") return IQVShader::kType_Frame;
    if (row.name.rfind("Prefix", 0) == 0) return IQVShader::kType_PrefixRay;
    return IQVShader::kType_Ray;
  }
};

TEST_P(CompiledClasses, EveryClassCompilesAndLinksInItsProgramKind) {
  for (const ClassRow& row : ClassTable()) {
    if (row.interface.empty()) continue;  // helpers compile with the classes that call them
    SCOPED_TRACE(row.name);
    IShader* shader = MakeComplete(row);
    if (shader == nullptr) continue;
    GraphProgram program(manager);
    ASSERT_NE(program.Add(shader), nullptr);
    std::string text = program.Text(KindOf(row) == IQVShader::kType_Ray);
    if (text.empty()) continue;
    text += "void setup() { }\nvoid main() {\n" + program.Constructors() + "}\n";
    IQVShader* compiled = context->CreateShader(KindOf(row));
    ASSERT_NE(compiled, nullptr);
    Result result;
    EXPECT_TRUE(compiled->SetString(text, &result)) << result.ToString();
    IQVProgram* linked = context->CreateProgram();
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->AttachShader(compiled));
    EXPECT_TRUE(linked->Link());
    context->DestroyProgram(linked);
    context->DestroyShader(compiled);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CompiledClasses, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
