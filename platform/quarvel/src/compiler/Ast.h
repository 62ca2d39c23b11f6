// The syntax tree of one unit. The parser fills the syntax; the checker
// fills types, symbols, resolved calls and constants, and wraps implicit
// conversions into explicit Convert nodes.
#pragma once

#include "compiler/Diagnostics.h"
#include "compiler/KeyText.h"
#include "compiler/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::compiler {

struct BuiltinFunction;
struct BuiltinVariable;
struct Function;
struct Symbol;

// A folded constant: components of every element in order (an array's
// elements one after the other), each int, float or bool after the type.
struct Scalar {
  int32_t i = 0;
  float f = 0.0f;
  bool b = false;
};
struct ConstantValue {
  Type type;
  std::vector<Scalar> values;
};

struct Expr {
  enum class Kind {
    IntLiteral, FloatLiteral, BoolLiteral, Name,
    Unary,       // op: "-", "+", "!", "~", "++" and "--" (prefix)
    Postfix,     // op: "++", "--"
    Binary,      // op: arithmetic, comparison, logical, bitwise, ","
    Assign,      // op: "=", "+=", ...
    Conditional, // args: condition, true, false
    Call,        // name: function or type name; args
    Field,       // args[0] . name
    Index,       // args[0] [ args[1] ]
    Convert,     // implicit conversion of args[0] to type
  };
  Kind kind = Kind::IntLiteral;
  Location at;
  std::string op;
  std::string name;
  std::vector<std::unique_ptr<Expr>> args;
  int32_t intValue = 0;
  float floatValue = 0.0f;
  bool boolValue = false;
  bool negatedLimit = false;  // the literal 2147483648 under unary minus
  int height = 1;             // levels of the subtree (the parser limits it)

  // Filled by the checker.
  Type type;
  bool lvalue = false;
  bool constructor = false;               // Call of a type
  const Symbol* symbol = nullptr;         // Name of a variable
  const Function* function = nullptr;     // Call of a unit function
  const BuiltinFunction* builtin = nullptr;  // Call of a built-in function
  std::vector<int> swizzle;               // Field of a vector: component indices
  int member = -1;                        // Field of a struct or block: member index
  std::optional<ConstantValue> constant;  // set when the expression is constant
};

struct Declarator;

// Type as written: a name and storage words, before the checker resolves it.
struct TypeSyntax {
  std::string name;
  Location at;
};

struct Qualifiers {
  bool isConst = false;
  std::string storage;  // "", "attribute", "varying", "transformed varying", "transformed invariant varying",
                        // "uniform", "mutable uniform", "rayattribute"
  std::string parameter;  // "", "in", "out", "inout"
};

struct Declarator {
  std::string name;
  Location at;
  std::unique_ptr<Expr> arraySize;  // null when no brackets
  bool unsizedArray = false;        // "[]" (parameters only)
  std::unique_ptr<Expr> initializer;
  // Filled by the checker.
  Type type;
  const Symbol* symbol = nullptr;
};

struct Stmt {
  enum class Kind { Block, Declaration, Expression, Empty, If, While, DoWhile, For, Break, Continue, Return };
  Kind kind = Kind::Empty;
  Location at;
  std::vector<std::unique_ptr<Stmt>> body;  // Block
  // Declaration (also a for/while condition declaration)
  Qualifiers qualifiers;
  TypeSyntax typeSyntax;
  std::vector<Declarator> declarators;
  std::unique_ptr<Expr> expr;   // Expression, condition of If/While/DoWhile/For, Return value
  std::unique_ptr<Stmt> condition;  // For/While: a declaration condition (then expr is null)
  std::unique_ptr<Stmt> init;   // For
  std::unique_ptr<Expr> step;   // For
  std::unique_ptr<Stmt> then;   // If, and the body of loops
  std::unique_ptr<Stmt> otherwise;  // If
};

struct Parameter {
  Qualifiers qualifiers;
  TypeSyntax typeSyntax;
  Declarator declarator;  // name may be empty
};

struct Function {
  TypeSyntax returnSyntax;
  std::string name;
  Location at;
  std::vector<Parameter> parameters;
  std::unique_ptr<Stmt> body;  // null for a prototype
  // Filled by the checker.
  Type returnType;
  std::vector<Type> parameterTypes;
  const Function* definition = nullptr;  // the unit's definition of this signature, if any
  // What the link asks of the function, noted once when its unit is
  // compiled (NoteLinkFacts), so that every link of the unit reads it.
  struct LinkFacts {
    bool noted = false;
    std::string signature;                // "f(vec3,float)": the name and parameter types
    std::vector<const Function*> calls;   // the unit functions a definition calls, as declared, first call first
    long long localBytes = 0;             // a definition's parameters and locals
    // What a definition's own body reads (sorted, each once): the varyings it
    // names, and the built-in variables it reads by name or through a
    // built-in function's service. A link unites them over what main reaches.
    std::vector<std::string> varyingsRead;
    std::vector<std::string> builtinsRead;
  } link;
};

struct StructDefinition {
  std::string name;
  Location at;
  bool block = false;
  std::vector<Stmt> members;  // Declaration statements
  std::unique_ptr<StructInfo> info;  // filled by the checker
};

// One top-level item in source order.
struct TopLevel {
  enum class Kind { Struct, Variables, Function };
  Kind kind = Kind::Struct;
  std::unique_ptr<StructDefinition> structure;
  std::unique_ptr<Stmt> variables;  // a Declaration statement
  std::unique_ptr<Function> function;
};

struct Symbol {
  enum class Storage { Global, Const, Uniform, MutableUniform, Attribute, Varying, RayAttribute, Local, Parameter, Block, Builtin };
  std::string name;
  Type type;
  Storage storage = Storage::Global;
  bool readOnly = false;
  bool lastMemberUnbounded = false;  // a block: its last member may be indexed past its length
  const StructInfo* block = nullptr;    // Storage::Block
  const BuiltinVariable* builtin = nullptr;
  std::optional<ConstantValue> constant;
  Location at;
};

struct Unit {
  int kind = 0;  // the shader kind it was checked for (ShaderKind)
  std::vector<TopLevel> items;
  std::vector<std::unique_ptr<Symbol>> symbols;  // every symbol the checker made (globals and locals)
  KeyText keyText;  // the source as the code key reads it
};

}  // namespace quarvel::compiler
