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
  // Writes what the declaration and the rewrites are made from
  // (GraphTextKey); false for a kind that cannot tell.
  virtual bool AddCodeKey(GraphTextKey& key) const { return false; }
  virtual bool VisitTransformations(ApplyVisitorDelegate& apply) = 0;
};

// An object that rewrites syntax through visitors.
class ITransformations {
 public:
  virtual ~ITransformations() {}
  virtual bool VisitTransformations(ApplyVisitorDelegate& apply) = 0;
};

}  // namespace Effects
}  // namespace Orvex
