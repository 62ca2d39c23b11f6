#pragma once
// Small operations with which materials, textures and environments fill
// their shader inputs: default sub-shaders, texture translators in a slot,
// colour-or-texture channels and the ramp of the basic reflection and
// refraction components.

#include <ulvane/KvTexture.h>

#include <Orvex/Vector.h>

class CTolvekPalvio;
class CTolvekTexture;
class CUlMpxContent;
class ITolvekSceneServer;
class KV_Material;
namespace Orvex {
namespace Effects {
class IParameter;
class IShader;
}  // namespace Effects
}  // namespace Orvex

// Makes one element of a shader-valued input hold a shader of the class (a
// shader of that class already there is kept). False when the input holds
// no shader-valued element there or the class cannot be created.
bool SetDefaultShader(CTolvekPalvio* session, Orvex::Effects::IParameter* parameter, const char* className,
                      int index = 0);

// Makes or refreshes the translator of a texture content in the slot: a
// translator of the content's type is updated in place, any other is
// replaced. On failure the translator is deleted, the slot emptied and a
// warning printed.
bool SetTexture(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent& texture, bool invert,
                bool environment, CTolvekTexture** textureSlot);
// The same with an environment-projection override set before the update.
bool SetTexture(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent& texture, bool invert,
                bool environment, bool projectionOverride, int overrideProjection, CTolvekTexture** textureSlot);

// The channel of one child slot of a content: the slot's texture (when its
// "texture-on" requirement is set) under the colour, weighted by its
// "texture-amount" (percent), or the colour alone. A channel with a texture
// ends up as a "TolvekTextureAlphaBlend" over the texture's blend; later
// calls change only its amount and colour. False when a channel shader
// cannot be created; the slots then keep what they held.
bool SetColorOrTexture(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent& content,
                       const wchar_t* childSlot, const Orvex::Vector4f& colour, bool invert, bool environment,
                       CTolvekTexture** textureSlot, Orvex::Effects::IShader** shaderSlot);
// The same for contents the host also simulates as a classic material:
// without a child texture, the material's first texture of the legacy kind
// serves (its file, its on flag, its blend constant as the amount).
bool SetColorOrTextureWithFallback(ITolvekSceneServer* sceneServer, const CUlMpxContent& content,
                                   const KV_Material& legacyMaterial, const wchar_t* childSlot,
                                   const Orvex::Vector4f& colour, KV_Texture::Type legacyKind, bool invert,
                                   bool environment, CTolvekTexture** textureSlot, Orvex::Effects::IShader** shaderSlot);

// x * 2.33333 below a, then a line of slope 0.75 up to b, 1 from b on.
float TolvekPiecewiseRamp(double x, float a, float b);
