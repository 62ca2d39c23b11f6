#pragma once
// A primitive shaded by a prefix-ray effect named "PrefixPrimitive::<name>".
// Its values reach the primitive at Update.

#include <Orvex/Entities/EffectPrimitive.h>

namespace Orvex {
namespace Entities {

class PrefixPrimitive : public EffectPrimitive<EffectKindPrefix> {};

}  // namespace Entities
}  // namespace Orvex
