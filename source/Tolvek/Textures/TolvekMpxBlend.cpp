/*
 * Fills a "TextureMpxBlend" shader: the two blended entries come from the two-colour base, and
 * this class adds the mask. The mask is either the translated blend texture or a constant grey
 * made from the blend factor.
 */
#include "Textures/TolvekMpxBlend.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"

namespace {

// Follows the base's entries 0 and 1, so it relies on the constructor appending exactly one slot
// after them.
constexpr int kMaskEntry = 2;

}  // namespace

CTolvekMpxBlend::CTolvekMpxBlend(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidBlendTextureType);
  Children().Append(nullptr);  // 2: the blend texture's translator
}

CTolvekMpxBlend::~CTolvekMpxBlend() { TolvekReleaseShader(Session(), m_pConstantColorShader); }

bool CTolvekMpxBlend::CreateShader(const CUlMpxContent& content) { return CreateRootShader("TextureMpxBlend", content); }

bool CTolvekMpxBlend::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_rCoordGen") return SetCoordGen(content, parameter);
  if (name == "m_aTextures") return SetTextures(content, parameter);
  if (name == "m_rTextureMask") return SetTextureMask(content, parameter);
  return UnknownParameter(name);
}

bool CTolvekMpxBlend::SetTextureMask(const CUlMpxContent& content, IParameter* parameter) {
  IShader* current = nullptr;
  if (!parameter->Get(current)) return false;
  // A mask texture that is switched off, missing or failing is not an error; control falls through
  // to the constant factor.
  if (content.GetParameter(L"texture-on").AsBool()) {
    const CUlMpxContent* child = content.FindChild(L"blend-texture");
    if (child != nullptr && CUlMpxTexture::Cast(child) != nullptr &&
        SetTexture(SceneServer(), this, *child, false, false, &Children()[kMaskEntry]))
      return parameter->Set(Children()[kMaskEntry]->GetRootShader());
  }
  if (m_pConstantColorShader == nullptr && !SetToShader(Session(), m_pConstantColorShader, CQFTString(L"TextureConstantColor")))
    return false;
  const float factor = content.GetParameter(L"blend-factor").AsFloat();
  // The shader is created once but coloured on every call, so a changed factor takes effect: 0.25
  // becomes the grey (0.25, 0.25, 0.25).
  m_pConstantColorShader->SetParameter(nullptr, "m_vColor", Orvex::Vector3f(factor, factor, factor));
  return parameter->Set(m_pConstantColorShader);
}
