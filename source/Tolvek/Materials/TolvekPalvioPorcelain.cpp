/*
 * Fills a porcelain surface by input name. Each visited input is offered to the shared base
 * handling first, and only the names it declines are decided here, some from the BRDF component
 * and others as constants. The reflect colour is a small shader chain, a Fresnel texture over a
 * constant colour, that stays in the input and is refilled on later visits. Visiting needs a
 * current content, and without one every input is refused.
 */
#include "Materials/TolvekPalvioPorcelain.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekBumpComponent.h"
#include "Materials/TolvekHighlightComponent.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRootComponent.h"

using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

CTolvekPalvioPorcelain::CTolvekPalvioPorcelain(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekMaterialWrapper(sceneServer, owner), m_BRDFComponent(sceneServer) {
  m_pRootComponent = new CTolvekRootComponent(sceneServer);
  m_pHighlightComponent = new CTolvekPorcelainHighlightComponent(sceneServer);
  m_pBumpComponent = new CTolvekCommonBumpComponent(sceneServer);
  m_pReflectionComponent = new CTolvekPorcelainReflectionComponent(sceneServer);
  m_typeId = TolvekPalvioContentType(L"palvio-porcelain");
  m_bReflectionOn = true;
  m_bRefractionOn = false;
}

// Both calls stand in this destructor because m_BRDFComponent still exists while the body runs,
// and because a virtual call made from a base destructor would no longer reach this class's
// ReleaseVisitor.
CTolvekPalvioPorcelain::~CTolvekPalvioPorcelain() {
  ReleaseSurface();
  DeleteBaseParts();
}

bool CTolvekPalvioPorcelain::Create(const CUlMpxContent& content) { return CreateShared(content, "SurfaceAssembly"); }

bool CTolvekPalvioPorcelain::CreateComponents(const CUlMpxContent& content) {
  return CreateInOrder(content, {m_pRootComponent, &m_BRDFComponent, m_pReflectionComponent, m_pBumpComponent,
                                 m_pHighlightComponent});
}

bool CTolvekPalvioPorcelain::ConnectRefraction(const CUlMpxContent&, IParameter* parameter) {
  return SetDefaultInput(parameter, "RayProbeNull");
}

bool CTolvekPalvioPorcelain::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  bool result = false;
  if (VisitBaseInput(name, *content, parameter, result)) return result;
  // The component is updated before its shader is fetched; if the update fails, the input is left
  // as it was.
  if (name == "m_rBRDFBase") return m_BRDFComponent.Update(*content) && parameter->Set(m_BRDFComponent.GetShader());
  if (name == "m_rBaseLevel") return SetDefaultInput(parameter, "TextureWhite");
  if (name == "m_rLuminosityColor" || name == "m_rRefractColor") return SetDefaultInput(parameter, "TextureBlack");
  if (name == "m_iDoReflect") {
    m_bReflectionOn = true;
    return parameter->Set(1);
  }
  if (name == "m_iDoBackfaceReflect") return parameter->Set(1);
  if (name == "m_rReflectColor") return SetFresnelReflectColor(*content, parameter);
  if (name == "m_iDoRefract") return parameter->Set(0);
  return UnknownInput("PalvioPorcelain", name);
}

// Works on the shader the input already holds. A "TextureFresnel" is kept and only its numbers are
// written again; anything else, or nothing, is replaced first.
bool CTolvekPalvioPorcelain::SetFresnelReflectColor(const CUlMpxContent& content, IParameter* parameter) {
  IShader* fresnel = nullptr;
  if (!parameter->Get(fresnel)) return false;
  if (fresnel == nullptr || fresnel->GetClassName() != "TextureFresnel") {
    TolvekReleaseShader(SceneServer()->GetSession(), fresnel);
    if (!SetToShader(SceneServer()->GetSession(), fresnel, "TextureFresnel")) return false;
    parameter->Set(fresnel);
    // Runs before the constant colour goes in, so that constant is not among what is released.
    ReleaseDefaults(fresnel);
    IShader* constant = nullptr;
    if (!SetToShader(SceneServer()->GetSession(), constant, "TextureConstantColor")) return false;
    fresnel->SetParameter(nullptr, "m_rColor", constant);
  }
  // The constant is read back through the Fresnel shader, so a chain made just now and one from an
  // earlier visit take the same path.
  IShader* colour = nullptr;
  IParameter* colourInput = fresnel->GetParameter("m_rColor");
  if (colourInput == nullptr || !colourInput->Get(colour) || colour == nullptr) return false;
  fresnel->SetParameter(nullptr, "m_fFresnelIOR", content.GetParameter(L"fresnel-ior").AsFloat());
  // One number scales all three channels: a "reflectivity" of 0.25 gives the colour (0.25, 0.25,
  // 0.25).
  const float r = content.GetParameter(L"reflectivity").AsFloat();
  colour->SetParameter(nullptr, "m_vColor", Vector3f(r, r, r));
  return true;
}

// The first list holds input names, the second shader class names. An input newly filled from a
// component needs its name in the first.
bool CTolvekPalvioPorcelain::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  return ReleaseUnlessKept(name, parameter,
                           {"m_rBRDFHighlight", "m_rBRDFBase", "m_rBump", "m_rReflectProbe", "m_rLightManager"},
                           {"AccumulatorColorStd", "TextureFresnel"});
}
