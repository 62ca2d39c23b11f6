#pragma once
// Marks the functions of a graph's module that need not be printed: void
// functions with an empty body (their calls are marked too; one called
// inside an expression is kept) and functions that no call names. Only marks; the printer leaves marked code out.
//
// The analysis goes by function name over the whole module in one pass: a
// call anywhere counts, even inside a function that is itself never called.
// With a table of marks the nodes are left unchanged and the marks go into
// the table (a graph's module shares its shaders' syntax with other graphs);
// without one they go on the nodes.

#include <map>
#include <string>

#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

class FunctionDefinition;
class FunctionPrototype;
class IGraph;
class OptimizationMarks;

class VisitorFindEmptyAndNeverCalledFunctions : public Visitor {
 public:
  explicit VisitorFindEmptyAndNeverCalledFunctions(IGraph* graph, OptimizationMarks* marks = nullptr)
      : _pGraph(graph), _pMarks(marks) {}

  using Visitor::Visit;
  // Runs the whole analysis; false when the traversal of the calls stopped,
  // and then no function is marked never-called.
  bool Visit(Module* module) override;
  bool Visit(FunctionCall* call, TIParentSyntax<Expression>* parent) override;

 private:
  struct FunctionUsage {
    FunctionPrototype* pPrototype = nullptr;  // the last top-level prototype of the name
    FunctionDefinition* pDefinition = nullptr;
    bool bKeep = false;  // called, or the name is overloaded
    std::string sSignature;  // the parameter type names, concatenated
  };

  Module* _pModule = nullptr;
  IGraph* _pGraph;
  OptimizationMarks* _pMarks;
  std::map<std::string, FunctionUsage> _mFunctions;
};

}  // namespace Effects
}  // namespace Orvex
