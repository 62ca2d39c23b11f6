/*
 * Gives each grammar reduction its value: a copy of a right-hand value, a code, or a syntax tree
 * node. RunGrammarAction tries two tables indexed by rule number, then falls through to a switch
 * and a small table of binary operators. The parser calls it while the right-hand side is still on
 * its stack, so values are read in place by position. Nodes are created through the front; lists,
 * calls and loops are built up over several reductions, later rules filling in what earlier ones
 * left open. The rule numbers must therefore match the grammar tables exactly.
 */
#include "Parser/QvslGrammarActions.h"

#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/String.h>

namespace Orvex {
namespace Effects {

namespace {

// Rules whose value is a code (a type specifier, an operator, a qualifier,
// a coord kind) taken from one keyword; the value keeps the keyword's range
// unless the rule is marked rangeless.
struct CodeRule {
  // The code the rule yields, or kNotACodeRule. Zero is a real entry (rules 24 and 25), so it
  // cannot stand for "none".
  int code;
  // When false, the value keeps the default range of the fresh result.
  bool withRange;
};

constexpr int kNotACodeRule = -1;

// Indexed by rule number; kNotACodeRule for every other rule.
struct CodeRules {
  // The size is also the bound checked in RunGrammarAction and the size of PassRules; the three
  // must change together.
  CodeRule rules[293];
  constexpr CodeRules() : rules() {
    // Fills the table with the marker first, because the value-initialized entries would otherwise
    // read as code 0 and hide the node rules from RunNodeRule.
    for (CodeRule& rule : rules) rule = {kNotACodeRule, false};
    // Assigns the codes to consecutive rules starting at `first`: set(17, ...) with three codes
    // fills rules 17, 18 and 19. The order of a list therefore has to follow the order of the
    // alternatives in the grammar.
    auto set = [this](int first, std::initializer_list<int> codes, bool withRange) {
      int rule = first;
      for (int code : codes) rules[rule++] = {code, withRange};
    };
    set(17, {kTransformation_Coord, kTransformation_Normal, kTransformation_Tangent}, false);
    set(24, {0, 0}, false);  // "output" / "out": no value of their own
    set(27, {kType_Float, kType_Vec2, kType_Vec3, kType_Vec4}, true);
    set(32, {kType_Vec3, kType_Vec4}, true);
    set(58, {kType_Bool, kType_Int, kType_IVec2, kType_IVec3, kType_IVec4, kType_Float, kType_Vec2, kType_Vec3,
             kType_Vec4, kType_Mat2, kType_Mat3, kType_Mat4},
        false);
    set(93, {kType_Bool, kType_Int, kType_IVec2, kType_IVec3, kType_IVec4, kType_Float, kType_Vec2, kType_Vec3,
             kType_Vec4, kType_Mat2, kType_Mat3, kType_Mat4},
        true);
    set(121, {kParameter_In}, false);  // no qualifier written
    set(122, {kParameter_In, kParameter_Out, kParameter_InOut}, true);
    set(189, {kType_Bool, kType_BVec2, kType_BVec3, kType_BVec4, kType_Int, kType_IVec2, kType_IVec3, kType_IVec4,
              kType_Float, kType_Vec2, kType_Vec3, kType_Vec4, kType_Mat2, kType_Mat3, kType_Mat4},
        true);
    set(206, {kOperator_Increment, kOperator_Decrement, kOperator_Add, kOperator_Subtract, kOperator_Not,
              kOperator_Complement},
        true);
    set(214, {kOperator_Multiply, kOperator_Divide, kOperator_Modulo}, true);
    set(219, {kOperator_Add, kOperator_Subtract}, true);
    set(223, {kOperator_LeftShift, kOperator_RightShift}, true);
    set(227, {kOperator_Less, kOperator_Greater, kOperator_LessEqual, kOperator_GreaterEqual}, true);
    set(233, {kOperator_Equal, kOperator_NotEqual}, true);
    set(251, {kOperator_Equal, kOperator_Multiply, kOperator_Divide, kOperator_Modulo, kOperator_Add,
              kOperator_Subtract, kOperator_LeftShift, kOperator_RightShift, kOperator_BitAnd, kOperator_BitXor,
              kOperator_BitOr},
        true);
    set(271, {kType_Void}, true);
    set(272, {kType_Float, kType_Int, kType_Bool, kType_Vec2, kType_Vec3, kType_Vec4, kType_BVec2, kType_BVec3,
              kType_BVec4, kType_IVec2, kType_IVec3, kType_IVec4, kType_Mat2, kType_Mat3, kType_Mat4,
              kType_Sampler2D, kType_Sampler3D, kType_SamplerCube, kType_Primitive},
        true);
  }
};

// Built at compile time, so a list that ran past the end of the table would be refused by the
// compiler, and no start-up order matters.
constexpr CodeRules kCodeRules;

// Rules whose value is one of their right-hand values, unchanged: the index
// of that value, or -1.
struct PassRules {
  // Position within the right-hand side, counted from 0; -1 sends the rule on to the code table
  // and the switch.
  int index[293];
  constexpr PassRules() : index() {
    for (int& i : index) i = -1;
    for (int rule : {8, 10, 12, 15, 48, 49, 50, 51, 74, 83, 84, 85, 86, 113, 114, 115, 133, 134, 135, 136, 137,
                     138, 139, 140, 149, 150, 151, 164, 170, 172, 174, 179, 180, 181, 182, 183, 184, 204, 212, 217,
                     221, 225, 231, 235, 237, 239, 241, 243, 245, 247, 249, 263, 264, 265, 266, 267, 268, 269}) {
      index[rule] = 0;
    }
    // Here the value sits behind one leading symbol, so position 1 is passed on.
    for (int rule : {41, 76, 129, 171}) index[rule] = 1;
  }
};

constexpr PassRules kPassRules;

// Binary levels: rule -> operator of the level, or the operator value's
// index; the operands are right-hand values 0 and 2.
constexpr int kOperatorFromValue = -1;

struct BinaryRule {
  // A rule listed here must not have a case in RunNodeRule as well, since the switch returns
  // before this table is searched.
  int rule;
  // kOperatorFromValue serves levels with several operators, where right-hand value 1 carries the
  // code.
  int op;
};

constexpr BinaryRule kBinaryRules[] = {
    {165, kOperator_Comma},      {213, kOperatorFromValue},   {218, kOperatorFromValue},
    {222, kOperatorFromValue},   {226, kOperatorFromValue},   {232, kOperatorFromValue},
    {236, kOperator_BitAnd},     {238, kOperator_BitXor},     {240, kOperator_BitOr},
    {242, kOperator_LogicalAnd}, {244, kOperator_LogicalXor}, {246, kOperator_LogicalOr},
};

// Reading the right-hand side.
class Rhs {
 public:
  // Keeps a pointer into the parser stack without copying. It is good for the current reduction
  // only: the push that follows may reallocate the stack.
  explicit Rhs(const StackEntry* entries) : _entries(entries) {}

  // The cast is unchecked: T must fit what the rule for that symbol built. A symbol without a node
  // gives null.
  template <class T>
  T* Node(int i) const {
    return static_cast<T*>(_entries[i].value.node);
  }
  // Hands out the token's own string object, so a change made through it changes the token's text
  // too.
  String* Text(int i) const { return _entries[i].value.token.value.stringValue; }
  int32_t Int(int i) const { return _entries[i].value.token.value.intValue; }
  bool Bool(int i) const { return _entries[i].value.token.value.boolValue; }
  // Reads the same field as Int, because RunGrammarAction stores the code of a code rule in the
  // token's integer.
  int Code(int i) const { return _entries[i].value.token.value.intValue; }
  // The range of a token, of a code value, or of a node.
  LocationRange Range(int i) const {
    // A node's range wins over the token's. An optional part that built no node has no useful
    // range here, which is why callers ask HasNode first.
    const GrammarValue& value = _entries[i].value;
    return value.node != nullptr ? value.node->GetRange() : value.token.range;
  }
  bool HasNode(int i) const { return _entries[i].value.node != nullptr; }
  const GrammarValue& Value(int i) const { return _entries[i].value; }

 private:
  const StackEntry* _entries;
};

// Negation of a 32-bit value; the most negative value wraps to itself.
int32_t Negate(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

template <class T>
T* WithRange(T* node, const LocationRange& range) {
  // The node must not be null. Returning it lets a rule create a node, set its range and return it
  // in one expression. A range set earlier is replaced.
  node->SetRange(range);
  return node;
}

LocationRange Span(const LocationRange& from, const LocationRange& to) { return LocationRange::Span(from, to); }

// Makes `type` an array of the given length (null: no length).
void MakeArray(Type* type, Expression* length) {
  // Changes the type object in place instead of making a new one.
  type->SetArray(true);
  type->SetLength(length);
}

// The literal initializers of member variables (rules 43 to 47) and inputs
// (rules 78 to 82), in the same order: "-" int, int, "-" float, float, bool.
Expression* LiteralConstant(QvslParser& front, const Rhs& rhs, int form) {
  // `form` is the rule's distance from the first rule of its group: rule 80 gives 80 - 78 = 2, a
  // negated float.
  switch (form) {
    case 0:
      // The "-" is value 0, so the number is value 1.
      return front.CreateIntConstant(Negate(rhs.Int(1)));
    case 1:
      return front.CreateIntConstant(rhs.Int(0));
    case 2: {
      String* text = rhs.Text(1);
      // Floats are passed on as text, so the sign is added to the text: "1.5" becomes "-1.5". The
      // token's string itself is edited.
      text->AddPrefix("-");
      return front.CreateFloatConstant(text);
    }
    case 3:
      return front.CreateFloatConstant(rhs.Text(0));
    // Form 4, the boolean of rules 47 and 82.
    default:
      return front.CreateBoolConstant(rhs.Bool(0));
  }
}

// A function or method definition from its return type, prototype and body
// at rhs[first], rhs[first + 1], rhs[first + 2].
FunctionDefinition* Definition(QvslParser& front, const Rhs& rhs, int first) {
  // The prototype was created with a null return type, since the type is a separate symbol in
  // front of it; it is filled in here, before the definition is made.
  auto* prototype = rhs.Node<FunctionPrototype>(first + 1);
  prototype->SetReturnType(rhs.Node<Type>(first));
  auto* definition = front.CreateFunctionDefinition(prototype, rhs.Node<CompoundStatement>(first + 2));
  // Runs from the return type to the end of the body.
  definition->SetRange(Span(rhs.Range(first), rhs.Range(first + 2)));
  return definition;
}

// An input member: "input" type name ["[" size "]"] initializer, starting at
// rhs[first] (the type). Ranges are set by the caller.
VariableDeclaration* InputMember(QvslParser& front, const Rhs& rhs, int first, bool array) {
  Type* type = rhs.Node<Type>(first);
  // The brackets and the size take up three more symbols. With `first` 1, the initializer is value
  // 3 for a plain member and value 6 for an array, whose size is value 4.
  const int initializer = array ? first + 5 : first + 2;
  auto* declaration =
      front.CreateVariableDeclaration(type, rhs.Text(first + 1), rhs.Node<Expression>(initializer));
  declaration->SetStorageQualifier(kStorage_Input);
  if (array) MakeArray(type, rhs.Node<Expression>(first + 3));
  return declaration;
}

// A local declaration: type, name, ["[" size "]"], initializer; `type` is
// already built from rhs[0].
DeclarationStatement* LocalDeclaration(QvslParser& front, const Rhs& rhs, Type* type, bool array) {
  // Same shift as for input members: the size is value 3, and the initializer moves from value 2
  // to value 5.
  const int initializer = array ? 5 : 2;
  if (array) MakeArray(type, rhs.Node<Expression>(3));
  auto* declaration = front.CreateVariableDeclaration(type, rhs.Text(1), rhs.Node<Expression>(initializer));
  auto* statement = front.CreateDeclarationStatement(declaration);
  // The initializer may be absent. The range then ends at the name, for arrays too, leaving out
  // the brackets.
  const LocationRange end = rhs.HasNode(initializer) ? rhs.Range(initializer) : rhs.Range(1);
  statement->SetRange(Span(rhs.Range(0), end));
  return statement;
}

// A call's argument list grows by one argument; the call's range reaches it.
void AddArgument(FunctionCall* call, Expression* argument, bool withRange) {
  call->AddParameter(argument);
  // Rules 54 and 55 create their calls without a range, so for them there is no start to extend
  // from, and rules 52 and 53 pass false.
  if (withRange) call->ExpandRange(argument);
}

Syntax* RunNodeRule(int rule, const Rhs& rhs, QvslParser& front) {
  // Reached for rules that are in neither table. A rule that extends a list or completes a node
  // returns the node it was given; ResultDepth in the engine recognizes the same pointer and does
  // not count another level for it. Null means the rule has no node as its value.
  switch (rule) {
    // Top level.
    case 3:
      // Rules 3 to 7 hand a finished item to the front and return null, so the item does not
      // become part of a larger tree.
      front.AddFunctionDefinition(rhs.Node<FunctionDefinition>(0));
      return nullptr;
    case 4:
      front.AddInterfaceDefinition(rhs.Node<InterfaceDefinition>(0));
      return nullptr;
    case 5:
      front.AddClassDefinition(rhs.Node<ClassDefinition>(0));
      return nullptr;
    case 6:
      front.AddStatement(rhs.Node<Statement>(1));
      return nullptr;
    case 7:
      front.AddExpression(rhs.Node<Expression>(1));
      return nullptr;

    // Interfaces.
    case 9: {
      InterfaceDefinition* definition = front.CreateInterfaceDefinition();
      definition->SetName(rhs.Text(1));
      // The range covers the name alone; rule 11 adds functions without setting it again.
      return WithRange(definition, rhs.Range(1));
    }
    case 11: {
      auto* definition = rhs.Node<InterfaceDefinition>(0);
      definition->AddMemberFunction(rhs.Node<FunctionPrototype>(1));
      return definition;
    }
    case 109:
    case 110: {
      // In an interface the prototype stands without a body, so its return type is set here and
      // not by Definition.
      auto* prototype = rhs.Node<FunctionPrototype>(1);
      prototype->SetReturnType(rhs.Node<Type>(0));
      return WithRange(prototype, Span(rhs.Range(0), rhs.Range(1)));
    }

    // Classes.
    case 13: {
      ClassDefinition* definition = front.CreateClassDefinition();
      definition->SetName(rhs.Text(1));
      // The interface is recorded by name; nothing is looked up at this point. Rule 14 is the form
      // without one.
      definition->SetInterface(rhs.Text(3));
      return WithRange(definition, Span(rhs.Range(1), rhs.Range(3)));
    }
    case 14: {
      ClassDefinition* definition = front.CreateClassDefinition();
      definition->SetName(rhs.Text(1));
      return WithRange(definition, rhs.Range(1));
    }
    case 16: {
      auto* definition = rhs.Node<ClassDefinition>(0);
      VariableDeclaration* coord = front.CreateVariableDeclaration(rhs.Node<Type>(2), rhs.Text(3), nullptr);
      coord->SetStorageQualifier(kStorage_Coord);
      // Value 1 is the coord kind, one of the codes of rules 17 to 19.
      coord->SetTransformation(static_cast<TransformationCoord>(rhs.Code(1)));
      // A refused coord is reported, but the class is still returned, so parsing goes on with the
      // same definition. Rule 20 treats outputs the same way.
      if (!definition->AddCoord(coord)) front.Error("Conflicting coord declaration");
      return definition;
    }
    case 20: {
      auto* definition = rhs.Node<ClassDefinition>(0);
      if (!definition->AddOutput(rhs.Node<Type>(2), rhs.Text(3))) front.Error("Conflicting output declaration");
      return definition;
    }
    case 21:
    case 22: {
      auto* definition = rhs.Node<ClassDefinition>(0);
      definition->AddMemberVariable(rhs.Node<VariableDeclaration>(1));
      return definition;
    }
    case 23: {
      auto* definition = rhs.Node<ClassDefinition>(0);
      definition->AddMemberFunction(rhs.Node<FunctionDefinition>(1));
      return definition;
    }
    case 26:
    case 31:
    case 91:
    case 262:
    case 270:
      return WithRange(front.CreateType(static_cast<TypeSpecifier>(rhs.Code(0))), rhs.Range(0));

    // Member variables.
    case 34: {
      auto* declaration = rhs.Node<VariableDeclaration>(0);
      // The declaration comes from rules 37 to 40 without an initializer. The size is a bare
      // integer token, so it is wrapped in a constant node with the token's range before it
      // becomes the array length.
      IntConstant* length = WithRange(front.CreateIntConstant(rhs.Int(2)), rhs.Range(2));
      MakeArray(declaration->GetType(), length);
      declaration->SetInitializer(rhs.Node<Expression>(4));
      return declaration;
    }
    case 35: {
      auto* declaration = rhs.Node<VariableDeclaration>(0);
      // An array without a written size: the length is null, and with one symbol fewer the
      // initializer is value 3 instead of 4.
      MakeArray(declaration->GetType(), nullptr);
      declaration->SetInitializer(rhs.Node<Expression>(3));
      return declaration;
    }
    case 36: {
      auto* declaration = rhs.Node<VariableDeclaration>(0);
      declaration->SetInitializer(rhs.Node<Expression>(1));
      return declaration;
    }
    case 37:
    case 38:
    case 39:
    case 40: {
      const bool isStatic = rule == 37 || rule == 39;
      const bool isConst = rule == 39 || rule == 40;
      // Each leading keyword moves the type by one position: rule 38 has none (type at 0), rules
      // 37 and 40 have one (type at 1), rule 39 has both (type at 2). The name follows the type.
      const int type = (isStatic ? 1 : 0) + (isConst ? 1 : 0);
      VariableDeclaration* declaration = front.CreateVariableDeclaration(rhs.Node<Type>(type), rhs.Text(type + 1), nullptr);
      if (isStatic) declaration->SetStatic(true);
      if (isConst) declaration->SetConst(true);
      return WithRange(declaration, Span(rhs.Range(type), rhs.Range(type + 1)));
    }
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
      return LiteralConstant(front, rhs, rule - 43);
    case 52:
    case 53:
    case 87:
    case 88: {
      auto* call = rhs.Node<FunctionCall>(0);
      // The first argument (rules 52 and 87) directly follows the call; a later one has a
      // separator in front, so it is value 2. The range grows for rules 87 and 88 only.
      AddArgument(call, rhs.Node<Expression>(rule == 52 || rule == 87 ? 1 : 2), rule >= 87);
      return call;
    }
    case 54:
      // The call starts without arguments; later reductions add them one at a time.
      return front.CreateFunctionCall(rhs.Node<Type>(0));
    case 55: {
      auto* type = rhs.Node<Type>(0);
      MakeArray(type, rhs.Node<Expression>(2));
      return front.CreateFunctionCall(type);
    }
    case 56:
      // Rules 56 and 57 set no range, unlike rules 26 and 75, which build the same kinds of node.
      return front.CreateType(static_cast<TypeSpecifier>(rhs.Code(0)));
    case 57:
      return front.CreateUserType(rhs.Text(0));

    // Input members.
    case 70:
      // For an array the range stops at the name; the plain form below reaches its initializer
      // when there is one.
      return WithRange(InputMember(front, rhs, 1, true), Span(rhs.Range(1), rhs.Range(2)));
    case 71: {
      VariableDeclaration* declaration = InputMember(front, rhs, 1, false);
      const LocationRange end = rhs.HasNode(3) ? rhs.Range(3) : rhs.Range(2);
      return WithRange(declaration, Span(rhs.Range(1), end));
    }
    case 72:
    case 73: {
      // One more symbol stands in front than in rules 70 and 71, so the type is value 2.
      VariableDeclaration* declaration = InputMember(front, rhs, 2, rule == 72);
      declaration->SetStatic(true);
      return declaration;
    }
    case 75:
    case 92:
      return WithRange(front.CreateUserType(rhs.Text(0)), rhs.Range(0));
    case 78:
    case 79:
    case 80:
    case 81:
    case 82: {
      // Rules 78 and 80 start with "-", so the number is value 1. The range covers the number
      // without its sign.
      const int literal = rule == 78 || rule == 80 ? 1 : 0;
      return WithRange(LiteralConstant(front, rhs, rule - 78), rhs.Range(literal));
    }
    case 89:
      return WithRange(front.CreateFunctionCall(rhs.Node<Type>(0)), Span(rhs.Range(0), rhs.Range(1)));
    case 90: {
      auto* type = rhs.Node<Type>(0);
      MakeArray(type, rhs.Node<Expression>(2));
      // Spans all five symbols, from the type to the one after the closing bracket; arguments
      // extend it further.
      return WithRange(front.CreateFunctionCall(type), Span(rhs.Range(0), rhs.Range(4)));
    }

    // Functions and methods.
    case 105:
    case 106:
    case 111:
    case 112:
      return Definition(front, rhs, 0);
    case 107:
    case 108:
      // The keyword in front moves everything by one: type 1, prototype 2, body 3. The qualifier
      // belongs to the prototype, so it is set there before Definition wraps it.
      rhs.Node<FunctionPrototype>(2)->SetQualifier(kFunction_Static);
      return Definition(front, rhs, 1);
    case 116:
      // The return type is still unknown here; Definition or rules 109 and 110 supply it.
      return WithRange(front.CreateFunctionPrototype(kFunction_None, nullptr, rhs.Text(0)), rhs.Range(0));
    case 117:
    case 118: {
      auto* prototype = rhs.Node<FunctionPrototype>(0);
      // As with arguments, the first parameter is value 1 and a later one, behind a separator, is
      // value 2.
      auto* parameter = rhs.Node<FunctionParameter>(rule == 117 ? 1 : 2);
      prototype->AddParameter(parameter);
      prototype->ExpandRange(parameter);
      return prototype;
    }
    case 119:
    case 120: {
      auto* type = rhs.Node<Type>(1);
      // A parameter's range begins at its name, not at its type or qualifier, and for an array
      // runs on to the size.
      LocationRange range = rhs.Range(2);
      if (rule == 119) {
        IntConstant* length = WithRange(front.CreateIntConstant(rhs.Int(4)), rhs.Range(4));
        MakeArray(type, length);
        range = Span(range, length->GetRange());
      }
      FunctionParameter* parameter = front.CreateFunctionParameter(type);
      parameter->SetName(rhs.Text(2));
      // There is a code even when no qualifier is written: rule 121 supplies kParameter_In.
      parameter->SetParameterQualifier(static_cast<ParameterQualifier>(rhs.Code(0)));
      return WithRange(parameter, range);
    }

    // Statements.
    case 125:
    case 126:
      // The type is a plain name here, so its node is made on the spot; rules 127 and 128 receive
      // a finished type. The odd rule of each pair is the array form.
      return LocalDeclaration(front, rhs, front.CreateUserType(rhs.Text(0)), rule == 125);
    case 127:
    case 128:
      return LocalDeclaration(front, rhs, rhs.Node<Type>(0), rule == 127);
    case 131:
      return WithRange(front.CreateIntConstant(rhs.Int(0)), rhs.Range(0));
    case 141:
      return WithRange(front.CreateEmptyStatement(), rhs.Range(0));
    case 142:
      return WithRange(front.CreateExpressionStatement(rhs.Node<Expression>(0)), rhs.Range(0));
    case 143: {
      // Rules 159 and 160 have already built the selection with its branches, because the branches
      // are reduced before this rule completes. The condition is added now, and the range is reset
      // to start at it.
      auto* selection = rhs.Node<SelectionStatement>(4);
      selection->SetCondition(rhs.Node<Expression>(2));
      return WithRange(selection, Span(rhs.Range(2), rhs.Range(4)));
    }
    case 144:
      return WithRange(front.CreateCondition(rhs.Node<Expression>(0)), rhs.Range(0));
    case 145: {
      // A condition that declares a variable: type, name, a separator, then the initializer as
      // value 3.
      VariableDeclaration* declaration =
          front.CreateVariableDeclaration(rhs.Node<Type>(0), rhs.Text(1), rhs.Node<Expression>(3));
      return WithRange(front.CreateCondition(declaration), Span(rhs.Range(0), rhs.Range(3)));
    }
    case 146:
      return WithRange(front.CreateWhileStatement(rhs.Node<Condition>(2), rhs.Node<Statement>(4)),
                       Span(rhs.Range(2), rhs.Range(4)));
    case 147:
      return WithRange(front.CreateDoWhileStatement(rhs.Node<Statement>(1), rhs.Node<Expression>(4)),
                       Span(rhs.Range(1), rhs.Range(4)));
    case 148: {
      // The loop node was made by rule 153 or 154 and holds the condition and the per-iteration
      // expression; the initialization and the body are added here.
      auto* loop = rhs.Node<ForStatement>(3);
      loop->SetInitialization(rhs.Node<Statement>(2));
      loop->SetStatement(rhs.Node<Statement>(5));
      return WithRange(loop, Span(rhs.Range(2), rhs.Range(5)));
    }
    case 153: {
      ForStatement* loop = front.CreateForStatement(nullptr);
      loop->SetCondition(rhs.Node<Condition>(0));
      // The condition may be missing. Its range is then unusable, so the separator's range is
      // taken instead.
      return WithRange(loop, rhs.HasNode(0) ? rhs.Range(0) : rhs.Range(1));
    }
    case 154: {
      ForStatement* loop = front.CreateForStatement(rhs.Node<Expression>(2));
      loop->SetCondition(rhs.Node<Condition>(0));
      // Without a condition, the range is that of the per-iteration expression alone.
      return WithRange(loop, rhs.HasNode(0) ? Span(rhs.Range(0), rhs.Range(2)) : rhs.Range(2));
    }
    case 155:
    case 156:
    case 157:
      // The jump type is computed from the rule number: rule 156 gives 1. The first three values
      // of JumpType must stay in the order of rules 155 to 157.
      return WithRange(front.CreateJumpStatement(static_cast<JumpType>(rule - 155), nullptr), rhs.Range(0));
    case 158:
      // The range is that of the returned expression, without the keyword.
      return WithRange(front.CreateJumpStatement(kJump_Return, rhs.Node<Expression>(1)), rhs.Range(1));
    case 159: {
      SelectionStatement* selection = front.CreateSelectionStatement();
      selection->SetThen(rhs.Node<Statement>(0));
      return WithRange(selection, rhs.Range(0));
    }
    case 160: {
      SelectionStatement* selection = front.CreateSelectionStatement();
      selection->SetThen(rhs.Node<Statement>(0));
      selection->SetElse(rhs.Node<Statement>(2));
      return WithRange(selection, Span(rhs.Range(0), rhs.Range(2)));
    }
    case 161:
      // The braces are values 0 and 2; their span replaces the range gathered while statements
      // were added.
      return WithRange(rhs.Node<CompoundStatement>(1), Span(rhs.Range(0), rhs.Range(2)));
    case 162: {
      auto* block = rhs.Node<CompoundStatement>(0);
      auto* statement = rhs.Node<Statement>(1);
      block->AddStatement(statement);
      block->ExpandRange(statement);
      return block;
    }
    case 163:
      // Starts an empty block, which rule 162 then extends by one statement at a time.
      return front.CreateCompoundStatement();

    // Expressions.
    case 166:
      return WithRange(front.CreateIntConstant(rhs.Int(0)), rhs.Range(0));
    case 167:
      return WithRange(front.CreateFloatConstant(rhs.Text(0)), rhs.Range(0));
    case 168:
      return WithRange(front.CreateBoolConstant(rhs.Bool(0)), rhs.Range(0));
    case 169:
      return WithRange(front.CreateVariable(rhs.Text(0)), rhs.Range(0));
    case 173:
      return WithRange(front.CreateSubscript(rhs.Node<Expression>(0), rhs.Node<Expression>(2)),
                       Span(rhs.Range(0), rhs.Range(2)));
    case 175:
      // Only the field name is covered, whereas a method call (rule 176) spans the object as well.
      return WithRange(front.CreateFieldSelection(rhs.Node<Expression>(0), rhs.Text(2)), rhs.Range(2));
    case 176:
      return WithRange(front.CreateFunctionSelection(rhs.Node<Expression>(0), rhs.Node<FunctionCall>(2)),
                       Span(rhs.Range(0), rhs.Range(2)));
    case 177:
    case 178: {
      const Operator op = rule == 177 ? kOperator_Increment : kOperator_Decrement;
      // The range is the operand's; the operator after it is not included.
      return WithRange(front.CreatePostOperator(op, rhs.Node<Expression>(0)), rhs.Range(0));
    }
    case 185:
    case 186: {
      auto* call = rhs.Node<FunctionCall>(0);
      // These calls come with a range, from rule 187 or 188 for instance, so each argument extends
      // it.
      AddArgument(call, rhs.Node<Expression>(rule == 185 ? 1 : 2), true);
      return call;
    }
    case 187:
      return WithRange(front.CreateFunctionCall(front.CreateType(static_cast<TypeSpecifier>(rhs.Code(0)))),
                       rhs.Range(0));
    case 188:
      return WithRange(front.CreateFunctionCall(rhs.Text(0)), rhs.Range(0));
    case 205:
      return WithRange(front.CreateUnaryOperator(static_cast<Operator>(rhs.Code(0)), rhs.Node<Expression>(1)),
                       Span(rhs.Range(0), rhs.Range(1)));
    case 248:
      return WithRange(front.CreateConditional(rhs.Node<Expression>(0), rhs.Node<Expression>(2),
                                               rhs.Node<Expression>(4)),
                       Span(rhs.Range(0), rhs.Range(4)));
    case 250:
      return WithRange(front.CreateAssignment(static_cast<Operator>(rhs.Code(1)), rhs.Node<Expression>(0),
                                              rhs.Node<Expression>(2)),
                       Span(rhs.Range(0), rhs.Range(2)));
    default:
      // Leaves the switch, so that the binary levels are tried before giving up.
      break;
  }
  for (const BinaryRule& binary : kBinaryRules) {
    if (binary.rule != rule) continue;
    // Rule 236 has a fixed operator, kOperator_BitAnd; rule 218 takes the code stored in value 1.
    const auto op = static_cast<Operator>(binary.op == kOperatorFromValue ? rhs.Code(1) : binary.op);
    return WithRange(front.CreateBinaryOperator(op, rhs.Node<Expression>(0), rhs.Node<Expression>(2)),
                     Span(rhs.Range(0), rhs.Range(2)));
  }
  // Rules 0 to 2, 132, 152 and the two unreachable rules build nothing.
  return nullptr;
}

}  // namespace

void RunGrammarAction(int rule, const StackEntry* rhs, GrammarValue& result, QvslParser& front) {
  // An unknown rule leaves `result` as the caller set it up.
  if (rule < 0 || rule >= 293) return;
  const Rhs values(rhs);
  if (kPassRules.index[rule] >= 0) {
    // Copies the whole value, node as well as token, so names, numbers and ranges survive as well
    // as trees.
    result = values.Value(kPassRules.index[rule]);
    return;
  }
  const CodeRule& code = kCodeRules.rules[rule];
  if (code.code != kNotACodeRule) {
    // The node is left alone. The engine passes in an empty result, so it stays null and
    // Rhs::Range later uses the token's range.
    result.token.value.intValue = code.code;
    if (code.withRange) result.token.range = values.Range(0);
    return;
  }
  // Null is a normal outcome, for rules that register an item or build nothing.
  result.node = RunNodeRule(rule, values, front);
}

}  // namespace Effects
}  // namespace Orvex
