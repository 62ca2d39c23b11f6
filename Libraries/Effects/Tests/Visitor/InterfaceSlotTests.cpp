// The visitor and the parent links keep the slots of their published order,
// so that a pass built against those headers calls (and overrides) the
// function it names: the visitor's const and mutable Visit of each node
// kind in turn; the four operations of a link of either kind, then the
// replacement operations of the kind's link, then its destructor.

#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/Visitor.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

template <typename T>
std::vector<ListedOperation> ParentLinkOrder() {
  return {
      Listed("GetClass", &TIParentSyntax<T>::GetClass),
      Listed("GetParent", &TIParentSyntax<T>::GetParent),
      Listed("GetParentLink", &TIParentSyntax<T>::GetParentLink),
      Listed("HasReplacement", &TIParentSyntax<T>::HasReplacement),
      Listed("SetReplacement", &TIParentSyntax<T>::SetReplacement),
      Listed("GetReplacement", &TIParentSyntax<T>::GetReplacement),
      Listed("ClearReplacement", &TIParentSyntax<T>::ClearReplacement),
      Listed("ApplyReplacement", &TIParentSyntax<T>::ApplyReplacement),
      Destructor(),
  };
}

TEST(InterfaceSlotTests, ParentLinksKeepTheirPublishedOrder) {
  EXPECT_THAT(MisplacedOperations(ParentLinkOrder<Expression>()), IsEmpty()) << "expression links";
  EXPECT_THAT(MisplacedOperations(ParentLinkOrder<Statement>()), IsEmpty()) << "statement links";
  // The list cannot see a destructor missing at its end.
  EXPECT_TRUE(std::has_virtual_destructor_v<TIParentSyntax<Expression>>);
  EXPECT_TRUE(std::has_virtual_destructor_v<TIParentSyntax<Statement>>);
}

// Each kind's const visit, then its mutable one; the kinds that can be
// replaced through a visit take their link.
#define VISITED(N)                                                                           \
  Listed("Visit(const " #N "*)", static_cast<bool (Visitor::*)(const N*)>(&Visitor::Visit)), \
      Listed("Visit(" #N "*)", static_cast<bool (Visitor::*)(N*)>(&Visitor::Visit)),
#define VISITED_LINKED(N, B)                                                                              \
  Listed("Visit(const " #N "*, link)",                                                                    \
         static_cast<bool (Visitor::*)(const N*, TParentSyntaxConst<B>*)>(&Visitor::Visit)),              \
      Listed("Visit(" #N "*, link)", static_cast<bool (Visitor::*)(N*, TIParentSyntax<B>*)>(&Visitor::Visit)),

TEST(InterfaceSlotTests, VisitorKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  VISITED(Module) VISITED(InterfaceDefinition) VISITED(ClassDefinition) VISITED(StructDefinition)
                  VISITED(FunctionParameter) VISITED(FunctionDefinition) VISITED(FunctionPrototype)
                  VISITED(VariableDeclaration) VISITED(UserType) VISITED(Type)
                  VISITED_LINKED(JumpStatement, Statement) VISITED_LINKED(ForStatement, Statement)
                  VISITED_LINKED(DoWhileStatement, Statement) VISITED_LINKED(WhileStatement, Statement)
                  VISITED_LINKED(SelectionStatement, Statement) VISITED_LINKED(CompoundStatement, Statement)
                  VISITED_LINKED(ExpressionStatement, Statement) VISITED_LINKED(DeclarationStatement, Statement)
                  VISITED_LINKED(EmptyStatement, Statement)
                  VISITED_LINKED(Condition, Expression) VISITED_LINKED(FunctionCall, Expression)
                  VISITED_LINKED(Subscript, Expression) VISITED_LINKED(FunctionSelection, Expression)
                  VISITED_LINKED(FieldSelection, Expression) VISITED_LINKED(Variable, Expression)
                  VISITED_LINKED(Conditional, Expression) VISITED_LINKED(BinaryOperator, Expression)
                  VISITED_LINKED(PostOperator, Expression) VISITED_LINKED(UnaryOperator, Expression)
                  VISITED_LINKED(FloatConstant, Expression) VISITED_LINKED(IntConstant, Expression)
                  VISITED_LINKED(BoolConstant, Expression) VISITED_LINKED(Assignment, Expression)
              }),
              IsEmpty());
}

TEST(InterfaceSlotTests, ConstLinkKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetParent", &TParentSyntaxConst<Expression>::GetParent),
              }),
              IsEmpty());
}

}  // namespace
