#pragma once
// The older renderer's utility material: a "SurfaceUtility" whose seven
// sub-node surfaces are "SurfaceBlend"s of the base sub-node and the
// sub-node's own child material ("bp-reflected", "bp-refracted",
// "gi-material", "bp-shadow", "bp-subsurface"), mixed by the sub-node's
// amount; the base sub-node ("bp-base") blends the constant "bp-color" with
// the base material. Seven white multipliers and a GI receive level go
// with them.

#include "Materials/TolvekMaterialWrapper.h"

class CTolvekUtilityMaterial : public CTolvekMaterialWrapper {
 public:
  static constexpr int kSubNodeCount = 7;
  static constexpr int kBaseSubNode = 5;

  CTolvekUtilityMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekUtilityMaterial() override;

  // Refuses a content of another type. The surface's own defaults are not
  // released: the sub-node blends replace them, which gives them back.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Gives back what every element of the inputs holds but the sub-node
  // surfaces (which the material owns); always true.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L""; }
  const wchar_t* GetHighlightLevelTextureName() const override { return L""; }
  virtual const wchar_t* GetGIReceiveLevelName() const { return L"gi-rec-level"; }
  virtual const wchar_t* GetGIReceiveLevelTextureName() const { return GetGIReceiveLevelName(); }

  ITolvekSceneServer* GetSceneServer() const { return SceneServer(); }
  CTolvekTexture** GIReceiveTextureSlot() { return &m_pGIReceiveTexture; }
  Orvex::Effects::IShader* GetSubNodeBlend(int index) const { return m_apBlends[index]; }

 private:
  // The seven sub-nodes, the base first, into the surfaces input.
  bool SetSurfacesParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // One sub-node's child, blend and mix; false when a shader cannot be made
  // or the child material cannot be brought in step.
  bool SetSubNode(const CUlMpxContent& content, int index);

  Orvex::Effects::IShader* m_pBaseColorSurface = nullptr;
  Orvex::Effects::IShader* m_apBlends[kSubNodeCount] = {};
  Orvex::Effects::IShader* m_apMixes[kSubNodeCount] = {};
  Orvex::Effects::IShader* m_pNullSurface = nullptr;
  CTolvekTexture* m_pGIReceiveTexture = nullptr;
  int m_iFirstChild = 0;
};
