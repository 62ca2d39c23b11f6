#pragma once
// The colour channel of a slot whose texture switch and amount are ordinary
// parameters of the content, named after the slot: "<slot>-subnode-on" and
// "<slot>-subnode-amount" (taken as it is, not a percentage). The glass's
// absorption colour and the utility material's GI receive level use it.

#include <Orvex/Vector.h>

class CTolvekTexture;
class CUlMpxContent;
class ITolvekSceneServer;
namespace Orvex {
namespace Effects {
class IShader;
}
}  // namespace Orvex

// The colour, blended with the slot's child when that child is a texture
// and the switch is on (SetColorAndTexture, no owner, neither inverted nor
// an environment). False when the channel shader cannot be made.
bool TolvekSetSubNodeChannel(ITolvekSceneServer* sceneServer, const CUlMpxContent& content, const wchar_t* slot,
                             const Orvex::Vector4f& colour, CTolvekTexture** textureSlot,
                             Orvex::Effects::IShader** shaderSlot);
