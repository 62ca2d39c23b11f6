#pragma once
// A mesh shared by the primitive instances that place it. Its operations come
// with the mesh primitive class; the world storage needs only the entity base.

#include <Orvex/Entities/EntityBase.h>

namespace Orvex {
namespace Entities {

class IMeshPrimitive : public EntityBase {};

}  // namespace Entities
}  // namespace Orvex
