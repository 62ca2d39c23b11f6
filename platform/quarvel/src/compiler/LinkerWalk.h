// Visiting every expression of a checked function body, for the linker's
// questions about calls, writes and built-in reads.
#pragma once

#include "compiler/Ast.h"

namespace quarvel::compiler {

template <class Visit>
void WalkExpr(const Expr* e, Visit& visit) {
  if (e == nullptr) return;
  visit(*e);
  for (const auto& arg : e->args) WalkExpr(arg.get(), visit);
}

template <class Visit>
void WalkStmt(const Stmt* s, Visit& visit) {
  if (s == nullptr) return;
  for (const auto& inner : s->body) WalkStmt(inner.get(), visit);
  for (const Declarator& d : s->declarators) WalkExpr(d.initializer.get(), visit);
  WalkExpr(s->expr.get(), visit);
  WalkStmt(s->condition.get(), visit);
  WalkStmt(s->init.get(), visit);
  WalkExpr(s->step.get(), visit);
  WalkStmt(s->then.get(), visit);
  WalkStmt(s->otherwise.get(), visit);
}

// Calls visit(declarator) for every local declared in the statement.
template <class Visit>
void WalkLocals(const Stmt* s, Visit& visit) {
  if (s == nullptr) return;
  if (s->kind == Stmt::Kind::Declaration)
    for (const Declarator& d : s->declarators) visit(d);
  for (const auto& inner : s->body) WalkLocals(inner.get(), visit);
  WalkLocals(s->condition.get(), visit);
  WalkLocals(s->init.get(), visit);
  WalkLocals(s->then.get(), visit);
  WalkLocals(s->otherwise.get(), visit);
}

}  // namespace quarvel::compiler
