/*
 * Answers a surface shader that asks for its inputs by name: ParameterVisitor matches the name and
 * passes the input to a setter, which reads the current content or the scene server. The content
 * supplies the reflection amount and the scene supplies the background, so UpdateBackground can
 * refresh the background alone without a content. SetDoReflectParameter also records its decision
 * in m_bReflectionOn. A setter's false result goes straight back to the caller of the visitor.
 */
#include "Materials/TolvekShadowMatte.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRootComponent.h"
#include "Utilities/QFTServices.h"

using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

CTolvekShadowMatte::CTolvekShadowMatte(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, TolvekPalvioContentType(L"palvio-shadow-matte"), 0,
                                  new CTolvekShadowMatteRootComponent(sceneServer)) {
  m_pReflectionComponent = new CTolvekShadowMatteReflectionComponent(sceneServer);
  m_bReflectionOn = true;
  m_bRefractionOn = false;
  // The background and the light manager belong to the scene; the probe to
  // the reflection component.
  m_keptInputs = {"m_rBackgroundTexture", "m_rReflectProbe", "m_rLightManager"};
}

// The fallback is the matte's own shader, so it is released here as well as what ReleaseShared
// covers.
CTolvekShadowMatte::~CTolvekShadowMatte() {
  ReleaseShared();
  TolvekReleaseShader(SceneServer()->GetSession(), m_pBackgroundFallback);
}

bool CTolvekShadowMatte::Create(const CUlMpxContent& content) {
  return CreateShared(content, "SurfaceTolvekShadowMatte");
}

// Looks the input up by name instead of waiting for a visit, so a change of environment reaches a
// surface that is already built. Without a surface shader, or without that input, it does nothing.
void CTolvekShadowMatte::UpdateBackground() {
  if (m_pSurfaceShader == nullptr) return;
  IParameter* background = m_pSurfaceShader->GetParameter("m_rBackgroundTexture");
  if (background != nullptr) SetBackgroundTextureParameter(background);
}

bool CTolvekShadowMatte::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name == "m_rBackgroundTexture") return SetBackgroundTextureParameter(parameter);
  if (name == "m_iDoReflect") return SetDoReflectParameter(*content, parameter);
  if (name == "m_rReflectColor") return SetReflectColorParameter(*content, parameter);
  // Accepted but left as it is; without this line the name would reach UnknownInput.
  if (name == "m_rAccumColor") return true;
  if (name == "m_rReflectProbe") return ConnectReflection(*content, parameter);
  if (name == "m_rLightManager") return SetLightManager(*content, parameter);
  return UnknownInput("ShadowMatte", name);
}

bool CTolvekShadowMatte::SetBackgroundTextureParameter(IParameter* parameter) {
  // The environment wins whenever there is one; the fallback is made only when it is needed, and
  // then kept in the member.
  if (IShader* environment = SceneServer()->GetEnvironmentTexture()) return parameter->Set(environment);
  if (!SetToShader(SceneServer()->GetSession(), m_pBackgroundFallback, "TextureRed")) return false;
  Warn("ShadowMatte: Failed to set background texture\n");
  return parameter->Set(m_pBackgroundFallback);
}

// A child in the slot turns reflection on whatever the amount is; otherwise the amount must differ
// from zero. With no child, 0.5 sets 1 and 0.0 sets 0, while 0.0 with a child still sets 1. An
// empty slot name skips the child lookup.
bool CTolvekShadowMatte::SetDoReflectParameter(const CUlMpxContent& content, IParameter* parameter) {
  const wchar_t* childSlot = GetReflectionAmountChildName();
  bool on = childSlot[0] != L'\0' && content.FindChild(childSlot) != nullptr;
  if (!on) on = !QFTIsFuzzyEqual(content.GetParameter(GetReflectionAmountName()).AsDouble(), 0.0, 3);
  m_bReflectionOn = on;
  return parameter->Set(on ? 1 : 0);
}

// Spreads the one amount over a grey, so 0.25 becomes (0.25, 0.25, 0.25).
bool CTolvekShadowMatte::SetReflectColorParameter(const CUlMpxContent& content, IParameter* parameter) {
  const float amount = static_cast<float>(content.GetParameter(GetReflectionAmountName()).AsDouble());
  return TolvekSetConstantColorInput(SceneServer(), parameter, Vector3f(amount, amount, amount));
}

CTolvekShadowMatteHack::CTolvekShadowMatteHack(ITolvekSceneServer* sceneServer)
    : CTolvekShadowMatte(sceneServer, nullptr) {
  // Replaces the type that the base constructor was given, so it has to be set in the body, after
  // the base is built.
  m_typeId = uuidBasicMaterialType;
}
