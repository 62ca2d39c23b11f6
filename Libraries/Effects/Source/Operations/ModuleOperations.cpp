/*
 * Copies a whole module by cloning its top-level lists, one kind after another, into a target
 * module, and hands modules to visitors. The copies are added to what the target already holds, so
 * a non-empty target grows rather than being replaced.
 */
#include <Orvex/Effects/SyntaxTree.h>

#include "Operations/OperationHelpers.h"

namespace Orvex {
namespace Effects {

namespace {

// Bounds are taken first, so cloning a Module into itself copies each entry once.
template <typename Node, typename Add>
void CloneEach(const std::vector<Node*>& list, Module* target, Add add) {
  // Entries are dereferenced without a check, so the lists must hold no null.
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) (target->*add)(list[i]->Clone(target));
}

}  // namespace

Module* Module::Clone(Module* target) const {
  CloneEach(_vVariables, target, &Module::AddVariableDeclaration);
  CloneEach(_vFunctionDeclarations, target, &Module::AddFunctionDeclaration);
  CloneEach(_vFunctionDefinitions, target, &Module::AddFunctionDefinition);
  CloneEach(_vStructs, target, &Module::AddStructDefinition);
  CloneEach(_vClasses, target, &Module::AddClassDefinition);
  CloneEach(_vInterfaces, target, &Module::AddInterfaceDefinition);
  // The target takes over this module's range.
  target->SetRange(this);
  return target;
}

bool Module::AcceptVisitor(Visitor* visitor) const { return visitor->Visit(this); }
bool Module::AcceptVisitor(Visitor* visitor) { return visitor->Visit(this); }

}  // namespace Effects
}  // namespace Orvex
