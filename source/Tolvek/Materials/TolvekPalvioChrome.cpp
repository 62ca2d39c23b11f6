/*
 * Sets up a surface that reflects and never refracts. The constructor makes root, highlight, bump
 * and reflection components but no refraction component, and ParameterVisitor fills the surface's
 * inputs by name, using fixed numbers or library defaults where no component supplies a value.
 * ReleaseVisitor is the counterpart that gives the inputs back when the surface is released.
 */
#include "Materials/TolvekPalvioChrome.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekBumpComponent.h"
#include "Materials/TolvekHighlightComponent.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRootComponent.h"

using Orvex::Effects::IParameter;

CTolvekPalvioChrome::CTolvekPalvioChrome(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekMaterialWrapper(sceneServer, owner) {
  m_pRootComponent = new CTolvekRootComponent(sceneServer);
  m_pHighlightComponent = new CTolvekChromeHighlightComponent(sceneServer);
  m_pBumpComponent = new CTolvekCommonBumpComponent(sceneServer);
  m_pReflectionComponent = new CTolvekChromeReflectionComponent(sceneServer);
  m_typeId = TolvekPalvioContentType(L"palvio-chrome");
  m_bReflectionOn = true;
  m_bRefractionOn = false;
}

// The surface goes first because its inputs still hold shaders of the components that
// DeleteBaseParts deletes. The release is started here and not in the base destructor, where a
// virtual call would no longer reach this class's ReleaseVisitor.
CTolvekPalvioChrome::~CTolvekPalvioChrome() {
  ReleaseSurface();
  DeleteBaseParts();
}

bool CTolvekPalvioChrome::Create(const CUlMpxContent& content) { return CreateShared(content, "SurfaceAssembly"); }

bool CTolvekPalvioChrome::CreateComponents(const CUlMpxContent& content) {
  return CreateInOrder(content, {m_pRootComponent, m_pReflectionComponent, m_pBumpComponent, m_pHighlightComponent});
}

bool CTolvekPalvioChrome::ConnectRefraction(const CUlMpxContent&, IParameter* parameter) {
  return SetDefaultInput(parameter, "RayProbeNull");
}

bool CTolvekPalvioChrome::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  bool result = false;
  if (VisitBaseInput(name, *content, parameter, result)) return result;
  if (name == "m_rBRDFBase") return SetDefaultInput(parameter, "BRDFNull");
  if (name == "m_rBaseLevel" || name == "m_rReflectColor") return SetDefaultInput(parameter, "TextureWhite");
  if (name == "m_rLuminosityColor" || name == "m_rRefractColor") return SetDefaultInput(parameter, "TextureBlack");
  if (name == "m_iDoReflect" || name == "m_iDoBackfaceReflect") return parameter->Set(1);
  if (name == "m_iDoRefract") return parameter->Set(0);
  return UnknownInput("PalvioChrome", name);
}

// m_rRefractProbe is not among the kept inputs, since ConnectRefraction puts a default there and
// no component owns it.
bool CTolvekPalvioChrome::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  return ReleaseUnlessKept(name, parameter, {"m_rBRDFHighlight", "m_rBump", "m_rReflectProbe", "m_rLightManager"},
                           {"AccumulatorColorStd"});
}
