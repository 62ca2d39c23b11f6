#pragma once
// The small steps every material component shares when it fills one shader
// input: a colour-or-texture channel of a content field, a constant-colour
// channel, the release of every channel a shader holds, the host's
// classic-material simulation of a content and the reading of colours.

#include <Orvex/Vector.h>

class CTolvekTexture;
class CUlMpxContent;
class ITolvekSceneServer;
class KV_Material;
class KV_Color;
namespace Orvex {
namespace Effects {
class IParameter;
class IShader;
}  // namespace Effects
}  // namespace Orvex

// The channel of one child slot of the content (SetColorOrTexture, not an
// environment, the texture inverted when asked) over the shader the input
// holds, then the input set to the result. False when the input has no
// shader slot or the channel fails; the input is then left as it was.
bool TolvekSetChannelInput(ITolvekSceneServer* sceneServer, const CUlMpxContent& content, const wchar_t* childSlot,
                           const Orvex::Vector4f& value, CTolvekTexture** textureSlot,
                           Orvex::Effects::IParameter* parameter, bool invert = false);

// The input holds a "TextureConstantColor" whose "m_vColor" is the colour: a
// shader of another class there is released with its channel and replaced.
// False when the input has no shader slot or the shader cannot be created.
bool TolvekSetConstantColorInput(ITolvekSceneServer* sceneServer, Orvex::Effects::IParameter* parameter,
                                 const Orvex::Vector3f& colour);

// Every shader the inputs of the shader hold goes back to the effects
// manager (a channel wrapper with the blend inside it) and the elements are
// cleared; the inputs named in `keep` (null-terminated, may be null) are
// left alone. The shader itself stays.
void TolvekReleaseHeldChannels(ITolvekSceneServer* sceneServer, Orvex::Effects::IShader* shader,
                               const char* const* keep = nullptr);
// The same for one input.
void TolvekReleaseInputChannels(ITolvekSceneServer* sceneServer, Orvex::Effects::IParameter* parameter);

// Makes the slot hold a shader of the class: one of that class is kept;
// another is released with every channel it holds. A new shader gives back
// its default sub-shaders (ReleaseComponentDefaults). False, with the slot
// empty, when the class cannot be created.
bool TolvekUseShaderClass(ITolvekSceneServer* sceneServer, Orvex::Effects::IShader*& shader, const char* className);

// The host's classic material for the content; false (the material left
// as it was) when the content is not a material.
bool TolvekSimulateMaterial(const CUlMpxContent& content, KV_Material& material);

// A content field read as a colour with the active document's
// linear-workflow gamma applied.
Orvex::Vector4f TolvekFieldColor4(const CUlMpxContent& content, const wchar_t* name);
Orvex::Vector3f TolvekFieldColor3(const CUlMpxContent& content, const wchar_t* name);
// A classic-material colour the same way.
Orvex::Vector3f TolvekLegacyColor3(const KV_Color& colour);
