/*
 * Tests the operations that work across node kinds: cloning into a module, equality, ordering and
 * visitor dispatch. Builder makes the trees, from single expressions up to Sample, which fills
 * every top-level list for the test that clones a whole module. A clone belongs to the module it
 * was cloned into and must not depend on its source. Equality and order are mostly checked in both
 * directions, because each call is answered by its left operand. Trees are deleted by their roots,
 * and whatever a test leaves behind is freed with its module.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/SyntaxTree.h>

#include "Support/ModulePtr.h"
#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {
namespace {

// Builds small trees in one Module.
class Builder {
 public:
  explicit Builder(Module* m) : m(m) {}
  // Borrowed. What a Builder makes belongs to this module, so the Builder itself can be a
  // temporary, as in Builder(source.get()).Sample().
  Module* m;

  String* S(const char* text) { return m->CreateString(text); }
  Type* T(TypeSpecifier specifier) { return m->CreateType(specifier); }
  Variable* V(const char* name) { return m->CreateVariable(S(name)); }
  IntConstant* I(int32_t value) { return m->CreateIntConstant(value); }
  // Takes text, so the value is parsed from it. That way two constants can have equal values but
  // different texts, such as "1.0" and "1.00".
  FloatConstant* F(const char* text) { return m->CreateFloatConstant(S(text)); }
  BinaryOperator* Bin(Operator op, Expression* a, Expression* b) { return m->CreateBinaryOperator(op, a, b); }
  ExpressionStatement* Do(Expression* e) { return m->CreateExpressionStatement(e); }
  // Adds the arguments in order. The call takes them over, so a pointer must not be passed to two
  // calls.
  FunctionCall* Call(const char* name, std::vector<Expression*> arguments) {
    FunctionCall* call = m->CreateFunctionCall(S(name));
    for (Expression* argument : arguments) call->AddParameter(argument);
    return call;
  }
  VariableDeclaration* Var(TypeSpecifier type, const char* name, Expression* initializer = nullptr) {
    return m->CreateVariableDeclaration(T(type), S(name), initializer);
  }
  // Defaults to kParameter_In, while the factory alone would leave kParameter_None. A null name
  // leaves the parameter unnamed.
  FunctionParameter* Parameter(TypeSpecifier type, const char* name, ParameterQualifier qualifier = kParameter_In) {
    FunctionParameter* parameter = m->CreateFunctionParameter(T(type));
    if (name != nullptr) parameter->SetName(S(name));
    parameter->SetParameterQualifier(qualifier);
    return parameter;
  }
  FunctionPrototype* Prototype(TypeSpecifier result, const char* name, std::vector<FunctionParameter*> parameters) {
    FunctionPrototype* prototype = m->CreateFunctionPrototype(kFunction_None, T(result), S(name));
    for (FunctionParameter* parameter : parameters) prototype->AddParameter(parameter);
    return prototype;
  }
  // An empty list gives an empty block, which is not the same as no statement at all.
  CompoundStatement* Block(std::vector<Statement*> statements) {
    CompoundStatement* block = m->CreateCompoundStatement();
    for (Statement* statement : statements) block->AddStatement(statement);
    return block;
  }
  // Places the statement on the given line, without a file name, and returns it so that the call
  // fits inside a Block list.
  Statement* Ranged(Statement* statement, int32_t line) {
    statement->SetRange(LocationRange{nullptr, line, 1, line, 9});
    return statement;
  }

  // One of every node kind, in every top-level list.
  void Sample() {
    // A length counts only together with SetArray(true): cloning drops the length of a type that
    // is not an array. Here g becomes an array of 4 floats. The tree only has to be varied, not a
    // valid program.
    Type* array = T(kType_Float);
    array->SetArray(true);
    array->SetLength(I(4));
    VariableDeclaration* global = m->CreateVariableDeclaration(array, S("g"), F("1.5"));
    global->SetStatic(true);
    global->SetConst(true);
    global->SetStorageQualifier(kStorage_Uniform);
    m->AddVariableDeclaration(m->CreateDeclarationStatement(global));
    // Goes into the list of forward declarations only; no definition named f follows.
    m->AddFunctionDeclaration(Prototype(kType_Float, "f", {Parameter(kType_Vec3, "p")}));

    // An if on i < 3 with an empty block as its then branch and an empty statement as its else
    // branch, two different kinds of node for doing nothing.
    SelectionStatement* branch = m->CreateSelectionStatement();
    branch->SetCondition(Bin(kOperator_Less, V("i"), I(3)));
    branch->SetThen(Block({}));
    branch->SetElse(m->CreateEmptyStatement());
    Expression* isTrue = m->CreateBoolConstant(true);
    // Stands for a loop with k from 0 while k < 8, stepping by k++. The step goes to the factory,
    // the other three parts through setters.
    ForStatement* loop = m->CreateForStatement(m->CreatePostOperator(kOperator_Increment, V("k")));
    loop->SetInitialization(m->CreateDeclarationStatement(Var(kType_Int, "k", I(0))));
    loop->SetCondition(m->CreateCondition(Bin(kOperator_Less, V("k"), I(8))));
    // A jump without a value has a null expression, which cloning and comparing must cope with.
    loop->SetStatement(m->CreateJumpStatement(kJump_Continue, nullptr));
    FunctionCall* constructor = m->CreateFunctionCall(T(kType_Vec3));
    for (int i = 1; i <= 3; ++i) constructor->AddParameter(I(i));
    // Builds v[1].xyz + light.Emit(0.25) * vec3(1, 2, 3). The product is the right child of the
    // sum, so the tree itself carries the precedence.
    Expression* result = Bin(
        kOperator_Add,
        m->CreateFieldSelection(m->CreateSubscript(V("v"), I(1)), S("xyz")),
        Bin(kOperator_Multiply, m->CreateFunctionSelection(V("light"), Call("Emit", {F("0.25")})), constructor));
    CompoundStatement* body = Block({
        Ranged(m->CreateDeclarationStatement(Var(kType_Int, "i", I(0))), 2),
        Do(m->CreateAssignment(kOperator_Add, V("x"),
                               Bin(kOperator_Subtract, V("a"), m->CreateUnaryOperator(kOperator_Subtract, V("c"))))),
        Do(m->CreatePostOperator(kOperator_Increment, V("i"))),
        branch,
        m->CreateWhileStatement(m->CreateCondition(isTrue), m->CreateJumpStatement(kJump_Break, nullptr)),
        m->CreateWhileStatement(m->CreateCondition(static_cast<Declaration*>(Var(kType_Bool, "ok", I(1)))),
                                m->CreateEmptyStatement()),
        m->CreateDoWhileStatement(Block({Do(Call("Shade", {V("a"), F("2.0")}))}),
                                  m->CreateConditional(V("t"), V("a"), V("b"))),
        loop,
        Ranged(m->CreateJumpStatement(kJump_Return, result), 9),
    });
    // Uses inout, not the helper's default, so a clone that fell back to a default qualifier would
    // not equal its source.
    m->AddFunctionDefinition(
        m->CreateFunctionDefinition(Prototype(kType_Vec3, "main", {Parameter(kType_Int, "n", kParameter_InOut)}), body));

    StructDefinition* block = m->CreateStructDefinition();
    block->SetName(S("Block"));
    block->SetUniform(true);
    block->AddMemberVariable(Var(kType_Mat4, "transform"));
    m->AddStructDefinition(block);

    // Holds each kind of class member: a function, an input variable, a coord and an output.
    ClassDefinition* shader = m->CreateClassDefinition();
    shader->SetName(S("Matte"));
    // The interface is referred to by name, so it can be set before the definition of IShade is
    // made below.
    shader->SetInterface(S("IShade"));
    shader->AddMemberFunction(m->CreateFunctionDefinition(Prototype(kType_Void, "Shade", {}), Block({})));
    VariableDeclaration* input = Var(kType_Vec3, "color", m->CreateFunctionCall(T(kType_Vec3)));
    input->SetStorageQualifier(kStorage_Input);
    shader->AddMemberVariable(input);
    VariableDeclaration* normal = Var(kType_Vec3, "N");
    normal->SetStorageQualifier(kStorage_Coord);
    // Differs from kTransformation_Coord, the value a new declaration starts with.
    normal->SetTransformation(kTransformation_Normal);
    shader->AddCoord(normal);
    shader->AddOutput(T(kType_Vec4), S("o_color"));
    m->AddClassDefinition(shader);

    InterfaceDefinition* shade = m->CreateInterfaceDefinition();
    shade->SetName(S("IShade"));
    // An interface holds bare prototypes, where the class above holds a definition with a body.
    shade->AddMemberFunction(Prototype(kType_Void, "Shade", {}));
    m->AddInterfaceDefinition(shade);
  }
};

// Checks that two lists have the same contents, element by element, without sharing a node.
template <typename List>
void ExpectListsEqual(const List& a, const List& b, const char* what) {
  // Guards the indexing below. In a helper the assertion ends only this function, so the calling
  // test goes on with its next list.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) {
    // The same pointer in both lists would mean the node was shared and not cloned.
    EXPECT_NE(a[i], b[i]) << what << " " << i;
    EXPECT_TRUE(a[i]->Equals(b[i])) << what << " " << i;
    EXPECT_TRUE(b[i]->Equals(a[i])) << what << " " << i;
  }
}

// Clones a full module into one that already holds a function, then destroys the source to prove
// that the clone stands alone.
TEST(NodeOperationTest, ModuleCloneEqualsItsSourceAndOwnsItsStrings) {
  ModulePtr source{Module::Create()};
  Builder(source.get()).Sample();
  // The range stores the address of this string, so it must be a variable that lives on, not a
  // temporary.
  const std::string name = "sample.orfx";
  source->SetRange(LocationRange{&name, 1, 0, 40, 2});
  // Taken before the clone, to show that cloning adds no Strings to the source.
  const int sourceStrings = source->GetCountStrings();

  ModulePtr target{Module::Create()};
  Builder existing(target.get());
  FunctionDefinition* first =
      target->CreateFunctionDefinition(existing.Prototype(kType_Void, "first", {}), existing.Block({}));
  target->AddFunctionDefinition(first);
  const int targetStrings = target->GetCountStrings();
  // Clone fills the module it is given and returns that same module.
  EXPECT_EQ(source->Clone(target.get()), target.get());

  EXPECT_EQ(source->GetCountStrings(), sourceStrings);
  // The target grows by exactly as many Strings as the source has. Fewer would mean that some were
  // shared, more that some were left over.
  EXPECT_EQ(target->GetCountStrings(), targetStrings + sourceStrings);
  EXPECT_EQ(target->GetRange(), source->GetRange());
  // What the target held stays first.
  ASSERT_EQ(target->GetCountFunctionDefinitions(), 2);
  EXPECT_EQ(target->GetFunctionDefinitions()[0], first);

  ExpectListsEqual(source->GetVariableDeclarations(), target->GetVariableDeclarations(), "variables");
  ExpectListsEqual(source->GetFunctionDeclarations(), target->GetFunctionDeclarations(), "declarations");
  // Skips index 0, the function the target had before, so that the rest lines up with the source.
  ExpectListsEqual(source->GetFunctionDefinitions(),
                   std::vector<FunctionDefinition*>(target->GetFunctionDefinitions().begin() + 1,
                                                    target->GetFunctionDefinitions().end()),
                   "definitions");
  ExpectListsEqual(source->GetStructDefinitions(), target->GetStructDefinitions(), "structs");
  ExpectListsEqual(source->GetClassDefinitions(), target->GetClassDefinitions(), "classes");
  ExpectListsEqual(source->GetInterfaceDefinitionList(), target->GetInterfaceDefinitionList(), "interfaces");
  // The index by name must have been filled as well, and it must lead to the clone, not to the
  // source's node.
  EXPECT_EQ(target->GetInterfaceDefinition("IShade"), target->GetInterfaceDefinitionList()[0]);

  // The clone keeps working once its source is gone.
  source.reset();
  // The source is gone, so a second Sample in a third module serves as the reference.
  ModulePtr again{Module::Create()};
  Builder(again.get()).Sample();
  EXPECT_TRUE(again->GetFunctionDefinitions()[0]->Equals(target->GetFunctionDefinitions()[1]));
  EXPECT_TRUE(again->GetClassDefinitions()[0]->Equals(target->GetClassDefinitions()[0]));
  // Guards against an Equals that says yes to everything.
  EXPECT_FALSE(again->GetFunctionDefinitions()[0]->Equals(first));
}

TEST(NodeOperationTest, CloneKeepsRangesExceptWhereRulesSayOtherwise) {
  ModulePtr source{Module::Create()};
  ModulePtr target{Module::Create()};
  Builder b(source.get());
  const LocationRange range{nullptr, 5, 2, 5, 20};

  // A cloned call loses both its range and its optimization mark: it comes back with an unknown
  // range and kOptimization_Keep.
  FunctionCall* call = b.Call("Shade", {b.I(1)});
  call->SetRange(range);
  call->SetOptimization(kOptimization_NeverCalled);
  FunctionCall* callClone = call->Clone(target.get());
  EXPECT_TRUE(callClone->GetRange().IsUnknown());
  EXPECT_EQ(callClone->GetOptimization(), kOptimization_Keep);
  EXPECT_EQ(callClone->GetModule(), target.get());

  Condition* byExpression = source->CreateCondition(b.V("go"));
  // Both conditions get the same range, but only the clone of the one built on a declaration keeps
  // it.
  byExpression->SetRange(range);
  EXPECT_TRUE(byExpression->Clone(target.get())->GetRange().IsUnknown());
  Condition* byDeclaration = source->CreateCondition(static_cast<Declaration*>(b.Var(kType_Bool, "ok", b.I(1))));
  byDeclaration->SetRange(range);
  EXPECT_EQ(byDeclaration->Clone(target.get())->GetRange(), range);
  // Cloning single nodes leaves the target module's own range alone, unlike cloning a whole
  // module.
  EXPECT_TRUE(target->GetRange().IsUnknown());

  FunctionDefinition* definition = source->CreateFunctionDefinition(b.Prototype(kType_Void, "f", {}), b.Block({}));
  definition->SetOptimization(kOptimization_EmptyFunction);
  // Definition and prototype each have a mark of their own, so both are set and both must come
  // back as kOptimization_Keep. The definition's range, unlike that of a call, is kept.
  definition->GetFunctionPrototype()->SetOptimization(kOptimization_EmptyFunction);
  definition->SetRange(range);
  FunctionDefinition* definitionClone = definition->Clone(target.get());
  EXPECT_EQ(definitionClone->GetOptimization(), kOptimization_Keep);
  EXPECT_EQ(definitionClone->GetFunctionPrototype()->GetOptimization(), kOptimization_Keep);
  EXPECT_EQ(definitionClone->GetRange(), range);

  // A compound grows over its cloned statements, then takes the source's range.
  CompoundStatement* block = b.Block({b.Ranged(source->CreateEmptyStatement(), 3), b.Ranged(source->CreateEmptyStatement(), 4)});
  block->SetRange(range);
  EXPECT_EQ(block->Clone(target.get())->GetRange(), range);

  // A type's length is copied only for an array.
  Type* notArray = source->CreateType(kType_Float);
  // SetArray was never called, so the length is present in the source but must be missing in the
  // clone.
  notArray->SetLength(b.I(3));
  EXPECT_EQ(notArray->Clone(target.get())->GetLength(), nullptr);
  // Deletes the source trees only. The clones belong to target and are freed with it.
  for (Syntax* node : std::vector<Syntax*>{call, byExpression, byDeclaration, definition, block, notArray}) delete node;
}

// A pair of expressions and whether they should be equal. Each side is a callable, so both trees
// are built fresh for the comparison and share no nodes.
struct EqualityCase {
  const char* name;
  std::function<Expression*(Builder&)> a;
  std::function<Expression*(Builder&)> b;
  bool equal;
};

TEST(NodeOperationTest, ExpressionEquality) {
  // Only SameSum and FloatByValue expect equality. FloatByValue shows that the value counts and
  // not the text. IntVersusFloat shows that the node kinds must match even where the numbers do.
  // SwappedOperands shows that a + b is not treated as b + a.
  const EqualityCase cases[] = {
      {"SameSum", [](Builder& b) { return b.Bin(kOperator_Add, b.V("a"), b.V("b")); },
       [](Builder& b) { return b.Bin(kOperator_Add, b.V("a"), b.V("b")); }, true},
      {"SumVersusDifference", [](Builder& b) { return b.Bin(kOperator_Add, b.V("a"), b.V("b")); },
       [](Builder& b) { return b.Bin(kOperator_Subtract, b.V("a"), b.V("b")); }, false},
      {"SwappedOperands", [](Builder& b) { return b.Bin(kOperator_Add, b.V("a"), b.V("b")); },
       [](Builder& b) { return b.Bin(kOperator_Add, b.V("b"), b.V("a")); }, false},
      {"FloatByValue", [](Builder& b) { return b.F("1.0"); }, [](Builder& b) { return b.F("1.00"); }, true},
      {"FloatDifferentValue", [](Builder& b) { return b.F("1.0"); }, [](Builder& b) { return b.F("1.5"); }, false},
      {"IntVersusFloat", [](Builder& b) { return b.I(1); }, [](Builder& b) { return b.F("1.0"); }, false},
      {"PrefixVersusPostfix",
       [](Builder& b) { return b.m->CreateUnaryOperator(kOperator_Increment, b.V("i")); },
       [](Builder& b) { return b.m->CreatePostOperator(kOperator_Increment, b.V("i")); }, false},
      {"CallArgumentsDiffer", [](Builder& b) { return b.Call("f", {b.I(1)}); },
       [](Builder& b) { return b.Call("f", {b.I(1), b.I(2)}); }, false},
      {"ConstructorTypesDiffer", [](Builder& b) { return b.m->CreateFunctionCall(b.T(kType_Vec3)); },
       [](Builder& b) { return b.m->CreateFunctionCall(b.T(kType_Vec4)); }, false},
      {"NamedCallVersusConstructor", [](Builder& b) { return b.Call("vec3", {}); },
       [](Builder& b) { return b.m->CreateFunctionCall(b.T(kType_Vec3)); }, false},
      {"FieldsDiffer", [](Builder& b) { return b.m->CreateFieldSelection(b.V("v"), b.S("xy")); },
       [](Builder& b) { return b.m->CreateFieldSelection(b.V("v"), b.S("yx")); }, false},
      {"BoolValues", [](Builder& b) { return b.m->CreateBoolConstant(true); },
       [](Builder& b) { return b.m->CreateBoolConstant(false); }, false},
      {"ConditionalBranches", [](Builder& b) { return b.m->CreateConditional(b.V("t"), b.I(1), b.I(2)); },
       [](Builder& b) { return b.m->CreateConditional(b.V("t"), b.I(2), b.I(1)); }, false},
  };
  ModulePtr m{Module::Create()};
  Builder builder(m.get());
  for (const EqualityCase& c : cases) {
    Expression* a = c.a(builder);
    Expression* b = c.b(builder);
    EXPECT_EQ(a->Equals(b), c.equal) << c.name;
    // The reverse direction matters for f(1) and f(1, 2): seen from the shorter call, every
    // argument has a match, so the argument counts must be compared too.
    EXPECT_EQ(b->Equals(a), c.equal) << c.name;
    delete a;
    delete b;
  }
}

TEST(NodeOperationTest, StatementEquality) {
  ModulePtr m{Module::Create()};
  Builder b(m.get());
  std::vector<Statement*> made;
  // Notes the statement for deletion at the end and hands it back, so that a node can be made and
  // used in one expression.
  auto keep = [&made](Statement* s) {
    made.push_back(s);
    return s;
  };
  Statement* breakA = keep(m->CreateJumpStatement(kJump_Break, nullptr));
  Statement* breakB = keep(m->CreateJumpStatement(kJump_Break, nullptr));
  Statement* returnValue = keep(m->CreateJumpStatement(kJump_Return, b.I(0)));
  Statement* returnNothing = keep(m->CreateJumpStatement(kJump_Return, nullptr));
  EXPECT_TRUE(breakA->Equals(breakB));
  // One side has a null expression. Both directions are needed, as each puts the null on another
  // side of the comparison.
  EXPECT_FALSE(returnValue->Equals(returnNothing));
  EXPECT_FALSE(returnNothing->Equals(returnValue));
  EXPECT_FALSE(breakA->Equals(keep(m->CreateEmptyStatement())));

  SelectionStatement* withElse = m->CreateSelectionStatement();
  withElse->SetCondition(b.V("c"));
  withElse->SetThen(b.Block({}));
  withElse->SetElse(m->CreateEmptyStatement());
  keep(withElse);
  // Cloned into the same module, so the two trees are alike until the else branch is taken away
  // from one of them.
  SelectionStatement* withoutElse = withElse->Clone(m.get());
  withoutElse->SetElse(nullptr);
  keep(withoutElse);
  EXPECT_FALSE(withElse->Equals(withoutElse));
  EXPECT_FALSE(withoutElse->Equals(withElse));

  // The shorter block is a prefix of the longer one, so only the number of statements tells them
  // apart.
  Statement* longer = keep(b.Block({b.Do(b.V("a")), b.Do(b.V("b"))}));
  Statement* shorter = keep(b.Block({b.Do(b.V("a"))}));
  EXPECT_FALSE(longer->Equals(shorter));
  for (Statement* s : made) delete s;
}

// A user type is unequal to everything, itself included. Code that must recognize one has to
// compare names instead.
TEST(NodeOperationTest, UserTypesNeverCompareEqual) {
  ModulePtr m{Module::Create()};
  Builder b(m.get());
  UserType* light = m->CreateUserType(b.S("Light"));
  UserType* same = m->CreateUserType(b.S("Light"));
  EXPECT_FALSE(light->Equals(light));
  EXPECT_FALSE(light->Equals(same));
  // Checks the other direction too, with the built-in type on the left.
  EXPECT_FALSE(b.T(kType_Float)->Equals(light));
  EXPECT_TRUE(light->Clone(m.get())->GetName()->Equals(light->GetName()));
  // So declarations of a user type never compare equal either.
  VariableDeclaration* declaration = m->CreateVariableDeclaration(light, b.S("l"), nullptr);
  EXPECT_FALSE(declaration->Equals(declaration));
  // Takes light along, which became the declaration's type, so only same remains to be deleted.
  delete declaration;
  delete same;
}

// Tells three relations apart. Equals on prototypes includes parameter names. Equivalent ignores
// those names but not the number of parameters or their qualifiers. A call equals a prototype as
// soon as the function names match.
TEST(NodeOperationTest, PrototypeEqualityEquivalenceAndCalls) {
  ModulePtr m{Module::Create()};
  Builder b(m.get());
  FunctionPrototype* one = b.Prototype(kType_Float, "f", {b.Parameter(kType_Float, "x")});
  // Its first parameter is the same as that of one, so only the count differs.
  FunctionPrototype* two = b.Prototype(kType_Float, "f", {b.Parameter(kType_Float, "x"), b.Parameter(kType_Float, "y")});
  FunctionPrototype* renamed = b.Prototype(kType_Float, "f", {b.Parameter(kType_Float, "other")});
  FunctionPrototype* outParameter = b.Prototype(kType_Float, "f", {b.Parameter(kType_Float, "x", kParameter_Out)});
  // Has a null name, which a comparison by name must handle.
  FunctionPrototype* unnamed = m->CreateFunctionPrototype(kFunction_None, b.T(kType_Void), nullptr);

  EXPECT_FALSE(one->Equals(two));
  EXPECT_FALSE(two->Equals(one));
  EXPECT_FALSE(one->Equivalent(two));
  EXPECT_FALSE(one->Equals(renamed));
  EXPECT_TRUE(one->Equivalent(renamed));
  EXPECT_FALSE(one->Equivalent(outParameter));
  EXPECT_TRUE(one->Equals(one->Clone(m.get())));

  // Three int arguments against a prototype with one float parameter.
  FunctionCall* shade = b.Call("f", {b.I(1), b.I(2), b.I(3)});
  EXPECT_TRUE(shade->Equals(one));  // names decide, arguments do not
  EXPECT_FALSE(shade->Equals(unnamed));
  // The cast selects the overload that takes a prototype. A null prototype gives false.
  EXPECT_FALSE(shade->Equals(static_cast<const FunctionPrototype*>(nullptr)));
  // A constructor call has no name, so it matches no prototype. The temporary call is left for the
  // module to free.
  EXPECT_FALSE(m->CreateFunctionCall(b.T(kType_Vec3))->Equals(one));
  for (Syntax* node : std::vector<Syntax*>{one, two, renamed, outParameter, unnamed, shade}) delete node;
}

TEST(NodeOperationTest, Orderings) {
  ModulePtr m{Module::Create()};
  Builder b(m.get());
  // Returns void unless told otherwise, so the result type decides only in the pair that sets it.
  auto prototype = [&](const char* name, std::vector<FunctionParameter*> parameters, TypeSpecifier result = kType_Void) {
    return b.Prototype(result, name, std::move(parameters));
  };
  // Each pair: the first sorts before the second.
  std::vector<std::pair<FunctionPrototype*, FunctionPrototype*>> prototypes = {
      {prototype("a", {}), prototype("b", {})},
      {prototype("f", {}, kType_Float), prototype("f", {}, kType_Int)},
      {prototype("f", {b.Parameter(kType_Int, "z")}), prototype("f", {b.Parameter(kType_Int, "z"), b.Parameter(kType_Int, "a")})},
      {prototype("f", {b.Parameter(kType_Int, "z")}), prototype("f", {b.Parameter(kType_Vec2, "a")})},
      {prototype("f", {b.Parameter(kType_Int, "x")}), prototype("f", {b.Parameter(kType_Int, "x", kParameter_Out)})},
      {prototype("f", {b.Parameter(kType_Int, "a")}), prototype("f", {b.Parameter(kType_Int, "ab")})},
  };
  // The pairs show what decides first. A parameter's type outranks its name: (int z) sorts before
  // (vec2 a). Without a difference in type, the qualifier decides, and then the name, where "a"
  // sorts before "ab".
  for (auto& [low, high] : prototypes) {
    EXPECT_TRUE(*low < *high) << low->GetName()->GetString();
    EXPECT_FALSE(*high < *low) << low->GetName()->GetString();
    // Nothing may sort before itself. Standard sorting and ordered containers rely on this.
    EXPECT_FALSE(*low < *low);
    // Definitions order by their prototypes, so a null body will do. Each definition takes its
    // prototype over, and deleting it frees both.
    FunctionDefinition* lowDefinition = m->CreateFunctionDefinition(low, nullptr);
    FunctionDefinition* highDefinition = m->CreateFunctionDefinition(high, nullptr);
    EXPECT_TRUE(*lowDefinition < *highDefinition);
    delete lowDefinition;
    delete highDefinition;
  }

  // The names run against the expected order, so a comparison by name alone would fail here.
  VariableDeclaration* plain = b.Var(kType_Float, "z");
  VariableDeclaration* uniform = b.Var(kType_Float, "a");
  uniform->SetStorageQualifier(kStorage_Uniform);
  EXPECT_TRUE(*plain < *uniform);  // storage first, then the name
  // The statements order by the declarations they wrap, and they own them from here on.
  DeclarationStatement* first = m->CreateDeclarationStatement(plain);
  DeclarationStatement* second = m->CreateDeclarationStatement(uniform);
  EXPECT_TRUE(*first < *second);
  EXPECT_FALSE(*second < *first);

  // Structs order by name.
  StructDefinition* alpha = m->CreateStructDefinition();
  alpha->SetName(b.S("Alpha"));
  StructDefinition* beta = m->CreateStructDefinition();
  beta->SetName(b.S("Beta"));
  EXPECT_TRUE(*alpha < *beta);
  EXPECT_FALSE(*beta < *alpha);
  for (Syntax* node : std::vector<Syntax*>{first, second, alpha, beta}) delete node;
}

// Overloads that differ only deep in a parameter's type (array length,
// precision) still order strictly, and prototypes are equivalent under the
// order exactly when they are Equal.
TEST(NodeOperationTest, PrototypeOrderIsStrictWeakAndFollowsEquals) {
  ModulePtr m{Module::Create()};
  Builder b(m.get());
  // A null length gives an array without a size, which must stay distinct from both a sized array
  // and a plain float.
  auto array = [&](TypeSpecifier specifier, const char* name, Expression* length) {
    FunctionParameter* parameter = b.Parameter(specifier, name);
    parameter->GetType()->SetArray(true);
    if (length != nullptr) parameter->GetType()->SetLength(length);
    return parameter;
  };
  auto precise = [&](FunctionParameter* parameter) {
    parameter->GetType()->SetPrecisionQualifier(kPrecision_High);
    return parameter;
  };
  auto prototype = [&](std::vector<FunctionParameter*> parameters) { return b.Prototype(kType_Void, "f", parameters); };
  // Rows 0 to 3 cross the lengths 2 and 3 with a second parameter of int or float, so either
  // parameter can decide. Rows 4 to 8 vary the first parameter: no length, the lengths N and M, no
  // array, and high precision.
  const std::vector<FunctionPrototype*> all = {
      prototype({array(kType_Float, "a", b.I(2)), b.Parameter(kType_Int, "x")}),
      prototype({array(kType_Float, "a", b.I(3)), b.Parameter(kType_Float, "x")}),
      prototype({array(kType_Float, "a", b.I(2)), b.Parameter(kType_Float, "x")}),
      prototype({array(kType_Float, "a", b.I(3)), b.Parameter(kType_Int, "x")}),
      prototype({array(kType_Float, "a", nullptr), b.Parameter(kType_Int, "x")}),
      prototype({array(kType_Float, "a", b.V("N")), b.Parameter(kType_Int, "x")}),
      prototype({array(kType_Float, "a", b.V("M")), b.Parameter(kType_Int, "x")}),
      prototype({b.Parameter(kType_Float, "a"), b.Parameter(kType_Int, "x")}),
      prototype({precise(b.Parameter(kType_Float, "a")), b.Parameter(kType_Int, "x")}),
      prototype({array(kType_Float, "a", b.I(2)), b.Parameter(kType_Int, "x")}),  // equal to the first
  };
  // Equivalent under the order means that neither one sorts before the other.
  auto equivalent = [](const FunctionPrototype* p, const FunctionPrototype* q) { return !(*p < *q) && !(*q < *p); };
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_FALSE(*all[i] < *all[i]) << i;
    for (size_t j = 0; j < all.size(); ++j) {
      // Rows 0 and 9 must agree as true, rows 0 and 3 as false. An ordered set of prototypes would
      // otherwise merge overloads that differ, or keep equal ones twice.
      EXPECT_EQ(equivalent(all[i], all[j]), all[i]->Equals(all[j])) << i << " and " << j;
      for (size_t k = 0; k < all.size(); ++k) {
        // Transitivity, tried on all 1000 index triples of the ten prototypes.
        if (*all[i] < *all[j] && *all[j] < *all[k]) {
          EXPECT_TRUE(*all[i] < *all[k]) << i << " " << j << " " << k;
        }
      }
    }
  }
  // Exactly one of the two directions may hold; a tie would make both false.
  EXPECT_NE(*all[0] < *all[3], *all[3] < *all[0]);  // only the array length differs
  for (FunctionPrototype* p : all) delete p;
}

// Records which overload each node reached and the link it carried.
class RecordingVisitor : public Visitor {
 public:
  std::vector<std::string> seen;
  // Kept only to compare addresses; it is not dereferenced.
  const void* lastLink = nullptr;
  using Visitor::Visit;
  // The using line above keeps the base class's other overloads visible, which the overrides
  // declared here would otherwise hide. Const and mutable nodes come with different link types.
  bool Visit(const Variable*, TParentSyntaxConst<Expression>* link) override { return Note("const Variable", link); }
  bool Visit(Variable*, TIParentSyntax<Expression>* link) override { return Note("Variable", link); }
  bool Visit(PostOperator*, TIParentSyntax<Expression>* link) override { return Note("PostOperator", link); }
  // No node in the test should get here. It is overridden so that a postfix operator sent to the
  // wrong overload would show up in the record.
  bool Visit(UnaryOperator*, TIParentSyntax<Expression>* link) override { return Note("UnaryOperator", link); }
  bool Visit(const EmptyStatement*, TParentSyntaxConst<Statement>* link) override { return Note("const Empty", link); }
  bool Visit(UserType*) override { return Note("UserType", nullptr); }
  bool Visit(const FunctionParameter*) override { return Note("const FunctionParameter", nullptr); }
  bool Visit(const Module*) override { return Note("const Module", nullptr); }
  // Note comes first, so the visit is recorded before the answer turns false. With the operands
  // swapped, Note would not run.
  bool Visit(ClassDefinition*) override { return Note("ClassDefinition", nullptr) && false; }

 private:
  bool Note(const char* what, const void* link) {
    seen.emplace_back(what);
    lastLink = link;
    return true;
  }
};

TEST(NodeOperationTest, AcceptVisitorCallsTheOverloadOfTheNodesKind) {
  ModulePtr m{Module::Create()};
  Builder b(m.get());
  RecordingVisitor visitor;
  // These links exist for their addresses: the visitor records the pointer, and the test checks
  // that it arrived unchanged.
  TParentSyntaxConst<Expression> expressionLink(m.get());
  TParentSyntaxConst<Statement> statementLink(m.get());

  Expression* variable = b.V("a");
  // The cast to const selects the const overload, although the node itself is mutable.
  EXPECT_TRUE(static_cast<const Expression*>(variable)->AcceptVisitor(&visitor, &expressionLink));
  EXPECT_EQ(visitor.lastLink, &expressionLink);
  // The typed null names the overload for mutable nodes.
  EXPECT_TRUE(variable->AcceptVisitor(&visitor, static_cast<TIParentSyntax<Expression>*>(nullptr)));
  Expression* post = m->CreatePostOperator(kOperator_Decrement, b.V("i"));
  post->AcceptVisitor(&visitor, static_cast<TIParentSyntax<Expression>*>(nullptr));
  Statement* empty = m->CreateEmptyStatement();
  static_cast<const Statement*>(empty)->AcceptVisitor(&visitor, &statementLink);
  // Held as a Type*, yet the UserType overload must be reached: the node's real kind decides, not
  // the type of the pointer.
  Type* user = m->CreateUserType(b.S("Light"));
  user->AcceptVisitor(&visitor);
  const FunctionParameter* parameter = b.Parameter(kType_Float, "x");
  parameter->AcceptVisitor(&visitor);
  static_cast<const Module*>(m.get())->AcceptVisitor(&visitor);
  // The visitor's answer comes back unchanged; kinds it does not override answer true.
  Declaration* definition = m->CreateClassDefinition();
  // Called through Declaration, the node still reaches the ClassDefinition overload, whose false
  // must be passed back.
  EXPECT_FALSE(definition->AcceptVisitor(&visitor));
  // RecordingVisitor has no override for integer constants, so the base class answers and nothing
  // is recorded.
  EXPECT_TRUE(b.I(3)->AcceptVisitor(&visitor, static_cast<TIParentSyntax<Expression>*>(nullptr)));

  // One entry per recorded visit, in call order. The integer constant leaves none, and
  // ClassDefinition appears although its visit answered false.
  EXPECT_EQ(visitor.seen, (std::vector<std::string>{"const Variable", "Variable", "PostOperator", "const Empty",
                                                     "UserType", "const FunctionParameter", "const Module",
                                                     "ClassDefinition"}));
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
