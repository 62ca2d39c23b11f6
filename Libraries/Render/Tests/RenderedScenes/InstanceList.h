#pragma once
// The primitive instances of a rendered test scene, visited in the order they
// were added (what the display-mode manager walks).

#include <vector>

#include <Orvex/Entities/IEntityIterator.h>
#include <Orvex/Entities/PrimitiveInstance.h>

namespace Orvex::Render::Testing {

class InstanceList : public Entities::IEntityIterator<Entities::IPrimitiveInstance> {
 public:
  bool Visit(Visitor& visitor) override {
    for (Entities::IPrimitiveInstance* instance : instances)
      if (!visitor(instance)) return false;
    return true;
  }
  std::vector<Entities::IPrimitiveInstance*> instances;
};

}  // namespace Orvex::Render::Testing
