#pragma once
// The bump of a material: the shader its surface takes as "m_rBump". No
// bump is a "TextureBlack"; a texture that is itself a bump source (the
// plug-in's analytic-bump and normal-map textures) hands out its own root
// shader; any other texture is turned into a bump by a
// "TextureAnalyticBump" over it. The variants name the host child slot that
// holds the bump texture; the simulated one reads the host's classic
// material as well (its own file).

#include <string>

#include <Orvex/Effects/IShader.h>

#include "Materials/ITolvekMaterialComponent.h"

class CTolvekTexture;
class ITolvekSceneServer;

class CTolvekBumpComponent : public ITolvekMaterialComponent {
 public:
  enum Mode { kNoBump = 0, kAnalyticBump = 1, kOwnShader = 2 };

  explicit CTolvekBumpComponent(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}
  // Deletes the texture wrapper and gives back both mode shaders.
  ~CTolvekBumpComponent() override;
  CTolvekBumpComponent(const CTolvekBumpComponent&) = delete;
  CTolvekBumpComponent& operator=(const CTolvekBumpComponent&) = delete;

  Orvex::Effects::IShader* GetShader() override;
  bool Create(const CUlMpxContent&) override { return true; }
  // A texture that cannot be wrapped or whose bump cannot be filled falls
  // back to no bump, leaving neither wrapper nor analytic shader behind;
  // false only when a mode shader cannot be created.
  bool Update(const CUlMpxContent& content) override;
  virtual std::wstring GetBumpSlotName() const = 0;
  virtual bool IsBumpOn() const { return m_iMode != kNoBump; }
  int GetMode() const { return m_iMode; }

 protected:
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  CTolvekTexture*& TextureWrapper() { return m_pTexture; }
  // Mode 2 when the wrapper translates a bump source texture.
  bool UseOwnShader();
  // Makes the analytic bump shader once (its defaults given back); false
  // when the class cannot be created.
  bool MakeAnalyticBump();
  // Mode 1: the visitor fills the analytic bump shader, then the coordinate
  // streams are bound; the visit's result.
  bool VisitAnalyticBump(Orvex::Effects::IShader::VisitorParameter& visitor);
  // Mode 0: the wrapper and the analytic bump are given back and the black
  // texture made once; false when it cannot be created.
  bool UseNoBump();

 private:
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  void ReleaseAnalyticBump();

  ITolvekSceneServer* m_pSceneServer;
  int m_iMode = kNoBump;
  // Indexed by the mode; index 2 stays empty.
  Orvex::Effects::IShader* m_apModeShaders[3] = {nullptr, nullptr, nullptr};
  CTolvekTexture* m_pTexture = nullptr;
  const CUlMpxContent* m_pCurrentContent = nullptr;
};

class CTolvekBasicBumpComponent : public CTolvekBumpComponent {
 public:
  using CTolvekBumpComponent::CTolvekBumpComponent;
  std::wstring GetBumpSlotName() const override { return L"bump-texture"; }
};

class CTolvekPAMBumpComponent : public CTolvekBumpComponent {
 public:
  using CTolvekBumpComponent::CTolvekBumpComponent;
  std::wstring GetBumpSlotName() const override { return L"base-bump-map"; }
};

class CTolvekCommonBumpComponent : public CTolvekBumpComponent {
 public:
  using CTolvekBumpComponent::CTolvekBumpComponent;
  std::wstring GetBumpSlotName() const override { return L"surface-bump"; }
};
