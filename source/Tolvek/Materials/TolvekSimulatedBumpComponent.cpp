/*
 * Chooses a bump texture and its strength, then connects them to a bump shader. UpdateFromMaterial
 * first settles the texture, the on flag and the amount, then brings the texture wrapper in line
 * with them, and only then sets up the shader. ParameterVisitor supplies the source and the amount
 * during the visit, using the wrapper and m_fAmount prepared before it. Without a usable texture,
 * or when the visit fails, the component ends with UseNoBump.
 */
#include "Materials/TolvekSimulatedBumpComponent.h"

#include <memory>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Materials/TolvekComponentChannels.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Utilities/QFTString.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

bool CTolvekSimulatedBumpComponent::Update(const CUlMpxContent& content) {
  KV_Material material;
  if (!TolvekSimulateMaterial(content, material)) return false;
  return UpdateFromMaterial(content, material);
}

bool CTolvekSimulatedBumpComponent::UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material) {
  const CUlMpxMaterial* host = CUlMpxMaterial::Cast(&content);
  const std::wstring slot = host != nullptr ? host->BumpTextureChildSlotName() : std::wstring();
  const CUlMpxContent* child = slot.empty() ? nullptr : content.FindChild(slot.c_str());
  // A child that is not a texture counts as an empty slot, so the record's bump texture gets its
  // chance.
  if (child != nullptr && CUlMpxTexture::Cast(child) == nullptr) child = nullptr;

  // A texture made from the classic record lives only for this update.
  std::unique_ptr<CUlMpxTexture> temporary;
  const CUlMpxContent* texture = child;
  bool on = false;
  float amount = 0.0f;
  // A texture in the slot decides alone: if it is off, the record's texture is not tried. A
  // missing percentage gives 0 and a missing flag means off; a percentage of 30 gives 0.3.
  if (child != nullptr) {
    const std::wstring parameter = CUlMpxContent::ParamNameFromChildSlotName(slot.c_str());
    const CUlMpxVariant percent = content.GetExtraRequirementParameter(parameter.c_str(), L"texture-amount");
    const CUlMpxVariant enabled = content.GetExtraRequirementParameter(parameter.c_str(), L"texture-on");
    amount = percent.IsNull() ? 0.0f : percent.AsFloat() / 100.0f;
    on = !enabled.IsNull() && enabled.AsBool();
  } else {
    const int index = material.FindTexture(KV_Texture::bump_texture);
    // A negative index means the record has no bump texture, which leaves on false and texture
    // null.
    if (index >= 0) {
      const KV_Texture& legacy = material.m_textures[index];
      on = legacy.m_bOn;
      amount = static_cast<float>(legacy.m_blend_constant_A);
      temporary.reset(UlMpxNewBasicTexture(CUlMpxSimulatedTexture(legacy.m_image_file_name.Array(),
                                                                  CUlMpxTexture::mapping_channel, on, amount)));
      texture = temporary.get();
    }
  }
  if (on && texture != nullptr) {
    SetTexture(SceneServer(), this, *texture, false, false, &TextureWrapper());
  } else {
    // TextureWrapper returns a reference to the stored pointer, so it must be cleared after the
    // delete; the test below and later updates read it again.
    delete TextureWrapper();
    TextureWrapper() = nullptr;
  }
  temporary.reset();
  if (TextureWrapper() == nullptr) return UseNoBump();

  m_fAmount = amount;
  if (UseOwnShader()) return true;
  if (!MakeAnalyticBump()) return false;
  // Both pointers refer to the caller's objects, so they are cleared right after the visit,
  // whether it succeeded or not.
  m_pCurrentContent = &content;
  m_pCurrentMaterial = &material;
  IShader::VisitorParameter visitor(this, &CTolvekSimulatedBumpComponent::ParameterVisitor);
  const bool visited = VisitAnalyticBump(visitor);
  m_pCurrentContent = nullptr;
  m_pCurrentMaterial = nullptr;
  return visited || UseNoBump();
}

bool CTolvekSimulatedBumpComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  if (m_pCurrentContent == nullptr || m_pCurrentMaterial == nullptr || parameter == nullptr) return false;
  if (name == "m_rSource") return TextureWrapper() != nullptr && parameter->Set(TextureWrapper()->GetRootShader());
  // With a slot percentage of 30, m_fAmount is 0.3 and the shader receives 0.06.
  if (name == "m_fAmount") return parameter->Set(m_fAmount / 5.0f);
  SceneServer()->GetSession()->Print(
      CQFTString("SimulatedBumpComponent::ParameterVisitor: Unknown shader parameter: ") + name.c_str() + "\n");
  return false;
}
