#pragma once
// How generated code reads a value: the declaration that carries it and the
// rewrite of every reference to it in class code.

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class IAccess {
 public:
  virtual ~IAccess() {}
  virtual bool CollectDeclaration(Module* module) = 0;
  virtual bool VisitTransformations(ApplyVisitorDelegate& apply) = 0;

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Writes what the declaration and the rewrites are made from
  // (GraphTextKey); false for a kind that cannot tell.
  virtual bool AddCodeKey(GraphTextKey& key) const { return false; }
};

// An object that rewrites syntax through visitors.
class ITransformations {
 public:
  virtual ~ITransformations() {}
  virtual bool VisitTransformations(ApplyVisitorDelegate& apply) = 0;
};

}  // namespace Effects
}  // namespace Orvex
