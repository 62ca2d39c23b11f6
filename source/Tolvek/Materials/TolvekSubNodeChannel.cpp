/*
 * Reads a slot's switch and amount from the content under names made from the slot's own name,
 * then leaves the blending and the filling of the caller's two slots to SetColorAndTexture.
 */
#include "Materials/TolvekSubNodeChannel.h"

#include <string>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include "Textures/TolvekTextureChannels.h"

bool TolvekSetSubNodeChannel(ITolvekSceneServer* sceneServer, const CUlMpxContent& content, const wchar_t* slot,
                             const Orvex::Vector4f& colour, CTolvekTexture** textureSlot,
                             Orvex::Effects::IShader** shaderSlot) {
  const std::wstring name(slot);
  const float amount = content.GetParameter((name + L"-subnode-amount").c_str()).AsFloat();
  const bool on = content.GetParameter((name + L"-subnode-on").c_str()).AsBool();
  // While the switch is off the child is not looked up, so a texture left in the slot has no part
  // in the channel.
  const CUlMpxContent* texture = on ? CUlMpxTexture::Cast(content.FindChild(slot)) : nullptr;
  return SetColorAndTexture(sceneServer, nullptr, texture, amount, colour, false, false, textureSlot, shaderSlot);
}
