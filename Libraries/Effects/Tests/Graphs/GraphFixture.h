#pragma once
// Graphs over shaders of fixture libraries, on an effects manager with a
// stand-in context: the root "Root" with one bound interface input and one
// value array, its light "Lamp", and the compiled text of a graph.

#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/IQVShader.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../../../Core/Tests/Support/ScopedEnvironment.h"
#include "../Shaders/ShaderFixture.h"

class GraphFixture : public ShaderFixture {
 protected:
  static constexpr const char* kLibrary =
      "interface ILight { vec3 Color(); }\n"
      "class Lamp : ILight {\n"
      "  input vec3 tint = vec3(1.0, 0.5, 0.25);\n"
      "  vec3 Color() { return tint; }\n"
      "}\n"
      "class Root {\n"
      "  input ILight light;\n"
      "  input float weights[];\n"
      "  output vec3 o_color;\n"
      "  void Shade() { accumulate(o_color, light.Color() * weights[0]); }\n"
      "  // never called\n"
      "  float Unused() { return 2.0; }\n"
      "}\n";

  void SetUp() override {
    ShaderFixture::SetUp();
    Add("Lights.orfx", kLibrary);
    root = Create("Root");
    lamp = Create("Lamp");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(lamp, nullptr);
    ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<Orvex::Effects::IShader*>(lamp)));
    ASSERT_TRUE(root->GetParameter("weights")->SetLength(2));
    const float weights[] = {0.5f, 0.25f};
    ASSERT_TRUE(root->SetParameter(nullptr, "weights", weights, 2));
  }
  void TearDown() override {
    graph.reset();
    ShaderFixture::TearDown();
  }

  // A new graph of the type over the root, named "Root".
  bool MakeGraph(Orvex::IQVShader::Type type = Orvex::IQVShader::kType_Ray) {
    graph = std::make_unique<Orvex::Effects::Graph>();
    return graph->Init(&manager, type, root, "Root");
  }

  Orvex::Effects::Shader* root = nullptr;
  Orvex::Effects::Shader* lamp = nullptr;
  std::unique_ptr<Orvex::Effects::Graph> graph;
};
