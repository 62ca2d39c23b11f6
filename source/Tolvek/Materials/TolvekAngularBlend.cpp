/*
 * Translates two blend contents into surface shaders whose colour comes from child slots: one
 * blends two slots by viewing angle, the other three slots by world direction. Create picks the
 * shader class, and ParameterVisitor then fills one shader input per call from the current
 * content. Slot handling, the angle inputs and most of the life cycle come from the shared
 * child-surface base, so the classes differ mainly in slot names, input names and the optional
 * curve texture.
 */
#include "Materials/TolvekAngularBlend.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekRootComponent.h"
#include "Textures/TolvekCustomCurveTexture.h"

using Orvex::Effects::IParameter;

CTolvekAngularBlend::CTolvekAngularBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, TolvekPalvioContentType(L"palvio-angular-blend"), 2,
                                  new CTolvekBasicRootComponent(sceneServer)) {
  m_keptInputs = {"m_aSurfaces"};
}

// The shared shader state goes first, while the curve translator still exists, because the
// surface's curve input may still refer to what that translator made. Only then is the translator
// deleted.
CTolvekAngularBlend::~CTolvekAngularBlend() {
  ReleaseShared();
  delete m_pCustomCurve;
  m_pCustomCurve = nullptr;
}

bool CTolvekAngularBlend::Create(const CUlMpxContent& content) {
  return CreateOfType(content, "SurfaceAngularBlend");
}

bool CTolvekAngularBlend::SetSurfacesParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetColourBlendArray(content, parameter, {L"Cs1", L"Cs2"},
                             "Angular Blend: Textures in child slot are not supported\n");
}

// Fails when there is no current content, since every value is read from it. The accumulator input
// is accepted untouched, and a name not handled here goes to UnknownInput.
bool CTolvekAngularBlend::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name == "m_rAccumColor") return true;
  if (name == "m_aSurfaces") return SetSurfacesParameter(*content, parameter);
  if (name == "m_fStartAngleRads") return SetStartAngleParameter(*content, parameter);
  if (name == "m_fEndAngleRads") return SetEndAngleParameter(*content, parameter);
  if (name == "m_fDecay") return parameter->Set(content->GetParameter(L"A_Decay").AsFloat());
  if (name == "m_iAdditive") return parameter->Set(content->GetParameter(L"B_Additive").AsBool() ? 1 : 0);
  if (name == "m_iDoCustomCurve") return SetDoCustomCurveParameter(*content, parameter);
  // Passing the member's address lets the helper store the translator it makes, so later visits
  // find it again and the destructor can delete it.
  if (name == "m_sCustomCurve") return SetCustomCurveParameter(*content, SceneServer(), parameter, &m_pCustomCurve);
  return UnknownInput("AngularBlend", name);
}

CTolvekWorldAngularBlend::CTolvekWorldAngularBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, TolvekPalvioContentType(L"palvio-world-angular-blend"), 3,
                                  new CTolvekBasicRootComponent(sceneServer)) {
  m_keptInputs = {"m_aSurfaces"};
}

CTolvekWorldAngularBlend::~CTolvekWorldAngularBlend() { ReleaseShared(); }

bool CTolvekWorldAngularBlend::Create(const CUlMpxContent& content) {
  return CreateOfType(content, "SurfaceWorldAngularBlend");
}

bool CTolvekWorldAngularBlend::SetSurfacesParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetColourBlendArray(content, parameter, {L"CsX", L"CsY", L"CsZ"},
                             "World Angular Blend: Textures in child slot are not supported\n");
}

// Only the surface array is filled from the content; this blend has no angle, decay or curve
// inputs.
bool CTolvekWorldAngularBlend::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name == "m_rAccumColor") return true;
  if (name == "m_aSurfaces") return SetSurfacesParameter(*content, parameter);
  return UnknownInput("WorldAngularBlend", name);
}
