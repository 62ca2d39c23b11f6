/*
 * Adds luminosity and reflection to the advanced material by supplying the setters that its
 * parameter visit calls. Luminosity joins a colour and an amount in one multiplied texture,
 * reflection depends on the reflect colour or its texture, and a content flag tells how opacity is
 * read. The Oren-Nayar class reuses all this and replaces two components and the type in its
 * constructor.
 */
#include "Materials/TolvekPalvioPAMDefault.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekBRDFComponent.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRefractionComponent.h"
#include "Textures/TolvekMultipliedTexture.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;

namespace {

constexpr const wchar_t* kReflect = L"ams-reflect-color";
constexpr const wchar_t* kLuminosity = L"ams-luminosity-color";
constexpr const wchar_t* kLuminosityAmount = L"ams-luminosity-amount";

}  // namespace

CTolvekPalvioPAMDefault::CTolvekPalvioPAMDefault(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekPalvioPAMMaterial(sceneServer, owner, TolvekPAMDefaultType()) {
  m_pReflectionComponent = new CTolvekPAMReflectionComponent(sceneServer);
}

// The textures are deleted after the release, since surface inputs may refer to their shaders
// until then.
CTolvekPalvioPAMDefault::~CTolvekPalvioPAMDefault() {
  ReleaseSurface();
  delete m_pLuminosityTexture;
  m_pLuminosityTexture = nullptr;
  delete m_pReflectColorTexture;
  m_pReflectColorTexture = nullptr;
}

bool CTolvekPalvioPAMDefault::OpacityIsTransparency(const CUlMpxContent& content) const {
  return content.GetParameter(L"base-use-os-as-tx-on").AsBool();
}

bool CTolvekPalvioPAMDefault::SetLuminosityColorParameter(const CUlMpxContent& content, IParameter* parameter) {
  const Vector4f colour = TolvekFieldColor4(content, kLuminosity);
  const float amount = content.GetParameter(kLuminosityAmount).AsFloat();
  // The single amount is spread over four components so that it can multiply a colour: 0.5 turns
  // (1, 0.8, 0.2) into (0.5, 0.4, 0.1).
  const Vector4f amounts(amount, amount, amount, amount);
  bool filled = false;
  if (m_pLuminosityTexture == nullptr) {
    m_pLuminosityTexture = new CTolvekMultipliedTexture(SceneServer());
    filled = m_pLuminosityTexture->Create(content, kLuminosity, colour, false, false, kLuminosityAmount, amounts,
                                          false, false);
  } else {
    filled = m_pLuminosityTexture->SetInputs(content, kLuminosity, colour, false, false, kLuminosityAmount, amounts,
                                             false, false);
  }
  return filled && parameter->Set(m_pLuminosityTexture->GetRootShader());
}

bool CTolvekPalvioPAMDefault::SetDoReflectParameter(const CUlMpxContent& content, IParameter* parameter) {
  const Vector3f colour = TolvekFieldColor3(content, kReflect);
  float percent = 0.0f;
  const bool black = colour.x == 0.0f && colour.y == 0.0f && colour.z == 0.0f;
  // The comparison is exact, so a colour of (0.001, 0, 0) already turns reflection on. The texture
  // is looked up only for black, and percent plays no part in the choice.
  m_bReflectionOn = !black || TolvekEnabledChildTexture(content, kReflect, percent) != nullptr;
  return parameter->Set(m_bReflectionOn ? 1 : 0);
}

bool CTolvekPalvioPAMDefault::SetReflectColorParameter(const CUlMpxContent& content, IParameter* parameter) {
  return TolvekSetChannelInput(SceneServer(), content, kReflect, TolvekFieldColor4(content, kReflect),
                               &m_pReflectColorTexture, parameter);
}

// m_rLuminosityColor is kept because its shader belongs to m_pLuminosityTexture; m_rReflectColor
// and m_rRefractColor are not on the list.
bool CTolvekPalvioPAMDefault::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  return ReleaseUnlessKept(name, parameter,
                           {"m_rBRDFHighlight", "m_rBump", "m_rLightManager", "m_rBRDFBase", "m_rLuminosityColor",
                            "m_rReflectProbe", "m_rRefractProbe"},
                           {"AccumulatorColorStd"});
}

// The base constructors have already made the standard components and set the default type, so the
// replacements come after them. No destructor is needed, as the base destructor's release uses a
// visitor that this class does not override.
CTolvekPalvioPAMOrenNayar::CTolvekPalvioPAMOrenNayar(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekPalvioPAMDefault(sceneServer, owner) {
  ReplaceBRDFComponent(new CTolvekPAMBRDFOrenNayarComponent(sceneServer));
  ReplaceRefractionComponent(new CTolvekPAMOrenNayarRefractionComponent(sceneServer));
  m_typeId = TolvekPAMOrenNayarType();
}
