/*
 * Turns a global fog environment into a "TolvekAtmosphereFog" shader and a constant background
 * colour. Update makes the fog and fills its inputs in a first visit, then calls the base Update,
 * which visits the surface shader in a second one. Both visitors read the environment through
 * CurrentSettings, so they work only during a visit. Whether fog covers the background is kept in
 * a member, because it is also needed outside the visits.
 */
#include "Textures/TolvekGlobalFogEnvironment.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekGeometryConversions.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekVispundLink.h"
#include "Textures/TolvekEnvironmentSettings.h"

namespace {

Orvex::Vector3f LinearColour(const CUlMpxContent& content, const wchar_t* name) {
  float c[3];
  TolvekVariantToColor3f(c, true, content.GetParameter(name));
  return Orvex::Vector3f(c[0], c[1], c[2]);
}

}  // namespace

CTolvekGlobalFogEnvironment::CTolvekGlobalFogEnvironment(ITolvekSceneServer* sceneServer)
    : CTolvekEnvironmentWrapper(sceneServer) {
  SetTypeId(TolvekPalvioContentType(L"palvio-global-fog"));
}

// Gives back only the background colour; the fog shader is released by the base destructor.
CTolvekGlobalFogEnvironment::~CTolvekGlobalFogEnvironment() { TolvekReleaseShader(Session(), m_pBackground); }

bool CTolvekGlobalFogEnvironment::Update(const CTolvekEnvironmentSettings& settings) {
  const CUlMpxEnvironment* environment = settings.Environment();
  if (environment == nullptr) return false;
  IShader* fog = GetAtmosphere();
  const bool made = SetToShader(Session(), fog, CQFTString(L"TolvekAtmosphereFog"));
  // Stored before the result is checked, so the member holds whatever SetToShader left in the
  // pointer even when it fails.
  SetAtmosphereMember(fog);
  if (!made) return false;
  // Must be read before the base Update, whose visit reaches SetDoAtmosphere. UpdateAtmosphere
  // gets there too, with no current settings.
  m_bFogOnBackground = environment->GetParameter(L"fog-background-on").AsBool();
  IShader::VisitorParameter visitor(this, &CTolvekGlobalFogEnvironment::VisitAtmosphereParameter);
  if (!VisitParametersWith(settings, *fog, visitor)) return false;
  return CTolvekEnvironmentWrapper::Update(settings);
}

bool CTolvekGlobalFogEnvironment::VisitAtmosphereParameter(const std::string& name, IParameter* parameter) {
  const CUlMpxEnvironment* environment = CurrentSettings() != nullptr ? CurrentSettings()->Environment() : nullptr;
  if (environment == nullptr || parameter == nullptr) return false;
  const auto value = [environment](const wchar_t* key) { return environment->GetParameter(key); };
  const auto length = [&](const wchar_t* key) { return TolvekModelLength(value(key), SceneServer()); };
  if (name == "m_vFogColor") return parameter->Set(LinearColour(*environment, L"fog-color"));
  if (name == "m_fNearPct") return parameter->Set(value(L"near-percent").AsFloat());
  if (name == "m_fFarPct") return parameter->Set(value(L"far-percent").AsFloat());
  // The span is worked out here from the two stored values: near 0.25 and far 0.75 give 0.5.
  if (name == "m_fFarMinusNearPct")
    return parameter->Set(value(L"far-percent").AsFloat() - value(L"near-percent").AsFloat());
  if (name == "m_fNearDist") return parameter->Set(static_cast<float>(length(L"near-range")));
  if (name == "m_fFarDist") return parameter->Set(static_cast<float>(length(L"far-range")));
  // Takes the same converted lengths as the near and far distances above, so the three inputs
  // agree.
  if (name == "m_fFarMinusNearDistInv")
    return parameter->Set(static_cast<float>(TolvekInverseSpan(length(L"near-range"), length(L"far-range"))));
  if (name == "m_iDoExponential") return parameter->Set(0);
  PrintError("Global Fog: Unknown shader parameter: " + name + "\n");
  return false;
}

bool CTolvekGlobalFogEnvironment::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (CurrentSettings() == nullptr || CurrentSettings()->Environment() == nullptr || parameter == nullptr) return false;
  bool result = false;
  if (VisitCommonSurfaceInput(name, parameter, result)) return result;
  // Reached because the common inputs leave this name to the subclass. UpdateTextures may later
  // replace what is set here.
  if (name == "m_rEnvironmentTexture") return SetBackground(parameter);
  PrintError("Global Fog: Unknown shader parameter: " + name + "\n");
  return false;
}

// Expects the caller to have checked the settings, the environment and the input, as
// VisitShaderParameter does.
bool CTolvekGlobalFogEnvironment::SetBackground(IParameter* input) {
  if (!SetToShader(Session(), m_pBackground, CQFTString(L"TextureConstantColor"))) return false;
  m_pBackground->SetParameter(nullptr, "m_vColor", LinearColour(*CurrentSettings()->Environment(), L"bg-color"));
  return input->Set(m_pBackground);
}

// The base would answer 1 for this fog; here the environment's own switch decides, so fog can be
// in the scene while the input is 0. For a different atmosphere, or none, the base rule holds.
bool CTolvekGlobalFogEnvironment::SetDoAtmosphere(IParameter* parameter) {
  IShader* atmosphere = SceneServer() != nullptr ? SceneServer()->Atmosphere() : nullptr;
  if (parameter != nullptr && atmosphere != nullptr && atmosphere->GetClassName() == "TolvekAtmosphereFog")
    return parameter->Set(m_bFogOnBackground ? 1 : 0);
  return CTolvekEnvironmentWrapper::SetDoAtmosphere(parameter);
}
