/*
 * Builds a small shader library as source text and gives the tests a light-shader manager to run
 * over it. AddLibrary joins the interface declarations and the class texts into one source for the
 * effects manager of the base fixture, and InitLights then initialises the light manager over that
 * library. Tests of a broken library call AddLibrary with one class changed and run Init
 * themselves. The remaining helpers create elements and count live shaders, so a test can compare
 * what the light manager hands out with what the effects manager holds.
 */
#pragma once
// A fixture library for the light-shader manager: eleven null classes with
// distinct interfaces, three array classes, the receiver and an array class
// whose interface has no null class; a light-shader manager over it.

#include <Orvex/Effects/MgrLightShaders.h>
#include <Orvex/Effects/Shader_LightShader.h>

#include <string>
#include <utility>
#include <vector>

#include "../Parameters/EffectsFixture.h"
#include "../Shaders/ShaderFixture.h"

// Class name and its text; the null classes come first, in registration order.
inline std::vector<std::pair<std::string, std::string>> LightManagerClasses() {
  // A class with interface inputs stands after the null classes of those interfaces:
  // LightNullArray needs IShadow and ILightDecay, LightInstanceNullArray needs ILight,
  // IIntegrator2 and ITexture. No class implements IOdd, so the odd input of LightOddArray can
  // find no null shader.
  return {
      {"LightDecayNullArray", "class LightDecayNullArray : ILightDecay { float Decay(float d) { return 1.0; } }\n"},
      {"LightFocusNullArray", "class LightFocusNullArray : ILightFocus { float Focus() { return 1.0; } }\n"},
      {"EmissionNullArray", "class EmissionNullArray : IEmission { float Emit() { return 0.0; } }\n"},
      {"ProjectorMapNullArray", "class ProjectorMapNullArray : IProjectorMap { float Map() { return 1.0; } }\n"},
      {"ShadowNullArray", "class ShadowNullArray : IShadow { float Occlusion() { return 1.0; } }\n"},
      {"LightNullArray",
       "class LightNullArray : ILight {\n"
       "  input IShadow shadow[]; input ivec2 shadowRef[]; input ILightDecay decay[]; input ivec2 decayRef[];\n"
       "  float Power() { return 0.0; }\n"
       "}\n"},
      {"Integrator2Null", "class Integrator2Null : IIntegrator2 { float Sample2() { return 0.0; } }\n"},
      {"Integrator3Null", "class Integrator3Null : IIntegrator3 { float Sample3() { return 0.0; } }\n"},
      {"Integrator6Null", "class Integrator6Null : IIntegrator6 { float Sample6() { return 0.0; } }\n"},
      {"TextureBlack", "class TextureBlack : ITexture { float Lookup() { return 0.0; } }\n"},
      {"LightInstanceNullArray",
       "class LightInstanceNullArray : ILightInstance {\n"
       "  input ILight light[]; input ivec2 lightRef[]; input IIntegrator2 sampler; input ITexture map;\n"
       "  float Instance() { return 0.0; }\n"
       "}\n"},
      {"LightPointArray",
       "class LightPointArray : ILight {\n"
       "  input vec3 color[]; input float power[]; input IShadow shadow[]; input ivec2 shadowRef[];\n"
       "  input ILightDecay decay[]; input ivec2 decayRef[]; input ITexture gobo; input float scale;\n"
       "  float cache[];\n"
       "  float Power() { return 1.0; }\n"
       "}\n"},
      {"ShadowSharpArray", "class ShadowSharpArray : IShadow { input float softness[]; float Occlusion() { return 0.5; } }\n"},
      {"EmissionGoniophotometricArray",
       "class EmissionGoniophotometricArray : IEmission { input int count[]; float Emit() { return 1.0; } }\n"},
      {"LightManagerArray",
       "class LightManagerArray {\n"
       "  input ILight lights[]; input ivec2 lightsRef[]; input ILight key; input int keyRef; input float gain;\n"
       "}\n"},
      {"LightOddArray", "class LightOddArray : ILight { input IOdd odd[]; input ivec2 oddRef[]; float Power() { return 2.0; } }\n"},
  };
}

// AddLibrary puts these declarations ahead of the classes and never changes them, so leaving out a
// class still leaves its interface declared.
inline const char* const kLightManagerInterfaces =
    "interface ILightDecay { float Decay(float d); }\n"
    "interface ILightFocus { float Focus(); }\n"
    "interface IEmission { float Emit(); }\n"
    "interface IProjectorMap { float Map(); }\n"
    "interface IShadow { float Occlusion(); }\n"
    "interface ILight { float Power(); }\n"
    "interface IIntegrator2 { float Sample2(); }\n"
    "interface IIntegrator3 { float Sample3(); }\n"
    "interface IIntegrator6 { float Sample6(); }\n"
    "interface ITexture { float Lookup(); }\n"
    "interface ILightInstance { float Instance(); }\n"
    "interface IOdd { float Odd(); }\n";

// Nothing is initialised in SetUp: each test calls InitLights, or AddLibrary and its own Init.
class LightManagerFixture : public ShaderFixture {
 protected:
  // The light manager's shaders live in the base fixture's effects manager, so they must go before
  // that is torn down. Shutdown therefore also runs after tests that have already called it or
  // whose Init was refused.
  void TearDown() override {
    lights.Shutdown();
    ShaderFixture::TearDown();
  }
  // The fixture library with the named class left out or replaced by text.
  void AddLibrary(const std::string& changedClass = "", const std::string& replacement = "") {
    std::string source = kLightManagerInterfaces;
    // The class is matched by its exact name; a name that matches no entry leaves the library
    // whole.
    for (const auto& [name, text] : LightManagerClasses()) source += name == changedClass ? replacement : text;
    Add("lights", source);
  }
  // The library as it is, and the manager initialised over it.
  void InitLights() {
    AddLibrary();
    // A failed ASSERT here leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(lights.Init(&manager, Orvex::GetMgrConsole()));
  }
  // The result is null both when creation fails and when the manager returns a receiver or plain
  // shader. The EXPECT records this without stopping the test, so callers assert before they use
  // the pointer.
  Orvex::Effects::Shader_LightShader* Element(const std::string& className) {
    auto* element = dynamic_cast<Orvex::Effects::Shader_LightShader*>(lights.CreateShader(className, nullptr));
    EXPECT_NE(element, nullptr) << className;
    return element;
  }
  // Shader instances of the class alive in the effects manager.
  int Alive(const std::string& className) {
    // -1 means the class has no prototype, 0 that it has one without live instances.
    Orvex::Effects::PrototypeShader* prototype = Prototype(className);
    return prototype != nullptr ? prototype->GetCountShaders() : -1;
  }

  Orvex::Effects::MgrLightShaders lights;
};
