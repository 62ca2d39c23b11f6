/*
 * Turns a shine value, a colour and a gloss into a highlight shader. The two Update methods differ
 * only in where they read these values; both end in Apply, which picks the shader class and then
 * visits its inputs, with the values lent to Visit through member pointers. Create makes nothing,
 * so GetShader returns null until an update has made the shader.
 */
#include "Materials/TolvekBasicHighlightComponent.h"

#include <algorithm>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Utilities/QFTString.h"

using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

CTolvekShineHighlight::~CTolvekShineHighlight() {
  if (m_pHighlightShader == nullptr) return;
  TolvekReleaseHeldChannels(m_pSceneServer, m_pHighlightShader);
  TolvekReleaseShader(m_pSceneServer->GetSession(), m_pHighlightShader);
}

// The shine itself only chooses the class; width and strength come from the gloss. A changed class
// can replace the shader, so callers should fetch it again after an update.
bool CTolvekShineHighlight::Apply(float shine, const Vector3f& colour, const Vector3f& gloss, const char* owner) {
  if (!TolvekUseShaderClass(m_pSceneServer, m_pHighlightShader, shine > 0.0f ? "BRDFPhong" : "BRDFNull"))
    return false;
  // These point at the caller's values, which may be temporaries that live only until Apply
  // returns, so they are cleared after the visit.
  m_pColour = &colour;
  m_pGloss = &gloss;
  m_pOwner = owner;
  IShader::VisitorParameter visitor(this, &CTolvekShineHighlight::Visit);
  const bool result = m_pHighlightShader->VisitParameters(visitor);
  m_pColour = m_pGloss = nullptr;
  m_pOwner = nullptr;
  return result;
}

bool CTolvekShineHighlight::Visit(const std::string& name, IParameter* parameter) {
  if (m_pColour == nullptr || parameter == nullptr) return false;
  if (name == "m_rColor") return TolvekSetConstantColorInput(m_pSceneServer, parameter, *m_pColour);
  if (name == "m_rGloss") return TolvekSetConstantColorInput(m_pSceneServer, parameter, *m_pGloss);
  if (name == "m_fSpecularSoften") return parameter->Set(0.1f);
  // Only the gain is clamped; the gloss input gets the value as given. A gloss of 0.4 gives a gain
  // of 0.2, and 1.5 gives 0.5.
  if (name == "m_fSpecularGain") return parameter->Set(kFullGain * std::clamp(m_pGloss->x, 0.0f, 1.0f));
  m_pSceneServer->GetSession()->Print(CQFTString(m_pOwner) + "::ParameterVisitor: Unknown shader parameter: " +
                                      name.c_str() + "\n");
  return false;
}

bool CTolvekBasicHighlightComponent::Update(const CUlMpxContent& content) {
  const float shine = content.GetParameter(GetShineName()).AsFloat();
  return Apply(shine, TolvekFieldColor3(content, GetSpecularName()), Vector3f(shine, shine, shine),
               "BasicHighlightComponent");
}

bool CTolvekSimulatedHighlightComponent::Update(const CUlMpxContent& content) {
  KV_Material material;
  if (!TolvekSimulateMaterial(content, material)) return false;
  return UpdateFromMaterial(content, material);
}

// Shine and colour fall back to the classic material independently. A rich shine serves as both
// shine and gloss, so 0.3 gives a gloss of 0.3 and a gain of 0.15. A classic shine is first
// divided by its maximum, so 5 of 255 gives a gloss of about 0.02.
bool CTolvekSimulatedHighlightComponent::UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material) {
  const CUlMpxVariant richShine = content.GetParameter(L"mpx_richsim_shine");
  const float shine = richShine.IsNull() ? static_cast<float>(material.Shine()) : richShine.AsFloat();
  const float gloss = richShine.IsNull() ? static_cast<float>(material.Shine() / KV_Material::MaxShine) : shine;
  const Vector3f colour = content.GetParameter(L"mpx_richsim_specular").IsNull()
                              ? TolvekLegacyColor3(material.Specular())
                              : TolvekFieldColor3(content, L"mpx_richsim_specular");
  return Apply(shine, colour, Vector3f(gloss, gloss, gloss), "SimulatedHighlightComponent");
}
