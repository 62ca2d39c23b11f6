#pragma once
// One piece of a material's shader tree (root, BRDF, highlight, reflection,
// refraction, bump): it builds its shaders for a host material content and
// keeps them in step with the content. Families add their own operations.

#include <string>

class CTolvekPalvio;
class CUlMpxContent;
namespace Orvex {
namespace Effects {
class IParameter;
class IShader;
}  // namespace Effects
}  // namespace Orvex

class ITolvekMaterialComponent {
 public:
  virtual ~ITolvekMaterialComponent() = default;
  // What the material plugs into its surface shader.
  virtual Orvex::Effects::IShader* GetShader() = 0;
  virtual bool Create(const CUlMpxContent& content) = 0;
  virtual bool Update(const CUlMpxContent& content) = 0;
  // Reacts to the render settings; nothing by default.
  virtual void ApplyRenderSettings() {}
};

// The visit a component runs over a shader it has just created: every input
// but the accumulators of normals and positions and the two integrators
// loses its default sub-shaders. Always true, so every input is visited.
class CTolvekReleaseComponentDefaults {
 public:
  explicit CTolvekReleaseComponentDefaults(CTolvekPalvio* session) : m_pSession(session) {}
  bool ReleaseComponentDefaultsVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  // Runs the visit over one shader; a null shader is left alone.
  bool ReleaseComponentDefaults(Orvex::Effects::IShader* shader);

 private:
  CTolvekPalvio* m_pSession;
};
