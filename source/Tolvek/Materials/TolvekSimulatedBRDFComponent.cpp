/*
 * Drives the shared BRDF update from a classic material record. Update makes the record itself,
 * while UpdateFromMaterial takes one that the caller already has; both end in the base class's
 * update. The record reaches ParameterVisitor through m_pMaterial, which is set only for the
 * length of that call.
 */
#include "Materials/TolvekSimulatedBRDFComponent.h"

#include <string>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekComponentChannels.h"
#include "Textures/TolvekMaterialHelpers.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

bool CTolvekSimulatedBRDFComponent::Update(const CUlMpxContent& content) {
  KV_Material material;
  if (!TolvekSimulateMaterial(content, material)) return false;
  return UpdateFromMaterial(content, material);
}

bool CTolvekSimulatedBRDFComponent::UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material) {
  if (!UseClass("BRDFLambert")) return false;
  // The visitor receives just a name and an input, so the record has to travel through this
  // member. Clearing it afterwards matters because the record may be a local of the caller, as it
  // is in Update.
  m_pMaterial = &material;
  // The qualified call is needed: a plain Update would come back to this class, simulate again and
  // recurse without end.
  const bool result = CTolvekBRDFComponent::Update(content);
  m_pMaterial = nullptr;
  return result;
}

bool CTolvekSimulatedBRDFComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || m_pMaterial == nullptr || parameter == nullptr) return false;
  if (name == "m_rColor") return SetColorFromMaterial(*content, *m_pMaterial, parameter);
  return Unknown("SimulatedBRDFComponent", name);
}

bool CTolvekSimulatedBRDFComponent::SetColorFromMaterial(const CUlMpxContent& content, const KV_Material& material,
                                                         IParameter* parameter) {
  // The content's own field wins and keeps its alpha; the record's diffuse colour is used only
  // when the field is null, with alpha 1.
  Vector4f colour;
  if (content.GetParameter(GetColorName()).IsNull()) {
    const Vector3f diffuse = TolvekLegacyColor3(material.Diffuse());
    colour = Vector4f(diffuse.x, diffuse.y, diffuse.z, 1.0f);
  } else {
    colour = TolvekFieldColor4(content, GetColorName());
  }
  // Starts from the shader the input holds now, which the helper may replace through the pointer
  // before it is set back.
  IShader* shader = nullptr;
  if (parameter == nullptr || !parameter->Get(shader)) return false;
  const CUlMpxMaterial* host = CUlMpxMaterial::Cast(&content);
  // A content that is not a host material has no slot name of its own to give, so "bitmap-texture"
  // stands in.
  const std::wstring slot = host != nullptr ? host->DiffuseTextureChildSlotName() : std::wstring(L"bitmap-texture");
  if (!SetColorOrTextureWithFallback(SceneServer(), content, material, slot.c_str(), colour, KV_Texture::bitmap_texture,
                                     false, false, ColorTextureSlot(), &shader))
    return false;
  return parameter->Set(shader);
}
