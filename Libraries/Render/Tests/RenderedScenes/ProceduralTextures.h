#pragma once
// The plug-in's procedural textures in rendered scenes: the mesh-coordinate
// generator with a scale, two-colour textures over constant colours, the
// adjustment every host texture reaches its material through, and the
// noise functions' lookup tables as the scene builds them.

#include <map>
#include <string>
#include <vector>

#include <Orvex/Effects/IShader.h>

#include "../../../Effects/Tests/EffectLibraries/NoiseTables.h"
#include "SceneBuilder.h"

namespace Orvex::Render::Testing {

// A coordinate generator of the class whose mapping multiplies its
// coordinates by scale.
inline Effects::IShader* Generator(SceneBuilder& scene, const std::string& className, float scale) {
  Matrix44f mapping;
  for (int i = 0; i < 3; ++i) mapping.At(i, i) = scale;
  return scene.Make(className,
                    {{"m_mLocalTransform", mapping}, {"m_mWorldToCamera", Matrix33f()}, {"m_iEnvProjType", 1}});
}

// The mesh coordinates times scale.
inline Effects::IShader* MeshCoordinates(SceneBuilder& scene, float scale) {
  return Generator(scene, "CoordGenMpxUVW", scale);
}

// A texture of the class mixing two constant colours, read through the
// generator, with further inputs.
inline Effects::IShader* TwoColours(SceneBuilder& scene, const std::string& className, Effects::IShader* generator,
                                    const Vector3f& one, const Vector3f& two, const ShaderInputs& inputs = {}) {
  Effects::IShader* texture = scene.Make(className, {{"m_rCoordGen", generator}});
  if (texture == nullptr || !scene.SetElements(texture, "m_aTextures", {scene.Color(one), scene.Color(two)}) ||
      !scene.Set(texture, inputs))
    return nullptr;
  return texture;
}

// "TextureMpxAdjustment" over the texture, as a wrapping adjustment sets it
// (the identity mapping, no flips), with the settings given.
inline Effects::IShader* Adjusted(SceneBuilder& scene, Effects::IShader* texture, const ShaderInputs& settings = {}) {
  Effects::IShader* adjustment =
      scene.Make("TextureMpxAdjustment", {{"m_rCoordGen", MeshCoordinates(scene, 1.0f)}, {"m_rTexture", texture}});
  return adjustment != nullptr && scene.Set(adjustment, settings) ? adjustment : nullptr;
}

// Every lookup table a shader declares, uploaded once per scene.
class SceneNoiseTables {
 public:
  explicit SceneNoiseTables(SceneBuilder& scene) : m_scene(scene) {}

  bool BindDeclared(Effects::IShader* shader) {
    if (shader == nullptr) return false;
    const std::map<std::string, const std::vector<float>*> all = {
        {"m_sPerlinPerm", &m_tables.perlinPerm}, {"m_sValuePerm", &m_tables.valuePerm},
        {"m_sImpulseTab", &m_tables.impulses},   {"m_sVCNValueTab", &m_tables.latticeValues},
        {"m_sCatrom2", &m_tables.catrom2},       {"m_sANPerm", &m_tables.cellPerm},
        {"m_sANsquaredRadius", &m_tables.squaredRadii}};
    for (const auto& [input, values] : all) {
      if (shader->GetParameter(input) == nullptr) continue;
      _QVtexture*& texture = m_uploaded[input];
      if (texture == nullptr) texture = m_scene.Table(*values);
      if (texture == nullptr || !m_scene.Set(shader, {{input, texture}})) return false;
    }
    return true;
  }

 private:
  SceneBuilder& m_scene;
  Effects::Testing::NoiseTables m_tables;
  std::map<std::string, _QVtexture*> m_uploaded;
};

}  // namespace Orvex::Render::Testing
