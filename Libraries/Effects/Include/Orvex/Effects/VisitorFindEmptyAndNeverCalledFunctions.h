#pragma once
// Marks the functions of a graph's module that need not be printed: void
// functions with an empty body (their calls are marked too; one called
// inside an expression is kept) and functions that no call names. Only marks; the printer leaves marked code out.
//
// The analysis goes by function name over the whole module in one pass: a
// call anywhere counts, even inside a function that is itself never called.

#include <map>
#include <string>

#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

class FunctionDefinition;
class FunctionPrototype;
class IGraph;

class VisitorFindEmptyAndNeverCalledFunctions : public Visitor {
 public:
  explicit VisitorFindEmptyAndNeverCalledFunctions(IGraph* graph) : _pGraph(graph) {}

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
  std::map<std::string, FunctionUsage> _mFunctions;
};

}  // namespace Effects
}  // namespace Orvex
