/*
 * Puts a reflectivity shader of its own into the surface's reflect colour input and feeds it from
 * the content and from the velvet BRDF component. This takes two visits: the base Update handles
 * the surface, then Update visits the inputs of the reflectivity shader. The sheen inputs share
 * shaders that belong to the BRDF component, so the release visit leaves them alone. The
 * destructor empties the reflectivity shader before the base destructor releases the surface that
 * holds it.
 */
#include "Materials/TolvekPalvioPAMVelvet.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekRefractionComponent.h"
#include "Materials/TolvekVelvetBRDFComponent.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

constexpr const char* kReflectivity = "TolvekVelvetReflectivity";

}  // namespace

CTolvekPalvioPAMVelvet::CTolvekPalvioPAMVelvet(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekPalvioPAMDefault(sceneServer, owner) {
  ReplaceBRDFComponent(new CTolvekPAMBRDFVelvetComponent(sceneServer));
  ReplaceRefractionComponent(new CTolvekPAMVelvetRefractionComponent(sceneServer));
  m_typeId = TolvekPAMVelvetType();
}

// This body runs before the base destructors, while the surface and the BRDF component still
// exist. The class name is checked because the input may hold another shader, whose inputs are not
// this class's to release.
CTolvekPalvioPAMVelvet::~CTolvekPalvioPAMVelvet() {
  IShader* reflectivity = Reflectivity();
  if (reflectivity == nullptr || reflectivity->GetClassName() != kReflectivity) return;
  IShader::VisitorParameter visitor(this, &CTolvekPalvioPAMVelvet::ReflectivityReleaseVisitor);
  reflectivity->VisitParameters(visitor);
}

IShader* CTolvekPalvioPAMVelvet::Reflectivity() const {
  IShader* surface = m_pSurfaceShader;
  IParameter* input = surface != nullptr ? surface->GetParameter("m_rReflectColor") : nullptr;
  IShader* reflectivity = nullptr;
  if (input == nullptr || !input->Get(reflectivity)) return nullptr;
  return reflectivity;
}

// The base update comes first because the surface visit is what places the reflectivity shader,
// through SetReflectColorParameter.
bool CTolvekPalvioPAMVelvet::Update(const CUlMpxContent& content) {
  if (!CTolvekPalvioPAMDefault::Update(content)) return false;
  IShader* reflectivity = Reflectivity();
  if (reflectivity == nullptr) return false;
  m_pReflectivityContent = &content;
  IShader::VisitorParameter visitor(this, &CTolvekPalvioPAMVelvet::ReflectivityParameterVisitor);
  const bool visited = reflectivity->VisitParameters(visitor);
  // The content pointer is valid just for the visit. Clearing it makes a later call of the visitor
  // return false instead of using content that may be gone.
  m_pReflectivityContent = nullptr;
  return visited;
}

// Only the shader itself is placed here; its inputs wait for the second visit in Update, which is
// why the content is not read.
bool CTolvekPalvioPAMVelvet::SetReflectColorParameter(const CUlMpxContent&, IParameter* parameter) {
  IShader* shader = nullptr;
  if (!parameter->Get(shader)) return false;
  if (!SetToShader(SceneServer()->GetSession(), shader, kReflectivity)) return false;
  return parameter->Set(shader);
}

bool CTolvekPalvioPAMVelvet::ReflectivityParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = m_pReflectivityContent;
  if (content == nullptr || parameter == nullptr) return false;
  // The qualified call skips this class's override, which would put a reflectivity shader into the
  // base reflectivity input instead of the colour channel.
  if (name == "m_rBaseReflectivity") return CTolvekPalvioPAMDefault::SetReflectColorParameter(*content, parameter);
  if (name == "m_iLockToSheen")
    return parameter->Set(content->GetParameter(L"ams-velvet-lock-to-sheen-on").AsBool() ? 1 : 0);
  if (name == "m_rBackscatter") return SetSheenBackscatterParameter(*content, parameter);
  if (name == "m_rEdginess") return SetSheenEdginessParameter(*content, parameter);
  if (name == "m_rRoughness") return SetSheenRoughnessParameter(*content, parameter);
  return UnknownInput("PalvioVelvet", name);
}

// The member pointer picks which of the component's shaders to share. If the BRDF component is not
// the velvet one, or has no such shader, the result is false and the input is not changed.
bool CTolvekPalvioPAMVelvet::SetSheenShader(SheenShader which, IParameter* parameter) {
  const auto* velvet = dynamic_cast<const CTolvekPAMBRDFVelvetComponent*>(GetBRDFComponent());
  IShader* shader = velvet != nullptr ? (velvet->*which)() : nullptr;
  return shader != nullptr && parameter->Set(shader);
}

bool CTolvekPalvioPAMVelvet::SetSheenBackscatterParameter(const CUlMpxContent&, IParameter* parameter) {
  return SetSheenShader(&CTolvekPAMBRDFVelvetComponent::GetBackscatterShader, parameter);
}

bool CTolvekPalvioPAMVelvet::SetSheenEdginessParameter(const CUlMpxContent&, IParameter* parameter) {
  return SetSheenShader(&CTolvekPAMBRDFVelvetComponent::GetEdginessShader, parameter);
}

bool CTolvekPalvioPAMVelvet::SetSheenRoughnessParameter(const CUlMpxContent&, IParameter* parameter) {
  return SetSheenShader(&CTolvekPAMBRDFVelvetComponent::GetRoughnessShader, parameter);
}

// The three sheen inputs are passed over because the BRDF component owns their shaders; releasing
// them here as well would give them back twice. Returning true lets the visit go on to the next
// input.
bool CTolvekPalvioPAMVelvet::ReflectivityReleaseVisitor(const std::string& name, IParameter* parameter) {
  if (parameter == nullptr || name == "m_rBackscatter" || name == "m_rEdginess" || name == "m_rRoughness") return true;
  ReleaseInputShaders(parameter);
  return true;
}
