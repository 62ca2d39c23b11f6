#pragma once
// A material applied to partitions of primitive instances. Its operations come
// with the material effect class; the world storage needs only the entity
// base.

#include <Orvex/Entities/EntityBase.h>

namespace Orvex {
namespace Entities {

class IMaterial : public EntityBase {};

}  // namespace Entities
}  // namespace Orvex
