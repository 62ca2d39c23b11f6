#pragma once
// The utility material's multipliers and GI receive level.

class CTolvekUtilityMaterial;
class CUlMpxContent;
namespace Orvex {
namespace Effects {
class IParameter;
}
}  // namespace Orvex

// Every one of the seven elements of the multipliers input holds a
// "TextureWhite"; false at the first element that cannot.
bool TolvekResetUtilitySubNodes(CTolvekUtilityMaterial& material, const CUlMpxContent& content,
                                Orvex::Effects::IParameter* parameter);
// The GI receive level as a grey colour (level, level, level, 1), blended
// with the level slot's texture while its sub-node switch is on, into the
// input. False when the input holds no shader slot or the channel fails.
bool TolvekApplyUtilitySubNode(CTolvekUtilityMaterial& material, const CUlMpxContent& content,
                               Orvex::Effects::IParameter* parameter);
