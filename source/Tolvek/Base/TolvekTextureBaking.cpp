/*
 * Decides from an object's decals and mappings whether its textures must be baked, then has the
 * render kit bake one image per channel and swaps it into the material's slot. The loop over the
 * channels calls the single-channel bake, which repeats all its checks each time, so a channel
 * that cannot be baked does not stop the ones after it. The material is changed only once an image
 * exists.
 */
#include "Base/TolvekTextureBaking.h"

#include <memory>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/MpxTexture.h>

#include "Base/TolvekMpxEntryPoints.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekSceneCRC.h"

bool TolvekNeedsTextureBaking(const TolvekMpxEntryPointTable* entryPoints, const CUlvaneObject* object,
                              const CUlMpxContent* material) {
  (void)entryPoints, (void)material;
  if (object == nullptr) return false;
  if (TolvekDecalCRC(object) != 0) return true;
  const CUlMpxObjectDataAccess data(object);
  const std::vector<int> channels = data.GetUsedMappingChannels();
  // The number of channels decides before any mapping is read. Below this line there is at most
  // one channel, and a mapping that cannot be read does not ask for baking.
  if (channels.size() >= 2) return true;
  for (const int channel : channels) {
    KV_TextureMapping mapping;
    KV_Xform xform;
    if (data.Mapping(channel, mapping, xform) && !KV_TextureMapping::IsSimpleType(mapping.m_type)) return true;
  }
  return false;
}

bool TolvekObjectNeedsTextureBaking(const CUlvaneObject* object, const CUlMpxContent* material) {
  if (!TolvekNeedsTextureBaking(&TolvekMpxEntryPoints(), object, material)) return false;
  // Without a material the object's own need is the answer. Content that does not cast to a
  // material gives false, as there is no diffuse slot to fill.
  if (material == nullptr) return true;
  const CUlMpxMaterial* m = CUlMpxMaterial::Cast(material);
  return m != nullptr && !m->DiffuseTextureChildSlotName().empty();
}

namespace {

std::wstring MaterialSlot(const CUlMpxContent& content, int channel) {
  const CUlMpxMaterial* material = CUlMpxMaterial::Cast(&content);
  if (material == nullptr) return L"";
  switch (channel) {
    case 1: return material->DiffuseTextureChildSlotName();
    case 2: return material->BumpTextureChildSlotName();
    case 3: return material->TransparencyTextureChildSlotName();
    case 86: return material->EnvironmentTextureChildSlotName();
    default: return L"";
  }
}

// The render-kit material the object renders with has a texture in the slot.
bool ObjectMaterialHasSlot(const CUlvaneObject* object, const std::wstring& slot) {
  const CUlMpxContent* own = UlMpxFindContentInstance(CUlMpxObjectDataAccess(object).ObjectMaterial());
  return own != nullptr && own->FindChild(slot.c_str()) != nullptr;
}

}  // namespace

void TolvekBakeMaterialTexture(const CUlvaneObject* object, CUlMpxContent* material, int channel, int mappingChannel,
                               const CUlMpxMaterial* renderKitMaterial, const KV_Xform& objectToWorld) {
  if (material == nullptr) return;
  // The render kit answers its size only by being given a new one.
  const int size = UlMpxSetSimulatedTextureSize(512);
  // Puts the former size back at once. With 1024 set, the call above returns 1024 and leaves 512,
  // and this one restores 1024.
  UlMpxSetSimulatedTextureSize(size);
  const TolvekMpxEntryPointTable& entryPoints = TolvekMpxEntryPoints();
  if (!TolvekNeedsTextureBaking(&entryPoints, object, material)) return;
  std::wstring slot = MaterialSlot(*material, channel);
  // Content that names no slot for the channel gets a second chance through the helper's name; if
  // that is empty too, the channel is skipped.
  if (slot.empty()) {
    CQFTString name;
    slot = static_cast<const wchar_t*>(TolvekBakeSlotName(name, channel, *material));
  }
  if (slot.empty()) return;
  // For example, bump (2) without a render-kit material goes on only if the object's own material
  // has a child in that slot, while diffuse (1) passes in any case.
  if (channel != 1 && renderKitMaterial == nullptr && !ObjectMaterialHasSlot(object, slot)) return;
  if (entryPoints.bakeTexture == nullptr) return;
  KV_wString file;
  // Baking comes before the old child is deleted, so a failed bake leaves the material as it was.
  if (!entryPoints.bakeTexture(object, mappingChannel, channel, size, file, renderKitMaterial, &objectToWorld)) return;

  const CUlMpxSimulatedTexture simulated(file);
  if (material->FindChild(slot.c_str()) != nullptr && !material->DeleteChild(slot.c_str())) return;
  // The pointer owns the texture until AddChild succeeds; only then does release() leave it to the
  // material. If adding fails, it is deleted on return.
  std::unique_ptr<CUlMpxTexture> texture(UlMpxNewBasicTexture(simulated));
  if (!texture) return;
  texture->SetChildSlotName(slot.c_str());
  material->SetExtraRequirementParameter(CUlMpxContent::ParamNameFromChildSlotName(slot.c_str()).c_str(), L"texture-on",
                                         CUlMpxVariant(true), 2);
  if (material->AddChild(texture.get())) texture.release();
}

void TolvekBakeMaterialTextures(const CUlvaneObject* object, CUlMpxContent* material, int mappingChannel,
                                const CUlMpxMaterial* renderKitMaterial, const KV_Xform& objectToWorld) {
  for (const int channel : {1, 2, 3, 86})
    TolvekBakeMaterialTexture(object, material, channel, mappingChannel, renderKitMaterial, objectToWorld);
}
