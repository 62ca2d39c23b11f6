#pragma once
// A light of the scene. The system defines no implementing class; the world
// storage needs nothing of it beyond the entity base.

#include <Orvex/Entities/EntityBase.h>

namespace Orvex {
namespace Entities {

class ILight : public EntityBase {};

}  // namespace Entities
}  // namespace Orvex
