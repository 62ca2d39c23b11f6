/*
 * Answers the input visit of a fresnel blend surface: two colour blends go into one array input
 * and the index into a colour input. ParameterVisitor works only while a current content is set,
 * and passes that content to the setter of the named input.
 */
#include "Materials/TolvekFresnelBlend.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekRootComponent.h"

using Orvex::Vector3f;
using Orvex::Effects::IParameter;

CTolvekFresnelBlend::CTolvekFresnelBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, TolvekPalvioContentType(L"palvio-fresnel-blend"), 2,
                                  new CTolvekBasicRootComponent(sceneServer)) {
  m_keptInputs = {"m_aSurfaces"};
}

CTolvekFresnelBlend::~CTolvekFresnelBlend() { ReleaseShared(); }

bool CTolvekFresnelBlend::Create(const CUlMpxContent& content) {
  return CreateOfType(content, "SurfaceFresnelBlend");
}

// Both colours share one array input, so one call sets them together, unlike the two sides of
// CTolvekDoubleSided.
bool CTolvekFresnelBlend::SetSurfacesParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetColourBlendArray(content, parameter, {L"inColor1", L"inColor2"},
                             "Fresnel Blend: Textures in child slot are not supported\n");
}

// The input takes a colour and not a float, so the index is repeated in three equal components:
// 1.5 becomes (1.5, 1.5, 1.5).
bool CTolvekFresnelBlend::SetIORParameter(const CUlMpxContent& content, IParameter* parameter) {
  const float ior = content.GetParameter(L"inIOR").AsFloat();
  return TolvekSetConstantColorInput(SceneServer(), parameter, Vector3f(ior, ior, ior));
}

bool CTolvekFresnelBlend::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  // Accepted as it stands; falling through would report it as unknown and fail the visit of this
  // input.
  if (name == "m_rAccumColor") return true;
  if (name == "m_aSurfaces") return SetSurfacesParameter(*content, parameter);
  if (name == "m_rIOR") return SetIORParameter(*content, parameter);
  return UnknownInput("FresnelBlend", name);
}
