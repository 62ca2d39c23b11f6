#pragma once
// The root component of every material: a "SurfaceRoot" shader with the
// per-material render switches, the GI inputs, the atmosphere and the ray
// depths, whose "m_rSurfaceShader" holds a "SurfaceMeshTextureCoords" shader
// that in turn holds the material's own surface shader. The basic root reads
// no field of the content, the utility root adds GI send and receive levels
// and the shadow matte's root reads its own two-sided and faceted fields.

#include <string>

#include "Materials/ITolvekMaterialComponent.h"

class ITolvekSceneServer;

class CTolvekRootComponent : public ITolvekMaterialComponent {
 public:
  explicit CTolvekRootComponent(ITolvekSceneServer* sceneServer);
  ~CTolvekRootComponent() override;
  CTolvekRootComponent(const CTolvekRootComponent&) = delete;
  CTolvekRootComponent& operator=(const CTolvekRootComponent&) = delete;

  Orvex::Effects::IShader* GetShader() override { return m_pRootShader; }
  // Makes the two shaders and binds the coordinates shader's "m_vCoord" to
  // "Coord"; the content is not read.
  bool Create(const CUlMpxContent& content) override;
  bool Update(const CUlMpxContent& content) override;
  // Reads the older renderer's document settings and then the render
  // settings snapshot, each under its lock, in that order.
  void ApplyRenderSettings() override;
  // Null gives the root an "AtmosphereNull" of its own.
  virtual void SetAtmosphere(Orvex::Effects::IShader* atmosphere);
  virtual void SetGIMultipliers(float send, float receive);
  virtual const wchar_t* GetTwoSidedName() const { return L"base-2-sided-on"; }
  virtual const wchar_t* GetFacemapName() const { return L"base-facemap-on"; }
  virtual const wchar_t* GetFacetedName() const { return L"base-faceted-on"; }
  virtual const wchar_t* GetTransparentShadowsName() const { return L"base-transparent-shadows-on"; }
  virtual const wchar_t* GetCausticsName() const { return L"base-generate-caustics-on"; }
  virtual bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  // At destruction: releases what the inputs hold, except the shaders
  // owned elsewhere, walking held shaders first.
  virtual bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);

  // The coordinates shader's "m_rSurfaceShader".
  void SetSurfaceShader(Orvex::Effects::IShader* surface);
  void SetGIIntegrator(Orvex::Effects::IShader* integrator);
  // Plans the samples of the scene's GI integrator and sets "m_iMaxGIRays".
  void SetMaxGIRays(int count);
  void SetTwoSided(bool twoSided);

  Orvex::Effects::IShader* GetCoordinatesShader() const { return m_pCoordinatesShader; }

 protected:
  // The root shader's fixed inputs, then the scene's atmosphere, GI
  // integrator and render settings, then the visit of the root's inputs.
  // False only without a root shader.
  bool UpdateShared(const CUlMpxContent& content, int transparentShadows);
  void SetInteger(const char* name, int value);
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }

  bool m_bTwoSided = true;
  bool m_bFaceted = false;

 private:
  ITolvekSceneServer* m_pSceneServer;
  const CUlMpxContent* m_pCurrentContent = nullptr;
  Orvex::Effects::IShader* m_pRootShader = nullptr;
  Orvex::Effects::IShader* m_pCoordinatesShader = nullptr;
  Orvex::Effects::IShader* m_pOwnAtmosphere = nullptr;
};

// Reads no field: always two-sided, transparent shadows and caustics on.
class CTolvekBasicRootComponent : public CTolvekRootComponent {
 public:
  using CTolvekRootComponent::CTolvekRootComponent;
  bool Update(const CUlMpxContent& content) override;
};

// GI send and receive come from the content's "gi-gen-…" and "gi-rec-…"
// fields and are only let through while the render settings send or receive.
class CTolvekUtilityRootComponent : public CTolvekRootComponent {
 public:
  using CTolvekRootComponent::CTolvekRootComponent;
  bool Update(const CUlMpxContent& content) override;
  void SetGIMultipliers(float send, float receive) override;
  const wchar_t* GetTwoSidedName() const override { return L"bp-2-sided-on"; }
  const wchar_t* GetFacemapName() const override { return L"bp-facemap-on"; }
  const wchar_t* GetFacetedName() const override { return L"bp-faceted-on"; }
  virtual const wchar_t* GetGISendName() const { return L"gi-gen-on"; }
  virtual const wchar_t* GetGIReceiveName() const { return L"gi-rec-on"; }
  virtual const wchar_t* GetGISendLevelName() const { return L"gi-gen-level"; }
  virtual const wchar_t* GetGIReceiveLevelName() const { return L"gi-rec-level"; }

  float GetGISendLevel() const { return m_fGISendLevel; }
  float GetGIReceiveLevel() const { return m_fGIReceiveLevel; }

 private:
  float m_fGISendLevel = 1.0f;
  float m_fGIReceiveLevel = 1.0f;
};

class CTolvekShadowMatteRootComponent : public CTolvekRootComponent {
 public:
  using CTolvekRootComponent::CTolvekRootComponent;
  const wchar_t* GetTwoSidedName() const override { return L"matte-2-sided-on"; }
  const wchar_t* GetFacetedName() const override { return L"matte-faceted-on"; }
};
