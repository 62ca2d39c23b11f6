#pragma once
// A mesh placed in the world with a transform and materials. Its operations
// come with the primitive instance class; the world storage needs only the
// entity base.

#include <Orvex/Entities/EntityBase.h>

namespace Orvex {
namespace Entities {

class IPrimitiveInstance : public EntityBase {};

}  // namespace Entities
}  // namespace Orvex
