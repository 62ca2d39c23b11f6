/*
 * Keeps up to three ray probes and hands out the one the mode selects. Create makes the null probe
 * and the integrator, Update makes the others as needed and runs the derived class's visitor over
 * the inputs of each probe that exists. Update sets the mode from the material alone;
 * ApplyRenderSettings then decides it again from the document switches, so it has to follow Update
 * to have effect. The content is held only during the visit.
 */
#include "Materials/TolvekProbeComponent.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Textures/TolvekTexture.h"
#include "Utilities/QFTString.h"

using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// A missing document counts as every switch off, which makes ApplyRenderSettings fall back to the
// null probe.
bool DocumentFlag(const CTolvekPelkDocumentData* data, CTolvekPelkDocumentData::Row row) {
  return data != nullptr && data->Value(row).AsBool();
}

// The glossy integrator's shader belongs to the integrator manager.
const char* const kProbeKeeps[] = {"m_rGlossyIntegrator", nullptr};

}  // namespace

// Probes go first, since they refer to the channels and the integrator's shader released further
// down. Each probe's channels are given back before the probe itself, and the integrator input is
// excepted because the manager owns that shader.
CTolvekProbeComponent::~CTolvekProbeComponent() {
  CTolvekPalvio* session = m_pSceneServer->GetSession();
  for (IShader** probe : {&m_pNullProbe, &m_pSpecularProbe, &m_pGlossyProbe}) {
    if (*probe == nullptr) continue;
    TolvekReleaseHeldChannels(m_pSceneServer, *probe, kProbeKeeps);
    TolvekReleaseShader(session, *probe);
  }
  delete m_pFilterColorTexture;
  m_pFilterColorTexture = nullptr;
  delete m_pFocusTexture;
  m_pFocusTexture = nullptr;
  Orvex::Render::IMgrIntegrators* integrators = session->GetMgrIntegrators();
  if (m_pGlossyIntegrator != nullptr && integrators != nullptr) integrators->ReleaseIntegrator(m_pGlossyIntegrator);
  m_pGlossyIntegrator = nullptr;
}

IShader* CTolvekProbeComponent::GetProbe(int mode) const {
  switch (mode) {
    case 0: return m_pNullProbe;
    case 1: return m_pSpecularProbe;
    case 2: return m_pGlossyProbe;
    default: return nullptr;
  }
}

// The answer follows the mode, so a pointer fetched before Update or ApplyRenderSettings may not
// be the selected probe afterwards.
IShader* CTolvekProbeComponent::GetShader() { return GetProbe(m_iProbeMode); }

bool CTolvekProbeComponent::Create(const CUlMpxContent&) {
  CTolvekPalvio* session = m_pSceneServer->GetSession();
  SetToShader(session, m_pNullProbe, "RayProbeNull");
  m_iProbeMode = 0;
  // A repeated Create keeps the integrator it has; acquiring again would overwrite the only
  // pointer through which the first can be released.
  if (m_pGlossyIntegrator != nullptr) return true;
  Orvex::Render::IMgrIntegrators* integrators = session->GetMgrIntegrators();
  if (integrators == nullptr) return false;
  m_pGlossyIntegrator = integrators->AcquireIntegrator(Orvex::Render::IMgrIntegrators::kIntegrator_VariableAngle);
  if (m_pGlossyIntegrator == nullptr) return false;
  m_pGlossyIntegrator->SetName(m_direction.integratorName);
  return true;
}

// The class name counts only when the probe is first made; an existing probe is kept as it is.
bool CTolvekProbeComponent::MakeProbe(IShader*& probe, const char* className) {
  if (probe != nullptr) return true;
  return TolvekUseShaderClass(m_pSceneServer, probe, className);
}

bool CTolvekProbeComponent::WantsGlossy(const CUlMpxContent& content) {
  return content.GetParameter(GetGlossyOnName()).AsBool();
}

bool CTolvekProbeComponent::Update(const CUlMpxContent& content) { return UpdateProbes(content, WantsGlossy(content)); }

bool CTolvekProbeComponent::UpdateProbes(const CUlMpxContent& content, bool glossy) {
  if (!MakeProbe(m_pSpecularProbe, m_direction.specularClass)) return false;
  // The specular state is set before the glossy probe is tried, so if that cannot be made the
  // component stays at mode 1 with no glossy wish recorded.
  m_bGlossyWanted = false;
  m_iProbeMode = 1;
  if (glossy) {
    if (!MakeProbe(m_pGlossyProbe, m_direction.glossyClass)) return false;
    m_bGlossyWanted = true;
    m_iProbeMode = 2;
  }
  // The content is borrowed from the caller and cleared after the visit, on failure too, so no
  // visitor can later read one that is gone.
  m_pCurrentContent = &content;
  const bool result = VisitProbes();
  m_pCurrentContent = nullptr;
  return result;
}

// ParameterVisitor is virtual, so the member pointer reaches the derived class's version. A glossy
// probe made earlier is still refilled when the material no longer wants it.
bool CTolvekProbeComponent::VisitProbes() {
  IShader::VisitorParameter visitor(this, &CTolvekProbeComponent::ParameterVisitor);
  for (IShader* probe : {m_pNullProbe, m_pSpecularProbe, m_pGlossyProbe})
    if (probe != nullptr && !probe->VisitParameters(visitor)) return false;
  return true;
}

// Only selects among probes and makes none. The material's wish is kept apart in m_bGlossyWanted,
// so turning glossy rays off gives mode 1 and turning them on again gives mode 2 without another
// Update. With every switch on but no glossy wish, the mode is 1.
void CTolvekProbeComponent::ApplyRenderSettings() {
  const CTolvekPelkDocumentData* document = m_pSceneServer->LockPelkDocumentData();
  if (!DocumentFlag(document, Row::kSecondaryEffects) || !DocumentFlag(document, m_direction.enabled))
    m_iProbeMode = 0;
  else if (!DocumentFlag(document, m_direction.glossy))
    m_iProbeMode = 1;
  else
    m_iProbeMode = m_bGlossyWanted ? 2 : 1;
  // Every branch above must arrive here, as the document data was locked at the start; an early
  // return would leave it locked.
  m_pSceneServer->UnlockPelkDocumentData();
}

// The return value says whether the name was handled, the result whether filling it worked; a
// declined name leaves the result untouched. The current content is used without a check, so
// visitors test it before calling.
bool CTolvekProbeComponent::VisitShared(const std::string& name, IParameter* parameter, bool& result) {
  const CUlMpxContent& content = *m_pCurrentContent;
  if (name == "m_rFilterColor") {
    result = SetFilterColor(content, parameter);
  } else if (name == "m_rFocusTexture") {
    result = SetFocusTexture(content, parameter);
  } else if (name == "m_rGlossyIntegrator") {
    result = SetGlossyIntegrator(content, parameter);
  } else if (name == "m_iMaxSamplesPerShade") {
    parameter->Set(1);
    result = true;
  } else if (name == "m_rFocusRemap") {
    result = SetFocusRemap(content, parameter);
  } else {
    return false;
  }
  return true;
}

bool CTolvekProbeComponent::VisitFixedDecay(const std::string& name, IParameter* parameter, bool& result) {
  if (name == "m_bDoDecay") {
    result = parameter->Set(false);
  } else if (name == "m_fMaxDistance") {
    result = parameter->Set(1.0f);
  } else if (name == "m_hDecayPrefixPrim") {
    result = SetEnvironmentPrimitive(parameter);
  } else {
    return false;
  }
  return true;
}

// Only a null field falls back to the classic colour; a field that holds black is used as black.
bool CTolvekProbeComponent::SetSimulatedFilter(const CUlMpxContent& content, const KV_Color& classic,
                                               IParameter* parameter) {
  const Orvex::Vector3f colour = content.GetParameter(GetFilterColorName()).IsNull()
                                     ? TolvekLegacyColor3(classic)
                                     : TolvekFieldColor3(content, GetFilterColorName());
  return TolvekSetConstantColorInput(m_pSceneServer, parameter, colour);
}

// An amount of 0 gives focus 1, 0.5 gives 0.75 and 1 gives 0. A missing field gives 1, the same as
// an amount of 0.
bool CTolvekProbeComponent::SetSimulatedFocus(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxVariant amount = content.GetParameter(GetGlossFocusName());
  const float a = amount.AsFloat();
  const float focus = amount.IsNull() ? 1.0f : 1.0f - a * a;
  return TolvekSetConstantColorInput(m_pSceneServer, parameter, Orvex::Vector3f(focus, focus, focus));
}

// The false is meant to be returned by the visitor, which ends the visit, so an unknown input
// makes Update fail as well as being printed.
bool CTolvekProbeComponent::Unknown(const char* owner, const std::string& name) const {
  m_pSceneServer->GetSession()->Print(CQFTString(owner) + "::ParameterVisitor: Unknown shader parameter: " +
                                      name.c_str() + "\n");
  return false;
}

// Each of the two channels has its own texture translator, handed over by address so that it can
// be kept between updates.
bool CTolvekProbeComponent::SetChannel(const CUlMpxContent& content, const wchar_t* childSlot, const Vector4f& value,
                                       bool focus, IParameter* parameter) {
  return TolvekSetChannelInput(m_pSceneServer, content, childSlot, value,
                               focus ? &m_pFocusTexture : &m_pFilterColorTexture, parameter);
}

bool CTolvekProbeComponent::SetFilterColor(const CUlMpxContent& content, IParameter* parameter) {
  return SetChannel(content, GetFilterColorTextureName(), TolvekFieldColor4(content, GetFilterColorName()), false,
                    parameter);
}

bool CTolvekProbeComponent::SetFocusTexture(const CUlMpxContent& content, IParameter* parameter) {
  const float focus = content.GetParameter(GetGlossFocusName()).AsFloat();
  return SetChannel(content, GetGlossFocusTextureName(), Vector4f(focus, focus, focus, focus), true, parameter);
}

bool CTolvekProbeComponent::SetGlossyIntegrator(const CUlMpxContent&, IParameter* parameter) {
  // Without an integrator the input stays as it is and the visit goes on, since this still counts
  // as success.
  if (m_pGlossyIntegrator != nullptr) parameter->Set(m_pGlossyIntegrator->GetIntegratorShader());
  return true;
}

bool CTolvekProbeComponent::SetFocusRemap(const CUlMpxContent&, IParameter* parameter) {
  IShader* remap = nullptr;
  if (!parameter->Get(remap)) return false;
  if (remap != nullptr && remap->GetClassName() == "RemapFloatNull") return true;
  // The input is emptied before the old remap is exchanged, so it does not refer to it meanwhile
  // and stays empty if no new one can be made.
  parameter->Set(static_cast<IShader*>(nullptr));
  if (!TolvekUseShaderClass(m_pSceneServer, remap, "RemapFloatNull")) return false;
  parameter->Set(remap);
  return true;
}

bool CTolvekProbeComponent::SetEnvironmentPrimitive(IParameter* parameter) {
  Orvex::Entities::DefaultPrimitive* environment = m_pSceneServer->GetEnvironmentPrimitive();
  if (environment == nullptr) return true;
  return parameter->Set(environment->GetPrimitiveHandle());
}
