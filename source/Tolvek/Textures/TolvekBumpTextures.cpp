/*
 * Feeds two bump shaders from the texture in a content's "map" slot. CreateShader picks the root
 * shader by name, and VisitShaderParameter routes each input it knows to a setter and leaves other
 * names to UnknownParameter. Both classes fill their source input through SetSourceParameter,
 * which translates the slot's texture into child entry 0 or else hands over a black shader that
 * the object keeps until its destruction.
 */
#include "Textures/TolvekBumpTextures.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekBumpCoordinates.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTextureTypes.h"

namespace {

const wchar_t kSourceSlot[] = L"map";

// The source texture when the "map" slot holds a texture switched on.
const CUlMpxContent* EnabledSource(const CUlMpxContent& content) {
  const CUlMpxContent* child = content.FindChild(kSourceSlot);
  if (child == nullptr || CUlMpxTexture::Cast(child) == nullptr) return nullptr;
  // The switch is read from the parent content, under the parameter name that belongs to the slot,
  // and not from the child itself.
  const std::wstring parameter = CUlMpxContent::ParamNameFromChildSlotName(kSourceSlot);
  const CUlMpxVariant on = content.GetExtraRequirementParameter(parameter.c_str(), L"texture-on");
  return on.AsBool() ? child : nullptr;
}

}  // namespace

CTolvekSourcedTexture::CTolvekSourcedTexture(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  // Reserves entry 0, empty at first. SetSourceParameter takes the address of that entry without
  // checking the size, so it has to exist before a source is set.
  Children().Append(nullptr);
}

CTolvekSourcedTexture::~CTolvekSourcedTexture() { TolvekReleaseShader(Session(), m_pFallbackShader); }

bool CTolvekSourcedTexture::SetSourceParameter(const CUlMpxContent& content, IParameter* parameter) {
  if (parameter == nullptr) return false;
  if (const CUlMpxContent* source = EnabledSource(content)) {
    // Only a successful translation ends here; a failed one drops through to the black shader,
    // just like a missing source.
    if (SetTexture(SceneServer(), this, *source, false, false, &Children()[0]))
      return parameter->Set(Children()[0]->GetRootShader());
  }
  if (!SetToShader(Session(), m_pFallbackShader, "TextureBlack")) return false;
  return parameter->Set(m_pFallbackShader);
}

CTolvekAnalyticBump::CTolvekAnalyticBump(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekSourcedTexture(sceneServer, parent) {
  SetTypeId(TolvekAnalyticBumpTextureType());
}

bool CTolvekAnalyticBump::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureAnalyticBump", content);
}

bool CTolvekAnalyticBump::Update(const CUlMpxContent& content) {
  // The binder ignores a null root shader, so no check is needed before it.
  TolvekBindBumpCoordinates(Session(), RootShader());
  return CTolvekTexture::Update(content);
}

bool CTolvekAnalyticBump::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  if (name == "m_rCoordGen") return SetCoordGen(*CurrentContent(), parameter);
  if (name == "m_rSource") return SetSourceParameter(*CurrentContent(), parameter);
  if (name == "m_fAmount") return SetAmountParameter(*CurrentContent(), parameter);
  return UnknownParameter(name);
}

bool CTolvekAnalyticBump::SetAmountParameter(const CUlMpxContent& content, IParameter* parameter) {
  return parameter != nullptr && parameter->Set(content.GetParameter(L"displace-amount").AsFloat());
}

CTolvekNormalMap::CTolvekNormalMap(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekSourcedTexture(sceneServer, parent) {
  SetTypeId(TolvekNormalMapTextureType());
}

bool CTolvekNormalMap::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureNormalMap", content);
}

bool CTolvekNormalMap::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  if (name == "m_rSource") return SetSourceParameter(*CurrentContent(), parameter);
  return UnknownParameter(name, L"Texture: Unknown shader parameter: ");
}
