/*
 * Fills the inputs of the refraction probe shaders from a material's fields. The shared probe base
 * runs the update, and the shader visit comes back to ParameterVisitor once for an input, which
 * picks the setter by the input's name. Variants replace single setters or the glossy choice. The
 * simulated variant first builds a classic material and lends it to its visitor for the length of
 * one update, so its setters can fall back on that material.
 */
#include "Materials/TolvekRefractionComponent.h"

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/ITolvekSceneServer.h"
#include "Materials/TolvekComponentChannels.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Utilities/QFTServices.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;

namespace {

// Handed to the base constructor by every refraction component; it selects the specular and glossy
// probe shaders, the integrator's label and the two document rows.
const CTolvekProbeComponent::Direction kRefraction = {"RayProbeSpecularRefract", "RayProbeGlossyRefract",
                                                      "Glossy refraction integrator",
                                                      CTolvekPelkDocumentData::Row::kRefractions,
                                                      CTolvekPelkDocumentData::Row::kRefractionsGlossy};

}  // namespace

CTolvekRefractionComponent::CTolvekRefractionComponent(ITolvekSceneServer* sceneServer)
    : CTolvekProbeComponent(sceneServer, kRefraction) {}

// Works only while the base has a current content. The index is handled here; other names go to
// the shared inputs, then to the fixed decay.
bool CTolvekRefractionComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name == "m_fRefractIOR") return SetRefractIOR(*content, parameter);
  bool result = false;
  // The returned bool tells whether the name was taken, while result carries whether setting it
  // worked, so a recognised input that fails is not reported as unknown.
  if (VisitShared(name, parameter, result) || VisitFixedDecay(name, parameter, result)) return result;
  return Unknown("RefractionComponent", name);
}

bool CTolvekRefractionComponent::SetRefractIOR(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxVariant refract = content.GetParameter(GetRefractOnName());
  // An index of 1 lets rays pass unbent. A missing switch counts as on, so the index field is then
  // read.
  if (!refract.IsNull() && !refract.AsBool()) return parameter->Set(1.0f);
  return parameter->Set(content.GetParameter(GetIORName()).AsFloat());
}

bool CTolvekPAMRefractionComponent::SetFilterColor(const CUlMpxContent& content, IParameter* parameter) {
  (void)content;
  return SetDefaultShader(SceneServer()->GetSession(), parameter, "TextureWhite");
}

bool CTolvekPAMRefractionComponent::SetFocusTexture(const CUlMpxContent& content, IParameter* parameter) {
  // The field is a percentage: 60 becomes 0.6 in all four components.
  const float focus = content.GetParameter(GetGlossFocusName()).AsFloat() / 100.0f;
  return SetChannel(content, GetGlossFocusTextureName(), Vector4f(focus, focus, focus, focus), true, parameter);
}

bool CTolvekBasicRefractionComponent::WantsGlossy(const CUlMpxContent& content) {
  return content.GetParameter(L"transparency").AsDouble() < 0.0;
}

bool CTolvekBasicRefractionComponent::SetFilterColor(const CUlMpxContent& content, IParameter* parameter) {
  return TolvekSetConstantColorInput(SceneServer(), parameter, TolvekFieldColor3(content, GetFilterColorName()));
}

bool CTolvekBasicRefractionComponent::SetFocusTexture(const CUlMpxContent& content, IParameter* parameter) {
  const float focus = TolvekPiecewiseRamp(content.GetParameter(L"transparency").AsFloat(), 0.0f, 0.0f);
  return TolvekSetConstantColorInput(SceneServer(), parameter, Vector3f(focus, focus, focus));
}

bool CTolvekSimulatedRefractionComponent::Update(const CUlMpxContent& content) {
  // The material lives on this stack frame, so nothing may keep its address after
  // UpdateFromMaterial returns.
  KV_Material material;
  if (!TolvekSimulateMaterial(content, material)) return false;
  return UpdateFromMaterial(content, material);
}

bool CTolvekSimulatedRefractionComponent::UpdateFromMaterial(const CUlMpxContent& content,
                                                             const KV_Material& material) {
  const CUlMpxVariant amount = content.GetParameter(GetGlossFocusName());
  // Comparing 1 with 1 - amount moves the test away from zero: an amount of 0 compares 1 with 1
  // and is not glossy, 0.5 compares 1 with 0.5 and is.
  const bool glossy = !amount.IsNull() && !QFTIsFuzzyEqual(1.0, 1.0 - amount.AsDouble(), 3);
  // The visitor refuses to run without this pointer, so it must be set before UpdateProbes and
  // cleared after it.
  m_pMaterial = &material;
  const bool result = UpdateProbes(content, glossy);
  m_pMaterial = nullptr;
  return result;
}

bool CTolvekSimulatedRefractionComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || m_pMaterial == nullptr || parameter == nullptr) return false;
  // These names are tested before VisitShared so that the setters taking the material get them.
  if (name == "m_rFilterColor") return SetFilterColorFromMaterial(*content, *m_pMaterial, parameter);
  if (name == "m_rFocusTexture") return SetFocusTextureFromMaterial(*content, *m_pMaterial, parameter);
  if (name == "m_fRefractIOR") return SetRefractIORFromMaterial(*content, *m_pMaterial, parameter);
  bool result = false;
  if (VisitShared(name, parameter, result) || VisitFixedDecay(name, parameter, result)) return result;
  return Unknown("SimulatedRefractionComponent", name);
}

bool CTolvekSimulatedRefractionComponent::SetFilterColorFromMaterial(const CUlMpxContent& content,
                                                                     const KV_Material& material,
                                                                     IParameter* parameter) {
  return SetSimulatedFilter(content, material.m_transparent, parameter);
}

bool CTolvekSimulatedRefractionComponent::SetFocusTextureFromMaterial(const CUlMpxContent& content,
                                                                      const KV_Material&, IParameter* parameter) {
  return SetSimulatedFocus(content, parameter);
}

bool CTolvekSimulatedRefractionComponent::SetRefractIORFromMaterial(const CUlMpxContent& content,
                                                                    const KV_Material& material,
                                                                    IParameter* parameter) {
  // Bypasses SetRefractIOR, so no refract switch is consulted here.
  const CUlMpxVariant ior = content.GetParameter(GetIORName());
  return parameter->Set(ior.IsNull() ? static_cast<float>(material.m_index_of_refraction) : ior.AsFloat());
}
