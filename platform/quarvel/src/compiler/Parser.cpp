// Recursive descent over the token list. Binary operators use precedence
// climbing, so that one nesting level costs a few stack frames only; every
// recursion and every node's height are limited.
#include "compiler/Parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace quarvel::compiler {
namespace {

// Words that IsName refuses, so none of them can name a variable, function, struct or parameter.
// They still arrive as Identifier tokens, which is why Is compares them by text.
const std::set<std::string> kKeywords = {
    "attribute", "const", "uniform", "varying", "transformed", "invariant", "mutable", "rayattribute",
    "uniformblock", "struct", "void", "bool", "int", "float", "vec2", "vec3", "vec4", "bvec2", "bvec3", "bvec4",
    "ivec2", "ivec3", "ivec4", "mat2", "mat3", "mat4", "sampler2D", "sampler3D", "samplerCube", "primitive",
    "if", "else", "for", "while", "do", "break", "continue", "return", "true", "false", "in", "out", "inout",
    "highp", "mediump", "lowp", "static"};
// Words refused wherever they are consumed: Next throws on them, and Unexpected reports them ahead
// of the plain syntax error. They are not in kKeywords, so IsName accepts them and a declaration
// such as "float input" gets as far as Next and its "reserved word" message.
const std::set<std::string> kAlwaysReserved = {"switch", "case", "default", "discard", "goto", "input", "class", "interface"};
const std::set<std::string> kStorageWords = {"attribute", "varying", "transformed", "invariant", "uniform", "mutable", "rayattribute"};
// The complete storage texts that ParseQualifiers may end up with, words joined by one space in
// source order. Order and repetition therefore count: "transformed varying" passes, while "varying
// transformed", "uniform uniform" and "transformed" alone fail. The empty text stands for no
// storage word.
const std::set<std::string> kStorageQualifiers = {"", "attribute", "varying", "transformed varying",
                                                  "transformed invariant varying", "uniform", "mutable uniform",
                                                  "rayattribute"};
const std::set<std::string> kAssignments = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "^=", "|="};

// Binding strength of a binary operator, higher binding tighter, and 0 for a token that is none.
// Assignments, "?" and "," give 0 here because Assignment, Conditional and Expression handle them,
// and that 0 is what ends the loop in Binary.
int Precedence(const Token& token) {
  if (token.kind != Token::Kind::Punct) return 0;
  static const std::array<std::pair<const char*, int>, 18> kTable = {{
      {"||", 1}, {"^^", 2}, {"&&", 3}, {"|", 4}, {"^", 5}, {"&", 6}, {"==", 7}, {"!=", 7}, {"<", 8}, {">", 8},
      {"<=", 8}, {">=", 8}, {"<<", 9}, {">>", 9}, {"+", 10}, {"-", 10}, {"*", 11}, {"/", 11},
  }};
  if (token.text == "%") return 11;
  for (const auto& [op, level] : kTable)
    if (token.text == op) return level;
  return 0;
}

// One forward pass with at most one token of lookahead beyond the current one and no backtracking.
// What counts as a type depends on the structs read so far, so a struct must be defined before its
// name is used as a type. The first problem throws CompileError, which nothing in here catches, so
// there is no recovery and no partial Unit.
class Parser {
 public:
  explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

  Unit Run() {
    Unit unit;
    while (Peek().kind != Token::Kind::End) {
      // Without this a lone ";" would reach ParseType and fail as a missing type name.
      if (Is(";")) {  // an empty declaration
        Next();
        continue;
      }
      unit.items.push_back(TopLevelItem());
      // "struct S { ... } s;" yields two items, the struct first and then its variables, so the
      // type precedes its use in unit.items. The move leaves pending_ null, which keeps the next
      // round from adding the declaration again.
      if (pending_) {
        TopLevel variables;
        variables.kind = TopLevel::Kind::Variables;
        variables.variables = std::move(pending_);
        unit.items.push_back(std::move(variables));
      }
    }
    return unit;
  }

 private:
  // Counts one level of nesting while it lives.
  class Nest {
   public:
    // Throws once depth_ would pass kMaxNesting. A constructor that throws gets no destructor
    // call, so depth_ then stays one too high; this has no effect because the exception ends the
    // parse.
    Nest(Parser& parser, const Location& at) : parser_(parser) {
      if (++parser_.depth_ > kMaxNesting) throw CompileError(at, "nesting too deep");
    }
    ~Nest() { --parser_.depth_; }
    // A copy would lower depth_ a second time for a single increment.
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& parser_;
  };

  // Past the end this keeps returning the last token, so lookahead needs no bounds check. The list
  // must hold at least one token and finish with an End token, since Run stops only on that kind.
  const Token& Peek(size_t ahead = 0) const {
    const size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // Consumes a token and returns a reference into the token list, which stays valid after pos_
  // moves on. The last token is never passed, so loops that wait for a closing brace must test for
  // End themselves.
  const Token& Next() {
    const Token& token = Peek();
    if (token.kind == Token::Kind::Identifier && kAlwaysReserved.count(token.text))
      throw CompileError(token.at, Quoted(token.text) + " : reserved word");
    if (pos_ < tokens_.size() - 1) ++pos_;
    return token;
  }
  // Number tokens and the End token never match, whatever their text, because only Punct and
  // Identifier kinds are compared.
  bool Is(const char* text, size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    return (token.kind == Token::Kind::Punct || token.kind == Token::Kind::Identifier) && token.text == text;
  }

  // Reports the current token without consuming it. Being noreturn lets Primary end in this call
  // with no return value.
  [[noreturn]] void Unexpected(const std::string& expecting) const {
    const Token& at = Peek();
    if (at.kind == Token::Kind::Identifier && kAlwaysReserved.count(at.text))
      throw CompileError(at.at, Quoted(at.text) + " : reserved word");
    const std::string found = at.kind == Token::Kind::End ? "end of source" : Quoted(at.text);
    throw CompileError(at.at, "syntax error, unexpected " + found + ", expecting " + expecting);
  }

  void Expect(const char* text) {
    if (!Is(text)) Unexpected(Quoted(text));
    Next();
  }

  // Struct names count as names too, so callers that must tell a type from a name ask IsTypeName
  // first.
  bool IsName(size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    return token.kind == Token::Kind::Identifier && !kKeywords.count(token.text);
  }

  std::string Identifier() {
    if (!IsName()) Unexpected("identifier");
    return Next().text;
  }

  // A name being declared: not reserved for built-ins.
  std::string DeclaredName(Location& at) {
    // The location has to be taken before Identifier moves on to the next token.
    at = Peek().at;
    std::string name = Identifier();
    if (IsReservedName(name)) throw CompileError(at, Quoted(name) + " : reserved name");
    return name;
  }

  // structs_ has no scopes: once a struct is defined, its name is a type for the rest of the
  // source.
  bool IsTypeName(size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    return token.kind == Token::Kind::Identifier && (BuiltinTypeNamed(token.text) || structs_.count(token.text));
  }

  bool IsQualifierWord(size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    if (token.kind != Token::Kind::Identifier) return false;
    return kStorageWords.count(token.text) || token.text == "const" || token.text == "static" || token.text == "highp" ||
           token.text == "mediump" || token.text == "lowp" || token.text == "in" || token.text == "out" ||
           token.text == "inout";
  }

  // Reads any run of qualifier words, in any mix, and leaves it to each caller to refuse those
  // that do not fit its place. "static" and the precision words are accepted and dropped, so
  // nothing later can see them. A second parameter qualifier is an error, while a repeated "const"
  // is not.
  Qualifiers ParseQualifiers() {
    Qualifiers qualifiers;
    while (IsQualifierWord()) {
      const Token& word = Next();
      if (word.text == "static" || word.text == "highp" || word.text == "mediump" || word.text == "lowp") continue;
      if (word.text == "const") {
        qualifiers.isConst = true;
      } else if (word.text == "in" || word.text == "out" || word.text == "inout") {
        if (!qualifiers.parameter.empty())
          throw CompileError(word.at, Quoted(word.text) + " : more than one parameter qualifier");
        qualifiers.parameter = word.text;
      } else {
        qualifiers.storage += qualifiers.storage.empty() ? word.text : " " + word.text;
      }
    }
    // Checked only after the last word, because a prefix such as "transformed" is not valid by
    // itself but may become "transformed varying".
    if (!kStorageQualifiers.count(qualifiers.storage))
      throw CompileError(Peek().at, Quoted(qualifiers.storage) + " : not a storage qualifier");
    return qualifiers;
  }

  TypeSyntax ParseType() {
    TypeSyntax type;
    type.at = Peek().at;
    if (Peek().kind != Token::Kind::Identifier || kAlwaysReserved.count(Peek().text)) Unexpected("type name");
    if (!IsTypeName()) {
      // A keyword or punctuation in this place is a syntax error; only an ordinary name is
      // reported as an unknown type.
      if (kKeywords.count(Peek().text)) Unexpected("type name");
      throw CompileError(Peek().at, Quoted(Peek().text) + " : unknown type");
    }
    type.name = Next().text;
    return type;
  }

  TopLevel TopLevelItem() {
    TopLevel item;
    if (Is("struct") || Is("uniformblock")) {
      item.kind = TopLevel::Kind::Struct;
      item.structure = Struct();
      // Struct has already registered the name, so the variables can use it as their type. A
      // uniform block takes no instance name and must be followed by ";" directly.
      if (!item.structure->block && IsName()) {  // struct S { ... } s;
        auto declaration = std::make_unique<Stmt>();
        declaration->kind = Stmt::Kind::Declaration;
        declaration->at = Peek().at;
        declaration->typeSyntax = TypeSyntax{item.structure->name, item.structure->at};
        Declarators(*declaration);
        // Only one item can be returned from here, so the declaration waits in pending_ until Run
        // adds it after the struct.
        pending_ = std::move(declaration);
      } else {
        Expect(";");
      }
      return item;
    }
    const Location start = Peek().at;
    Qualifiers qualifiers = ParseQualifiers();
    if (!qualifiers.parameter.empty())
      throw CompileError(start, Quoted(qualifiers.parameter) + " : only for function parameters");
    TypeSyntax type = ParseType();
    // A type followed by a name and "(" is a function; everything else is a list of variables. For
    // "float f(" the current token is f and the one after it is the parenthesis.
    if (Is("(", 1) && IsName()) {
      if (qualifiers.isConst || !qualifiers.storage.empty())
        throw CompileError(Peek().at, Quoted(qualifiers.isConst ? std::string("const") : qualifiers.storage) +
                                          " : not allowed on function " + Quoted(Peek().text));
      item.kind = TopLevel::Kind::Function;
      item.function = FunctionItem(std::move(type));
      return item;
    }
    item.kind = TopLevel::Kind::Variables;
    item.variables = std::make_unique<Stmt>();
    item.variables->kind = Stmt::Kind::Declaration;
    item.variables->at = start;
    item.variables->qualifiers = qualifiers;
    item.variables->typeSyntax = type;
    Declarators(*item.variables);
    return item;
  }

  // Declarators after the type, up to and including the ';'.
  void Declarators(Stmt& declaration) {
    for (;;) {
      Declarator declarator;
      declarator.name = DeclaredName(declarator.at);
      if (Is("[")) ArraySize(declarator, false);
      if (Is("=")) {
        Next();
        // An initializer is an Assignment, not an Expression, so that the comma in "float a = 1.0,
        // b = 2.0;" starts a second declarator instead of acting as the comma operator.
        declarator.initializer = Assignment();
      }
      declaration.declarators.push_back(std::move(declarator));
      if (Is(";")) {
        Next();
        return;
      }
      if (!Is(",")) Unexpected("';'");
      Next();
    }
  }

  // The caller has already seen the "[". Only function parameters pass unsizedAllowed, so "float
  // a[]" is an error in variables and members.
  void ArraySize(Declarator& declarator, bool unsizedAllowed) {
    const Location open = Next().at;  // '['
    if (Is("]")) {
      if (!unsizedAllowed) throw CompileError(open, "array size must be a constant integer expression");
      declarator.unsizedArray = true;
    } else {
      // Conditional admits neither a comma nor an assignment at the top, so "[2, 3]" fails at the
      // expected "]". Whether the size is constant is not decided here.
      declarator.arraySize = Conditional();
    }
    Expect("]");
  }

  std::unique_ptr<StructDefinition> Struct() {
    auto definition = std::make_unique<StructDefinition>();
    definition->block = Next().text == "uniformblock";
    definition->at = Peek().at;
    if (IsName()) definition->name = DeclaredName(definition->at);
    if (definition->name.empty()) Unexpected(definition->block ? "block name" : "struct name");
    if (!Is("{")) Unexpected("'{'");
    Next();
    while (!Is("}")) {
      if (Peek().kind == Token::Kind::End) Unexpected("'}'");
      Stmt member;
      member.kind = Stmt::Kind::Declaration;
      member.at = Peek().at;
      member.qualifiers = ParseQualifiers();
      if (member.qualifiers.isConst || !member.qualifiers.storage.empty() || !member.qualifiers.parameter.empty())
        throw CompileError(member.at, Quoted(member.qualifiers.storage.empty() ? std::string("const") : member.qualifiers.storage) +
                                          " : not allowed on a member");
      member.typeSyntax = ParseType();
      if (member.typeSyntax.name == "void") throw CompileError(member.typeSyntax.at, "'void' : unknown type");
      for (;;) {
        Declarator declarator;
        declarator.at = Peek().at;
        // Identifier rather than DeclaredName, so members may carry names that IsReservedName
        // refuses elsewhere.
        declarator.name = Identifier();
        if (Is("[")) ArraySize(declarator, false);
        member.declarators.push_back(std::move(declarator));
        if (!Is(",")) break;
        Next();
      }
      Expect(";");
      definition->members.push_back(std::move(member));
    }
    Next();  // '}'
    // Registered only after the closing brace, so a struct cannot have a member of its own type.
    // Block names are never added and so never act as types.
    if (!definition->block) structs_.insert(definition->name);
    return definition;
  }

  std::unique_ptr<Function> FunctionItem(TypeSyntax returnType) {
    auto function = std::make_unique<Function>();
    function->returnSyntax = std::move(returnType);
    function->name = DeclaredName(function->at);
    Expect("(");
    // "(void)" means no parameters. It is skipped only when ")" follows directly; otherwise "void"
    // goes through ParseType like any other type.
    if (Is("void") && Is(")", 1)) Next();
    if (!Is(")")) {
      for (;;) {
        Parameter parameter;
        const Location at = Peek().at;
        parameter.qualifiers = ParseQualifiers();
        if (!parameter.qualifiers.storage.empty())
          throw CompileError(at, Quoted(parameter.qualifiers.storage) + " : not allowed on a parameter");
        parameter.typeSyntax = ParseType();
        // Stands in for a parameter without a name; DeclaredName overwrites it when there is one.
        parameter.declarator.at = parameter.typeSyntax.at;
        if (IsName()) parameter.declarator.name = DeclaredName(parameter.declarator.at);
        if (Is("[")) ArraySize(parameter.declarator, true);
        function->parameters.push_back(std::move(parameter));
        if (!Is(",")) break;
        Next();
      }
    }
    Expect(")");
    // A prototype: the function is returned with a null body.
    if (Is(";")) {
      Next();
      return function;
    }
    // Statement would accept any single statement, so the brace is demanded first.
    if (!Is("{")) Unexpected("';' or '{'");
    function->body = Statement();
    return function;
  }

  // ---- statements ----

  bool StartsDeclaration() const {
    // A qualifier settles it at once, which gives a misplaced "uniform" in a function the message
    // from DeclarationStatement. A type name needs a name after it: "vec3 v" declares, while
    // "vec3(1.0)" is a constructor call and so an expression.
    if (IsQualifierWord()) return true;
    return IsTypeName() && (IsName(1) || (Peek(1).kind == Token::Kind::Identifier && kAlwaysReserved.count(Peek(1).text)));
  }

  // Consumes the closing ";" through Declarators. Only "const" and the dropped words may precede
  // the type.
  std::unique_ptr<Stmt> DeclarationStatement() {
    auto statement = std::make_unique<Stmt>();
    statement->kind = Stmt::Kind::Declaration;
    statement->at = Peek().at;
    statement->qualifiers = ParseQualifiers();
    if (!statement->qualifiers.storage.empty() || !statement->qualifiers.parameter.empty())
      throw CompileError(statement->at,
                         Quoted(statement->qualifiers.storage.empty() ? statement->qualifiers.parameter : statement->qualifiers.storage) +
                             " : not allowed on a local variable");
    statement->typeSyntax = ParseType();
    Declarators(*statement);
    return statement;
  }

  std::unique_ptr<Stmt> Statement() {
    // Held for the whole statement, so each enclosing statement counts as one level. An "else if"
    // chain counts as well, since each further "if" is parsed inside the Statement call of the one
    // before.
    Nest nest(*this, Peek().at);
    auto statement = std::make_unique<Stmt>();
    statement->at = Peek().at;
    if (Is("{")) {
      Next();
      statement->kind = Stmt::Kind::Block;
      while (!Is("}")) {
        if (Peek().kind == Token::Kind::End) Unexpected("'}'");
        statement->body.push_back(Statement());
      }
      Next();
    } else if (Is(";")) {
      Next();
      statement->kind = Stmt::Kind::Empty;
    } else if (Is("if")) {
      Next();
      statement->kind = Stmt::Kind::If;
      Expect("(");
      statement->expr = Expression();
      Expect(")");
      statement->then = Statement();
      // An inner "if" takes the "else" before control returns to the outer one, so an "else"
      // belongs to the nearest "if".
      if (Is("else")) {
        Next();
        statement->otherwise = Statement();
      }
    } else if (Is("while")) {
      Next();
      statement->kind = Stmt::Kind::While;
      Expect("(");
      LoopCondition(*statement);
      Expect(")");
      statement->then = Statement();
    } else if (Is("do")) {
      Next();
      statement->kind = Stmt::Kind::DoWhile;
      statement->then = Statement();
      Expect("while");
      Expect("(");
      statement->expr = Expression();
      Expect(")");
      Expect(";");
    } else if (Is("for")) {
      Next();
      statement->kind = Stmt::Kind::For;
      Expect("(");
      // All three branches set init and consume the first ";", so the condition starts at the
      // current token in each case.
      if (Is(";")) {
        statement->init = std::make_unique<Stmt>();
        statement->init->at = Peek().at;
        Next();
      } else if (StartsDeclaration()) {
        statement->init = DeclarationStatement();
      } else {
        statement->init = ExpressionStatement();
      }
      // With an empty condition, as in "for (;;)", both condition and expr stay null.
      if (!Is(";")) LoopCondition(*statement);
      Expect(";");
      if (!Is(")")) statement->step = Expression();
      Expect(")");
      statement->then = Statement();
    } else if (Is("break") || Is("continue")) {
      // Whether the word stands inside a loop is not checked here.
      statement->kind = Next().text == "break" ? Stmt::Kind::Break : Stmt::Kind::Continue;
      Expect(";");
    } else if (Is("return")) {
      Next();
      statement->kind = Stmt::Kind::Return;
      if (!Is(";")) statement->expr = Expression();
      Expect(";");
    } else if (StartsDeclaration()) {
      // The nested call builds its own node, and the one allocated above is dropped.
      return DeclarationStatement();
    } else {
      return ExpressionStatement();
    }
    return statement;
  }

  // A condition of while or for: an expression, or "T x = e".
  void LoopCondition(Stmt& loop) {
    // Sets either condition or expr, never both, and leaves the closing ")" or ";" to the caller.
    // The declaration form takes exactly one variable, needs an initializer and allows no
    // qualifiers, so "while (const bool b = f())" is a syntax error.
    if (IsTypeName() && IsName(1)) {
      auto declaration = std::make_unique<Stmt>();
      declaration->kind = Stmt::Kind::Declaration;
      declaration->at = Peek().at;
      declaration->typeSyntax = ParseType();
      Declarator declarator;
      declarator.name = DeclaredName(declarator.at);
      Expect("=");
      declarator.initializer = Assignment();
      declaration->declarators.push_back(std::move(declarator));
      loop.condition = std::move(declaration);
    } else {
      loop.expr = Expression();
    }
  }

  std::unique_ptr<Stmt> ExpressionStatement() {
    auto statement = std::make_unique<Stmt>();
    statement->kind = Stmt::Kind::Expression;
    statement->at = Peek().at;
    statement->expr = Expression();
    Expect(";");
    return statement;
  }

  // ---- expressions ----

  std::unique_ptr<Expr> Node(Expr::Kind kind, const Location& at) {
    auto node = std::make_unique<Expr>();
    node->kind = kind;
    node->at = at;
    return node;
  }

  // Call this once all operands are in args, because the height is one more than that of the
  // tallest operand. The limit is needed besides Nest: "a + b + c + ..." is read in a loop without
  // nesting, yet each operator puts the tree so far one level deeper, and code that walks the tree
  // recursively, such as WalkExpr, goes as deep as the tree is high.
  std::unique_ptr<Expr> Join(std::unique_ptr<Expr> node) {
    int height = 0;
    for (const auto& arg : node->args) height = std::max(height, arg->height);
    node->height = height + 1;
    if (node->height > kMaxNesting) throw CompileError(node->at, "nesting too deep");
    return node;
  }

  // Groups to the left: "a, b, c" becomes "(a, b), c". Used only where a comma cannot be a
  // separator.
  std::unique_ptr<Expr> Expression() {
    std::unique_ptr<Expr> left = Assignment();
    while (Is(",")) {
      auto node = Node(Expr::Kind::Binary, Next().at);
      node->op = ",";
      node->args.push_back(std::move(left));
      node->args.push_back(Assignment());
      left = Join(std::move(node));
    }
    return left;
  }

  std::unique_ptr<Expr> Assignment() {
    // Parentheses, indexes, call arguments and the branches of "?:" all come back through here, so
    // this one counter bounds their recursion. Unary operators recurse without passing here and
    // count for themselves.
    Nest nest(*this, Peek().at);
    std::unique_ptr<Expr> left = Conditional();
    if (Peek().kind == Token::Kind::Punct && kAssignments.count(Peek().text)) {
      auto node = Node(Expr::Kind::Assign, Peek().at);
      node->op = Next().text;
      node->args.push_back(std::move(left));
      // Recursing on the right groups "a = b = c" as "a = (b = c)". The target is not checked
      // here, so "1 = x" parses too.
      node->args.push_back(Assignment());
      return Join(std::move(node));
    }
    return left;
  }

  std::unique_ptr<Expr> Conditional() {
    std::unique_ptr<Expr> condition = Binary(1);
    if (!Is("?")) return condition;
    auto node = Node(Expr::Kind::Conditional, Next().at);
    node->args.push_back(std::move(condition));
    // The colon closes the middle operand, so a comma expression is allowed there.
    node->args.push_back(Expression());
    Expect(":");
    // Groups to the right: "a ? b : c ? d : e" is "a ? b : (c ? d : e)". An assignment after the
    // colon belongs to the last operand, so "a ? b : c = d" is "a ? b : (c = d)".
    node->args.push_back(Assignment());
    return Join(std::move(node));
  }

  // Reads operators of at least the given level; minimum starts at 1. In "a - b * c - d" the first
  // "-" has level 10, so its right side is read with minimum 11: it takes "b * c" and stops at the
  // second "-". The loop then joins that one on the left, giving "(a - (b * c)) - d".
  std::unique_ptr<Expr> Binary(int minimum) {
    std::unique_ptr<Expr> left = Unary();
    for (;;) {
      const int level = Precedence(Peek());
      if (level < minimum || level == 0) return left;
      auto node = Node(Expr::Kind::Binary, Peek().at);
      node->op = Next().text;
      node->args.push_back(std::move(left));
      // The added 1 makes equal levels group to the left. It also bounds this recursion, as no
      // operator has a level above 11.
      node->args.push_back(Binary(level + 1));
      left = Join(std::move(node));
    }
  }

  std::unique_ptr<Expr> Unary() {
    const Token& token = Peek();
    if (token.kind == Token::Kind::Punct &&
        (token.text == "-" || token.text == "+" || token.text == "!" || token.text == "~" || token.text == "++" || token.text == "--")) {
      Nest nest(*this, token.at);
      auto node = Node(Expr::Kind::Unary, token.at);
      node->op = Next().text;
      // Primary refuses 2147483648, so the lowest int can only be written through this case. The
      // literal already holds -2147483648 and still sits under a "-" node; negatedLimit tells this
      // pair from an ordinary negation. Only a direct sign counts: "-(2147483648)" and "a -
      // 2147483648" are both refused as too large.
      if (node->op == "-" && Peek().kind == Token::Kind::Int && Peek().intValue == 2147483648U) {
        auto literal = Node(Expr::Kind::IntLiteral, Peek().at);
        literal->intValue = static_cast<int32_t>(Next().intValue);  // wraps to the lowest int
        literal->negatedLimit = true;
        node->args.push_back(std::move(literal));
      } else {
        node->args.push_back(Unary());
      }
      return Join(std::move(node));
    }
    return Postfix();
  }

  // Each suffix wraps what has been read so far, so "a[i].x++" is the increment of field x of the
  // element a[i]. Unary calls this for its operand, so "-a[i]" negates the element.
  std::unique_ptr<Expr> Postfix() {
    std::unique_ptr<Expr> left = Primary();
    for (;;) {
      if (Is("[")) {
        auto node = Node(Expr::Kind::Index, Next().at);
        node->args.push_back(std::move(left));
        node->args.push_back(Expression());
        Expect("]");
        left = Join(std::move(node));
      } else if (Is(".")) {
        auto node = Node(Expr::Kind::Field, Next().at);
        // Only the token kind is tested, so a keyword also parses as a field name here.
        if (Peek().kind != Token::Kind::Identifier) Unexpected("field name");
        node->name = Next().text;
        node->args.push_back(std::move(left));
        left = Join(std::move(node));
      } else if (Is("++") || Is("--")) {
        auto node = Node(Expr::Kind::Postfix, Peek().at);
        node->op = Next().text;
        node->args.push_back(std::move(left));
        left = Join(std::move(node));
      } else {
        return left;
      }
    }
  }

  std::unique_ptr<Expr> Primary() {
    const Token& token = Peek();
    if (token.kind == Token::Kind::Int) {
      // The token can hold more than a signed 32-bit int; the check keeps the cast below from
      // changing the value.
      if (token.intValue > 2147483647U) throw CompileError(token.at, "integer constant too large");
      auto node = Node(Expr::Kind::IntLiteral, token.at);
      node->intValue = static_cast<int32_t>(Next().intValue);
      return node;
    }
    if (token.kind == Token::Kind::Float) {
      auto node = Node(Expr::Kind::FloatLiteral, token.at);
      node->floatValue = Next().floatValue;
      return node;
    }
    if (Is("true") || Is("false")) {
      auto node = Node(Expr::Kind::BoolLiteral, token.at);
      node->boolValue = Next().text == "true";
      return node;
    }
    if (Is("(")) {
      Next();
      // Parentheses leave no node of their own; the grouping survives only in the shape of the
      // tree.
      std::unique_ptr<Expr> inner = Expression();
      Expect(")");
      return inner;
    }
    // Needs its own test ahead of IsName, because built-in types such as vec3 are keywords and
    // IsName refuses them.
    if (IsTypeName() && Is("(", 1)) return Call();
    if (IsName()) {
      if (Is("(", 1)) return Call();
      auto node = Node(Expr::Kind::Name, token.at);
      node->name = Next().text;
      return node;
    }
    Unexpected("expression");
  }

  // Expects a name or type name with "(" right after it. Constructors and function calls both
  // become Call nodes, told apart only by the name.
  std::unique_ptr<Expr> Call() {
    auto node = Node(Expr::Kind::Call, Peek().at);
    node->name = Next().text;
    Expect("(");
    if (Is("void") && Is(")", 1)) Next();
    if (!Is(")")) {
      for (;;) {
        // A comma separates arguments here; a comma expression as one argument needs its own
        // parentheses, as in "f((a, b))".
        node->args.push_back(Assignment());
        if (!Is(",")) break;
        Next();
      }
    }
    Expect(")");
    return Join(std::move(node));
  }

  // Held by reference, so the token list must outlive the parser.
  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::set<std::string> structs_;
  std::unique_ptr<Stmt> pending_;  // the declaration that follows a struct definition
};

}  // namespace

// Reserves "qv_" and "qv" followed by a capital: "qvEmit" is reserved, "qvalue" and plain "qv" are
// not.
bool IsReservedName(const std::string& name) {
  if (name.rfind("qv_", 0) == 0) return true;
  // The length test guards name[2]. The cast is needed because std::isupper is undefined for
  // negative char values.
  return name.size() > 2 && name[0] == 'q' && name[1] == 'v' && std::isupper(static_cast<unsigned char>(name[2]));
}

// The parser lives only for this call. A CompileError from any stage of the parse passes through
// to the caller.
Unit Parse(const std::vector<Token>& tokens) { return Parser(tokens).Run(); }

}  // namespace quarvel::compiler
