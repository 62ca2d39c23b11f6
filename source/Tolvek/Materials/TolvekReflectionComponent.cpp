/*
 * Specialises the shared probes for reflection in several variants. The full one takes its colour,
 * focus and distance from the content and adds a decay, built as a shader carried by a prefix
 * primitive whose handle goes into the probe. The basic one derives glossiness and focus from a
 * single reflectivity number, the simulated one falls back on a classic material computed from the
 * content, and the shadow matte one uses a white filter without glossy rays. All of them reach the
 * inputs through the base's UpdateProbes.
 */
#include "Materials/TolvekReflectionComponent.h"

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>

#include <Orvex/Result.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Entities/PrefixPrimitive.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Utilities/QFTServices.h"
#include "Utilities/QFTString.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// Given in the order of Direction's fields. The last two rows are the switches ApplyRenderSettings
// tests after the one for secondary effects.
const CTolvekProbeComponent::Direction kReflection = {"RayProbeSpecularReflect", "RayProbeGlossyReflect",
                                                      "Glossy reflection integrator",
                                                      CTolvekPelkDocumentData::Row::kReflections,
                                                      CTolvekPelkDocumentData::Row::kReflectionsGlossy};

// An empty name is a field the variant does not have and never matches.
bool MatchesName(const std::wstring& value, const wchar_t* name) {
  // Without the test for an empty name, an empty value would compare equal to it and count as a
  // match. Case is ignored.
  return name != nullptr && name[0] != L'\0' && CQFTString(value.c_str()).CompareNoCase(name) == 0;
}

}  // namespace

CTolvekReflectionComponent::CTolvekReflectionComponent(ITolvekSceneServer* sceneServer)
    : CTolvekProbeComponent(sceneServer, kReflection) {}

// The decay shader has one of two owners. Once the primitive carries it, the primitive destroys it
// and the pointer is cleared to avoid a second release; if no primitive was made, the component
// releases it here. The black texture goes last because the decay shader may refer to it.
CTolvekReflectionComponent::~CTolvekReflectionComponent() {
  CTolvekPalvio* session = SceneServer()->GetSession();
  if (m_pDecayPrimitive != nullptr) {
    // The primitive destroys the shader it carries.
    if (m_pDecayPrimitive->GetShader() == m_pDecayShader) m_pDecayShader = nullptr;
    m_pDecayPrimitive->Shutdown();
    delete m_pDecayPrimitive;
    m_pDecayPrimitive = nullptr;
  }
  TolvekReleaseShader(session, m_pDecayShader);
  TolvekReleaseShader(session, m_pDecayBlack);
}

bool CTolvekReflectionComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  bool result = false;
  if (VisitShared(name, parameter, result)) return result;
  if (name == "m_bDoDecay") {
    parameter->Set(content->GetParameter(GetDecayOnName()).AsSmartBool(false, true));
    return true;
  }
  if (name == "m_fMaxDistance") {
    // SetDecayTarget gives the decay shader the same length, so the probe's reach and the end of
    // the decay agree; change both together.
    parameter->Set(static_cast<float>(TolvekModelLength(content->GetParameter(GetDecayEndName()), SceneServer())));
    return true;
  }
  if (name == "m_hDecayPrefixPrim") return SetDecayPrefixPrimitive(*content, parameter);
  return Unknown("ReflectionComponent", name);
}

// Unlike the base version, this fixes the fourth component at 1, so an alpha in the colour field
// has no influence.
bool CTolvekReflectionComponent::SetFilterColor(const CUlMpxContent& content, IParameter* parameter) {
  const Vector3f colour = TolvekFieldColor3(content, GetFilterColorName());
  return SetChannel(content, GetFilterColorTextureName(), Vector4f(colour.x, colour.y, colour.z, 1.0f), false,
                    parameter);
}

// Needs m_pDecayShader to exist. Each call stands before "&& set", so a failure does not keep the
// later inputs from being written; the other way round they would be skipped.
void CTolvekReflectionComponent::SetDecayTarget(const CUlMpxContent& content) {
  CTolvekPalvio* session = SceneServer()->GetSession();
  Orvex::Result result;
  bool set = m_pDecayShader->SetParameter(
      &result, "m_fMaxDistance",
      static_cast<float>(TolvekModelLength(content.GetParameter(GetDecayEndName()), SceneServer())));
  // Stays null both when the mode is not the environment one and when the scene has no environment
  // texture; either way the decay goes to the colour.
  IShader* environment = nullptr;
  if (MatchesName(content.GetParameter(GetDecayModeName()).AsSmartString(), GetDecayEnvironmentName()))
    environment = SceneServer()->GetEnvironmentTexture();
  if (environment != nullptr) {
    set = m_pDecayShader->SetParameter(&result, "m_rDecayTexture", environment) && set;
    // Both branches write this switch, because the shader is reused and would otherwise keep the
    // choice of an earlier update.
    set = m_pDecayShader->SetParameter(&result, "m_iDecayToTexture", 1) && set;
  } else {
    // Without an environment texture the decay goes to the colour; the
    // texture input keeps a black texture of the component's own.
    if (SetToShader(session, m_pDecayBlack, "TextureBlack"))
      set = m_pDecayShader->SetParameter(&result, "m_rDecayTexture", m_pDecayBlack) && set;
    set = m_pDecayShader->SetParameter(&result, "m_vDecayColor", TolvekFieldColor3(content, GetDecayColorName())) && set;
    set = m_pDecayShader->SetParameter(&result, "m_iDecayToTexture", 0) && set;
  }
  if (!set) Orvex::Effects::PrintResult(result, session->GetConsole());
}

// Runs for each visited probe with this input. The shader and primitive are made once and kept,
// while the decay target is written again on every call.
bool CTolvekReflectionComponent::SetDecayPrefixPrimitive(const CUlMpxContent& content, IParameter* parameter) {
  CTolvekPalvio* session = SceneServer()->GetSession();
  if (m_pDecayShader == nullptr && !TolvekUseShaderClass(SceneServer(), m_pDecayShader, "PrefixSurfaceLinearDecay"))
    return false;
  // Comes before the primitive is made or updated, so both steps work with a shader that already
  // has its distance and target.
  SetDecayTarget(content);
  if (m_pDecayPrimitive == nullptr) {
    auto* primitive = new Orvex::Entities::PrefixPrimitive();
    if (!primitive->Init(session->GetQuarvelContext(), session->GetMgrEffects(), "DecayPrimitive") ||
        !primitive->ApplyShader(m_pDecayShader)) {
      // A shader the primitive took goes with it; the next visit makes both
      // again.
      if (primitive->GetShader() == m_pDecayShader) m_pDecayShader = nullptr;
      primitive->Shutdown();
      delete primitive;
      return false;
    }
    m_pDecayPrimitive = primitive;
  }
  // The outcome is held back so that the probe gets its handle even when the update fails; the
  // failure is still reported through the return value.
  const bool updated = m_pDecayPrimitive->Update();
  // Every probe that decays gets the handle, not only the first one visited.
  return parameter->Set(m_pDecayPrimitive->GetPrimitiveHandle()) && updated;
}

// The sign of the reflectivity is the switch: -0.3 asks for the glossy probe, while 0 and 0.3 stay
// with the specular one.
bool CTolvekBasicReflectionComponent::WantsGlossy(const CUlMpxContent& content) {
  return content.GetParameter(L"reflectivity").AsDouble() < 0.0;
}

// A constant colour is enough here, so no texture channel is set up for the filter.
bool CTolvekBasicReflectionComponent::SetFilterColor(const CUlMpxContent& content, IParameter* parameter) {
  return TolvekSetConstantColorInput(SceneServer(), parameter, TolvekFieldColor3(content, GetFilterColorName()));
}

// Uses the same signed number that WantsGlossy tests, passed through the ramp and written as a
// grey.
bool CTolvekBasicReflectionComponent::SetFocusTexture(const CUlMpxContent& content, IParameter* parameter) {
  const float focus = TolvekPiecewiseRamp(content.GetParameter(L"reflectivity").AsFloat(), 0.0f, 0.0f);
  return TolvekSetConstantColorInput(SceneServer(), parameter, Vector3f(focus, focus, focus));
}

// The material is a local that ends with this call; that is sound because UpdateFromMaterial drops
// its pointer before returning. If the simulation fails, the probes and the mode stay as they
// were.
bool CTolvekSimulatedReflectionComponent::Update(const CUlMpxContent& content) {
  KV_Material material;
  if (!TolvekSimulateMaterial(content, material)) return false;
  return UpdateFromMaterial(content, material);
}

bool CTolvekSimulatedReflectionComponent::UpdateFromMaterial(const CUlMpxContent& content,
                                                             const KV_Material& material) {
  const CUlMpxVariant amount = content.GetParameter(GetGlossFocusName());
  // A missing or practically zero amount stays specular, which fits SetSimulatedFocus, where both
  // give a focus of 1. An amount of 0.5 asks for the glossy probe with focus 0.75. WantsGlossy is
  // not consulted on this path.
  const bool glossy = !amount.IsNull() && !QFTIsFuzzyEqual(amount.AsDouble(), 0.0, 3);
  m_pMaterial = &material;
  const bool result = UpdateProbes(content, glossy);
  m_pMaterial = nullptr;
  return result;
}

bool CTolvekSimulatedReflectionComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || m_pMaterial == nullptr || parameter == nullptr) return false;
  // The filter and focus names must be caught before VisitShared, which would otherwise claim them
  // and fill them without the classic material.
  if (name == "m_rFilterColor") return SetFilterColorFromMaterial(*content, *m_pMaterial, parameter);
  if (name == "m_rFocusTexture") return SetFocusTextureFromMaterial(*content, *m_pMaterial, parameter);
  bool result = false;
  // The fixed decay is asked only when the shared handler declined the name, so the result comes
  // from whichever one took it.
  if (VisitShared(name, parameter, result) || VisitFixedDecay(name, parameter, result)) return result;
  return Unknown("SimulatedReflectionComponent", name);
}

bool CTolvekSimulatedReflectionComponent::SetFilterColorFromMaterial(const CUlMpxContent& content,
                                                                     const KV_Material& material,
                                                                     IParameter* parameter) {
  // The classic reflection colour is used only while the content has no filter colour of its own.
  return SetSimulatedFilter(content, material.m_reflection, parameter);
}

bool CTolvekSimulatedReflectionComponent::SetFocusTextureFromMaterial(const CUlMpxContent& content,
                                                                      const KV_Material&, IParameter* parameter) {
  return SetSimulatedFocus(content, parameter);
}

// The glossy wish is never set here, so ApplyRenderSettings can choose no more than the specular
// probe, whatever the document's glossy switch says.
bool CTolvekShadowMatteReflectionComponent::Update(const CUlMpxContent& content) { return UpdateProbes(content, false); }

bool CTolvekShadowMatteReflectionComponent::SetFilterColor(const CUlMpxContent&, IParameter* parameter) {
  return SetDefaultShader(SceneServer()->GetSession(), parameter, "TextureWhite");
}
