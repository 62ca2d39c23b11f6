/*
 * Tests how a Module makes, registers, finds and frees the nodes and Strings of a syntax tree.
 * Tests on the fixture get a module of their own behind a smart pointer, while the last two create
 * modules by hand because they check what deleting one does. Factories return raw pointers that
 * the module frees unless a test deletes them first, and deleting a parent takes its children
 * along, so tests delete only roots. The string count then acts as a leak check. Deaths of nodes
 * are observed through counters outside the module, since a freed node can't be inspected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/SyntaxTree.h>

#include "Support/ModulePtr.h"

#include "Support/CommaLocale.h"

namespace Orvex {
namespace Effects {
namespace {

// Every test starts with an empty string table, and nodes a test leaves behind die with the
// module.
class ModuleTest : public ::testing::Test {
 protected:
  ModulePtr _module{Module::Create()};
  Module* M() { return _module.get(); }
  // Makes a new String on each call, even for text used before, so each result should go to one
  // node only.
  String* S(const char* text) { return M()->CreateString(text); }
  Type* T(TypeSpecifier specifier) { return M()->CreateType(specifier); }
};

// One row of the factory table: a label for failure output, the class tag to expect, and a
// callable that builds the node in the module it is given.
struct FactoryCase {
  const char* name;
  Class kind;
  // Returns the base type, so one loop can check and delete nodes of all kinds.
  std::function<Syntax*(Module*)> create;
};

TEST_F(ModuleTest, EveryFactoryMakesItsKindWithoutRange) {
  // s and e build a fresh operand on every call because a node owns its children. The Subscript
  // row calls e twice and gets two constants; passing one constant twice would have it deleted
  // twice.
  auto s = [](Module* m) { return m->CreateString("n"); };
  auto e = [](Module* m) { return m->CreateIntConstant(1); };
  // Overloads of one factory have rows of their own, so three rows expect kClass_FloatConstant. In
  // the ConditionOfDeclaration row, the cast to Declaration* selects the overload that takes a
  // declaration instead of an expression.
  const FactoryCase cases[] = {
      {"Variable", kClass_Variable, [&](Module* m) { return m->CreateVariable(s(m)); }},
      {"IntConstant", kClass_IntConstant, [&](Module* m) { return m->CreateIntConstant(3); }},
      {"FloatConstantTextValue", kClass_FloatConstant, [&](Module* m) { return m->CreateFloatConstant(s(m), 2.0); }},
      {"FloatConstantText", kClass_FloatConstant, [&](Module* m) { return m->CreateFloatConstant(m->CreateString("2.5")); }},
      {"FloatConstantValue", kClass_FloatConstant, [&](Module* m) { return m->CreateFloatConstant(2.5); }},
      {"BoolConstant", kClass_BoolConstant, [&](Module* m) { return m->CreateBoolConstant(true); }},
      {"Subscript", kClass_Subscript, [&](Module* m) { return m->CreateSubscript(e(m), e(m)); }},
      {"FieldSelection", kClass_FieldSelection, [&](Module* m) { return m->CreateFieldSelection(e(m), s(m)); }},
      {"FunctionSelection", kClass_FunctionSelection, [&](Module* m) { return m->CreateFunctionSelection(e(m), m->CreateFunctionCall(s(m))); }},
      {"PostOperator", kClass_PostOperator, [&](Module* m) { return m->CreatePostOperator(kOperator_Increment, e(m)); }},
      {"Conditional", kClass_Conditional, [&](Module* m) { return m->CreateConditional(e(m), e(m), e(m)); }},
      {"Assignment", kClass_Assignment, [&](Module* m) { return m->CreateAssignment(kOperator_Add, e(m), e(m)); }},
      {"UnaryOperator", kClass_UnaryOperator, [&](Module* m) { return m->CreateUnaryOperator(kOperator_Subtract, e(m)); }},
      {"BinaryOperator", kClass_BinaryOperator, [&](Module* m) { return m->CreateBinaryOperator(kOperator_Multiply, e(m), e(m)); }},
      {"FunctionCallNamed", kClass_FunctionCall, [&](Module* m) { return m->CreateFunctionCall(s(m)); }},
      {"FunctionCallOfType", kClass_FunctionCall, [&](Module* m) { return m->CreateFunctionCall(m->CreateType(kType_Vec3)); }},
      {"FunctionPrototype", kClass_FunctionPrototype, [&](Module* m) { return m->CreateFunctionPrototype(kFunction_Static, m->CreateType(kType_Void), s(m)); }},
      {"FunctionParameter", kClass_FunctionParameter, [&](Module* m) { return m->CreateFunctionParameter(m->CreateType(kType_Int)); }},
      {"FunctionDefinition", kClass_FunctionDefinition, [&](Module* m) { return m->CreateFunctionDefinition(m->CreateFunctionPrototype(kFunction_None, m->CreateType(kType_Void), s(m)), m->CreateCompoundStatement()); }},
      {"Type", kClass_Type, [&](Module* m) { return m->CreateType(kType_Mat4); }},
      {"UserType", kClass_UserType, [&](Module* m) { return m->CreateUserType(s(m)); }},
      {"DeclarationStatement", kClass_DeclarationStatement, [&](Module* m) { return m->CreateDeclarationStatement(m->CreateVariableDeclaration(m->CreateType(kType_Int), s(m), nullptr)); }},
      {"CompoundStatement", kClass_CompoundStatement, [&](Module* m) { return m->CreateCompoundStatement(); }},
      {"CompoundStatementOfOne", kClass_CompoundStatement, [&](Module* m) { return m->CreateCompoundStatement(m->CreateEmptyStatement()); }},
      {"EmptyStatement", kClass_EmptyStatement, [&](Module* m) { return m->CreateEmptyStatement(); }},
      {"ExpressionStatement", kClass_ExpressionStatement, [&](Module* m) { return m->CreateExpressionStatement(e(m)); }},
      {"SelectionStatement", kClass_SelectionStatement, [&](Module* m) { return m->CreateSelectionStatement(); }},
      {"VariableDeclaration", kClass_VariableDeclaration, [&](Module* m) { return m->CreateVariableDeclaration(m->CreateType(kType_Float), s(m), e(m)); }},
      {"ConditionOfExpression", kClass_Condition, [&](Module* m) { return m->CreateCondition(e(m)); }},
      {"ConditionOfDeclaration", kClass_Condition, [&](Module* m) { return m->CreateCondition(static_cast<Declaration*>(m->CreateVariableDeclaration(m->CreateType(kType_Bool), s(m), e(m)))); }},
      {"JumpStatement", kClass_JumpStatement, [&](Module* m) { return m->CreateJumpStatement(kJump_Return, e(m)); }},
      {"ForStatement", kClass_ForStatement, [&](Module* m) { return m->CreateForStatement(e(m)); }},
      {"DoWhileStatement", kClass_DoWhileStatement, [&](Module* m) { return m->CreateDoWhileStatement(m->CreateEmptyStatement(), e(m)); }},
      {"WhileStatement", kClass_WhileStatement, [&](Module* m) { return m->CreateWhileStatement(m->CreateCondition(e(m)), m->CreateEmptyStatement()); }},
      {"StructDefinition", kClass_StructDefinition, [&](Module* m) { return m->CreateStructDefinition(); }},
      {"ClassDefinition", kClass_ClassDefinition, [&](Module* m) { return m->CreateClassDefinition(); }},
      {"InterfaceDefinition", kClass_InterfaceDefinition, [&](Module* m) { return m->CreateInterfaceDefinition(); }},
  };
  for (const FactoryCase& c : cases) {
    // Adds the row's label to failure messages, as the checks below are the same lines for all
    // rows.
    SCOPED_TRACE(c.name);
    Syntax* node = c.create(M());
    EXPECT_EQ(node->GetClass(), c.kind);
    // A node has no source position until somebody sets one, even when it was built from children.
    EXPECT_TRUE(node->GetRange().IsUnknown());
    // Deleted here and not left to the module, so that the string count after the loop can reveal
    // a node that kept a String.
    delete node;
  }
  // Every node above was deleted with its children, releasing its Strings.
  EXPECT_EQ(M()->GetCountStrings(), 0);
}

// What goes into a factory must come back from the getters, as the same pointer where a node was
// passed, and whatever was not passed must have its default.
TEST_F(ModuleTest, FactoriesStoreTheirArguments) {
  Module* m = M();
  Expression* left = m->CreateVariable(S("a"));
  Expression* right = m->CreateIntConstant(-4);
  Assignment* assignment = m->CreateAssignment(kOperator_Subtract, left, right);
  EXPECT_EQ(assignment->GetModule(), m);
  EXPECT_EQ(assignment->GetOperator(), kOperator_Subtract);
  EXPECT_EQ(assignment->GetLeft(), left);
  // GetRight returns an Expression, so reading the value takes a downcast, valid here because
  // right was created as an IntConstant.
  EXPECT_EQ(static_cast<IntConstant*>(assignment->GetRight())->GetValue(), -4);

  // The factory takes a name only. The rest is preset: user-defined specifier, no array, no
  // length, no precision.
  UserType* user = m->CreateUserType(S("Light"));
  EXPECT_EQ(user->GetTypeSpecifier(), kType_UserDefined);
  EXPECT_FALSE(user->IsArray());
  EXPECT_EQ(user->GetLength(), nullptr);
  EXPECT_EQ(user->GetPrecisionQualifier(), kPrecision_None);

  // The declaration takes user over as its type, which is why user is missing from the deletions
  // at the end. Null means there is no initializer.
  VariableDeclaration* declaration = m->CreateVariableDeclaration(user, S("light"), nullptr);
  EXPECT_FALSE(declaration->IsStatic());
  EXPECT_FALSE(declaration->IsConst());
  EXPECT_EQ(declaration->GetStorageQualifier(), kStorage_None);
  // This is the default even though the storage qualifier is none, so the transformation alone
  // does not tell that a variable is a coord.
  EXPECT_EQ(declaration->GetTransformation(), kTransformation_Coord);
  EXPECT_EQ(declaration->GetType(), user);

  FunctionPrototype* prototype = m->CreateFunctionPrototype(kFunction_Static, T(kType_Vec3), S("Shade"));
  EXPECT_EQ(prototype->GetQualifier(), kFunction_Static);
  EXPECT_EQ(prototype->GetCountParameters(), 0);
  EXPECT_EQ(prototype->GetOptimization(), kOptimization_Keep);
  // Starts unnamed and with kParameter_None. Once added to the prototype it is deleted along with
  // it.
  FunctionParameter* parameter = m->CreateFunctionParameter(T(kType_Float));
  EXPECT_EQ(parameter->GetName(), nullptr);
  EXPECT_EQ(parameter->GetParameterQualifier(), kParameter_None);
  prototype->AddParameter(parameter);

  // A call carries either a name or a type. Built from a type it is a constructor call, and code
  // reading GetName must expect null.
  FunctionCall* constructor = m->CreateFunctionCall(T(kType_Vec2));
  EXPECT_EQ(constructor->GetName(), nullptr);
  EXPECT_EQ(constructor->GetType()->GetTypeSpecifier(), kType_Vec2);

  Statement* only = m->CreateEmptyStatement();
  // Without a known range on the child, the check for an unknown range on the compound would pass
  // trivially.
  only->SetRange(LocationRange{nullptr, 4, 1, 4, 3});
  CompoundStatement* compound = m->CreateCompoundStatement(only);
  EXPECT_EQ(compound->GetCountStatements(), 1);
  EXPECT_TRUE(compound->GetRange().IsUnknown());  // appended without touching the range

  // Only the step expression goes through the factory, and it may be null. The other parts stay
  // null until their setters are called.
  ForStatement* loop = m->CreateForStatement(nullptr);
  EXPECT_EQ(loop->GetInitialization(), nullptr);
  EXPECT_EQ(loop->GetCondition(), nullptr);
  EXPECT_EQ(loop->GetStatement(), nullptr);
  EXPECT_EQ(loop->GetModule(), m);

  ClassDefinition* definition = m->CreateClassDefinition();
  EXPECT_EQ(definition->GetName(), nullptr);
  EXPECT_EQ(definition->GetInterface(), nullptr);
  // Lists the roots only. The variable, the constant, user, parameter and only now belong to
  // parents, and deleting them here as well would free them twice.
  for (Syntax* node : std::vector<Syntax*>{assignment, declaration, prototype, constructor, compound, loop, definition})
    delete node;
}

// Covers the three ways to make a float constant, from text, from a number and from both, and
// checks that the text forms do not depend on the process locale.
TEST_F(ModuleTest, FloatConstantForms) {
  // Must come before the conversions and stay alive through them. A conversion that followed this
  // locale would read "0.5" as 0, stopping at the point, and would write 0.5 with a comma.
  CommaDecimalLocale locale;
  // An assertion that ends the test, because without the locale the checks below would say nothing
  // about it.
  ASSERT_TRUE(locale.Active()) << "a comma-decimal locale could not be made";
  Module* m = M();
  struct TextCase {
    const char* text;
    double value;
  };
  // The rows cover a suffix, a sign, an exponent and a missing integer part: "-2.25e2" is -2.25
  // times 100, so -225. All the values are exact in binary, which makes the comparison with
  // EXPECT_EQ sound.
  for (const TextCase& c : {TextCase{"0.5", 0.5}, TextCase{"1.5f", 1.5}, TextCase{"-2.25e2", -225.0},
                            TextCase{".5", 0.5}, TextCase{"1e5", 100000.0}}) {
    String* text = S(c.text);
    FloatConstant* constant = m->CreateFloatConstant(text);
    EXPECT_EQ(constant->GetValue(), c.value) << c.text;
    // The constant keeps the String it was given, not a copy, so deleting the constant also
    // releases that String.
    EXPECT_EQ(constant->GetString(), text);
    delete constant;
  }
  // Given only a number, the constant writes its own text, padded with zeros after the point.
  FloatConstant* written = m->CreateFloatConstant(0.5);
  EXPECT_EQ(written->GetValue(), 0.5);
  EXPECT_EQ(written->GetString()->GetString(), "0.5000000000000000");
  // With both arguments the text is not parsed: "anything" is kept as it is and the value is 3.0.
  FloatConstant* given = m->CreateFloatConstant(S("anything"), 3.0);
  EXPECT_EQ(given->GetValue(), 3.0);
  EXPECT_EQ(given->GetString()->GetString(), "anything");
  delete written;
  delete given;
  // Also covers the text that the number form wrote for itself.
  EXPECT_EQ(m->GetCountStrings(), 0);
}

TEST_F(ModuleTest, StringTable) {
  Module* m = M();
  String* a = S("same");
  String* b = S("same");
  // Equal texts are not merged, so one node can release its String without touching another
  // node's.
  EXPECT_NE(a, b);
  EXPECT_EQ(m->GetCountStrings(), 2);

  // Takes the String out of the table without freeing it and tells whether it was there. The
  // second call finds nothing and returns false.
  EXPECT_TRUE(m->RemoveString(a));
  EXPECT_FALSE(m->RemoveString(a));
  // DestroyString sets the caller's pointer to null when it destroys the String. This copy lets
  // the test see that a was left alone.
  String* removed = a;
  m->DestroyString(a);  // not in the table: nothing happens
  EXPECT_EQ(a, removed);
  EXPECT_EQ(a->GetString(), "same");
  // Out of the table, the String is no longer the module's to free.
  delete a;

  // b is still in the table, so it is freed, taken off the count and set to null.
  m->DestroyString(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(m->GetCountStrings(), 0);

  String* prefixed = S("1.5");
  prefixed->AddPrefix("-");
  EXPECT_EQ(prefixed->GetString(), "-1.5");
  // The explicit length of 5 is needed to get the zero byte and "cd" into the std::string at all.
  // SetString keeps only what precedes the zero.
  prefixed->SetString(std::string("ab\0cd", 5));
  EXPECT_EQ(prefixed->GetString(), "ab");
}

// Registers duplicates of each named kind, looks them up, then removes them one by one. Structs,
// classes and functions are searched in list order, while interfaces go through an index by name,
// and the two differ on duplicates.
TEST_F(ModuleTest, RegistrationAndLookupsByName) {
  Module* m = M();
  // This helper and the ones below set the name before the definition is added, since lookups go
  // by name.
  auto structNamed = [&](const char* name) {
    StructDefinition* definition = m->CreateStructDefinition();
    definition->SetName(S(name));
    return definition;
  };
  auto classNamed = [&](const char* name) {
    ClassDefinition* definition = m->CreateClassDefinition();
    definition->SetName(S(name));
    return definition;
  };
  auto interfaceNamed = [&](const char* name) {
    InterfaceDefinition* definition = m->CreateInterfaceDefinition();
    definition->SetName(S(name));
    return definition;
  };
  auto functionNamed = [&](const char* name) {
    return m->CreateFunctionDefinition(m->CreateFunctionPrototype(kFunction_None, T(kType_Void), S(name)),
                                       m->CreateCompoundStatement());
  };

  StructDefinition* firstStruct = structNamed("S");
  m->AddStructDefinition(firstStruct);
  m->AddStructDefinition(structNamed("S"));
  ClassDefinition* firstClass = classNamed("C");
  m->AddClassDefinition(firstClass);
  m->AddClassDefinition(classNamed("C"));
  FunctionDefinition* firstFunction = functionNamed("f");
  m->AddFunctionDefinition(firstFunction);
  m->AddFunctionDefinition(functionNamed("f"));
  InterfaceDefinition* firstInterface = interfaceNamed("I");
  InterfaceDefinition* secondInterface = interfaceNamed("I");
  m->AddInterfaceDefinition(firstInterface);
  m->AddInterfaceDefinition(secondInterface);
  m->AddInterfaceDefinition(interfaceNamed("J"));

  // Structs, classes and functions: the first in list order wins.
  EXPECT_EQ(m->GetCountStructDefinitions(), 2);
  EXPECT_EQ(m->GetStructDefinition("S"), firstStruct);
  EXPECT_EQ(m->GetClassDefinition("C"), firstClass);
  EXPECT_EQ(m->GetFunctionDefinition("f"), firstFunction);
  // Interfaces: the index points to the one added last.
  EXPECT_EQ(m->GetCountInterfaceDefinitions(), 2);
  EXPECT_EQ(m->GetInterfaceDefinitionList().size(), 3u);
  EXPECT_EQ(m->GetInterfaceDefinition("I"), secondInterface);

  // Names match byte for byte only.
  for (const char* other : {"s", "S ", "", "SS"}) EXPECT_EQ(m->GetStructDefinition(other), nullptr) << other;
  EXPECT_EQ(m->GetClassDefinition("c"), nullptr);
  EXPECT_EQ(m->GetFunctionDefinition("F"), nullptr);
  EXPECT_EQ(m->GetInterfaceDefinition("i"), nullptr);
  EXPECT_EQ(m->GetClassDefinition("S"), nullptr);  // kinds do not mix

  // Removing the first interface keeps the index entry of the second.
  m->RemoveInterfaceDefinition(firstInterface);
  // The index entry must go only if it points to the node being removed. Erasing it by name alone
  // would lose the second interface here.
  EXPECT_EQ(m->GetInterfaceDefinition("I"), secondInterface);
  EXPECT_EQ(m->GetInterfaceDefinitionList().size(), 2u);
  m->RemoveInterfaceDefinition(secondInterface);
  EXPECT_EQ(m->GetInterfaceDefinition("I"), nullptr);
  // Only J is left.
  EXPECT_EQ(m->GetCountInterfaceDefinitions(), 1);
  delete firstInterface;
  delete secondInterface;

  // Removal hands the node back without deleting it; unknown nodes are ignored.
  m->RemoveStructDefinition(firstStruct);
  EXPECT_EQ(m->GetCountStructDefinitions(), 1);
  // With the first one gone, the search in list order reaches the other struct named S.
  EXPECT_NE(m->GetStructDefinition("S"), firstStruct);
  // The repeated removal comes before the delete, while the pointer is still valid. It must not
  // take out the other S by name.
  m->RemoveStructDefinition(firstStruct);
  EXPECT_EQ(m->GetCountStructDefinitions(), 1);
  delete firstStruct;
  m->RemoveClassDefinition(firstClass);
  m->RemoveFunctionDefinition(firstFunction);
  EXPECT_EQ(m->GetCountClassDefinitions(), 1);
  EXPECT_EQ(m->GetCountFunctionDefinitions(), 1);
  delete firstClass;
  delete firstFunction;

  // Global variables are registered as whole declaration statements. Deleting the statement takes
  // the declaration, its type and its name along.
  DeclarationStatement* variable =
      m->CreateDeclarationStatement(m->CreateVariableDeclaration(T(kType_Int), S("g"), nullptr));
  m->AddVariableDeclaration(variable);
  EXPECT_EQ(m->GetCountVariableDeclarations(), 1);
  m->RemoveVariableDeclaration(variable);
  EXPECT_EQ(m->GetCountVariableDeclarations(), 0);
  delete variable;

  // A prototype without a body is a forward declaration and is kept in a list separate from the
  // definitions.
  FunctionPrototype* forward = m->CreateFunctionPrototype(kFunction_None, T(kType_Void), S("g"));
  m->AddFunctionDeclaration(forward);
  // Stays registered to give ClearFunctionDeclarations something to drop.
  m->AddFunctionDeclaration(m->CreateFunctionPrototype(kFunction_None, T(kType_Void), S("h")));
  EXPECT_EQ(m->GetFunctionDeclaration("g"), forward);
  m->RemoveFunctionDeclaration(forward);
  EXPECT_EQ(m->GetFunctionDeclaration("g"), nullptr);
  delete forward;
  m->ClearFunctionDeclarations();
  EXPECT_EQ(m->GetCountFunctionDeclarations(), 0);

  // Loose statements and expressions have lists of their own, without names. These two stay linked
  // and are freed with the module.
  EXPECT_TRUE(m->AddStatement(m->CreateEmptyStatement()));
  EXPECT_TRUE(m->AddExpression(m->CreateBoolConstant(false)));
  EXPECT_EQ(m->GetCountStatements(), 1);
  EXPECT_EQ(m->GetCountExpressions(), 1);
}

TEST_F(ModuleTest, MessagesAreKeptInOrder) {
  M()->LogError("first");
  // The text is stored as given: "%s" is not treated as a format.
  M()->LogError(std::string("second %s"));
  M()->LogWarning("careful");
  EXPECT_EQ(M()->ErrorMessages(), (std::vector<std::string>{"first", "second %s"}));
  EXPECT_EQ(M()->WarningMessages(), std::vector<std::string>{"careful"});
}

// A node that counts its own deletion.
class CountedConstant : public IntConstant {
 public:
  CountedConstant(Module* m, int* deaths) : IntConstant(m, 0), _deaths(deaths) {}
  // Counts instead of setting a flag, so that a second deletion would show as a number above one.
  ~CountedConstant() override { ++*_deaths; }

 private:
  // Borrowed. The counter must outlive the module that deletes this node.
  int* _deaths;
};

// Fills slots 0 to 2 with nodes linked into the module's lists and slots 3 to 7 with nodes that no
// list holds, then expects one death per node.
TEST(ModuleDestructionTest, FreesEveryNodeAndStringOnce) {
  // Nodes keep pointers to these elements, so the vector must not be resized and must live until
  // after the delete below.
  std::vector<int> deaths(8, 0);
  Module* m = Module::Create();
  // Uses new instead of a factory. Passing the module to the constructor is enough for the module
  // to free the node later.
  auto counted = [&](int i) { return new CountedConstant(m, &deaths[static_cast<size_t>(i)]); };

  // Linked into every kind of list.
  DeclarationStatement* global = m->CreateDeclarationStatement(
      m->CreateVariableDeclaration(m->CreateType(kType_Int), m->CreateString("g"), counted(0)));
  m->AddVariableDeclaration(global);
  CompoundStatement* body = m->CreateCompoundStatement();
  body->AddStatement(m->CreateExpressionStatement(counted(1)));
  FunctionPrototype* prototype =
      m->CreateFunctionPrototype(kFunction_None, m->CreateType(kType_Void), m->CreateString("main"));
  FunctionParameter* parameter = m->CreateFunctionParameter(m->CreateType(kType_Float));
  parameter->SetName(m->CreateString("x"));
  prototype->AddParameter(parameter);
  m->AddFunctionDefinition(m->CreateFunctionDefinition(prototype, body));
  ClassDefinition* definition = m->CreateClassDefinition();
  definition->SetName(m->CreateString("Shader"));
  // Takes the name o_color. The second output of that name, further down, is refused, and its type
  // and String are left to the module.
  definition->AddOutput(m->CreateType(kType_Vec4), m->CreateString("o_color"));
  m->AddClassDefinition(definition);
  m->AddExpression(counted(2));

  // Never linked: a refused output, a lone constant, a partial tree, a node
  // removed from its list and dropped, and a child that outlives no parent.
  EXPECT_FALSE(definition->AddOutput(m->CreateType(kType_Vec3), m->CreateString("o_color")));
  // The returned pointer is dropped on purpose, so only the module can still reach this node.
  counted(3);
  // Two counters at different depths of a tree without a parent: each must die once, whether
  // through its parent or through the module.
  m->CreateBinaryOperator(kOperator_Add, counted(4), m->CreateUnaryOperator(kOperator_Not, counted(5)));
  Statement* dropped = m->CreateExpressionStatement(counted(6));
  m->AddStatement(dropped);
  // Clearing a list of plain pointers deletes nothing, so the statement and slot 6 inside it are
  // left for the module to free.
  m->GetStatements().clear();
  m->CreateFieldSelection(m->CreateVariable(m->CreateString("p")), m->CreateString("xyz"));
  // Twenty separate trees count into the same slot, hence the expected total of 20.
  for (int i = 0; i < 20; ++i) m->CreateSubscript(counted(7), m->CreateIntConstant(i));

  delete m;
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(deaths[i], 1) << i;
  EXPECT_EQ(deaths[7], 20);
}

// A module sharing another's entries lists them in the source's order after
// its own, never frees them (not when it dies, not when it clears its
// forward declarations) and frees its own nodes as before.
TEST(ModuleShareTest, ListsTheSourcesEntriesWithoutOwningThem) {
  // Slots 0 and 1 are for nodes of source, 2 and 3 for nodes of sharing, so the vector shows whose
  // nodes died after each delete.
  std::vector<int> deaths(4, 0);
  Module* source = Module::Create();
  auto counted = [&](Module* m, int i) { return new CountedConstant(m, &deaths[static_cast<size_t>(i)]); };
  auto function = [](Module* m, const char* name, Expression* statement) {
    CompoundStatement* body = m->CreateCompoundStatement();
    body->AddStatement(m->CreateExpressionStatement(statement));
    return m->CreateFunctionDefinition(
        m->CreateFunctionPrototype(kFunction_None, m->CreateType(kType_Void), m->CreateString(name)), body);
  };
  source->AddVariableDeclaration(source->CreateDeclarationStatement(
      source->CreateVariableDeclaration(source->CreateType(kType_Int), source->CreateString("g"), counted(source, 0))));
  source->AddFunctionDefinition(function(source, "shared", counted(source, 1)));
  source->AddFunctionDeclaration(
      source->CreateFunctionPrototype(kFunction_None, source->CreateType(kType_Void), source->CreateString("shared")));
  StructDefinition* structure = source->CreateStructDefinition();
  structure->SetName(source->CreateString("S"));
  source->AddStructDefinition(structure);
  ClassDefinition* shader = source->CreateClassDefinition();
  shader->SetName(source->CreateString("C"));
  source->AddClassDefinition(shader);
  InterfaceDefinition* face = source->CreateInterfaceDefinition();
  face->SetName(source->CreateString("I"));
  source->AddInterfaceDefinition(face);
  // A range holds a pointer to the file name, so the string has to outlive the modules that carry
  // the range.
  static const std::string kLibrary = "lib.orfx";
  source->SetRange(LocationRange{&kLibrary, 3, 1, 9, 2});

  Module* sharing = Module::Create();
  // Added before Share, so that the order can be checked: own function at index 0, shared one at
  // index 1.
  sharing->AddFunctionDefinition(function(sharing, "own", counted(sharing, 2)));
  sharing->AddFunctionDeclaration(
      sharing->CreateFunctionPrototype(kFunction_None, sharing->CreateType(kType_Void), sharing->CreateString("own")));
  sharing->Share(source);
  // Added after Share: the module still owns it, and slot 3 must die with sharing.
  sharing->AddExpression(counted(sharing, 3));

  // sharing has no variables of its own, so both lists hold the very same pointers.
  EXPECT_EQ(sharing->GetVariableDeclarations(), source->GetVariableDeclarations());
  ASSERT_EQ(sharing->GetCountFunctionDefinitions(), 2);
  EXPECT_EQ(sharing->GetFunctionDefinitions()[1], source->GetFunctionDefinitions()[0]);
  EXPECT_EQ(sharing->GetFunctionDeclaration("shared"), source->GetFunctionDeclarations()[0]);
  EXPECT_EQ(sharing->GetStructDefinition("S"), structure);
  EXPECT_EQ(sharing->GetClassDefinition("C"), shader);
  EXPECT_EQ(sharing->GetInterfaceDefinition("I"), face);
  EXPECT_EQ(sharing->GetRange(), source->GetRange());

  // Sharing itself changes nothing: its own entries stay its own.
  sharing->Share(sharing);
  // Appending the list to itself would give 4.
  EXPECT_EQ(sharing->GetCountFunctionDefinitions(), 2);

  sharing->ClearFunctionDeclarations();
  EXPECT_EQ(sharing->GetCountFunctionDeclarations(), 0);
  // The sharer must go first, because its lists point to nodes that source owns.
  delete sharing;
  EXPECT_EQ(deaths, (std::vector<int>{0, 0, 1, 1}));
  // The source's nodes are whole: their names still read.
  EXPECT_EQ(source->GetFunctionDeclarations()[0]->GetName()->GetString(), "shared");
  EXPECT_EQ(source->GetInterfaceDefinition("I"), face);
  delete source;
  // Slots 2 and 3 remain at one, so nothing was freed twice.
  EXPECT_EQ(deaths, (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
