// Checking in two passes: structs, globals and every function signature in
// source order first, then the function bodies in source order.
#include "compiler/Checker.h"

#include "compiler/ConstantFolder.h"
#include "compiler/Parser.h"

#include <map>
#include <set>

namespace quarvel::compiler {
namespace {

using Storage = Symbol::Storage;

// Annotates a parsed unit in place: names get symbols, expressions get types and folded constants,
// calls get their target, and implicit conversions become nodes of their own. Run handles structs,
// globals and signatures first, then the bodies, so a body may use what is declared after it. An
// expression is checked from its operands upward, since its type, l-value flag and constant derive
// from theirs. Names are found through a stack of scopes whose symbols the unit owns. The first
// error throws CompileError and leaves the unit partly annotated.
const char* ReadOnlyReason(const Symbol& symbol) {
  switch (symbol.storage) {
    case Storage::Const: return "can't modify a const";
    case Storage::Uniform: return "can't modify a uniform";
    case Storage::Attribute: return "can't modify an attribute";
    case Storage::Varying: return "can't modify a varying";
    case Storage::Block: return "can't modify a uniform block";
    case Storage::Builtin: return "can't modify a built-in variable";
    default: return "can't modify a read-only variable";
  }
}

bool IsBoolScalar(const Type& type) { return type == Type::Scalar(BaseType::Bool); }
bool IsIntScalar(const Type& type) { return type == Type::Scalar(BaseType::Int); }

// The operand type after the int to float promotion that mixing with a
// float operand asks for.
Type Promoted(const Type& type, const Type& other) {
  // A matrix counts as a float operand, so an int beside a mat3 is promoted too. Arrays neither
  // cause a promotion nor receive one.
  const bool otherFloat = !other.IsArray() && (other.base == BaseType::Float || other.base == BaseType::Matrix);
  // Looks at one operand only, so callers call it twice with the operands swapped. For ivec2 and
  // float the first call gives vec2 and the second leaves float alone.
  if (!type.IsArray() && type.base == BaseType::Int && otherFloat) return type.WithBase(BaseType::Float);
  return type;
}

// Result type of a binary operator on operands already promoted, or nothing.
std::optional<Type> BinaryResult(const std::string& op, const Type& l, const Type& r) {
  // The left operand may have any type, as its value is dropped.
  if (op == "," ) return r;
  if (op == "&&" || op == "||" || op == "^^") {
    // Both sides must be single bools; a bvec is refused.
    if (IsBoolScalar(l) && IsBoolScalar(r)) return l;
    return std::nullopt;
  }
  if (op == "==" || op == "!=") {
    // Whole structs, arrays, vectors and matrices may be compared, and the result is one bool.
    // Samplers, void and uniform blocks are shut out even when the types agree.
    if (l == r && !l.IsSampler() && !l.IsVoid() && !(l.structure != nullptr && l.structure->block)) return Type::Scalar(BaseType::Bool);
    return std::nullopt;
  }
  if (op == "<" || op == ">" || op == "<=" || op == ">=") {
    // Ordering exists for two ints or two floats. Vectors are refused here and have built-ins such
    // as lessThan instead.
    if (l == r && (l == Type::Scalar(BaseType::Int) || l == Type::Scalar(BaseType::Float))) return Type::Scalar(BaseType::Bool);
    return std::nullopt;
  }
  if (op == "%" || op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>") {
    // Integer scalars and vectors pass. Promotion has already run, so an int that was mixed with a
    // float arrives here as float and is refused.
    const bool li = !l.IsArray() && l.base == BaseType::Int, ri = !r.IsArray() && r.base == BaseType::Int;
    if (!li || !ri) return std::nullopt;
    if (op == "<<" || op == ">>") {
      // A shift keeps the type of its left side: ivec3 << int is ivec3, while int << ivec3 is
      // refused.
      if (r.size == 1 || r.size == l.size) return l;
      return std::nullopt;
    }
    // Unlike for shifts, a scalar may stand on either side here, and the result takes the type of
    // the wider one.
    if (l.size == r.size || r.size == 1) return l;
    if (l.size == 1) return r;
    return std::nullopt;
  }
  // + - * /
  if (!l.IsNumeric() || !r.IsNumeric() || l.ComponentBase() != r.ComponentBase()) return std::nullopt;
  if (l.IsScalar()) {
    // Dividing a scalar by a matrix is refused, while a matrix divided by a scalar passes through
    // the next test.
    if (op == "/" && r.IsMatrix()) return std::nullopt;
    return r;
  }
  if (r.IsScalar()) return l;
  // Covers equal vectors and equal matrices for all four operators.
  if (l == r) return l;
  // With the next line, the only mix of matrix and vector: a product of matching size, whose
  // result is the vector's type on either side.
  if (op == "*" && l.IsMatrix() && r.IsVector() && r.size == l.size) return r;
  if (op == "*" && l.IsVector() && r.IsMatrix() && l.size == r.size) return l;
  return std::nullopt;
}

// Holds the state for one unit and one run. The tree, the declaration set and the structs are
// referred to, not copied.
class Checker {
 public:
  Checker(Unit& unit, ShaderKind kind, DeclarationSet& declarations)
      : unit_(unit), kind_(kind), declarations_(declarations) {}

  void Run() {
    // Stored as a plain int because the tree's header is included by the one that defines
    // ShaderKind and cannot use the enum.
    unit_.kind = static_cast<int>(kind_);
    // Must come before the items: Declare writes to the innermost scope, and StructItem and
    // Signature read scopes_[0].
    scopes_.emplace_back();  // globals
    for (TopLevel& item : unit_.items) {
      switch (item.kind) {
        case TopLevel::Kind::Struct: StructItem(*item.structure); break;
        case TopLevel::Kind::Variables: GlobalVariables(*item.variables); break;
        case TopLevel::Kind::Function: Signature(*item.function); break;
      }
    }
    // All signatures and globals are known by now. Prototypes have no body and are passed over.
    for (TopLevel& item : unit_.items)
      if (item.kind == TopLevel::Kind::Function && item.function->body) Body(*item.function);
  }

 private:
  // ---- symbols and types ----

  Symbol* Declare(const std::string& name, const Location& at, const Type& type, Storage storage) {
    // Only the innermost scope is searched, so an inner variable may hide an outer one. Clashes
    // with functions and structs matter in the global scope alone, so a local may share a name
    // with a function.
    auto& scope = scopes_.back();
    if (scope.count(name) || (scopes_.size() == 1 && (functions_.count(name) || structs_.count(name))))
      throw CompileError(at, Quoted(name) + " : redefinition");
    auto symbol = std::make_unique<Symbol>();
    symbol->name = name;
    symbol->type = type;
    symbol->storage = storage;
    symbol->at = at;
    // Taken before the move. The symbol lives on the heap, so this pointer stays good while the
    // unit's vector grows.
    Symbol* raw = symbol.get();
    unit_.symbols.push_back(std::move(symbol));
    scope[name] = raw;
    return raw;
  }

  // Walks from the innermost scope outward, so the nearest declaration wins. Built-in variables
  // are not in the scopes; null tells NameExpr to look for one.
  const Symbol* Lookup(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      auto found = scope->find(name);
      if (found != scope->end()) return found->second;
    }
    return nullptr;
  }

  Type ResolveType(const TypeSyntax& syntax) const {
    // Built-in type names are tried before the unit's structs. Uniform blocks are absent from
    // structs_, so the name of a block is not accepted as a type.
    if (std::optional<Type> builtin = BuiltinTypeNamed(syntax.name)) return *builtin;
    auto found = structs_.find(syntax.name);
    if (found == structs_.end()) throw CompileError(syntax.at, Quoted(syntax.name) + " : unknown type");
    Type type;
    type.base = BaseType::Struct;
    type.structure = found->second;
    return type;
  }

  // The declared type of a declarator: the base type, made an array when it has a size.
  Type DeclaratorType(const Type& base, Declarator& declarator) {
    Type type = base;
    // Signature comes through here as well, so empty brackets are refused for parameters too.
    if (declarator.unsizedArray) throw CompileError(declarator.at, "array size must be a constant integer expression");
    if (declarator.arraySize) {
      if (base.IsArray()) throw CompileError(declarator.at, "arrays of arrays are not supported");
      type.arrayLength = ArrayLength(declarator.arraySize);
    }
    declarator.type = type;
    return type;
  }

  // Gives a length from 1 to kMaxArrayLength or throws. The size expression is checked as any
  // other, so a const int declared earlier can serve as the size.
  int ArrayLength(std::unique_ptr<Expr>& size) {
    CheckExpr(size);
    // No conversion is tried, so a float constant is refused. The constant must be tested before
    // its first value is read below.
    if (!size->constant || !IsIntScalar(size->type))
      throw CompileError(size->at, "array size must be a constant integer expression");
    const int32_t length = size->constant->values[0].i;
    if (length <= 0) throw CompileError(size->at, "array size must be a positive integer");
    if (length > kMaxArrayLength) throw CompileError(size->at, "array size above " + std::to_string(kMaxArrayLength));
    return length;
  }

  // ---- top level ----

  void StructItem(StructDefinition& definition) {
    // Functions and globals are searched too, because all three kinds of name share the global
    // scope.
    if (structs_.count(definition.name) || scopes_[0].count(definition.name) || functions_.count(definition.name))
      throw CompileError(definition.at, Quoted(definition.name) + " : redefinition");
    // The definition owns the info, and types refer to it by pointer, so the definition must live
    // as long as any type made from it.
    definition.info = std::make_unique<StructInfo>();
    StructInfo& info = *definition.info;
    info.name = definition.name;
    info.block = definition.block;
    // Filled only for a uniform block; for a plain struct it stays empty and is dropped.
    BlockDeclaration block{definition.name, {}, 0};
    std::set<std::string> names;
    for (Stmt& member : definition.members) {
      const Type base = ResolveType(member.typeSyntax);
      for (Declarator& declarator : member.declarators) {
        const Type type = DeclaratorType(base, declarator);
        // The set spans all declarations of the struct, so "float a; int a;" is caught as well as
        // "float a, a;".
        if (!names.insert(declarator.name).second) throw CompileError(declarator.at, Quoted(declarator.name) + " : redefinition");
        if (definition.block) {
          if (type.base == BaseType::Struct || type.base == BaseType::Sampler3D || type.base == BaseType::SamplerCube)
            throw CompileError(declarator.at, Quoted(declarator.name) + " : not allowed in a uniform block");
          // A member that is no array is recorded with the length 1, which also makes the size sum
          // below work without a special case.
          block.members.push_back(Declaration{"", member.typeSyntax.name, declarator.name, type.IsArray() ? type.arrayLength : 1, declarator.at.line});
          // Element bytes times length, added up with no padding between members.
          block.sizeInBytes += ValueTypeOf(member.typeSyntax.name).elementBytes * block.members.back().arraySize;
        } else if (type.IsSampler() || type.base == BaseType::Primitive) {
          throw CompileError(declarator.at, Quoted(declarator.name) + " : structs cannot hold samplers or primitives");
        }
        info.members.push_back(Member{declarator.name, type});
      }
    }
    // A block becomes a variable of struct type, so its members are reached as name.member through
    // FieldExpr. A struct becomes a type name instead.
    if (definition.block) {
      Type type;
      type.base = BaseType::Struct;
      type.structure = &info;
      Symbol* symbol = Declare(definition.name, definition.at, type, Storage::Block);
      // Read-only here makes the members read-only too, since a field takes its l-value flag from
      // its base.
      symbol->readOnly = true;
      symbol->block = &info;
      declarations_.blocks.push_back(block);
    } else {
      // Entered only after the members are resolved, so a struct that uses itself as a member type
      // fails as an unknown type.
      structs_[definition.name] = &info;
      declarations_.structs.push_back(definition.name);
    }
  }

  void GlobalVariables(Stmt& statement) {
    const Qualifiers& q = statement.qualifiers;
    const Type base = ResolveType(statement.typeSyntax);
    // A copy, because a ray shader rewrites it below while the declaration keeps the words as
    // written.
    std::string storage = q.storage;
    // First word of the storage, for the initializer message. "transformed invariant varying"
    // gives "transformed", also in a ray shader, as this is taken before the rewrite.
    const std::string word = storage.empty() ? "" : storage.substr(0, storage.find(' '));
    // Where each storage qualifier may stand.
    if (storage == "attribute" && kind_ != ShaderKind::Vertex)
      throw CompileError(statement.at, "'attribute' : only in vertex shaders");
    // Searches for the word inside the storage, so the two transformed forms are covered along
    // with the plain one.
    if (storage.find("varying") != std::string::npos && (kind_ == ShaderKind::Frame || kind_ == ShaderKind::Prefix))
      throw CompileError(statement.at, Quoted(storage) + " : only in vertex and ray shaders");
    if (storage == "rayattribute" && kind_ == ShaderKind::Vertex)
      throw CompileError(statement.at, "'rayattribute' : not in vertex shaders");
    // In a ray shader a transformed varying follows the rules of a plain one, so it may be a float
    // or a matrix there. The vec3 or vec4 rule below then applies to vertex shaders alone.
    if (storage.rfind("transformed", 0) == 0 && kind_ == ShaderKind::Ray) storage = "varying";
    if (q.isConst && !storage.empty()) throw CompileError(statement.at, Quoted(storage) + " : not allowed on a const");
    for (Declarator& declarator : statement.declarators) {
      const Type type = DeclaratorType(base, declarator);
      const std::string& name = declarator.name;
      if (type.IsVoid()) throw CompileError(declarator.at, Quoted(name) + " : variable of type void");
      // True for float and vec2 to vec4. Matrices have a base type of their own and are let in
      // separately for varyings.
      const bool floats = !type.IsArray() && (type.base == BaseType::Float);
      if (storage == "attribute" && !floats)
        throw CompileError(declarator.at, Quoted(name) + " : attributes must be float or vec2 to vec4");
      if (storage == "varying" && !(floats || (type.IsMatrix())))
        throw CompileError(declarator.at, Quoted(name) + " : varyings must be float, vec2 to vec4 or a matrix");
      if (storage.rfind("transformed", 0) == 0 && !(type == Type::Vector(BaseType::Float, 3) || type == Type::Vector(BaseType::Float, 4)))
        throw CompileError(declarator.at, Quoted(name) + " : " + storage + " must be vec3 or vec4");
      if (storage == "rayattribute" && (type.IsArray() || !(type.base == BaseType::Bool || type.base == BaseType::Int ||
                                                           type.base == BaseType::Float || type.base == BaseType::Primitive)))
        throw CompileError(declarator.at, Quoted(name) + " : ray attributes must be bool, int, float, their vectors or primitive");
      if ((storage == "uniform" || storage == "mutable uniform") && type.base == BaseType::Struct)
        throw CompileError(declarator.at, Quoted(name) + " : uniforms cannot be structs");
      if (q.isConst && !declarator.initializer)
        throw CompileError(declarator.at, Quoted(name) + " : const variables need an initializer");
      if (declarator.initializer) {
        if (storage == "attribute" || storage.find("varying") != std::string::npos || storage == "rayattribute")
          throw CompileError(declarator.at, Quoted(name) + " : " + word + " variables cannot be initialized");
        // Checked before the name is declared, so a variable cannot appear in its own initializer.
        CheckExpr(declarator.initializer);
        // Convert comes before the test for a constant, because it folds the value to the declared
        // type and that folded value is what a const symbol keeps.
        Convert(declarator.initializer, type, "=");
        if (!declarator.initializer->constant)
          throw CompileError(declarator.initializer->at, Quoted(name) + " : initializer must be a constant expression");
      }
      // Stays Global when no storage word was written.
      Storage kind = Storage::Global;
      if (q.isConst) kind = Storage::Const;
      else if (storage == "uniform") kind = Storage::Uniform;
      else if (storage == "mutable uniform") kind = Storage::MutableUniform;
      else if (storage == "attribute") kind = Storage::Attribute;
      else if (storage.find("varying") != std::string::npos) kind = Storage::Varying;
      else if (storage == "rayattribute") kind = Storage::RayAttribute;
      Symbol* symbol = Declare(name, declarator.at, type, kind);
      declarator.symbol = symbol;
      // Varyings can be written in a vertex shader and are read-only in a ray shader. Plain
      // globals, mutable uniforms and ray attributes stay writable.
      symbol->readOnly = kind == Storage::Const || kind == Storage::Uniform || kind == Storage::Attribute ||
                         (kind == Storage::Varying && kind_ != ShaderKind::Vertex);
      // An initialized global that is not const gets no constant, since its value may change
      // before it is read. A const has an initializer with a constant value by this point.
      if (kind == Storage::Const) symbol->constant = declarator.initializer->constant;
      // Constants, uniforms, attributes, varyings and ray attributes do not count towards the
      // limit. The sum runs over the whole unit, so the error names the variable that crosses it.
      if (kind == Storage::Global || kind == Storage::MutableUniform) {
        globalBytes_ += SizeInBytes(type);
        if (globalBytes_ > kMaxGlobalBytes) throw CompileError(declarator.at, Quoted(name) + " : global variables larger than 64 KiB");
      }
      // Records the storage as written, so a transformed varying of a ray shader is still listed
      // as transformed.
      Declaration record{q.storage, statement.typeSyntax.name, name, type.IsArray() ? type.arrayLength : 1, declarator.at.line};
      if (kind == Storage::Uniform || kind == Storage::MutableUniform)
        declarations_.uniforms.push_back(record);
      else if (kind == Storage::Attribute)
        declarations_.attributes.push_back(record);
      else
        declarations_.others.push_back(record);
    }
  }

  // Must run once per function, as it appends to parameterTypes. It also links declarations that
  // share a name and parameter types.
  void Signature(Function& function) {
    function.returnType = ResolveType(function.returnSyntax);
    // The counterpart of the test in Declare and StructItem, so the clash is found whichever of
    // the two names comes first.
    if (scopes_[0].count(function.name) || structs_.count(function.name))
      throw CompileError(function.at, Quoted(function.name) + " : redefinition");
    if (function.parameters.size() > kMaxParameters)
      throw CompileError(function.at, Quoted(function.name) + " : more than 64 parameters");
    for (Parameter& parameter : function.parameters) {
      const Type type = DeclaratorType(ResolveType(parameter.typeSyntax), parameter.declarator);
      if (type.IsVoid()) throw CompileError(parameter.declarator.at, Quoted(function.name) + " : parameter of type void");
      // Writing "in" is the default, so const may stand with it.
      if (parameter.qualifiers.isConst && parameter.qualifiers.parameter != "" && parameter.qualifiers.parameter != "in")
        throw CompileError(parameter.declarator.at, "'const' : not allowed with out or inout");
      function.parameterTypes.push_back(type);
    }
    // The two names are reserved for functions without parameters or result, so neither can be
    // overloaded.
    if ((function.name == "main" || function.name == "setup") && (!function.returnType.IsVoid() || !function.parameters.empty()))
      throw CompileError(function.at, Quoted(function.name) + " : must be 'void " + function.name + "()'");
    // Holds the first declaration of each parameter list. Later declarations of the same list are
    // linked to it and not added.
    std::vector<Function*>& overloads = functions_[function.name];
    for (Function* other : overloads) {
      // Different parameter types make another overload. Equal types with another return type are
      // an error, because a call could not choose between them.
      if (other->parameterTypes != function.parameterTypes) continue;
      if (other->returnType != function.returnType)
        throw CompileError(function.at, Quoted(function.name) + " : function return type differs from its declaration");
      // The modes are no part of the overload key, but must agree, since calls are checked against
      // the first declaration's modes.
      for (size_t i = 0; i < function.parameters.size(); ++i)
        if (ParameterMode(other->parameters[i]) != ParameterMode(function.parameters[i]))
          throw CompileError(function.at, Quoted(function.name) + " : parameter qualifiers differ from its declaration");
      if (function.body) {
        if (other->definition != nullptr) throw CompileError(function.at, Quoted(function.name) + " : redefinition");
        // Calls resolve to the first declaration, so the body found later must be noted there.
        other->definition = &function;
      }
      // A definition gets itself, and a prototype that follows a definition gets that definition.
      function.definition = other->definition;
      Record(function);
      // Leaves before the push below. A prototype and its definition would otherwise be two equal
      // candidates and make their calls ambiguous.
      return;
    }
    if (function.body) function.definition = &function;
    overloads.push_back(&function);
    Record(function);
  }

  // Definitions and prototypes go to separate lists, so a function declared twice is listed twice
  // in all.
  void Record(const Function& function) {
    (function.body ? declarations_.functions : declarations_.prototypes).push_back(function.name);
  }

  // An unwritten mode and "in" both give the empty string, so "float x" and "in float x" agree.
  // Any non-empty result means that the function writes to the argument.
  static std::string ParameterMode(const Parameter& parameter) {
    return parameter.qualifiers.parameter == "in" ? "" : parameter.qualifiers.parameter;
  }

  // ---- bodies ----

  void Body(Function& function) {
    // Return reads the expected type from here, so it must be set before the statements are
    // checked.
    current_ = &function;
    localBytes_ = 0;
    // Parameters and the body's outermost statements share this scope, so a local there cannot
    // redeclare a parameter, while one in a nested block can hide it.
    scopes_.emplace_back();
    for (size_t i = 0; i < function.parameters.size(); ++i) {
      Parameter& parameter = function.parameters[i];
      // An unnamed parameter counts towards the size as well, under the function's name in the
      // message.
      AddLocalBytes(function.parameterTypes[i], parameter.declarator.name.empty() ? function.name : parameter.declarator.name,
                    parameter.declarator.at);
      // Nothing can refer to an unnamed parameter, so it gets no symbol.
      if (parameter.declarator.name.empty()) continue;
      Symbol* symbol = Declare(parameter.declarator.name, parameter.declarator.at, function.parameterTypes[i], Storage::Parameter);
      symbol->readOnly = parameter.qualifiers.isConst;
      parameter.declarator.symbol = symbol;
    }
    // Visits the statements directly rather than through CheckStmt on the block, which would open
    // a second scope.
    for (auto& statement : function.body->body) CheckStmt(*statement);
    scopes_.pop_back();
    current_ = nullptr;
  }

  // The sum grows over the whole function and does not shrink when a scope ends, so two arrays in
  // separate blocks add up even though they are not in use together.
  void AddLocalBytes(const Type& type, const std::string& name, const Location& at) {
    localBytes_ += SizeInBytes(type);
    if (localBytes_ > kMaxLocalBytes) throw CompileError(at, Quoted(name) + " : local variables larger than 64 KiB");
  }

  void LocalDeclaration(Stmt& statement) {
    const Type base = ResolveType(statement.typeSyntax);
    for (Declarator& declarator : statement.declarators) {
      const Type type = DeclaratorType(base, declarator);
      if (type.IsVoid()) throw CompileError(declarator.at, Quoted(declarator.name) + " : variable of type void");
      if (statement.qualifiers.isConst && !declarator.initializer)
        throw CompileError(declarator.at, Quoted(declarator.name) + " : const variables need an initializer");
      if (declarator.initializer) {
        // Checked before Declare, so in "float x = x;" the right side means an outer x, or fails
        // if there is none.
        CheckExpr(declarator.initializer);
        Convert(declarator.initializer, type, "=");
      }
      AddLocalBytes(type, declarator.name, declarator.at);
      Symbol* symbol = Declare(declarator.name, declarator.at, type, statement.qualifiers.isConst ? Storage::Const : Storage::Local);
      symbol->readOnly = statement.qualifiers.isConst;
      // A local const may have an initializer that is not constant. The symbol then has no value
      // to fold but stays read-only.
      if (statement.qualifiers.isConst) symbol->constant = declarator.initializer->constant;
      declarator.symbol = symbol;
    }
  }

  // Requires exactly one bool and tries no conversion, so "if (1)" is refused.
  void Condition(std::unique_ptr<Expr>& expr, const char* what) {
    CheckExpr(expr);
    if (!IsBoolScalar(expr->type)) throw CompileError(expr->at, Quoted(what) + " : boolean expression expected");
  }

  // Gives a branch or loop body a scope even without braces, so a variable declared in "if (a) int
  // b = 1;" ends with the branch.
  void ScopedStmt(Stmt& statement) {
    scopes_.emplace_back();
    CheckStmt(statement);
    scopes_.pop_back();
  }

  // With neither a declaration nor an expression nothing is checked, as in "for (;;)".
  void LoopCondition(Stmt& loop, const char* what) {
    if (loop.condition) {
      // Declares into the scope that the caller has opened for the loop, so the body can use the
      // variable.
      LocalDeclaration(*loop.condition);
      // Only the first declarator is tested as the condition.
      const Declarator& declarator = loop.condition->declarators[0];
      if (!IsBoolScalar(declarator.type)) throw CompileError(declarator.at, Quoted(what) + " : boolean expression expected");
    } else if (loop.expr) {
      Condition(loop.expr, what);
    }
  }

  void CheckStmt(Stmt& statement) {
    switch (statement.kind) {
      case Stmt::Kind::Block:
        scopes_.emplace_back();
        for (auto& inner : statement.body) CheckStmt(*inner);
        scopes_.pop_back();
        return;
      case Stmt::Kind::Declaration: LocalDeclaration(statement); return;
      case Stmt::Kind::Expression: CheckExpr(statement.expr); return;
      case Stmt::Kind::Empty: return;
      case Stmt::Kind::If:
        Condition(statement.expr, "if");
        ScopedStmt(*statement.then);
        if (statement.otherwise) ScopedStmt(*statement.otherwise);
        return;
      case Stmt::Kind::While:
        // Holds a variable declared in the condition, which must be visible in the body and gone
        // after the loop.
        scopes_.emplace_back();
        LoopCondition(statement, "while");
        // Raised around the body alone and lowered again after it, so nested loops count up and
        // the outer loop is still known when an inner one ends.
        ++loops_;
        ScopedStmt(*statement.then);
        --loops_;
        scopes_.pop_back();
        return;
      case Stmt::Kind::DoWhile:
        ++loops_;
        ScopedStmt(*statement.then);
        --loops_;
        // Checked after the body's scope is closed, so the condition cannot use variables declared
        // in the body.
        Condition(statement.expr, "while");
        return;
      case Stmt::Kind::For:
        // The init statement's variables live here and reach the condition, the step and the body,
        // but not the code after the loop.
        scopes_.emplace_back();
        // The pointer is followed without a test, so a for statement must have an init statement,
        // if only an empty one.
        CheckStmt(*statement.init);
        LoopCondition(statement, "for");
        // Comes after the condition, so the step can also use a variable declared there.
        if (statement.step) CheckExpr(statement.step);
        ++loops_;
        ScopedStmt(*statement.then);
        --loops_;
        scopes_.pop_back();
        return;
      case Stmt::Kind::Break:
      case Stmt::Kind::Continue:
        // The counter is zero outside loop bodies, and blocks or branches in between do not change
        // it.
        if (loops_ == 0)
          throw CompileError(statement.at, std::string(statement.kind == Stmt::Kind::Break ? "'break'" : "'continue'") +
                                               " : only allowed in loops");
        return;
      case Stmt::Kind::Return: Return(statement); return;
    }
  }

  void Return(Stmt& statement) {
    const Type& expected = current_->returnType;
    if (!statement.expr) {
      if (!expected.IsVoid()) throw CompileError(statement.at, "'return' : function return is not matching type");
      return;
    }
    CheckExpr(statement.expr);
    if (expected.IsVoid()) throw CompileError(statement.at, "'return' : void function cannot return a value");
    // Tested ahead of Convert so that the error speaks of the return type; the Convert below then
    // cannot throw.
    if (!ConvertsImplicitly(statement.expr->type, expected))
      throw CompileError(statement.at, "'return' : function return is not matching type");
    Convert(statement.expr, expected, "return");
  }

  // ---- expressions ----

  // Wraps expr into a conversion to type when it needs one.
  void Convert(std::unique_ptr<Expr>& expr, const Type& type, const std::string& op) {
    // Equal types need no node, so callers may pass any operand without comparing the types first.
    if (expr->type == type) return;
    if (!ConvertsImplicitly(expr->type, type))
      throw CompileError(expr->at, Quoted(op) + " : cannot convert from " + Quoted(TypeName(expr->type)) + " to " + Quoted(TypeName(type)));
    auto node = std::make_unique<Expr>();
    node->kind = Expr::Kind::Convert;
    node->at = expr->at;
    node->type = type;
    // Counts the new node, one level above what it wraps.
    node->height = expr->height + 1;
    // Must precede the move below, which leaves expr null.
    if (expr->constant) node->constant = FoldConvert(*expr->constant, type);
    node->args.push_back(std::move(expr));
    // The caller's pointer now holds the new node, which is not an l-value. Callers that need the
    // type as written must read it before or from the node inside.
    expr = std::move(node);
  }

  // Callers pass the types from before promotion, so the message shows what was written.
  [[noreturn]] void WrongOperands(const Expr& expr, const Type& l, const Type& r) {
    throw CompileError(expr.at, Quoted(expr.op) + " : wrong operand types: " + Quoted(TypeName(l)) + " and " + Quoted(TypeName(r)));
  }

  // The variable an l-value expression writes, or null.
  static const Expr* Root(const Expr& expr) {
    // Follows fields and indexes down to a name: "a.b[2].x" leads to a. Anything else, such as a
    // call result, has no variable behind it.
    if (expr.kind == Expr::Kind::Name) return &expr;
    if (expr.kind == Expr::Kind::Field || expr.kind == Expr::Kind::Index) return Root(*expr.args[0]);
    return nullptr;
  }

  // Tries the most telling reason first: a read-only variable at the root, then a swizzle such as
  // v.xx, then the plain message.
  void RequireLValue(const Expr& expr, const std::string& op) {
    if (expr.lvalue) return;
    const Expr* root = Root(expr);
    // The symbol pointer is tested because Root judges by the kind of node alone.
    if (root != nullptr && root->symbol != nullptr && root->symbol->readOnly)
      throw CompileError(expr.at, Quoted(root->name) + " : l-value required (" + ReadOnlyReason(*root->symbol) + ")");
    if (expr.kind == Expr::Kind::Field && !expr.swizzle.empty())
      throw CompileError(expr.at, Quoted(expr.name) + " : l-value required (repeated components)");
    throw CompileError(expr.at, Quoted(op) + " : l-value required");
  }

  // Fills the node in place and must run once per node, as FieldExpr appends to the swizzle list.
  // It may replace the operands by Convert nodes, but not the node itself.
  void CheckExpr(std::unique_ptr<Expr>& expr) {
    Expr& e = *expr;
    switch (e.kind) {
      case Expr::Kind::IntLiteral:
        e.type = Type::Scalar(BaseType::Int);
        // The three values of a Scalar are its int, float and bool, and only the one that the type
        // names is meant to be read.
        e.constant = ConstantValue{e.type, {Scalar{e.intValue, 0.0f, false}}};
        return;
      case Expr::Kind::FloatLiteral:
        e.type = Type::Scalar(BaseType::Float);
        e.constant = ConstantValue{e.type, {Scalar{0, e.floatValue, false}}};
        return;
      case Expr::Kind::BoolLiteral:
        e.type = Type::Scalar(BaseType::Bool);
        e.constant = ConstantValue{e.type, {Scalar{0, 0.0f, e.boolValue}}};
        return;
      case Expr::Kind::Name: return NameExpr(e);
      case Expr::Kind::Unary:
      case Expr::Kind::Postfix: return UnaryExpr(e);
      case Expr::Kind::Binary: return BinaryExpr(e);
      case Expr::Kind::Assign: return AssignExpr(e);
      case Expr::Kind::Conditional: return ConditionalExpr(e);
      case Expr::Kind::Call: return CallExpr(e);
      case Expr::Kind::Field: return FieldExpr(e);
      case Expr::Kind::Index: return IndexExpr(e);
      // Made by Convert with type and constant already set.
      case Expr::Kind::Convert: return;
    }
  }

  void NameExpr(Expr& e) {
    // The unit's own names come first, so a variable declared there hides a built-in variable of
    // the same name.
    if (const Symbol* symbol = Lookup(e.name)) {
      e.symbol = symbol;
      e.type = symbol->type;
      e.lvalue = !symbol->readOnly;
      // Carries the value of a const into the expression, which is how "n * 2" can become an array
      // size. It is empty for other variables.
      e.constant = symbol->constant;
      return;
    }
    bool anyKind = false;
    if (const BuiltinVariable* variable = FindBuiltinVariable(e.name, kind_, &anyKind)) {
      e.symbol = BuiltinSymbol(*variable);
      e.type = variable->type;
      e.lvalue = variable->writable;
      e.constant = variable->constant;
      return;
    }
    // Separates a built-in used in the wrong kind of shader from a name that exists nowhere.
    if (anyKind) throw CompileError(e.at, Quoted(e.name) + " : not available in " + KindName(kind_) + " shaders");
    throw CompileError(e.at, Quoted(e.name) + " : undeclared identifier");
  }

  // Makes one symbol per built-in variable on first use, so all uses in a unit share the same
  // pointer. The address of the table entry is a lasting key because the table does not move.
  const Symbol* BuiltinSymbol(const BuiltinVariable& variable) {
    auto found = builtinSymbols_.find(&variable);
    if (found != builtinSymbols_.end()) return found->second;
    auto symbol = std::make_unique<Symbol>();
    symbol->name = variable.name;
    symbol->type = variable.type;
    symbol->storage = Storage::Builtin;
    symbol->readOnly = !variable.writable;
    symbol->builtin = &variable;
    symbol->constant = variable.constant;
    const Symbol* raw = symbol.get();
    unit_.symbols.push_back(std::move(symbol));
    builtinSymbols_[&variable] = raw;
    return raw;
  }

  void UnaryExpr(Expr& e) {
    CheckExpr(e.args[0]);
    const Type& t = e.args[0]->type;
    bool ok = false;
    // Numeric operands for + and -, one bool for !, ints and their vectors for ~. The rest, ++ and
    // --, take int or float scalars and vectors but no matrix.
    if (e.op == "-" || e.op == "+") ok = t.IsNumeric();
    else if (e.op == "!") ok = IsBoolScalar(t);
    else if (e.op == "~") ok = !t.IsArray() && t.base == BaseType::Int;
    else ok = !t.IsArray() && (t.base == BaseType::Int || t.base == BaseType::Float);  // ++ --
    if (!ok) throw CompileError(e.at, Quoted(e.op) + " : wrong operand type: " + Quoted(TypeName(t)));
    e.type = t;
    if (e.op == "++" || e.op == "--") {
      // Leaves without a constant, as the operand is changed. The result's own l-value flag stays
      // false, so "++i = 2" is refused.
      RequireLValue(*e.args[0], e.op);
      return;
    }
    if (e.args[0]->constant) e.constant = FoldUnary(e.op, *e.args[0]->constant, e.type);
  }

  void BinaryExpr(Expr& e) {
    CheckExpr(e.args[0]);
    CheckExpr(e.args[1]);
    // Both promotions read the types as written, before either operand is wrapped. The comma
    // operator mixes nothing and skips them.
    const Type l = e.op == "," ? e.args[0]->type : Promoted(e.args[0]->type, e.args[1]->type);
    const Type r = e.op == "," ? e.args[1]->type : Promoted(e.args[1]->type, e.args[0]->type);
    const std::optional<Type> result = BinaryResult(e.op, l, r);
    if (!result) WrongOperands(e, e.args[0]->type, e.args[1]->type);
    if (e.op != ",") {
      // For "1 + vec2(0.5)" the left type is float and the result vec2, so the 1 is wrapped into a
      // conversion to float and not into a vector.
      Convert(e.args[0], l, e.op);
      Convert(e.args[1], r, e.op);
    }
    e.type = *result;
    // Both sides must be constant; one constant side does not decide && or || here.
    if (e.args[0]->constant && e.args[1]->constant) e.constant = FoldBinary(e.op, *e.args[0]->constant, *e.args[1]->constant, e.type);
  }

  void AssignExpr(Expr& e) {
    CheckExpr(e.args[0]);
    CheckExpr(e.args[1]);
    RequireLValue(*e.args[0], e.op);
    // The target is not converted, since a write needs the variable itself. For a compound
    // operator this means the result must already have the target's type.
    const Type target = e.args[0]->type;
    if (e.op == "=") {
      Convert(e.args[1], target, e.op);
    } else {
      // Drops the final "=": "+=" gives "+" and "<<=" gives "<<".
      const std::string op = e.op.substr(0, e.op.size() - 1);
      const Type r = Promoted(e.args[1]->type, target);
      // The target is promoted for the type test only. With an int i, "i += 0.5" gives the result
      // float, which differs from int and is refused below.
      const Type l = Promoted(target, e.args[1]->type);
      const std::optional<Type> result = BinaryResult(op, l, r);
      if (!result) WrongOperands(e, target, e.args[1]->type);
      // Also stops a result that is wider than the target, such as a float multiplied by a vec3 in
      // place.
      if (*result != target)
        throw CompileError(e.at, Quoted(e.op) + " : cannot convert from " + Quoted(TypeName(*result)) + " to " + Quoted(TypeName(target)));
      Convert(e.args[1], r, e.op);
    }
    e.type = target;
  }

  void ConditionalExpr(Expr& e) {
    Condition(e.args[0], "?");
    CheckExpr(e.args[1]);
    CheckExpr(e.args[2]);
    // Copies, because Convert below replaces the nodes that hold these types.
    const Type a = e.args[1]->type, b = e.args[2]->type;
    // Tries to bring the false arm to the true arm's type first, then the other way round. Both
    // arms have one type afterwards.
    if (ConvertsImplicitly(b, a)) {
      Convert(e.args[2], a, "?:");
    } else if (ConvertsImplicitly(a, b)) {
      Convert(e.args[1], b, "?:");
    } else {
      throw CompileError(e.at, "'?:' : wrong operand types: " + Quoted(TypeName(a)) + " and " + Quoted(TypeName(b)));
    }
    e.type = e.args[1]->type;
    // All three parts must be constant, although only the chosen arm supplies the value.
    if (e.args[0]->constant && e.args[1]->constant && e.args[2]->constant)
      e.constant = e.args[0]->constant->values[0].b ? e.args[1]->constant : e.args[2]->constant;
  }

  void FieldExpr(Expr& e) {
    CheckExpr(e.args[0]);
    const Expr& base = *e.args[0];
    const Type& t = base.type;
    if (t.base == BaseType::Struct && !t.IsArray() && t.structure != nullptr) {
      const std::vector<Member>& members = t.structure->members;
      for (size_t m = 0; m < members.size(); ++m) {
        if (members[m].name != e.name) continue;
        e.member = static_cast<int>(m);
        e.type = members[m].type;
        // A member can be written when the whole can, so the members of a read-only struct are
        // read-only.
        e.lvalue = base.lvalue;
        if (base.constant) e.constant = FoldMember(*base.constant, e.member);
        return;
      }
      throw CompileError(e.at, Quoted(e.name) + " : no such field in " + Quoted(t.structure->name));
    }
    if (!t.IsVector() && !t.IsScalar())
      throw CompileError(e.at, Quoted(e.name) + " : field selection needs a structure or a vector");
    // No letter occurs in two sets, so the first letter of the name settles which set is meant.
    static const char* kSets[] = {"xyzw", "rgba", "stpq"};
    const int width = t.size;
    bool matched = false;
    for (const char* set : kSets) {
      const std::string letters(set);
      if (letters.find(e.name[0]) == std::string::npos) continue;
      matched = true;
      for (char c : e.name) {
        // A letter of another set is not found, so "xg" is refused. On a vec2, "z" has index 2,
        // which is not below the width 2.
        const size_t index = letters.find(c);
        if (index == std::string::npos || static_cast<int>(index) >= width)
          throw CompileError(e.at, Quoted(e.name) + " : vector field selection out of range");
        e.swizzle.push_back(static_cast<int>(index));
      }
    }
    // Scalars were let through above and end here, so "f.x" reports a range error rather than a
    // missing structure.
    if (!matched || e.name.size() > 4 || t.IsScalar())
      throw CompileError(e.at, Quoted(e.name) + " : vector field selection out of range");
    const std::set<int> distinct(e.swizzle.begin(), e.swizzle.end());
    // With a repeated component two values would go to one place, so v.xx can be read but not
    // written, while v.yx can be written.
    e.lvalue = base.lvalue && distinct.size() == e.swizzle.size();
    // One letter gives the component itself, not a vector of size 1.
    e.type = e.swizzle.size() == 1 ? Type::Scalar(t.base) : Type::Vector(t.base, static_cast<int>(e.swizzle.size()));
    if (base.constant) e.constant = FoldSwizzle(*base.constant, e.swizzle, e.type);
  }

  // Whether expr reads the last member of a uniform block, which may be
  // indexed beyond its declared length.
  static bool IsOpenBlockMember(const Expr& expr) {
    // A swizzle is a Field too, but keeps the member index -1.
    if (expr.kind != Expr::Kind::Field || expr.member < 0) return false;
    const Expr& base = *expr.args[0];
    // The base must be the block's own name. The last member of the block has the index of the
    // member count less one.
    return base.symbol != nullptr && base.symbol->storage == Storage::Block &&
           expr.member + 1 == static_cast<int>(base.symbol->block->members.size());
  }

  void IndexExpr(Expr& e) {
    CheckExpr(e.args[0]);
    CheckExpr(e.args[1]);
    // A copy of the type before the index, used for the length below and in the message.
    const Type t = e.args[0]->type;
    int length = 0;
    if (t.IsArray()) {
      e.type = t.Element();
      length = t.arrayLength;
    } else if (t.IsVector()) {
      e.type = Type::Scalar(t.base);
      length = t.size;
    } else if (t.IsMatrix()) {
      // Indexing a matrix gives a float vector of its size, and a second index then gives the
      // component.
      e.type = Type::Vector(BaseType::Float, t.size);
      length = t.size;
    } else {
      throw CompileError(e.at, "'[' : " + Quoted(TypeName(t)) + " cannot be indexed");
    }
    if (!IsIntScalar(e.args[1]->type)) throw CompileError(e.at, "'[' : integer expression expected");
    // Only a constant index is tested against the length at this point.
    if (e.args[1]->constant) {
      const int32_t index = e.args[1]->constant->values[0].i;
      // For a vec3 the constant index 3 is refused. The last member of a uniform block takes an
      // index past its length, but not a negative one.
      if (index < 0 || (index >= length && !IsOpenBlockMember(*e.args[0])))
        throw CompileError(e.at, "'[' : index " + std::to_string(index) + " out of range for " + Quoted(TypeName(t)));
      // A block has no constant value, so the index passed on here has met the length test.
      if (e.args[0]->constant) e.constant = FoldIndex(*e.args[0]->constant, index, e.type);
    }
    e.lvalue = e.args[0]->lvalue;
  }

  // ---- calls ----

  void CallExpr(Expr& e) {
    // Comes first because the choice between overloads compares the argument types.
    for (auto& arg : e.args) CheckExpr(arg);
    // A type name is a constructor call and does not go through the overloads.
    if (BuiltinTypeNamed(e.name) || structs_.count(e.name)) return Constructor(e);
    struct Candidate {
      const Function* function = nullptr;
      const BuiltinFunction* builtin = nullptr;
      int conversions = 0;
    };
    std::vector<Candidate> viable;
    // Adds the candidate to viable if the number of arguments fits and each can be passed,
    // counting those that need a conversion.
    auto consider = [&](const std::vector<Type>& parameters, const std::vector<bool>& output, Candidate candidate) {
      if (parameters.size() != e.args.size()) return;
      for (size_t i = 0; i < parameters.size(); ++i) {
        const Type& arg = e.args[i]->type;
        if (arg == parameters[i]) continue;
        // An out or inout argument must match exactly, because the written value has no way back
        // through a conversion.
        if (output[i] || !ConvertsImplicitly(arg, parameters[i])) return;
        ++candidate.conversions;
      }
      viable.push_back(candidate);
    };
    // The unit's functions are considered before the built-ins, so they stand first in viable.
    auto found = functions_.find(e.name);
    const bool userFunctions = found != functions_.end();
    if (userFunctions) {
      for (const Function* function : found->second) {
        std::vector<bool> output;
        for (const Parameter& parameter : function->parameters) output.push_back(ParameterMode(parameter) != "");
        consider(function->parameterTypes, output, Candidate{function, nullptr, 0});
      }
    }
    bool anyKind = false;
    const std::vector<const BuiltinFunction*> builtins = FindBuiltinFunctions(e.name, kind_, &anyKind);
    // Given only when the unit has no function of that name either; otherwise the call is judged
    // by the unit's overloads.
    if (!userFunctions && builtins.empty() && anyKind)
      throw CompileError(e.at, Quoted(e.name) + " : not available in " + KindName(kind_) + " shaders");
    for (const BuiltinFunction* builtin : builtins) consider(builtin->parameters, builtin->output, Candidate{nullptr, builtin, 0});
    if (viable.empty()) throw CompileError(e.at, Quoted(e.name) + " : no matching overloaded function found");
    // The count of converted arguments is the whole ranking. How far a conversion goes does not
    // weigh in.
    int fewest = viable[0].conversions;
    for (const Candidate& c : viable) fewest = std::min(fewest, c.conversions);
    const Candidate* chosen = nullptr;
    // Counts the candidates that share the lowest count. For a unit's own sin(float) called with a
    // float, the built-in is exact too but not counted, so this stays 1. Were one conversion
    // needed for each, it would be 2 and the call ambiguous.
    int ties = 0;
    for (const Candidate& c : viable) {
      if (c.conversions != fewest) continue;
      if (chosen == nullptr) chosen = &c;
      // An exact user function stands before a built-in of the same signature.
      if (!(fewest == 0 && chosen->function != nullptr && c.builtin != nullptr)) ++ties;
    }
    if (ties > 1) throw CompileError(e.at, Quoted(e.name) + " : ambiguous call to overloaded function");
    const std::vector<Type>& parameters = chosen->function ? chosen->function->parameterTypes : chosen->builtin->parameters;
    for (size_t i = 0; i < parameters.size(); ++i) {
      const bool output = chosen->function ? ParameterMode(chosen->function->parameters[i]) != "" : chosen->builtin->output[i];
      // Tested before Convert, though an output argument already has the exact type and is not
      // wrapped.
      if (output) RequireLValue(*e.args[i], e.name);
      Convert(e.args[i], parameters[i], e.name);
    }
    // This is the first declaration of the signature, perhaps a prototype; the body is reached
    // through its definition pointer.
    e.function = chosen->function;
    e.builtin = chosen->builtin;
    e.type = chosen->function ? chosen->function->returnType : chosen->builtin->returnType;
    if (e.builtin != nullptr && e.builtin->varyingArgument >= 0) {
      const Expr* arg = e.args[static_cast<size_t>(e.builtin->varyingArgument)].get();
      // The argument may just have been wrapped to fit the parameter, so the name is looked for
      // inside the conversion.
      if (arg->kind == Expr::Kind::Convert) arg = arg->args[0].get();
      if (arg->kind != Expr::Kind::Name || arg->symbol == nullptr || arg->symbol->storage != Storage::Varying)
        throw CompileError(e.at, Quoted(e.name) + " : argument " + std::to_string(e.builtin->varyingArgument + 1) + " must name a varying");
    }
    // Functions of the unit and built-ins that are not pure leave the call without a constant,
    // even with constant arguments.
    if (e.builtin != nullptr && e.builtin->pure) {
      std::vector<const ConstantValue*> values;
      for (const auto& arg : e.args) {
        // One argument without a value leaves the call to be computed when the shader runs.
        if (!arg->constant) return;
        values.push_back(&*arg->constant);
      }
      e.constant = FoldBuiltin(*e.builtin, values);
    }
  }

  // The arguments have been checked by CallExpr. Except for structs they keep their own types,
  // with no Convert nodes around them.
  void Constructor(Expr& e) {
    e.constructor = true;
    Type type;
    if (std::optional<Type> builtin = BuiltinTypeNamed(e.name)) {
      type = *builtin;
    } else {
      type.base = BaseType::Struct;
      type.structure = structs_.at(e.name);
    }
    e.type = type;
    const std::string name = Quoted(e.name);
    if (type.IsSampler() || type.IsVoid()) throw CompileError(e.at, name + " : cannot construct this type");
    if (type.base == BaseType::Primitive) {
      // The count and the constant are tested before the value is read. The argument must be an
      // int, so primitive(0.0) is refused.
      if (e.args.size() != 1 || !e.args[0]->constant || !IsIntScalar(e.args[0]->type) || e.args[0]->constant->values[0].i != 0)
        throw CompileError(e.at, "'primitive' : only primitive(0) can be constructed");
      e.constant = ZeroValue(type);
      return;
    }
    if (type.base == BaseType::Struct) {
      const std::vector<Member>& members = type.structure->members;
      if (e.args.size() != members.size()) throw CompileError(e.at, name + " : wrong number of arguments");
      // Takes one argument per member, in order, and Convert throws for one that does not fit.
      for (size_t i = 0; i < members.size(); ++i) Convert(e.args[i], members[i].type, e.name);
    } else {
      if (e.args.empty()) throw CompileError(e.at, name + " : not enough data provided for construction");
      for (const auto& arg : e.args)
        if (arg->type.IsArray() || !(arg->type.IsScalar() || arg->type.IsVector() || arg->type.IsMatrix()))
          throw CompileError(arg->at, name + " : cannot construct from " + Quoted(TypeName(arg->type)));
      // The forms in which one argument fills the whole value: vec3(1.0), mat3(1.0), or a matrix
      // made from a matrix. They skip the count of components.
      const bool single = e.args.size() == 1 && (e.args[0]->type.IsScalar() || (type.IsMatrix() && e.args[0]->type.IsMatrix()));
      if (type.IsScalar()) {
        // A scalar takes one argument of any allowed shape, so float(vec3(1.0)) passes.
        if (e.args.size() != 1) throw CompileError(e.at, name + " : too many arguments");
      } else if (!single) {
        const int needed = type.Components();
        int have = 0;
        for (const auto& arg : e.args) {
          // Tested before the argument is added, so the last one may bring more than is needed:
          // vec3(vec2, vec2) counts 0, 2, 4 and passes, while a further argument after that is
          // refused.
          if (have >= needed) throw CompileError(arg->at, name + " : too many arguments");
          if (type.IsMatrix() && arg->type.IsMatrix())
            throw CompileError(arg->at, name + " : a matrix argument must be the only one");
          have += arg->type.Components();
        }
        // vec4(vec2, 1.0) has 2 + 1 = 3 of 4 components and ends here.
        if (have < needed) throw CompileError(e.at, name + " : not enough data provided for construction");
      }
    }
    std::vector<const ConstantValue*> values;
    for (const auto& arg : e.args) {
      if (!arg->constant) return;
      values.push_back(&*arg->constant);
    }
    // Reached when all arguments have values, for structs as well as for vectors and matrices.
    e.constant = FoldConstruct(type, values);
  }

  Unit& unit_;
  ShaderKind kind_;
  DeclarationSet& declarations_;
  // The first entry holds the globals and the last is the innermost scope. The symbols belong to
  // the unit and outlive their scope.
  std::vector<std::map<std::string, Symbol*>> scopes_;
  // Plain structs by name; the infos belong to their definitions in the tree.
  std::map<std::string, const StructInfo*> structs_;
  // One entry per distinct parameter list, filled in the first pass and read by calls in the
  // second.
  std::map<std::string, std::vector<Function*>> functions_;
  std::map<const BuiltinVariable*, const Symbol*> builtinSymbols_;
  // Set while a body is checked and null otherwise.
  const Function* current_ = nullptr;
  // Depth of loop bodies around the current statement.
  int loops_ = 0;
  // Starts again at zero for each body, unlike the global sum below.
  long long localBytes_ = 0;
  long long globalBytes_ = 0;
};

}  // namespace

// Expects a freshly parsed unit, because the run appends to its symbols, parameter types and
// swizzles. The declaration set is appended to and not cleared.
void Check(Unit& unit, ShaderKind kind, DeclarationSet& declarations) { Checker(unit, kind, declarations).Run(); }

}  // namespace quarvel::compiler
