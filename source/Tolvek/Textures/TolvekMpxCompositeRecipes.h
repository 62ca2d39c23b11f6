#pragma once
// The host content trees that stand for the render kit's granite, marble,
// stucco and wood textures. Each is built anew from the composite's own
// parameters out of the host's noise, waves, blend and perturbing contents
// (made through the content factory), with the composite's colour
// children copied in, and handed to a blend or perturbing translator. The
// composite's "swap-colors" goes to the content that holds the colours, so
// that swapped colours swap the result.

#include <memory>

class CUlMpxContent;

// "clamp-min" and "clamp-max" of the granite's noise from its "spot-size"
// and "blending": centred on the signed square of (2 x spot size - 1), half
// as wide as the blending (at least 0.01), kept inside [-0.9, 0.9] and
// pulled apart again when both ends land on the same limit.
struct TolvekClampRange {
  double low;
  double high;
};
TolvekClampRange TolvekGraniteClampRange(double spotSize, double blending);

// The top content of each recipe (a blend content for granite and stucco,
// a perturbing content for marble and wood), owning its sub-contents; null
// when the top content cannot be made. A sub-content the factory cannot
// make is left out of the tree.
std::unique_ptr<CUlMpxContent> TolvekGraniteRecipe(const CUlMpxContent& granite);
std::unique_ptr<CUlMpxContent> TolvekStuccoRecipe(const CUlMpxContent& stucco);
std::unique_ptr<CUlMpxContent> TolvekMarbleRecipe(const CUlMpxContent& marble);
std::unique_ptr<CUlMpxContent> TolvekWoodRecipe(const CUlMpxContent& wood);
