#pragma once
// Baking material textures that the renderer cannot map itself (decals,
// several mapping channels, mappings it does not evaluate) into images
// through the render kit, put back into the material as basic textures.

#include <ulvane/KvXform.h>

struct TolvekMpxEntryPointTable;
class CUlMpxContent;
class CUlMpxMaterial;
class CUlvaneObject;

// True for an object with decals, with two or more mapping channels, or with
// a readable mapping whose type is not one of 0 to 6. The table and the
// material are not consulted.
bool TolvekNeedsTextureBaking(const TolvekMpxEntryPointTable* entryPoints, const CUlvaneObject* object,
                              const CUlMpxContent* material);
// The object needs baking, and the material (when given) has a diffuse slot.
bool TolvekObjectNeedsTextureBaking(const CUlvaneObject* object, const CUlMpxContent* material);

// Bakes one channel (1 diffuse, 2 bump, 3 transparency, 86 environment) of
// the material over the object with the render kit's MPX_BakeTexture at the
// render kit's simulated-texture size, and puts the image into the
// channel's slot of the material as a basic texture with "texture-on" set.
// `mappingChannel` goes to the render kit as it is; `objectToWorld` is
// where the object is drawn (inside block instances, their composed
// transform), so that world projections bake what that occurrence shows.
// Without a render-kit material, channels other than the diffuse one are
// baked only when the object's own render-kit material has a texture in
// that slot.
void TolvekBakeMaterialTexture(const CUlvaneObject* object, CUlMpxContent* material, int channel, int mappingChannel,
                               const CUlMpxMaterial* renderKitMaterial, const KV_Xform& objectToWorld);
// Channels 1, 2, 3 and 86, in that order.
void TolvekBakeMaterialTextures(const CUlvaneObject* object, CUlMpxContent* material, int mappingChannel,
                                const CUlMpxMaterial* renderKitMaterial, const KV_Xform& objectToWorld);
