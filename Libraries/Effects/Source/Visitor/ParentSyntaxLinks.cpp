/*
 * Lets a visitor replace the node it is visiting. A link knows the place where a child is stored;
 * the visitor leaves a replacement in it, and the functions here store that replacement and visit
 * it in turn. The Store functions handle parents whose slot takes a narrower type than Expression.
 */
#include <Orvex/Effects/ParentSyntaxLinks.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Statements.h>

namespace Orvex {
namespace Effects {

void ReportReplacementNotReplaced() {
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("TParentSyntaxDelegate::SetReplacement Not Replaced\n");
}

// The class is checked before the cast because the slot holds a FunctionCall only. Any other class
// returns false and leaves the parent unchanged.
bool ReplaceFunction<FunctionSelection>::Store(Syntax* parent, Expression* replacement) {
  if (replacement->GetClass() != kClass_FunctionCall) return false;
  return static_cast<FunctionSelection*>(parent)->SetFunction(static_cast<FunctionCall*>(replacement));
}

bool ReplaceConditionTyped<WhileStatement>::Store(Syntax* parent, Expression* replacement) {
  if (replacement->GetClass() != kClass_Condition) return false;
  return static_cast<WhileStatement*>(parent)->SetCondition(static_cast<Condition*>(replacement));
}

bool ReplaceConditionTyped<ForStatement>::Store(Syntax* parent, Expression* replacement) {
  if (replacement->GetClass() != kClass_Condition) return false;
  return static_cast<ForStatement*>(parent)->SetCondition(static_cast<Condition*>(replacement));
}

// One shared link per node type, made on first use.
template <>
TParentSyntaxNull<Expression>* TParentSyntaxNull<Expression>::Instance() {
  static TParentSyntaxNull<Expression> instance;
  return &instance;
}

template <>
TParentSyntaxNull<Statement>* TParentSyntaxNull<Statement>::Instance() {
  static TParentSyntaxNull<Statement> instance;
  return &instance;
}

namespace {

template <typename T>
bool VisitAndReplaceChild(Visitor* visitor, TIParentSyntax<T>* link, T* child) {
  if (!child->AcceptVisitor(visitor, link)) return false;
  // A replacement is visited too and may be replaced again: if A becomes B and B becomes C, all
  // three are visited. The loop ends only when a visit leaves no replacement.
  while (link->HasReplacement()) {
    // Fetched before it is applied. The original child may be deleted by then and is not touched
    // again.
    T* replacement = link->GetReplacement();
    if (!link->ApplyReplacement()) return false;
    if (!replacement->AcceptVisitor(visitor, link)) return false;
  }
  return true;
}

template <typename T>
bool VisitAndReplaceEach(Visitor* visitor, std::vector<T*>& elements) {
  TParentSyntaxVectorElement<T> link(nullptr, nullptr);
  // These pointers go straight into the vector's storage, so a visitor may replace elements but
  // must not add or remove any during the walk.
  T** position = elements.data();
  T** end = position + elements.size();
  for (; position != end; ++position) {
    if (*position == nullptr) continue;
    // One link serves all elements and is moved to the current slot before each visit, so a
    // replacement lands in that slot. Null elements are skipped.
    link.SetPosition(position);
    if (!VisitAndReplaceChild(visitor, static_cast<TIParentSyntax<T>*>(&link), *position)) return false;
  }
  return true;
}

}  // namespace

bool VisitAndReplace(Visitor* visitor, TIParentSyntax<Expression>* link, Expression* child) {
  return VisitAndReplaceChild(visitor, link, child);
}
bool VisitAndReplace(Visitor* visitor, TIParentSyntax<Statement>* link, Statement* child) {
  return VisitAndReplaceChild(visitor, link, child);
}
bool VisitAndReplaceElements(Visitor* visitor, std::vector<Expression*>& elements) {
  return VisitAndReplaceEach(visitor, elements);
}
bool VisitAndReplaceElements(Visitor* visitor, std::vector<Statement*>& elements) {
  return VisitAndReplaceEach(visitor, elements);
}

}  // namespace Effects
}  // namespace Orvex
