// The default traversals of the Visitor: each node kind visits its children
// in a fixed order and stops at the first child whose visit answers false.
// The const and mutable traversals share one description per node kind; a
// walk object decides how a child is reached (a const link to its parent, or
// a parent link through which the visit may replace it).

#include <Orvex/Effects/Visitor.h>

#include <Orvex/Effects/ParentSyntaxLinks.h>
#include <Orvex/Effects/SyntaxTree.h>

namespace Orvex {
namespace Effects {

namespace {

// Reaches the children of a node under a mutable visit.
struct MutableWalk {
  template <class N>
  using Node = N;

  Visitor* visitor;
  IParentSyntax* link;  // the link the visited node was reached through

  // A replaceable child, through a link bound to the parent's setter.
  template <class T, class P, class C, class X>
  bool Slot(P* parent, C* child, bool (X::*setter)(T*)) const {
    if (child == nullptr) return true;
    typename TParentSyntaxDelegate<T>::Setter bound(parent, setter);
    TParentSyntaxDelegate<T> slot(parent, link, &bound);
    return VisitAndReplace(visitor, &slot, static_cast<T*>(child));
  }
  // An initializer: its link records no parent link.
  template <class P, class X>
  bool Initializer(P* parent, Expression* child, bool (X::*setter)(Expression*)) const {
    return MutableWalk{visitor, nullptr}.Slot<Expression>(parent, child, setter);
  }
  // A child slot with one fixed setter (the policy).
  template <class Policy>
  bool Fixed(Syntax* parent, Expression* child) const {
    if (child == nullptr) return true;
    ParentExpressionPolicy<Policy> slot(parent, link);
    return VisitAndReplace(visitor, &slot, child);
  }
  // A statement that cannot be replaced: a function body, a top-level
  // variable declaration.
  bool Fixed(Syntax*, Statement* child) const {
    if (child == nullptr) return true;
    return VisitAndReplace(visitor, TParentSyntaxNull<Statement>::Instance(), child);
  }
  template <class T>
  bool Elements(Syntax*, std::vector<T*>& elements) const {
    return VisitAndReplaceElements(visitor, elements);
  }
  template <class D>
  bool Decl(D* node) const {
    return node == nullptr || node->AcceptVisitor(visitor);
  }
};

// Reaches the children of a node under a const visit: each expression or
// statement child gets a link naming its parent; nothing is replaced.
struct ConstWalk {
  template <class N>
  using Node = const N;

  Visitor* visitor;

  template <class T>
  bool Child(const Syntax* parent, const T* child) const {
    if (child == nullptr) return true;
    TParentSyntaxConst<T> slot(parent);
    return child->AcceptVisitor(visitor, &slot);
  }
  template <class T, class C, class X>
  bool Slot(const Syntax* parent, const C* child, bool (X::*)(T*)) const {
    return Child<T>(parent, child);
  }
  template <class X>
  bool Initializer(const Syntax* parent, const Expression* child, bool (X::*setter)(Expression*)) const {
    return Slot(parent, child, setter);
  }
  template <class Policy>
  bool Fixed(const Syntax* parent, const Expression* child) const {
    return Child<Expression>(parent, child);
  }
  bool Fixed(const Syntax* parent, const Statement* child) const { return Child<Statement>(parent, child); }
  template <class T>
  bool Elements(const Syntax* parent, const std::vector<T*>& elements) const {
    for (const T* element : elements) {
      if (!Child<T>(parent, element)) return false;
    }
    return true;
  }
  template <class D>
  bool Decl(const D* node) const {
    return node == nullptr || node->AcceptVisitor(visitor);
  }
};

template <class W, class List>
bool EachDecl(const W& walk, List& list) {
  for (auto* node : list) {
    if (!walk.Decl(node)) return false;
  }
  return true;
}

// Top-level variables, prototypes, definitions, classes, then interfaces
// by name. Structs and loose statements and expressions are not visited.
template <class W>
bool WalkModule(const W& walk, typename W::template Node<Module>* module) {
  for (auto* declaration : module->GetVariableDeclarations()) {
    if (!walk.Fixed(module, declaration)) return false;
  }
  if (!EachDecl(walk, module->GetFunctionDeclarations())) return false;
  if (!EachDecl(walk, module->GetFunctionDefinitions())) return false;
  if (!EachDecl(walk, module->GetClassDefinitions())) return false;
  for (auto& entry : module->GetInterfaceDefinitions()) {
    if (!walk.Decl(static_cast<typename W::template Node<InterfaceDefinition>*>(entry.second))) return false;
  }
  return true;
}

template <class W>
bool WalkInterface(const W& walk, typename W::template Node<InterfaceDefinition>* node) {
  return EachDecl(walk, node->GetMemberFunctions());
}

// Member variables, then member functions; coords and outputs are not visited.
template <class W>
bool WalkClass(const W& walk, typename W::template Node<ClassDefinition>* node) {
  return EachDecl(walk, node->GetMemberVariables()) && EachDecl(walk, node->GetMemberFunctions());
}

template <class W>
bool WalkStruct(const W& walk, typename W::template Node<StructDefinition>* node) {
  return EachDecl(walk, node->GetMemberVariables());
}

template <class W>
bool WalkParameter(const W& walk, typename W::template Node<FunctionParameter>* node) {
  return walk.Decl(node->GetType());
}

template <class W>
bool WalkDefinition(const W& walk, typename W::template Node<FunctionDefinition>* node) {
  return walk.Decl(node->GetFunctionPrototype()) && walk.Fixed(node, node->GetCompoundStatement());
}

template <class W>
bool WalkPrototype(const W& walk, typename W::template Node<FunctionPrototype>* node) {
  return walk.Decl(node->GetReturnType()) && EachDecl(walk, node->GetParameters());
}

// The array-length expression of the type is not visited.
template <class W>
bool WalkVariableDeclaration(const W& walk, typename W::template Node<VariableDeclaration>* node) {
  return walk.Decl(node->GetType()) &&
         walk.Initializer(node, node->GetInitializer(), &VariableDeclaration::SetInitializer);
}

// Only a return visits its value; break, continue and other jumps visit nothing.
template <class W>
bool WalkJump(const W& walk, typename W::template Node<JumpStatement>* node) {
  if (node->GetType() != kJump_Return) return true;
  return walk.Slot(node, node->GetExpression(), &JumpStatement::SetExpression);
}

template <class W>
bool WalkFor(const W& walk, typename W::template Node<ForStatement>* node) {
  return walk.Slot(node, node->GetInitialization(), &ForStatement::SetInitialization) &&
         walk.template Fixed<ReplaceConditionTyped<ForStatement>>(node, node->GetCondition()) &&
         walk.Slot(node, node->GetIteration(), &ForStatement::SetIteration) &&
         walk.Slot(node, node->GetStatement(), &IterationStatement::SetStatement);
}

template <class W>
bool WalkDoWhile(const W& walk, typename W::template Node<DoWhileStatement>* node) {
  return walk.Slot(node, node->GetStatement(), &IterationStatement::SetStatement) &&
         walk.Slot(node, node->GetExpression(), &DoWhileStatement::SetExpression);
}

template <class W>
bool WalkWhile(const W& walk, typename W::template Node<WhileStatement>* node) {
  return walk.template Fixed<ReplaceConditionTyped<WhileStatement>>(node, node->GetCondition()) &&
         walk.Slot(node, node->GetStatement(), &IterationStatement::SetStatement);
}

template <class W>
bool WalkSelection(const W& walk, typename W::template Node<SelectionStatement>* node) {
  return walk.Slot(node, node->GetCondition(), &SelectionStatement::SetCondition) &&
         walk.Slot(node, node->GetThen(), &SelectionStatement::SetThen) &&
         walk.Slot(node, node->GetElse(), &SelectionStatement::SetElse);
}

template <class W>
bool WalkCompound(const W& walk, typename W::template Node<CompoundStatement>* node) {
  return walk.Elements(node, node->GetStatements());
}

template <class W>
bool WalkExpressionStatement(const W& walk, typename W::template Node<ExpressionStatement>* node) {
  return walk.Slot(node, node->GetExpression(), &ExpressionStatement::SetExpression);
}

template <class W>
bool WalkDeclarationStatement(const W& walk, typename W::template Node<DeclarationStatement>* node) {
  return walk.Decl(node->GetDeclaration());
}

// A declaration condition is visited but cannot be replaced.
template <class W>
bool WalkCondition(const W& walk, typename W::template Node<Condition>* node) {
  if (node->GetDeclaration() != nullptr) return walk.Decl(node->GetDeclaration());
  return walk.Slot(node, node->GetExpression(), &Condition::SetExpression);
}

// The constructor type of a type call is not visited.
template <class W>
bool WalkCall(const W& walk, typename W::template Node<FunctionCall>* node) {
  return walk.Elements(node, node->GetParameters());
}

template <class W>
bool WalkSubscript(const W& walk, typename W::template Node<Subscript>* node) {
  return walk.Slot(node, node->GetArray(), &Subscript::SetArray) &&
         walk.Slot(node, node->GetIndex(), &Subscript::SetIndex);
}

template <class W>
bool WalkFunctionSelection(const W& walk, typename W::template Node<FunctionSelection>* node) {
  return walk.Slot(node, node->GetExpression(), &FunctionSelection::SetExpression) &&
         walk.template Fixed<ReplaceFunction<FunctionSelection>>(node, node->GetFunction());
}

template <class W>
bool WalkFieldSelection(const W& walk, typename W::template Node<FieldSelection>* node) {
  return walk.Slot(node, node->GetExpression(), &FieldSelection::SetExpression);
}

template <class W>
bool WalkConditional(const W& walk, typename W::template Node<Conditional>* node) {
  return walk.Slot(node, node->GetCondition(), &Conditional::SetCondition) &&
         walk.Slot(node, node->GetTrue(), &Conditional::SetTrue) &&
         walk.Slot(node, node->GetFalse(), &Conditional::SetFalse);
}

template <class W, class N>
bool WalkLeftRight(const W& walk, N* node) {
  using Plain = std::remove_const_t<N>;
  return walk.Slot(node, node->GetLeft(), &Plain::SetLeft) && walk.Slot(node, node->GetRight(), &Plain::SetRight);
}

template <class W>
bool WalkUnary(const W& walk, typename W::template Node<UnaryOperator>* node) {
  return walk.Slot(node, node->GetExpression(), &UnaryOperator::SetExpression);
}

}  // namespace

// Declarations, types, parameters and the Module: no link.
#define ORVEX_VISIT_DECLARATION(NodeType, Walk)                                         \
  bool Visitor::Visit(const NodeType* node) { return Walk(ConstWalk{this}, node); }   \
  bool Visitor::Visit(NodeType* node) { return Walk(MutableWalk{this, nullptr}, node); }

// Expressions and statements: reached through the link of their slot.
#define ORVEX_VISIT_LINKED(NodeType, Base, Walk)                                                        \
  bool Visitor::Visit(const NodeType* node, TParentSyntaxConst<Base>*) { return Walk(ConstWalk{this}, node); } \
  bool Visitor::Visit(NodeType* node, TIParentSyntax<Base>* parent) { return Walk(MutableWalk{this, parent}, node); }

#define ORVEX_VISIT_LEAF(NodeType, Base)                                              \
  bool Visitor::Visit(const NodeType*, TParentSyntaxConst<Base>*) { return true; } \
  bool Visitor::Visit(NodeType*, TIParentSyntax<Base>*) { return true; }

ORVEX_VISIT_DECLARATION(Module, WalkModule)
ORVEX_VISIT_DECLARATION(InterfaceDefinition, WalkInterface)
ORVEX_VISIT_DECLARATION(ClassDefinition, WalkClass)
ORVEX_VISIT_DECLARATION(StructDefinition, WalkStruct)
ORVEX_VISIT_DECLARATION(FunctionParameter, WalkParameter)
ORVEX_VISIT_DECLARATION(FunctionDefinition, WalkDefinition)
ORVEX_VISIT_DECLARATION(FunctionPrototype, WalkPrototype)
ORVEX_VISIT_DECLARATION(VariableDeclaration, WalkVariableDeclaration)

bool Visitor::Visit(const UserType*) { return true; }
bool Visitor::Visit(UserType*) { return true; }
bool Visitor::Visit(const Type*) { return true; }
bool Visitor::Visit(Type*) { return true; }

ORVEX_VISIT_LINKED(JumpStatement, Statement, WalkJump)
ORVEX_VISIT_LINKED(ForStatement, Statement, WalkFor)
ORVEX_VISIT_LINKED(DoWhileStatement, Statement, WalkDoWhile)
ORVEX_VISIT_LINKED(WhileStatement, Statement, WalkWhile)
ORVEX_VISIT_LINKED(SelectionStatement, Statement, WalkSelection)
ORVEX_VISIT_LINKED(CompoundStatement, Statement, WalkCompound)
ORVEX_VISIT_LINKED(ExpressionStatement, Statement, WalkExpressionStatement)
ORVEX_VISIT_LINKED(DeclarationStatement, Statement, WalkDeclarationStatement)
ORVEX_VISIT_LEAF(EmptyStatement, Statement)

ORVEX_VISIT_LINKED(Condition, Expression, WalkCondition)
ORVEX_VISIT_LINKED(FunctionCall, Expression, WalkCall)
ORVEX_VISIT_LINKED(Subscript, Expression, WalkSubscript)
ORVEX_VISIT_LINKED(FunctionSelection, Expression, WalkFunctionSelection)
ORVEX_VISIT_LINKED(FieldSelection, Expression, WalkFieldSelection)
ORVEX_VISIT_LEAF(Variable, Expression)
ORVEX_VISIT_LINKED(Conditional, Expression, WalkConditional)
ORVEX_VISIT_LINKED(BinaryOperator, Expression, WalkLeftRight)
ORVEX_VISIT_LINKED(PostOperator, Expression, WalkUnary)
ORVEX_VISIT_LINKED(UnaryOperator, Expression, WalkUnary)
ORVEX_VISIT_LEAF(FloatConstant, Expression)
ORVEX_VISIT_LEAF(IntConstant, Expression)
ORVEX_VISIT_LEAF(BoolConstant, Expression)
ORVEX_VISIT_LINKED(Assignment, Expression, WalkLeftRight)

#undef ORVEX_VISIT_DECLARATION
#undef ORVEX_VISIT_LINKED
#undef ORVEX_VISIT_LEAF

}  // namespace Effects
}  // namespace Orvex
