/*
 * Fills the utility material's multipliers and GI receive level. The level's texture stays with
 * the material, reached through its texture slot, so it outlives the call.
 */
#include "Materials/TolvekUtilitySubNodes.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/ITolvekSceneServer.h"
#include "Materials/TolvekSubNodeChannel.h"
#include "Materials/TolvekUtilityMaterial.h"
#include "Textures/TolvekMaterialHelpers.h"

bool TolvekResetUtilitySubNodes(CTolvekUtilityMaterial& material, const CUlMpxContent&,
                                Orvex::Effects::IParameter* parameter) {
  for (int element = 0; element < CTolvekUtilityMaterial::kSubNodeCount; ++element)
    if (!SetDefaultShader(material.GetSceneServer()->GetSession(), parameter, "TextureWhite", element)) return false;
  return true;
}

bool TolvekApplyUtilitySubNode(CTolvekUtilityMaterial& material, const CUlMpxContent& content,
                               Orvex::Effects::IParameter* parameter) {
  Orvex::Effects::IShader* shader = nullptr;
  // The shader the input already holds is the starting value of the slot handed to the channel,
  // which may replace it; the result is then set back. A level of 0.5 gives the colour (0.5, 0.5,
  // 0.5, 1).
  if (parameter == nullptr || !parameter->Get(shader)) return false;
  const float level = content.GetParameter(material.GetGIReceiveLevelName()).AsFloat();
  if (!TolvekSetSubNodeChannel(material.GetSceneServer(), content, material.GetGIReceiveLevelTextureName(),
                               Orvex::Vector4f(level, level, level, 1.0f), material.GIReceiveTextureSlot(), &shader))
    return false;
  return parameter->Set(shader);
}
