#pragma once
// A primitive shaded by a surface effect named "DefaultPrimitive::<name>",
// such as the environment. A new root is applied at once only when the effect
// is already compiled; otherwise the next Update compiles and applies it.

#include <Orvex/Entities/EffectPrimitive.h>

namespace Orvex {
namespace Entities {

class DefaultPrimitive : public EffectPrimitive<EffectKindSurface> {};

}  // namespace Entities
}  // namespace Orvex
