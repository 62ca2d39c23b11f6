/*
 * Fills the colour inputs of one surface shader from two child slots of the content. Create names
 * the shader class, and a visit of the shader's inputs comes to ParameterVisitor, which sends the
 * two colour inputs through SetSideParameter as side 0 or 1. The slot names come from virtual
 * getters, so the display material differs only in those names and in its type id.
 */
#include "Materials/TolvekDoubleSided.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekMPXDisplayMaterial.h"
#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekRootComponent.h"

using Orvex::Effects::IParameter;

CTolvekDoubleSided::CTolvekDoubleSided(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekDoubleSided(sceneServer, owner, TolvekPalvioContentType(L"palvio-double-sided")) {}

CTolvekDoubleSided::CTolvekDoubleSided(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner,
                                       const KV_UUID& type)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, type, 2, new CTolvekBasicRootComponent(sceneServer)) {
  m_keptInputs = {"m_rFacingColor", "m_rBackColor"};
}

CTolvekDoubleSided::~CTolvekDoubleSided() { ReleaseShared(); }

bool CTolvekDoubleSided::Create(const CUlMpxContent& content) { return CreateOfType(content, "SurfaceDoubleSided"); }

// Side 0 takes the front names and other values the back ones, while the number itself picks the
// blend. In the display material side 1 gives "back" as both colour and child name, since
// GetBackChildName falls back on the overridden colour name.
bool CTolvekDoubleSided::SetSideParameter(int side, const CUlMpxContent& content, IParameter* parameter) {
  const bool front = side == 0;
  if (!SetColourBlend(content, front ? GetFrontColorName() : GetBackColorName(),
                      front ? GetFrontChildName() : GetBackChildName(), side,
                      "Doublesided: Textures in child slot are not supported\n"))
    return false;
  return parameter->Set(GetColourBlend(side));
}

bool CTolvekDoubleSided::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  // Counts as handled though nothing is set, which keeps it out of UnknownInput.
  if (name == "m_rAccumColor") return true;
  if (name == "m_rFacingColor") return SetSideParameter(0, *content, parameter);
  if (name == "m_rBackColor") return SetSideParameter(1, *content, parameter);
  // The amount is fixed at 0 and not read from the content.
  if (name == "m_fBlendAmount") return parameter->Set(0.0f);
  return UnknownInput("DoubleSided", name);
}

CTolvekDisplayMaterial::CTolvekDisplayMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekDoubleSided(sceneServer, owner, TolvekDisplayMaterialTypeUuid()) {}
