/*
 * Builds and feeds the outermost shader of a material: the root holds the coordinates shader,
 * which holds the material's surface. Create must succeed before Update does anything. Update
 * turns content fields into switches, then UpdateShared adds the scene's atmosphere, GI integrator
 * and render settings, and finally visits the root's inputs to fill the functors and report
 * unknown names. ApplyRenderSettings can also run alone, using the two-sided and faceted flags
 * remembered from the last update. Derived roots change which fields are read or how GI
 * multipliers pass.
 */
#include "Materials/TolvekRootComponent.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Vector.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekRenderSettings.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// The static null value lets callers read a row without testing for a missing document, and stays
// valid as a returned reference.
const CUlMpxVariant& DocumentValue(const CTolvekPelkDocumentData* data, Row row) {
  static const CUlMpxVariant null;
  return data != nullptr ? data->Value(row) : null;
}

}  // namespace

CTolvekRootComponent::CTolvekRootComponent(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}

// Needs the scene server and its session still alive. The root's inputs are walked while the root
// exists; the coordinates shader and own atmosphere are released separately because ReleaseVisitor
// skips the inputs holding them.
CTolvekRootComponent::~CTolvekRootComponent() {
  CTolvekPalvio* session = m_pSceneServer->GetSession();
  if (m_pRootShader != nullptr) {
    Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekRootComponent::ReleaseVisitor);
    m_pRootShader->VisitParameters(visitor);
    TolvekReleaseShader(session, m_pRootShader);
  }
  TolvekReleaseShader(session, m_pCoordinatesShader);
  TolvekReleaseShader(session, m_pOwnAtmosphere);
}

// If the second shader fails, the root stays in its member and the destructor gives it back.
bool CTolvekRootComponent::Create(const CUlMpxContent&) {
  CTolvekPalvio* session = m_pSceneServer->GetSession();
  if (!SetToShader(session, m_pRootShader, "SurfaceRoot")) return false;
  if (!SetToShader(session, m_pCoordinatesShader, "SurfaceMeshTextureCoords")) return false;
  m_pCoordinatesShader->SetCoord(nullptr, "m_vCoord", "Coord");
  CTolvekReleaseComponentDefaults(session).ReleaseComponentDefaults(m_pCoordinatesShader);
  return true;
}

void CTolvekRootComponent::SetInteger(const char* name, int value) {
  if (m_pRootShader != nullptr) m_pRootShader->SetParameter(nullptr, name, value);
}

bool CTolvekRootComponent::Update(const CUlMpxContent& content) {
  if (m_pRootShader == nullptr) return false;
  const CUlMpxVariant twoSided = content.GetParameter(GetTwoSidedName());
  // A missing field keeps the value of the previous update (true at first), unlike the two
  // switches below, which return to their defaults each time.
  if (!twoSided.IsNull()) m_bTwoSided = twoSided.AsBool();
  const CUlMpxVariant shadows = content.GetParameter(GetTransparentShadowsName());
  const bool transparentShadows = shadows.IsNull() ? true : shadows.AsBool();
  const CUlMpxVariant faceted = content.GetParameter(GetFacetedName());
  m_bFaceted = faceted.IsNull() ? false : faceted.AsBool();

  m_pRootShader->SetParameter(nullptr, "m_bConsiderOpacity", false);
  m_pRootShader->SetParameter(nullptr, "m_vObjectOpacity", Orvex::Vector3f(1.0f, 1.0f, 1.0f));
  m_pRootShader->SetParameter(nullptr, "m_bReceiveShadows", true);
  // -1 sets every bit of the mask.
  SetInteger("m_iRayClassVisMask", -1);
  return UpdateShared(content, transparentShadows ? 1 : 0);
}

bool CTolvekRootComponent::UpdateShared(const CUlMpxContent& content, int transparentShadows) {
  if (m_pRootShader == nullptr) return false;
  SetInteger("m_iDoTranspShadows", transparentShadows);
  SetInteger("m_iDoCaustics", 1);
  m_pRootShader->SetParameter(nullptr, "m_rSurfaceShader", m_pCoordinatesShader);
  SetAtmosphere(m_pSceneServer->Atmosphere());
  Orvex::Render::IIntegrator* integrator = m_pSceneServer->GetGIIntegrator();
  SetGIIntegrator(integrator != nullptr ? integrator->GetIntegratorShader() : nullptr);
  ApplyRenderSettings();
  // The content is lent only for the visit; ParameterVisitor returns false outside it, so no
  // pointer to the caller's content is left behind.
  m_pCurrentContent = &content;
  Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekRootComponent::ParameterVisitor);
  m_pRootShader->VisitParameters(visitor);
  m_pCurrentContent = nullptr;
  return true;
}

// Locks the document, then the render settings, and unlocks in reverse order. Both unlocks run
// even when a lock returned null, so an early return added between them would leave a lock held.
void CTolvekRootComponent::ApplyRenderSettings() {
  const CTolvekPelkDocumentData* document = m_pSceneServer->LockPelkDocumentData();
  const bool giOn = DocumentValue(document, Row::kGIOn).AsBool();
  SetMaxGIRays(DocumentValue(document, Row::kGISampleRate).AsInteger());
  const float multiplier = DocumentValue(document, Row::kGIMultiplier).AsFloat();
  // With GI off only sending stops: a multiplier of 1.5 gives send 0 and receive 1.5. The call is
  // virtual, so the utility root can substitute its own levels.
  SetGIMultipliers(giOn ? multiplier : 0.0f, multiplier);
  const int giDepth = giOn ? DocumentValue(document, Row::kGIBounces).AsInteger() : 0;
  if (m_pRootShader != nullptr) {
    // The threshold is a percentage: 5 becomes a minimum contribution of 0.05.
    m_pRootShader->SetParameter(nullptr, "m_fRayMinContrib",
                                DocumentValue(document, Row::kCutoffThreshold).AsFloat() / 100.0f);
  }
  SetInteger("m_iMaxRayDepthTotal", DocumentValue(document, Row::kDepthTotal).AsInteger());
  SetInteger("m_iMaxRayDepthReflect", DocumentValue(document, Row::kDepthReflected).AsInteger());
  SetInteger("m_iMaxRayDepthRefract", DocumentValue(document, Row::kDepthRefracted).AsInteger());
  SetInteger("m_iMaxRayDepthGI", giDepth);
  SetInteger("m_iMaxRayDepthShadow", 3);

  bool twoSided = false, faceted = m_bFaceted;
  if (const CTolvekRenderSettings* settings = m_pSceneServer->LockRenderSettings()) {
    // m_vFlag2 wins over both the material and the document's forced two-sidedness, while m_vFlag1
    // can only add faceting. Locals are used so that these overrides never change the material's
    // remembered flags.
    twoSided = settings->m_vFlag2.AsBool()
                   ? false
                   : (m_bTwoSided || DocumentValue(document, Row::kForce2Sided).AsBool());
    faceted = m_bFaceted || settings->m_vFlag1.AsBool();
  } else {
    twoSided = m_bTwoSided || DocumentValue(document, Row::kForce2Sided).AsBool();
  }
  SetTwoSided(twoSided);
  m_pSceneServer->UnlockRenderSettings();
  SetInteger("m_iDoFaceted", faceted ? 1 : 0);
  m_pSceneServer->UnlockPelkDocumentData();
}

void CTolvekRootComponent::SetAtmosphere(Orvex::Effects::IShader* atmosphere) {
  if (m_pRootShader == nullptr) return;
  if (atmosphere != nullptr) {
    m_pRootShader->SetParameter(nullptr, "m_rAtmosphereShader", atmosphere);
    // A null atmosphere supplied by the scene also switches the effect off, so the class name is
    // tested and not just the pointer.
    SetInteger("m_iDoAtmosphere", atmosphere->GetClassName() == "AtmosphereNull" ? 0 : 1);
    return;
  }
  // Made only when the scene has no atmosphere, and kept in a member for the destructor to
  // release.
  if (!SetToShader(m_pSceneServer->GetSession(), m_pOwnAtmosphere, "AtmosphereNull")) return;
  m_pRootShader->SetParameter(nullptr, "m_rAtmosphereShader", m_pOwnAtmosphere);
  SetInteger("m_iDoAtmosphere", 0);
}

void CTolvekRootComponent::SetGIMultipliers(float send, float receive) {
  if (m_pRootShader == nullptr) return;
  m_pRootShader->SetParameter(nullptr, "m_fGIReceiveMultiplier", receive);
  m_pRootShader->SetParameter(nullptr, "m_fGISendMultiplier", send);
}

// The material's surface goes one level down, leaving the root's own surface input on the
// coordinates shader. Before Create has made that shader the call has no effect.
void CTolvekRootComponent::SetSurfaceShader(Orvex::Effects::IShader* surface) {
  if (m_pCoordinatesShader != nullptr) m_pCoordinatesShader->SetParameter(nullptr, "m_rSurfaceShader", surface);
}

void CTolvekRootComponent::SetGIIntegrator(Orvex::Effects::IShader* integrator) {
  if (m_pRootShader != nullptr) m_pRootShader->SetParameter(nullptr, "m_rGIIntegrator", integrator);
}

void CTolvekRootComponent::SetMaxGIRays(int count) {
  Orvex::Render::IMgrIntegrators* integrators = m_pSceneServer->GetSession()->GetMgrIntegrators();
  Orvex::Render::IIntegrator* integrator = m_pSceneServer->GetGIIntegrator();
  // Sample planning needs both the manager and an integrator; the shader's ray count is set in
  // either case.
  if (integrators != nullptr && integrator != nullptr) integrators->RequestNumSamplesPerPass(integrator, count);
  SetInteger("m_iMaxGIRays", count);
}

void CTolvekRootComponent::SetTwoSided(bool twoSided) { SetInteger("m_iDoTwoSided", twoSided ? 1 : 0); }

bool CTolvekRootComponent::ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) {
  if (m_pCurrentContent == nullptr || parameter == nullptr) return false;
  // Inputs listed here are accepted without being touched, which keeps them out of the
  // unknown-parameter message. An input newly added to the root shader needs an entry here or a
  // branch below.
  static const char* const kAccepted[] = {
      "m_iDoTwoSided",      "m_iDoTranspShadows",    "m_iDoFaceted",          "m_rSurfaceShader",
      "m_rTransparencyAccumulator", "m_rAtmosphereShader", "m_iDoAtmosphere", "m_iMaxGIRays",
      "m_rGIIntegrator",    "m_fGIReceiveMultiplier", "m_fGISendMultiplier",  "m_iDoCaustics",
      "m_fRayMinContrib",   "m_iMaxRayDepthTotal",   "m_iMaxRayDepthReflect", "m_iMaxRayDepthRefract",
      "m_iMaxRayDepthGI",   "m_iMaxRayDepthShadow",  "m_bConsiderOpacity",    "m_vObjectOpacity",
      "m_bReceiveShadows",  "m_iRayClassVisMask"};
  for (const char* accepted : kAccepted)
    if (name == accepted) return true;
  if (name == "m_rPrologFunctor" || name == "m_rEpilogFunctor")
    return SetDefaultShader(m_pSceneServer->GetSession(), parameter, "FunctorNull", 0);
  m_pSceneServer->GetSession()->Print(CQFTString("Rootcomponent: Unknown shader parameter: ") + name.c_str() + "\n");
  return false;
}

// Goes depth first: a held shader's own inputs are released before the shader itself. The skipped
// names apply at every level, as the same visitor is used for nested shaders.
bool CTolvekRootComponent::ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) {
  if (parameter == nullptr) return true;
  if (name == "m_rSurfaceShader" || name == "m_rAtmosphereShader" || name == "m_rGIIntegrator" ||
      name == "m_rTransparencyAccumulator")
    return true;
  for (int k = 0; k < parameter->GetLength(); ++k) {
    Orvex::Effects::IShader* shader = nullptr;
    // The first index that cannot be read as a shader ends the loop, so inputs of other types are
    // passed over.
    if (!parameter->Get(shader, k)) break;
    if (shader == nullptr) continue;
    Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekRootComponent::ReleaseVisitor);
    shader->VisitParameters(visitor);
    TolvekReleaseShader(m_pSceneServer->GetSession(), shader);
    // Empties the slot so that the holder does not keep a shader already given back.
    parameter->Set(static_cast<Orvex::Effects::IShader*>(nullptr), k);
  }
  return true;
}

bool CTolvekBasicRootComponent::Update(const CUlMpxContent& content) {
  // Goes straight to UpdateShared, so the opacity, shadow-receiving and ray-class inputs set by
  // the base Update are not written. m_vFlag2 of the render settings can still make the result
  // one-sided.
  m_bTwoSided = true;
  return UpdateShared(content, 1);
}

bool CTolvekUtilityRootComponent::Update(const CUlMpxContent& content) {
  // Both levels must be set before the base Update, which reaches SetGIMultipliers through
  // ApplyRenderSettings and uses them there.
  m_fGISendLevel = content.GetParameter(GetGISendName()).AsBool() ? content.GetParameter(GetGISendLevelName()).AsFloat()
                                                                  : 0.0f;
  m_fGIReceiveLevel = content.GetParameter(GetGIReceiveName()).AsBool() ? 1.0f : 0.0f;
  if (!CTolvekRootComponent::Update(content)) return false;
  // Must follow the base Update, which has just written this input from the content's
  // transparent-shadows field.
  SetInteger("m_iDoTranspShadows", 1);
  return true;
}

void CTolvekUtilityRootComponent::SetGIMultipliers(float send, float receive) {
  // The incoming multipliers act only as gates and do not scale: a send of 0.5 with a level of 2
  // passes 2, and a send of 0 passes 0.
  CTolvekRootComponent::SetGIMultipliers(send > 0.0f ? m_fGISendLevel : 0.0f, receive > 0.0f ? m_fGIReceiveLevel : 0.0f);
}
