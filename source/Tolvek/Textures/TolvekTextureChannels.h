#pragma once
// Colour-and-texture channels: one constant colour, optionally combined
// with a texture by an amount, as one shader. The caller owns two slots, a
// texture-translator slot (the translator of the channel's texture) and a
// shader slot (the channel's shader, which it plugs into its own input).
//
// A channel with a texture is "TolvekTextureConstantColorBlend_WithAlphaSupport"
// (m_rTexture, m_vColor, m_fAmount), one without is "TextureConstantColor4"
// (m_vColor). A channel built by SetColorOrTexture may be wrapped in a
// "TolvekTextureAlphaBlend" that carries the caller's colour and amount;
// the functions here update the blend inside such a wrapper and keep the
// wrapper in the slot.

#include <Orvex/Vector.h>

class CTolvekTexture;
class CUlMpxContent;
class ITolvekSceneServer;
namespace Orvex {
namespace Effects {
class IShader;
}
}  // namespace Orvex

// Builds or refreshes the channel shader from a translator that exists
// already (null: the constant colour alone). False only when the channel
// shader cannot be created.
bool SetColorTextureBlend(ITolvekSceneServer* sceneServer, CTolvekTexture* texture, float amount,
                          const Orvex::Vector4f& colour, Orvex::Effects::IShader** shaderSlot);

// The full set-up: with a texture content, the translator in the slot is
// made or refreshed (SetTexture's form with a projection override; a
// failing texture leaves the slot empty and the channel a constant colour);
// without one, the translator in the slot is deleted.
bool SetColorAndTextureEx(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent* texture, float amount,
                          const Orvex::Vector4f& colour, bool invert, bool environment, bool projectionOverride,
                          int overrideProjection, CTolvekTexture** textureSlot, Orvex::Effects::IShader** shaderSlot);
// The same without a projection override.
bool SetColorAndTexture(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent* texture, float amount,
                        const Orvex::Vector4f& colour, bool invert, bool environment, CTolvekTexture** textureSlot,
                        Orvex::Effects::IShader** shaderSlot);

// The channel of one child slot: the child is used when the slot's
// parameter has the extra requirement "texture-on" set, weighted by its
// "texture-amount" (percent).
bool SetColorOrTextureFromChild(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent& content,
                                const wchar_t* childSlot, const Orvex::Vector4f& colour, bool invert, bool environment,
                                CTolvekTexture** textureSlot, Orvex::Effects::IShader** shaderSlot);
// The channel of a child slot whose switch and amount (not a percentage)
// are ordinary parameters of the content.
bool SetColorOrTextureFromParameters(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent& content,
                                     const wchar_t* childSlot, const wchar_t* switchParameter,
                                     const wchar_t* amountParameter, const Orvex::Vector4f& colour, bool invert,
                                     bool environment, CTolvekTexture** textureSlot,
                                     Orvex::Effects::IShader** shaderSlot);

// Gives a channel shader back to the effects manager and clears the slot;
// a "TolvekTextureAlphaBlend" wrapper goes together with the blend shader
// it holds. Every owner of a channel slot releases it with this.
void TolvekReleaseChannelShader(ITolvekSceneServer* sceneServer, Orvex::Effects::IShader** shaderSlot);

// The child in a slot when its parameter's "texture-on" is set (null
// otherwise), with "texture-amount" (percent) as the amount; a missing
// requirement reads as off and 0.
const CUlMpxContent* TolvekEnabledChildTexture(const CUlMpxContent& content, const wchar_t* childSlot, float& percent);
