/*
 * Answers the advanced material's setters with constants: the content is ignored, the reflect
 * switch is 0, and the reflect colour, luminosity and reflection probe get library defaults. The
 * paper class differs in its BRDF component and type.
 */
#include "Materials/TolvekPalvioPAMLambert.h"

#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekBRDFComponent.h"

using Orvex::Effects::IParameter;

CTolvekPalvioPAMLambert::CTolvekPalvioPAMLambert(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekPalvioPAMMaterial(sceneServer, owner, TolvekPAMLambertType()) {}

// The release has to start here, because the base destructor can no longer reach this class's
// ReleaseVisitor.
CTolvekPalvioPAMLambert::~CTolvekPalvioPAMLambert() { ReleaseSurface(); }

bool CTolvekPalvioPAMLambert::ConnectReflection(const CUlMpxContent&, IParameter* parameter) {
  return SetDefaultInput(parameter, "RayProbeNull");
}

bool CTolvekPalvioPAMLambert::SetLuminosityColorParameter(const CUlMpxContent&, IParameter* parameter) {
  return SetDefaultInput(parameter, "TextureBlack");
}

bool CTolvekPalvioPAMLambert::SetDoReflectParameter(const CUlMpxContent&, IParameter* parameter) {
  return parameter->Set(0);
}

bool CTolvekPalvioPAMLambert::SetReflectColorParameter(const CUlMpxContent&, IParameter* parameter) {
  return SetDefaultInput(parameter, "TextureBlack");
}

// m_rReflectProbe and m_rLuminosityColor are left off the kept list, because here they hold
// defaults and not the shader of a component or texture.
bool CTolvekPalvioPAMLambert::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  return ReleaseUnlessKept(name, parameter, {"m_rBRDFHighlight", "m_rBump", "m_rLightManager", "m_rBRDFBase",
                                             "m_rRefractProbe"},
                           {"AccumulatorColorStd"});
}

CTolvekPalvioPAMPaper::CTolvekPalvioPAMPaper(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekPalvioPAMLambert(sceneServer, owner) {
  // This deletes the BRDF component that the base constructor made and puts the paper one in its
  // place.
  ReplaceBRDFComponent(new CTolvekPaperBRDFComponent(sceneServer));
  m_typeId = TolvekPAMPaperType();
}
