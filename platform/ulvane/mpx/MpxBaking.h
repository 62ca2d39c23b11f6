#pragma once
// Baking a material channel over an object: the channel's texture evaluated
// at every texel of the object's texture space.

#include <vector>

#include <ulvane/KvXform.h>
#include <ulvane/MpxContent.h>

class CUlvaneObject;

// The child-slot name of a channel (1 diffuse, 2 bump, 3 transparency,
// 86 environment); empty for other channels.
std::wstring MpxChannelSlot(const CUlMpxMaterial& material, int channel);

// Whether a texture needs baking on the object: a projection other than the
// object's own texture coordinates, or an object with decals or several
// mapping channels.
bool MpxTextureNeedsBaking(const CUlvaneObject* object, const CUlMpxContent* texture);

// RGBA floats of size x size texels, row 0 at the top. Texels the object's
// faces cover take the texture at the face's point (world coordinates, the
// object's points carried by objectToWorld, for world projections; texture
// coordinates otherwise); the others take it at their texture coordinates.
// False when the channel has no texture that can be evaluated.
bool MpxBakeChannel(const CUlvaneObject* object, int mappingChannel, const KV_Xform& objectToWorld,
                    const CUlMpxMaterial& material, int channel, int size, std::vector<float>& rgba);
