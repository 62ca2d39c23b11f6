// Declaration-level check of shading-language text: tokens, balanced
// brackets and the shape of every top-level declaration. Function bodies and
// initialisers are only checked for balance; their contents are the business
// of a full compiler.
#include "Declarations.h"

#include <cctype>
#include <climits>
#include <map>
#include <set>
#include <stdexcept>

namespace quarvel {
namespace {

// One lexed piece of source and where it starts: string is the zero-based index of the source
// string, line counts from 1 within it. Kind End is the default, so a plain Token serves as the
// end marker.
struct Token {
  enum class Kind { Identifier, Number, Punct, End };
  Kind kind = Kind::End;
  std::string text;
  int string = 0;
  int line = 1;
};

// The first problem found; carries where it was found.
struct Problem : std::runtime_error {
  // Copies the position out of the token, so the report stays valid after the token vector is gone
  // during unwinding.
  Problem(const Token& at, const std::string& what) : std::runtime_error(what), string(at.string), line(at.line) {}
  int string;
  int line;
};

// Splits one source string into tokens, appending to a vector shared by all strings. Line counting
// starts again at 1 for each string, and a token or block comment cannot continue into the next
// string.
class Lexer {
 public:
  Lexer(const std::string& text, int stringIndex) : text_(text), string_(stringIndex) {}

  void Run(std::vector<Token>& out) {
    // Stays true across leading white space and turns false at the first other character, comments
    // included. A '#' counts as a directive only while it is true; elsewhere on a line it ends up
    // as an invalid character.
    bool lineStart = true;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
        lineStart = true;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
        continue;
      }
      if (c == '#' && lineStart) {  // a preprocessor line: not ours to check
        SkipDirective();
        continue;
      }
      lineStart = false;
      // Comments are tested before punctuation because '/' is also an operator. The line comment
      // stops in front of the newline, leaving it to the branch above that counts lines.
      if (Starts("//")) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (Starts("/*")) {
        SkipBlockComment();
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        out.push_back(Make(Token::Kind::Identifier, Span([](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; })));
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
        out.push_back(Make(Token::Kind::Number, Number()));
      } else if (std::string("{}()[];,=.+-*/%<>!&|^~?:").find(c) != std::string::npos) {
        // Operators come out one character at a time: "<=" becomes "<" and "=". That suffices
        // here, since expressions are evaluated only for + - * / and otherwise just skipped.
        out.push_back(Make(Token::Kind::Punct, std::string(1, c)));
        ++pos_;
      } else {
        // The empty token is never stored; it only carries the position into the Problem.
        Token at = Make(Token::Kind::Punct, "");
        throw Problem(at, "invalid character in source");
      }
    }
  }

  // After Run this is the string's last line, which the caller uses to place the end marker.
  int Line() const { return line_; }

 private:
  // compare cuts the range at the end of the text, so asking for two characters at the last one
  // simply answers false. pos_ must not exceed the text's size.
  bool Starts(const char* s) const { return text_.compare(pos_, std::char_traits<char>::length(s), s) == 0; }

  Token Make(Token::Kind kind, std::string text) const {
    Token token;
    token.kind = kind;
    token.text = std::move(text);
    token.string = string_;
    token.line = line_;
    return token;
  }

  template <class Pred>
  std::string Span(Pred pred) {
    const size_t start = pos_;
    while (pos_ < text_.size() && pred(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // Takes letters, digits and dots in one go without judging the form; Factor later rejects what
  // is no plain integer. A sign belongs to the number only straight after an exponent letter:
  // "1e-3" is one token, "1-3" is three.
  std::string Number() {
    const size_t start = pos_;
    while (pos_ < text_.size()) {
      const char ch = text_[pos_];
      const bool exponentSign = (ch == '+' || ch == '-') && pos_ > start && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E');
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && !exponentSign) break;
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

  void SkipDirective() {
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      // A backslash before the newline continues the directive. This steps onto the newline and
      // counts it, and the common increment below passes it; the final newline is left for Run to
      // count.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        ++line_;
        ++pos_;
      }
      ++pos_;
    }
  }

  void SkipBlockComment() {
    // Taken before moving on, so that an unclosed comment is reported at the line where it opens.
    const Token opened = Make(Token::Kind::Punct, "/*");
    pos_ += 2;
    while (pos_ < text_.size() && !Starts("*/")) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= text_.size()) throw Problem(opened, "comment is not closed before the end of the source");
    pos_ += 2;
  }

  const std::string& text_;
  int string_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Bound on the result of each operator in a constant expression. An operand is at most 999999999
// in size, so a product stays near 10^18 and fits int64_t before Limit checks it.
constexpr int64_t kMaxConstant = 100000000;
constexpr int64_t kMaxArraySize = 1 << 20;  // keeps uniform storage of one array below 64 MiB

const std::set<std::string> kQualifierWords = {"attribute", "varying", "transformed", "invariant", "uniform",
                                               "mutable", "rayattribute", "input", "static", "const",
                                               "highp", "mediump", "lowp", "in", "out", "inout"};
// Accepted combinations, spelled as Qualifiers joins them: source order, single spaces.
// "transformed varying" passes and "varying transformed" does not; the empty entry admits
// declarations without a storage qualifier.
const std::set<std::string> kStorageQualifiers = {"", "attribute", "varying", "transformed varying",
                                                  "transformed invariant varying", "uniform", "mutable uniform",
                                                  "rayattribute", "input"};

class Parser {
 public:
  // The token list must end with an End token: Peek falls back to the last element and Next
  // refuses to move past it. Results go into out as they are found, so after a Problem it holds a
  // partial set.
  Parser(std::vector<Token> tokens, DeclarationSet& out) : tokens_(std::move(tokens)), out_(out) {}

  void Run() {
    while (Peek().kind != Token::Kind::End) TopLevel();
  }

 private:
  const Token& Peek(size_t ahead = 0) const {
    const size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // The reference stays valid after advancing because tokens_ is not changed once parsing starts.
  // At the end marker the position stays put, so repeated calls keep answering End.
  const Token& Next() {
    const Token& token = Peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return token;
  }
  bool Is(const char* text) const { return Peek().kind != Token::Kind::End && Peek().text == text; }

  [[noreturn]] void Unexpected(const std::string& expecting) const {
    const Token& at = Peek();
    const std::string found = at.kind == Token::Kind::End ? "end of source" : "'" + at.text + "'";
    throw Problem(at, "syntax error, unexpected " + found + ", expecting " + expecting);
  }

  void Expect(const char* text) {
    if (!Is(text)) Unexpected(std::string("'") + text + "'");
    Next();
  }

  std::string Identifier() {
    if (Peek().kind != Token::Kind::Identifier) Unexpected("identifier");
    return Next().text;
  }

  // Consumes a bracketed group starting at the opening bracket.
  void SkipBalanced() {
    static const std::map<std::string, std::string> kClose = {{"(", ")"}, {"[", "]"}, {"{", "}"}};
    // Stack of the brackets still open, kept as tokens so that errors can name their line. For
    // "(a[1])" it grows to "(" "[", shrinks at "]" and empties at ")", leaving the position just
    // after the group. The first token is taken unchecked, so callers must stand on an opening
    // bracket.
    std::vector<Token> open{Next()};
    while (!open.empty()) {
      const Token& token = Peek();
      if (token.kind == Token::Kind::End)
        throw Problem(open.back(), "'" + open.back().text + "' is not closed before the end of the source");
      if (kClose.count(token.text)) {
        open.push_back(Next());
      } else if (token.text == ")" || token.text == "]" || token.text == "}") {
        if (token.text != kClose.at(open.back().text))
          throw Problem(token, "syntax error, '" + token.text + "' does not close '" + open.back().text +
                                   "' of line " + std::to_string(open.back().line));
        open.pop_back();
        Next();
      } else {
        Next();
      }
    }
  }

  // structs_ also receives uniform block names, so those count as types too.
  bool IsType(const std::string& name) const { return IsBuiltinType(name) || structs_.count(name) != 0; }

  // Consumes one whole declaration or throws, which is what lets the loop in Run end. A '(' after
  // type and name is what tells a function from variables; void is refused only after that test,
  // as it is a valid return type.
  void TopLevel() {
    if (Is(";")) {  // an empty declaration
      Next();
      return;
    }
    if (Is(")") || Is("]") || Is("}")) throw Problem(Peek(), "syntax error, '" + Peek().text + "' without an opening bracket");
    if (Is("struct") || Is("uniformblock")) return Struct();
    // Copied before the qualifiers are read, so the recorded line is that of the declaration's
    // first word.
    const Token start = Peek();
    const std::string qualifier = Qualifiers();
    if (Peek().kind != Token::Kind::Identifier) Unexpected("type name");
    const Token typeToken = Next();
    if (!IsType(typeToken.text)) throw Problem(typeToken, "'" + typeToken.text + "' : unknown type");
    const std::string name = Identifier();
    if (Is("(")) return Function(qualifier, typeToken.text, name);
    if (typeToken.text == "void") throw Problem(typeToken, "'" + name + "' : variable of type void");
    Variables(qualifier, typeToken.text, name, start.line);
  }

  // Storage qualifier words before a type; answers the storage qualifier text.
  std::string Qualifiers() {
    std::string storage;
    bool isConst = false;
    while (Peek().kind == Token::Kind::Identifier && kQualifierWords.count(Peek().text)) {
      const std::string word = Next().text;
      // These words are accepted but leave no trace in the result; const is passed on through
      // lastConst_ instead of the returned text.
      if (word == "static" || word == "highp" || word == "mediump" || word == "lowp") continue;
      if (word == "const") {
        isConst = true;
        continue;
      }
      if (word == "in" || word == "out" || word == "inout") throw Problem(tokens_[pos_ - 1], "'" + word + "' : only for function parameters");
      storage += storage.empty() ? word : " " + word;
    }
    if (!kStorageQualifiers.count(storage)) throw Problem(Peek(), "'" + storage + "' : not a storage qualifier");
    lastConst_ = isConst;
    return storage;
  }

  // Called with the position on the '('. Names are appended without a duplicate check, so
  // overloads, or a prototype and its definition, may share a name.
  void Function(const std::string& qualifier, const std::string& type, const std::string& name) {
    if (!qualifier.empty()) throw Problem(Peek(), "'" + qualifier + "' : not allowed on function '" + name + "'");
    SkipBalanced();  // parameters
    if (Is(";")) {
      Next();
      out_.prototypes.push_back(name);
      return;
    }
    if (!Is("{")) Unexpected("';' or '{'");
    SkipBalanced();  // body
    out_.functions.push_back(name);
  }

  // An integer constant expression: literals, const int names, + - * / and brackets.
  int64_t Constant() {
    // Terms are folded from left to right while Term binds tighter: "8 - 2 - 1" gives 5 and "2 + 3
    // * 4" gives 14.
    int64_t value = Term();
    while (Is("+") || Is("-")) {
      const bool add = Next().text == "+";
      const int64_t right = Term();
      value = add ? value + right : value - right;
      Limit(value);
    }
    return value;
  }

  int64_t Term() {
    int64_t value = Factor();
    while (Is("*") || Is("/")) {
      const Token op = Next();
      const int64_t right = Factor();
      if (op.text == "/" && right == 0) throw Problem(op, "division by zero in a constant expression");
      // Division truncates toward zero, so 7 / 2 gives 3.
      value = op.text == "*" ? value * right : value / right;
      Limit(value);
    }
    return value;
  }

  int64_t Factor() {
    const Token& token = Peek();
    if (Is("(")) {
      Next();
      const int64_t value = Constant();
      Expect(")");
      return value;
    }
    if (Is("-")) {
      Next();
      return -Factor();
    }
    // At most nine decimal digits, so the value fits an int as well; floats, hexadecimal and
    // suffixed literals fall through to the error.
    if (token.kind == Token::Kind::Number && token.text.find_first_not_of("0123456789") == std::string::npos &&
        token.text.size() <= 9)
      return std::stoll(Next().text);
    if (token.kind == Token::Kind::Identifier && constants_.count(token.text)) return constants_.at(Next().text);
    throw Problem(token, "array size must be a constant integer expression");
  }

  void Limit(int64_t value) const {
    if (value > kMaxConstant || value < -kMaxConstant) throw Problem(Peek(), "constant expression out of range");
  }

  // With const int N = 4, "[N * 2]" yields 8. Empty brackets fail in Factor, and the range check
  // makes the narrowing to int lossless.
  int ArraySize() {
    const Token open = Next();  // '['
    const int64_t size = Constant();
    if (size <= 0) throw Problem(open, "array size must be a positive integer");
    if (size > kMaxArraySize) throw Problem(open, "array size above " + std::to_string(kMaxArraySize));
    Expect("]");
    return static_cast<int>(size);
  }

  // Skips an initialiser up to the ',' or ';' that ends it.
  void Initializer() {
    // Leaves the ',' or ';' for Variables to act on. Bracketed groups are skipped whole, so the
    // comma in "vec2(1.0, 2.0)" does not end the initialiser.
    while (!Is(",") && !Is(";")) {
      if (Peek().kind == Token::Kind::End) Unexpected("';'");
      if (Is(")") || Is("]") || Is("}")) throw Problem(Peek(), "syntax error, '" + Peek().text + "' without an opening bracket");
      if (Is("(") || Is("[") || Is("{"))
        SkipBalanced();
      else
        Next();
    }
  }

  // Remembers the value of a const int whose initialiser is a constant expression.
  void ConstInt(const std::string& name) {
    // Trial parse: a value is kept only if the expression reaches the ',' or ';'. Otherwise the
    // position returns here and Initializer skips the same tokens, and the name stays unusable as
    // an array size.
    const size_t start = pos_;
    try {
      const int64_t value = Constant();
      if (Is(",") || Is(";")) {
        constants_[name] = static_cast<int>(value);
        return;
      }
    } catch (const Problem&) {
      // Not a constant expression: the initialiser is checked as any other.
    }
    pos_ = start;
  }

  void Variables(const std::string& qualifier, const std::string& type, std::string name, int line) {
    // "float a, b[3];" produces two declarations, with sizes 1 and 3, that share qualifier, type
    // and line.
    const bool isConst = lastConst_;
    for (;;) {
      Declaration declaration{qualifier, type, name, 1, line};
      if (Is("[")) declaration.arraySize = ArraySize();
      if (Is("=")) {
        Next();
        if (isConst && type == "int") ConstInt(name);
        Initializer();
      }
      Record(declaration);
      if (Is(";")) {
        Next();
        return;
      }
      if (!Is(",")) Unexpected("';'");
      Next();
      name = Identifier();
    }
  }

  void Record(const Declaration& declaration) {
    // Variables, structs and blocks share this one set of names; function names are not entered in
    // it.
    if (!globals_.insert(declaration.name).second)
      throw Problem(tokens_[pos_ > 0 ? pos_ - 1 : 0], "'" + declaration.name + "' : redefinition");
    if (declaration.qualifier == "uniform" || declaration.qualifier == "mutable uniform")
      out_.uniforms.push_back(declaration);
    else if (declaration.qualifier == "attribute")
      out_.attributes.push_back(declaration);
    else
      out_.others.push_back(declaration);
  }

  // Parses structs and uniform blocks alike. A struct may be nameless, a block may not; members
  // are checked for both, but only a block's are handed on.
  void Struct() {
    const bool isBlock = Next().text == "uniformblock";
    std::string name;
    if (Peek().kind == Token::Kind::Identifier) name = Next().text;
    if (isBlock && name.empty()) Unexpected("block name");
    if (!Is("{")) Unexpected("'{'");
    Next();
    BlockDeclaration block{name, {}, 0};
    // Members have a scope of their own: they may repeat a global name but not one another.
    std::set<std::string> memberNames;
    while (!Is("}")) {
      if (Peek().kind == Token::Kind::End) Unexpected("'}'");
      const int line = Peek().line;
      const std::string qualifier = Qualifiers();
      if (!qualifier.empty()) throw Problem(Peek(), "'" + qualifier + "' : not allowed on a member");
      if (Peek().kind != Token::Kind::Identifier) Unexpected("type name");
      const Token typeToken = Next();
      if (!IsType(typeToken.text) || typeToken.text == "void")
        throw Problem(typeToken, "'" + typeToken.text + "' : unknown type");
      for (;;) {
        Declaration member{"", typeToken.text, Identifier(), 1, line};
        if (Is("[")) member.arraySize = ArraySize();
        if (!memberNames.insert(member.name).second) throw Problem(Peek(), "'" + member.name + "' : redefinition");
        // No alignment padding: a member with elementBytes 16 and array size 3 adds 48.
        block.sizeInBytes += ValueTypeOf(member.typeName).elementBytes * member.arraySize;
        block.members.push_back(member);
        if (!Is(",")) break;
        Next();
      }
      Expect(";");
    }
    Next();  // '}'
    if (!name.empty()) {
      // The name is registered only after the body, so a struct cannot have itself as a member
      // type.
      if (IsType(name) || !globals_.insert(name).second) throw Problem(Peek(), "'" + name + "' : redefinition");
      structs_.insert(name);
    }
    if (isBlock)
      out_.blocks.push_back(block);
    else
      out_.structs.push_back(name);
    if (!isBlock && Peek().kind == Token::Kind::Identifier) {  // struct S { ... } s;
      // A const on a member may have left the flag set, and Variables would apply it to these
      // names.
      lastConst_ = false;
      Variables("", name, Identifier(), Peek().line);
      return;
    }
    Expect(";");
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  DeclarationSet& out_;
  std::set<std::string> structs_;
  std::set<std::string> globals_;
  std::map<std::string, int> constants_;
  bool lastConst_ = false;
};

}  // namespace

// On success the log is emptied; on a Problem, out is emptied and the log gets one line. No
// strings at all is a success with an empty set.
bool ScanDeclarations(const std::vector<std::string>& strings, DeclarationSet& out, std::string& log) {
  out = DeclarationSet();
  std::vector<Token> tokens;
  Token end;
  try {
    for (size_t i = 0; i < strings.size(); ++i) {
      Lexer lexer(strings[i], static_cast<int>(i));
      // Tokens of all strings form one sequence, so a declaration may begin in one string and end
      // in the next.
      lexer.Run(tokens);
      end.string = static_cast<int>(i);
      end.line = lexer.Line();
    }
    tokens.push_back(end);
    Parser(std::move(tokens), out).Run();
    log.clear();
    return true;
  } catch (const Problem& problem) {
    // Drops what the parser had recorded before the problem, so callers do not see half a shader.
    out = DeclarationSet();
    log = "ERROR: String " + std::to_string(problem.string) + " Line " + std::to_string(problem.line) + ": " +
          problem.what() + "\n";
    return false;
  }
}

}  // namespace quarvel
