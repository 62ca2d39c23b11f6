#pragma once
// Small functions over render-kit contents: whether a texture is a
// material's bump texture, the child slot a baked channel goes to, a
// projection-changer evaluator of a texture, a content's pixel size, the
// render-kit material of an object and the process's null variant.

#include <memory>

#include <ui/Handles.h>

#include "Utilities/QFTString.h"

class CQFTVariant;
class CUlMpxContent;
class CUlvaneObject;
class CUlMpxTexture;
class CUlMpxTextureEvaluator;

// True when the texture, through any parent textures, sits in the bump slot
// of a material (slot names compared without regard to case). A copy
// without a parent answers for the document's content of the same instance.
bool TolvekIsBumpTexture(const CUlMpxTexture& texture);

// The slot a baked channel goes to when the material names none: kind 1 the
// colour, 2 the bump channel, by the older renderer's material types
// (porcelain "color" / "surface-bump", glass and chrome - / "surface-bump",
// PAM "ams-diffuse-color" / -); empty for anything else.
CQFTString& TolvekBakeSlotName(CQFTString& out, int kind, const CUlMpxContent& material);

// A projection changer wrapping a copy of the texture (slot
// "input-texture", parameters "input-projection" and "output-projection");
// null when no changer or copy can be made. Its evaluator decodes the
// texture's image when it is made, so a caller may make it on another thread
// (the changer is its own: nothing else reads it).
std::unique_ptr<CUlMpxTexture> TolvekMakeProjectionChanger(const CUlMpxTexture& texture, int inputProjection,
                                                           int outputProjection);
// The evaluator of such a changer; the caller deletes it. Null when no
// changer, copy or evaluator can be made.
CUlMpxTextureEvaluator* TolvekMakeProjectionChangerTexture(const CUlMpxTexture& texture, int inputProjection,
                                                           int outputProjection);

// cx = "pixel-width", cy = "pixel-height" of the content as integers; each
// takes its default when the parameter is null.
void TolvekGetPixelSize(const CUlMpxContent& content, SIZE& size, int defaultHeight, int defaultWidth);

// A null variant that lives as long as the process's statics.
// The render-kit material an object renders with (through its material
// source); null when it has none or the content is no material.
const CUlMpxContent* TolvekRenderKitMaterialOf(const CUlvaneObject& object);

const CQFTVariant& NullVariant();
