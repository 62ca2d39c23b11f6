#pragma once
// The dead-function pass's marks for one graph's compile, kept beside the
// syntax instead of on it: a graph's module lists the shaders' instance
// modules without copying them (Module::Share), so the same function or call
// is printed by several graphs, each with marks of its own.
//
// Threads: one compile's; the nodes are only read, so graphs sharing them may
// compile on several threads at once.

#include <unordered_map>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class Syntax;

class OptimizationMarks {
 public:
  // The mark set here, else the node's own (kOptimization_Keep unless the
  // node was marked directly).
  template <class Node>
  Optimization Of(const Node* node) const {
    auto found = m_marks.find(node);
    return found != m_marks.end() ? found->second : node->GetOptimization();
  }
  void Set(const Syntax* node, Optimization mark) { m_marks[node] = mark; }

 private:
  std::unordered_map<const Syntax*, Optimization> m_marks;
};

// The mark of the node: the table's when there is a table, else the node's.
template <class Node>
Optimization MarkOf(const OptimizationMarks* marks, const Node* node) {
  return marks != nullptr ? marks->Of(node) : node->GetOptimization();
}

// Marks the node in the table when there is one, else on the node.
template <class Node>
void SetMark(OptimizationMarks* marks, Node* node, Optimization mark) {
  if (marks != nullptr) {
    marks->Set(node, mark);
  } else {
    node->SetOptimization(mark);
  }
}

}  // namespace Effects
}  // namespace Orvex
