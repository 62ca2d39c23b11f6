#pragma once
// A small material over the base's shared steps, for the material tests: a
// "SurfaceKV_MaterialAssembly" surface, a basic root that can be made to
// fail, and optional probe components of a chosen shader class. It takes the
// host basic material's type, so child-slot tests can update it in place.

#include <string>

#include "Materials/ITolvekMaterialComponent.h"
#include "Materials/TolvekMaterialWrapper.h"
#include "Materials/TolvekRootComponent.h"

// A basic root whose Update fails on request.
class CTestRootComponent : public CTolvekBasicRootComponent {
 public:
  using CTolvekBasicRootComponent::CTolvekBasicRootComponent;
  bool Update(const CUlMpxContent& content) override {
    return !m_bFail && CTolvekBasicRootComponent::Update(content);
  }
  bool m_bFail = false;
};

// A component that owns one shader of a class (a ray probe, say).
class CTestShaderComponent : public ITolvekMaterialComponent {
 public:
  CTestShaderComponent(ITolvekSceneServer* sceneServer, const char* className);
  ~CTestShaderComponent() override;
  Orvex::Effects::IShader* GetShader() override { return m_pShader; }
  bool Create(const CUlMpxContent& content) override;
  bool Update(const CUlMpxContent&) override { return !m_bFail; }
  bool m_bFail = false;

 private:
  ITolvekSceneServer* m_pSceneServer;
  std::string m_className;
  Orvex::Effects::IShader* m_pShader = nullptr;
};

struct TestMaterialOptions {
  const char* surfaceClass = "SurfaceKV_MaterialAssembly";
  // Probe classes of the reflection and refraction components; null for none.
  const char* reflectProbe = nullptr;
  const char* refractProbe = nullptr;
  // Real components instead of the probe-class ones (owned by the material).
  ITolvekMaterialComponent* (*makeReflection)(ITolvekSceneServer*) = nullptr;
  ITolvekMaterialComponent* (*makeRefraction)(ITolvekSceneServer*) = nullptr;
  bool reflectionOn = false;
  bool refractionOn = false;
  // An input the visitor does not know (empty: it knows them all).
  std::string unknownInput;
  // The destructor leaves the surface shader to the test.
  bool leaveSurface = false;
};

class CTestMaterial : public CTolvekMaterialWrapper {
 public:
  CTestMaterial(ITolvekSceneServer* sceneServer, const TestMaterialOptions& options = {});
  ~CTestMaterial() override;

  bool Create(const CUlMpxContent& content) override { return CreateShared(content, m_options.surfaceClass); }
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L"shine"; }

  CTestRootComponent* Root() const { return static_cast<CTestRootComponent*>(m_pRootComponent); }
  CTestShaderComponent* Reflection() const { return static_cast<CTestShaderComponent*>(m_pReflectionComponent); }
  // Puts a child into the child list (owned by the material from then on).
  void AppendChild(CTolvekMaterialWrapper* child) { m_aChildren.Append(child); }
  CTolvekMaterialWrapper** ChildSlot(int index) { return &m_aChildren[index]; }
  // The number of parameter visits so far.
  int Visits() const { return m_iVisits; }

 private:
  TestMaterialOptions m_options;
  int m_iVisits = 0;
};
