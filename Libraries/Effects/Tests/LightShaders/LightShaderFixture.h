#pragma once
// A fixture library of light arrays (an array class with value arrays, an
// interface array with its ivec2 indexer and a shared input), the shadow
// arrays its elements connect to, and receivers; elements made over the
// array shaders.

#include <Orvex/Effects/Shader_LightShader.h>
#include <Orvex/Effects/Shader_LightShaderReceiver.h>

#include <memory>
#include <string>

#include "../Parameters/EffectsFixture.h"
#include "../Shaders/ShaderFixture.h"

inline const char* const kLightLibrary =
    "interface IShadow { float Occlusion(); }\n"
    "interface ILight { vec3 Emit(); }\n"
    "class ShadowArray : IShadow { input float amount[]; float Occlusion() { return 1.0; } }\n"
    "class ShadowOtherArray : IShadow { input float k[]; float Occlusion() { return 0.5; } }\n"
    "class LightArray : ILight {\n"
    "  input vec3 color[]; input float power[]; input IShadow shadow[]; input ivec2 shadowRef[];\n"
    "  input IShadow spare[]; input float scale;\n"
    "  vec3 Emit() { return vec3(1.0); }\n"
    "}\n"
    "class LightOtherArray : ILight { input float power[]; vec3 Emit() { return vec3(0.5); } }\n"
    "class Receiver {\n"
    "  input ILight lights[]; input ivec2 lightsRef[]; input IShadow one; input int oneRef; input float gain;\n"
    "}\n"
    "class ReceiverFloatIndexer { input IShadow one; input float oneRef; }\n"
    "class Cells {\n"
    "  input float f[4]; input int i[4]; input bool b[4]; input vec2 v2[4]; input vec3 v3[4]; input vec4 v4[4];\n"
    "  input ivec2 i2[4]; input ivec3 i3[4]; input ivec4 i4[4]; input mat3 m3[4]; input mat4 m4[4];\n"
    "  input sampler2D t[4];\n"
    "}\n";

class LightShaderFixture : public ShaderFixture {
 protected:
  struct Sizer {
    int length;
    bool Size(const std::string&, Orvex::Effects::IParameter* p) {
      if (p->IsArray() && p->GetClass() == Orvex::Effects::IParameter::kClass_Value) { EXPECT_TRUE(p->SetLength(length)); }
      return true;
    }
  };

  void SetUp() override {
    ShaderFixture::SetUp();
    Add("lights", kLightLibrary);
  }
  void TearDown() override {
    elements.clear();
    ShaderFixture::TearDown();
  }
  // An element of the array shader at the index, kept until the test ends.
  Orvex::Effects::Shader_LightShader* Element(Orvex::Effects::IShader* arrayShader, int index) {
    auto element = std::make_unique<Orvex::Effects::Shader_LightShader>();
    EXPECT_TRUE(element->Init(&manager, arrayShader, index));
    elements.push_back(std::move(element));
    return elements.back().get();
  }
  // The array shader of the class with every value array sized to length.
  Orvex::Effects::Shader* ArrayShader(const std::string& className, int length) {
    Orvex::Effects::Shader* shader = Create(className);
    EXPECT_NE(shader, nullptr);
    Sizer sizer{length};
    Orvex::Effects::IShader::VisitorParameter size(&sizer, &Sizer::Size);
    if (shader != nullptr) shader->VisitParameters(size);
    return shader;
  }
  static Orvex::Vector2i Entry(Orvex::Effects::IShader* shader, const std::string& indexer, int index) {
    Orvex::Vector2i entry(99, 99);
    EXPECT_TRUE(shader->GetParameter(indexer)->Get(entry, index));
    return entry;
  }

  std::vector<std::unique_ptr<Orvex::Effects::Shader_LightShader>> elements;
};
