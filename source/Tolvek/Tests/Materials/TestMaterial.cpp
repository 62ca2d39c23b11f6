/*
 * Builds a material whose parts are chosen by options, and a component that owns a single shader.
 * The constructor makes the components, and the visitor connects the two probe inputs to them.
 * Releasing skips those same inputs, because the components give back their own shaders. The
 * destructor therefore deals with the surface first and deletes the components last.
 */
#include "TestMaterial.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"

CTestShaderComponent::CTestShaderComponent(ITolvekSceneServer* sceneServer, const char* className)
    : m_pSceneServer(sceneServer), m_className(className) {}

CTestShaderComponent::~CTestShaderComponent() { TolvekReleaseShader(m_pSceneServer->GetSession(), m_pShader); }

bool CTestShaderComponent::Create(const CUlMpxContent&) {
  // A failure ends the creation here, before the defaults of a shader that was not set are
  // touched.
  if (!SetToShader(m_pSceneServer->GetSession(), m_pShader, m_className.c_str())) return false;
  return CTolvekReleaseComponentDefaults(m_pSceneServer->GetSession()).ReleaseComponentDefaults(m_pShader);
}

CTestMaterial::CTestMaterial(ITolvekSceneServer* sceneServer, const TestMaterialOptions& options)
    : CTolvekMaterialWrapper(sceneServer, nullptr), m_options(options) {
  m_pRootComponent = new CTestRootComponent(sceneServer);
  if (options.reflectProbe) m_pReflectionComponent = new CTestShaderComponent(sceneServer, options.reflectProbe);
  if (options.refractProbe) m_pRefractionComponent = new CTestShaderComponent(sceneServer, options.refractProbe);
  if (options.makeReflection) m_pReflectionComponent = options.makeReflection(sceneServer);
  if (options.makeRefraction) m_pRefractionComponent = options.makeRefraction(sceneServer);
  m_bReflectionOn = options.reflectionOn;
  m_bRefractionOn = options.refractionOn;
  m_typeId = uuidBasicMaterialType;
}

CTestMaterial::~CTestMaterial() {
  if (m_options.leaveSurface) {
    Shutdown();
  } else {
    ReleaseSurface();
  }
  delete m_pRootComponent;
  delete m_pReflectionComponent;
  delete m_pRefractionComponent;
  // The base destructor still runs after this one, so it must not find pointers to deleted
  // components.
  m_pRootComponent = m_pReflectionComponent = m_pRefractionComponent = nullptr;
}

bool CTestMaterial::ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) {
  if (CurrentContent() == nullptr || parameter == nullptr) return false;
  // Counted before the name is looked at, so a refused input counts as a visit; one without
  // content or parameter does not.
  ++m_iVisits;
  const CUlMpxContent& content = *CurrentContent();
  if (name == m_options.unknownInput) {
    Print(CQFTString("TestMaterial::ParameterVisitor: Unknown shader parameter: ") + name.c_str() + "\n");
    return false;
  }
  if (name == "m_rReflectProbe" && m_pReflectionComponent) return ConnectReflection(content, parameter);
  // A probe input without its component falls through and is accepted unconnected.
  if (name == "m_rRefractProbe" && m_pRefractionComponent) return ConnectRefraction(content, parameter);
  return true;
}

// Returns true on every path, so an input that holds no shader never reads as a failure.
bool CTestMaterial::ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) {
  if (parameter == nullptr || name == "m_rReflectProbe" || name == "m_rRefractProbe") return true;
  Orvex::Effects::IShader* shader = nullptr;
  if (!parameter->Get(shader) || shader == nullptr) return true;
  TolvekReleaseShader(SceneServer()->GetSession(), shader);
  return true;
}
