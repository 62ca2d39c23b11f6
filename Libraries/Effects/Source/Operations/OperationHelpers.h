#pragma once
// Shared steps of the node operations: cloning optional children, comparing
// optional children and names.

#include <string>

#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

// The clone of an optional child (a node or a String), or null.
template <typename Node>
auto CloneOrNull(const Node* node, Module* target) -> decltype(node->Clone(target)) {
  return node != nullptr ? node->Clone(target) : nullptr;
}

// False when exactly one side is absent, true when both are, else Equals.
template <typename A, typename B>
bool BothAbsentOrEqual(const A* a, const B* b) {
  if (a == nullptr || b == nullptr) return a == nullptr && b == nullptr;
  return a->Equals(b);
}

// Children of two lists equal pairwise, in order.
template <typename List>
bool PairwiseEqual(const List& a, const List& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!BothAbsentOrEqual(a[i], b[i])) return false;
  }
  return true;
}

// The other node as this node's class, or null when the kinds differ.
template <typename Node, typename Base>
const Node* SameKind(const Node* self, const Base* other) {
  return other->GetClass() == self->GetClass() ? static_cast<const Node*>(other) : nullptr;
}

template <typename Node>
Node* WithRangeOf(Node* clone, const Syntax* source) {
  clone->SetRange(source);
  return clone;
}

}  // namespace Effects
}  // namespace Orvex

// The two visitor acceptances of an expression or statement kind.
#define ORVEX_ACCEPT_WITH_LINK(NodeClass, Family)                                                   \
  bool NodeClass::AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Family>* parent) const {      \
    return visitor->Visit(this, parent);                                                           \
  }                                                                                                \
  bool NodeClass::AcceptVisitor(Visitor* visitor, TIParentSyntax<Family>* parent) {                \
    return visitor->Visit(this, parent);                                                           \
  }

// The two visitor acceptances of a kind that is visited without a link.
#define ORVEX_ACCEPT(NodeClass)                                                                     \
  bool NodeClass::AcceptVisitor(Visitor* visitor) const { return visitor->Visit(this); }           \
  bool NodeClass::AcceptVisitor(Visitor* visitor) { return visitor->Visit(this); }
