#pragma once
// Supplies a constant value for a vertex attribute that a mesh cannot feed.

namespace Orvex {
namespace Entities {

class AttributeDefault {
 public:
  // Sets the constant value of the attribute at the location of the bound primitive.
  virtual void Apply(int location) = 0;
  virtual ~AttributeDefault() {}
};

}  // namespace Entities
}  // namespace Orvex
