#pragma once
// The loop unrolling of interface arrays: a loop over every element of an
// interface array input a, written
//
//   for (int i = 0; i < a.length; ++i) { ... a[i].m(...) ... }
//
// with i used only as a call argument or as the index of a, becomes one copy
// of its body per element in which a[i].m(...) calls the element's own
// method directly, between "int i = 0;" and "++i;" steps.

#include <string>

#include <Orvex/Effects/ParentSyntax.h>

namespace Orvex {
namespace Effects {

class Expression;
class ForStatement;
class FunctionSelection;
class ParameterInterfaceArray;
class Statement;
class Variable;

// Whether a loop qualifies for unrolling over the array of that name: the
// initialization "int i = 0", the condition "i < a.length", the prefix
// increment "++i", every method call on an element of a indexed by exactly
// i, i used in the body only as a call argument or as the index of a, and no
// break or continue in the body that belongs to this loop (one inside a
// nested loop leaves that loop only).
class PredicateUnrollForStatementInterfaceArray {
 public:
  PredicateUnrollForStatementInterfaceArray(const std::string& arrayName, const ForStatement* loop);
  explicit operator bool() const { return _bResult; }
  // The loop variable's name; empty when the initialization does not fit.
  const std::string& GetLoopVariable() const { return _sLoopVariable; }

 private:
  bool _Shape(const ForStatement* loop);
  bool _IsVariable(const Expression* expression, const std::string& name) const;
  bool _VisitFunctionSelection(const FunctionSelection* selection, TParentSyntaxConst<Expression>* parent);
  bool _VisitVariable(const Variable* variable, TParentSyntaxConst<Expression>* parent);

  bool _bResult = false;
  std::string _sArrayName;
  std::string _sLoopVariable;
};

// Builds the unrolled block of a qualifying loop.
class UnrollForStatementInterfaceArray {
 public:
  explicit UnrollForStatementInterfaceArray(const ParameterInterfaceArray* parameter) : _pParameter(parameter) {}
  // A new block of the loop's module: the loop variable's declaration, then
  // per element the baked body, with "++i;" between two bodies. Null when an
  // element cannot be baked (nothing of the block is left behind).
  Statement* Unroll(ForStatement* loop);

 private:
  const ParameterInterfaceArray* _pParameter;
};

// Rewrites one copy of a loop body for one element: every a[i].m(args)
// becomes a call of the element shader's mangled method m with the args.
class BakeForStatementIteration {
 public:
  BakeForStatementIteration(const ParameterInterfaceArray* parameter, const std::string& loopVariable)
      : _pParameter(parameter), _sLoopVariable(loopVariable) {}
  // False when the element is empty or its shader lacks a called method.
  bool Bake(Statement* body, int index);

 private:
  bool _VisitFunctionSelection(FunctionSelection* selection, TIParentSyntax<Expression>* parent);

  const ParameterInterfaceArray* _pParameter;
  std::string _sLoopVariable;
  int _iIndex = 0;
};

}  // namespace Effects
}  // namespace Orvex
