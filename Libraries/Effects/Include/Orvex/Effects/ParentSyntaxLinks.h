#pragma once
// The parent links that the mutable traversals hand to visits of expressions
// and statements, and VisitAndReplace, the step that applies a recorded
// replacement and visits the new node until no more replacement is recorded.
//
// Links live on the traversal's stack for the visit of one child slot.

#include <vector>

#include <Orvex/FastDelegate.h>
#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/Syntax.h>

namespace Orvex {
namespace Effects {

class Condition;
class ForStatement;
class FunctionCall;
class FunctionSelection;
class Visitor;
class WhileStatement;

// Prints the Debug-level line of a refused second SetReplacement.
void ReportReplacementNotReplaced();

// The fields and rules that the delegate and policy links share: a
// replacement is recorded once, applied once, and stays readable afterwards.
template <typename T>
class TParentSyntaxRecorded : public TIParentSyntax<T> {
 public:
  Syntax* GetParent() const override { return _pParent; }
  IParentSyntax* GetParentLink() const override { return _pParentLink; }
  bool HasReplacement() const override { return _pReplacement != nullptr && !_bApplied; }
  bool SetReplacement(T* replacement) override {
    if (HasReplacement()) {
      ReportReplacementNotReplaced();
      return false;
    }
    _pReplacement = replacement;
    _bApplied = false;
    return true;
  }
  T* GetReplacement() const override { return _pReplacement; }
  bool ClearReplacement() override {
    _pReplacement = nullptr;
    _bApplied = false;
    return true;
  }
  bool ApplyReplacement() override {
    if (!HasReplacement()) return true;
    _bApplied = true;
    return Store(_pReplacement);
  }

 protected:
  TParentSyntaxRecorded(Syntax* parent, IParentSyntax* parentLink) : _pParent(parent), _pParentLink(parentLink) {}
  // Puts the replacement into the parent's slot.
  virtual bool Store(T* replacement) = 0;

 private:
  Syntax* _pParent;
  IParentSyntax* _pParentLink;
  T* _pReplacement = nullptr;
  bool _bApplied = false;
};

// A link whose replacement goes through a bound setter of the parent, such
// as BinaryOperator::SetLeft. The setter lives beside the link.
template <typename T>
class TParentSyntaxDelegate : public TParentSyntaxRecorded<T> {
 public:
  using Setter = fastdelegate::FastDelegate1<T*, bool>;

  TParentSyntaxDelegate(Syntax* parent, IParentSyntax* parentLink, const Setter* setter)
      : TParentSyntaxRecorded<T>(parent, parentLink), _pSetter(setter) {}

 protected:
  bool Store(T* replacement) override { return (*_pSetter)(replacement); }

 private:
  const Setter* _pSetter;
};

// A link whose replacement goes through one fixed setter of the parent,
// chosen by the policy P: P::Store(parent, replacement) -> bool.
template <typename P>
class ParentExpressionPolicy : public TParentSyntaxRecorded<Expression> {
 public:
  ParentExpressionPolicy(Syntax* parent, IParentSyntax* parentLink) : TParentSyntaxRecorded<Expression>(parent, parentLink) {}

 protected:
  bool Store(Expression* replacement) override { return P::Store(GetParent(), replacement); }
};

// The call slot of a FunctionSelection. Only a FunctionCall fits the slot: a
// replacement of another kind is refused (false) and left unattached.
template <typename Parent>
struct ReplaceFunction {
  static bool Store(Syntax* parent, Expression* replacement);
};
template <>
struct ReplaceFunction<FunctionSelection> {
  static bool Store(Syntax* parent, Expression* replacement);
};

// The Condition slot of a while or for loop. Only a Condition fits the slot:
// a replacement of another kind is refused (false) and left unattached.
template <typename Parent>
struct ReplaceConditionTyped {
  static bool Store(Syntax* parent, Expression* replacement);
};
template <>
struct ReplaceConditionTyped<WhileStatement> {
  static bool Store(Syntax* parent, Expression* replacement);
};
template <>
struct ReplaceConditionTyped<ForStatement> {
  static bool Store(Syntax* parent, Expression* replacement);
};

// The link of one element of a node vector (block statements, call
// arguments). The traversal moves the position from element to element.
// Applying stores the replacement in the element, deletes the element it
// replaces and empties the link again.
template <typename T>
class TParentSyntaxVectorElement : public TParentSyntaxRecorded<T> {
 public:
  TParentSyntaxVectorElement(Syntax* parent, IParentSyntax* parentLink) : TParentSyntaxRecorded<T>(parent, parentLink) {}

  // Points the link at another element and forgets any replacement.
  void SetPosition(T** position) {
    _ppPosition = position;
    this->ClearReplacement();
  }

  bool ApplyReplacement() override {
    TParentSyntaxRecorded<T>::ApplyReplacement();
    return this->ClearReplacement();
  }

 protected:
  bool Store(T* replacement) override {
    T* replaced = *_ppPosition;
    *_ppPosition = replacement;
    if (replaced != nullptr && replaced != replacement) delete replaced;
    return true;
  }

 private:
  T** _ppPosition = nullptr;
};

// A link through which nothing can be replaced: SetReplacement reports
// success and keeps nothing. One shared instance per kind.
template <typename T>
class TParentSyntaxNull : public TIParentSyntax<T> {
 public:
  static TParentSyntaxNull* Instance();

  Syntax* GetParent() const override { return nullptr; }
  IParentSyntax* GetParentLink() const override { return nullptr; }
  bool HasReplacement() const override { return false; }
  bool SetReplacement(T*) override { return true; }
  T* GetReplacement() const override { return nullptr; }
  bool ClearReplacement() override { return true; }
  bool ApplyReplacement() override { return true; }
};

template <>
TParentSyntaxNull<Expression>* TParentSyntaxNull<Expression>::Instance();
template <>
TParentSyntaxNull<Statement>* TParentSyntaxNull<Statement>::Instance();

// Visits one replaceable child through the link made for its slot, then
// applies and revisits replacements until none is recorded. False as soon as
// a visit or an application answers false.
bool VisitAndReplace(Visitor* visitor, TIParentSyntax<Expression>* link, Expression* child);
bool VisitAndReplace(Visitor* visitor, TIParentSyntax<Statement>* link, Statement* child);

// The same for every element of a node vector, each through one element
// link (parent and parent link left null). The bounds are taken once, before
// the first element.
bool VisitAndReplaceElements(Visitor* visitor, std::vector<Expression*>& elements);
bool VisitAndReplaceElements(Visitor* visitor, std::vector<Statement*>& elements);

}  // namespace Effects
}  // namespace Orvex
