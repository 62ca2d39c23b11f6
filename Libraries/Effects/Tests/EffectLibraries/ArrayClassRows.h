#pragma once
// Rows of the class table for the light-shader arrays: per-light values are
// open arrays, per-light connections interface arrays with their ivec2
// "Ref" indexers, shared inputs single; nothing has a default.

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace Orvex {
namespace Effects {
namespace Testing {

// The light-shader manager's null shader of each interface.
inline const std::map<std::string, std::string>& NullShaderOfInterface() {
  static const std::map<std::string, std::string> table = {
      {"ILightDecayArray", "LightDecayNullArray"}, {"ILightFocusArray", "LightFocusNullArray"},
      {"IEmissionArray", "EmissionNullArray"},     {"IProjectorMapArray", "ProjectorMapNullArray"},
      {"IShadowArray", "ShadowNullArray"},         {"ILightArray", "LightNullArray"},
      {"IIntegrator2", "Integrator2Null"},         {"IIntegrator3", "Integrator3Null"},
      {"IIntegrator6", "Integrator6Null"},         {"ITexture", "TextureBlack"},
      {"ILightInstanceArray", "LightInstanceNullArray"}};
  return table;
}

// Classes by interface, completed with the null shaders for the interfaces
// it does not name.
inline std::map<std::string, std::string> WithNullShaders(std::map<std::string, std::string> classes) {
  classes.insert(NullShaderOfInterface().begin(), NullShaderOfInterface().end());
  return classes;
}

// Inputs joined in order.
inline std::vector<std::string> Inputs(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A connection: the interface array and its indexer.
inline std::vector<std::string> Connection(const std::string& interface, const std::string& name) {
  return {interface + "[] " + name, "ivec2[] " + name + "Ref"};
}

// Per-light float arrays of the given names.
inline std::vector<std::string> Floats(std::initializer_list<const char*> names) {
  std::vector<std::string> inputs;
  for (const char* name : names) inputs.push_back(std::string("float[] ") + name);
  return inputs;
}

// The inputs every emitting light array shares, and the fall-off connection.
inline const std::vector<std::string>& LightStack() {
  static const std::vector<std::string> stack =
      Inputs({{"vec3[] m_vColor"}, Connection("ILightFocusArray", "m_rShaderFocus"),
              Connection("IEmissionArray", "m_rShaderEmission"), Connection("IShadowArray", "m_rShadow"),
              {"ITexture m_rTexture"}, Connection("IProjectorMapArray", "m_rProjectorMap"),
              Floats({"m_fIllumDiffuse", "m_fIllumSpecular"}), {"bool[] m_bBackShadowingOn"}});
  return stack;
}
inline const std::vector<std::string>& LightDecay() {
  static const std::vector<std::string> decay =
      Inputs({Connection("ILightDecayArray", "m_rShaderDecay"), {"float[] m_fMinDistance"}});
  return decay;
}
// The first inputs of every shadow array.
inline const std::vector<std::string>& ShadowCommon() {
  static const std::vector<std::string> common = {"float[] m_fBias", "int[] m_iDoTransparency", "float[] m_fIntensity"};
  return common;
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
