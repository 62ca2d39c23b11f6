// Lexing: comments, skipped preprocessor lines, identifiers, numbers and
// operators; then the bracket-balance pass.
#include "compiler/Lexer.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace quarvel::compiler {
namespace {

// Turns source strings into one flat token vector and checks that its brackets pair up. LexInto
// runs a Lexer over each string in turn, all of them appending to the same vector, and closes it
// with a single End token. Run looks at the current character and hands over to the routine for
// its kind; that routine moves pos_ past what it consumed, while at_.line follows the newlines
// passed, so that tokens and errors carry their line. The first problem throws CompileError.
// CheckBrackets works on the finished vector alone.
constexpr size_t kMaxIdentifier = 1024;
constexpr uint64_t kIntLimit = 2147483648ULL;  // only as the operand of unary minus
constexpr size_t kCharactersPerTokenReserved = 4;

const std::array<const char*, 8> kDirectives = {"define", "undef", "if", "ifdef", "ifndef", "else", "endif", "include"};

// Longest first, so that "<<=" wins over "<<" and "<".
const std::array<const char*, 23> kOperators = {"<<=", ">>=", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
                                                "&&",  "||",  "^^", "+=", "-=", "*=", "/=", "%=", "&=", "^=",
                                                "|=",  "",    ""};
const std::string kSingle = "{}()[];,=.+-*/%<>!&|^~?:";

// The cast to unsigned char is needed because std::isalpha is undefined for negative values, which
// a plain char holds for bytes above 127 where char is signed.
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  Lexer(const std::string& text, int stringIndex, std::vector<Token>& out) : text_(text), out_(out) {
    at_.string = stringIndex;
  }

  void Run() {
    // Blanks leave lineStart as it is, so an indented '#' still opens a directive. After any other
    // character a '#' reaches Operator, which refuses it.
    bool lineStart = true;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++at_.line;
        ++pos_;
        lineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
        continue;
      }
      if (c == '#' && lineStart) {
        Directive();
        continue;
      }
      lineStart = false;
      if (Starts("//")) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (Starts("/*")) {
        BlockComment();
      } else if (IsIdentifierStart(c)) {
        const size_t start = pos_;
        while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) ++pos_;
        // The length is counted in bytes; an identifier of exactly 1024 passes.
        if (pos_ - start > kMaxIdentifier) throw CompileError(at_, "identifier longer than 1024 characters");
        Push(Token::Kind::Identifier, text_.substr(start, pos_ - start));
      } else if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
        Number();
      } else {
        Operator();
      }
    }
  }

  Location End() const { return at_; }

 private:
  bool Starts(const char* s) const { return text_.compare(pos_, std::char_traits<char>::length(s), s) == 0; }

  // The returned reference points into out_, so it holds only until the next Push; Number's
  // helpers use it at once to store the value.
  Token& Push(Token::Kind kind, std::string text) {
    Token token;
    token.kind = kind;
    token.text = std::move(text);
    token.at = at_;
    out_.push_back(std::move(token));
    return out_.back();
  }

  void Operator() {
    for (const char* op : kOperators) {
      // The empty entries of kOperators must be skipped: a NUL character in the source would match
      // one, and pos_ would then move by zero and the loop in Run never end.
      if (*op != '\0' && *op == text_[pos_] && Starts(op)) {
        Push(Token::Kind::Punct, op);
        pos_ += std::char_traits<char>::length(op);
        return;
      }
    }
    if (kSingle.find(text_[pos_]) == std::string::npos) throw CompileError(at_, "invalid character in source");
    Push(Token::Kind::Punct, std::string(1, text_[pos_]));
    ++pos_;
  }

  // A preprocessor line: skipped, except the directives we do not support.
  void Directive() {
    const Location where = at_;
    size_t p = pos_ + 1;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    const size_t start = p;
    while (p < text_.size() && IsIdentifierChar(text_[p])) ++p;
    const std::string name = text_.substr(start, p - start);
    // The whole name is compared, so blanks after '#' do not hide a directive and a longer name
    // that merely begins with one of these is skipped like any other line.
    for (const char* directive : kDirectives)
      if (name == directive)
        throw CompileError(where, Quoted("#" + name) + " : preprocessor directives are not supported");
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      // A backslash before the newline continues the directive: both characters are passed here
      // and the line is counted, since Run will not see that newline. The last newline is left for
      // Run to count.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        ++at_.line;
        ++pos_;
      }
      ++pos_;
    }
  }

  void BlockComment() {
    const Location opened = at_;
    pos_ += 2;
    while (pos_ < text_.size() && !Starts("*/")) {
      if (text_[pos_] == '\n') ++at_.line;
      ++pos_;
    }
    if (pos_ >= text_.size()) throw CompileError(opened, "comment is not closed before the end of the source");
    pos_ += 2;
  }

  void Number() {
    const size_t start = pos_;
    while (pos_ < text_.size()) {
      const char ch = text_[pos_];
      // A sign belongs to the number only right after an exponent letter, and not in hexadecimal,
      // where 'e' is a digit: "1e+5" is one token, but "0x1e+5" is 0x1e, '+' and 5.
      const bool exponentSign = (ch == '+' || ch == '-') && pos_ > start && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E') &&
                                !(text_.size() > start + 1 && text_[start] == '0' && (text_[start + 1] == 'x' || text_[start + 1] == 'X'));
      if (!IsIdentifierChar(ch) && ch != '.' && !exponentSign) break;
      ++pos_;
    }
    const std::string text = text_.substr(start, pos_ - start);
    // The integer reading goes first. A false answer means only "not this form", so "08.5" fails
    // as octal and is then read as a float, while "08" fails both ways and is refused.
    if (!IntLiteral(text) && !FloatLiteral(text)) throw CompileError(at_, Quoted(text) + " : invalid number");
  }

  bool IntLiteral(const std::string& text) {
    int radix = 10;
    size_t first = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      radix = 16;
      first = 2;
    } else if (text.size() > 1 && text[0] == '0') {
      radix = 8;
      first = 1;
    }
    // All digits are collected before the size is checked, so that "3000000000.0" is turned down
    // at its point and goes on to FloatLiteral instead of being reported as too large an integer.
    std::vector<int> digits;
    for (size_t i = first; i < text.size(); ++i) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      int digit = 0;
      if (IsDigit(c))
        digit = c - '0';
      else if (radix == 16 && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else
        return false;
      if (digit >= radix) return false;
      digits.push_back(digit);
    }
    uint64_t value = 0;
    for (int digit : digits) {
      value = value * radix + digit;
      // Checking after each digit keeps value at or below 2147483648 before the next step, so the
      // 64-bit product cannot overflow however long the literal is.
      if (value > kIntLimit) throw CompileError(at_, "integer constant too large");
    }
    Push(Token::Kind::Int, text).intValue = static_cast<uint32_t>(value);
    return true;
  }

  bool FloatLiteral(const std::string& text) {
    std::string body = text;
    if (!body.empty() && (body.back() == 'f' || body.back() == 'F')) body.pop_back();
    if (body.empty() || body.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    const bool hasPoint = body.find('.') != std::string::npos;
    const bool hasExponent = body.find_first_of("eE") != std::string::npos;
    // Without a point or exponent only the suffix makes a float: "10f" has a body shorter than the
    // text and passes, "09" does not.
    if (!hasPoint && !hasExponent && body.size() == text.size()) return false;  // a plain integer with bad digits
    float value = 0.0f;
    const char* begin = body.data();
    const char* end = begin + body.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Anything left over refuses the literal: for "1.2.3" the parse stops at the second point.
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
      // Too large becomes infinity, too small zero, as a conversion to float would.
      const double wide = std::strtod(body.c_str(), nullptr);
      // from_chars leaves value untouched when out of range, so the double tells which way it
      // went: 1e39 gives infinity, 1e-60 gives zero.
      value = std::fabs(wide) > 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (ec != std::errc()) {
      return false;
    }
    Push(Token::Kind::Float, text).floatValue = value;
    return true;
  }

  const std::string& text_;
  std::vector<Token>& out_;
  Location at_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<Token> Lex(const std::vector<std::string>& strings) {
  std::vector<Token> tokens;
  LexInto(strings, tokens);
  return tokens;
}

void LexInto(const std::vector<std::string>& strings, std::vector<Token>& tokens) {
  tokens.clear();
  size_t characters = 0;
  for (const std::string& text : strings) characters += text.size();
  // Generated sources hold a token every eight characters or so: room for
  // twice that many spares the copies of a growing vector (pages reserved
  // and never written cost nothing).
  tokens.reserve(characters / kCharactersPerTokenReserved + 1);
  Token end;
  for (size_t i = 0; i < strings.size(); ++i) {
    Lexer lexer(strings[i], static_cast<int>(i), tokens);
    lexer.Run();
    end.at = lexer.End();
  }
  tokens.push_back(end);
}

void CheckBrackets(const std::vector<Token>& tokens) {
  // A stack of the brackets still open, innermost last. The pointers refer to elements of tokens,
  // which must not change meanwhile.
  std::vector<const Token*> open;
  for (const Token& token : tokens) {
    if (token.kind != Token::Kind::Punct || token.text.size() != 1) continue;
    const char c = token.text[0];
    if (c == '(' || c == '[' || c == '{') {
      open.push_back(&token);
    } else if (c == ')' || c == ']' || c == '}') {
      if (open.empty()) throw CompileError(token.at, "syntax error, " + Quoted(token.text) + " without an opening bracket");
      // Only the innermost open bracket may be closed, so "([)]" fails at ')' because ']' is
      // expected there.
      const char expected = open.back()->text[0] == '(' ? ')' : open.back()->text[0] == '[' ? ']' : '}';
      if (c != expected)
        throw CompileError(token.at, "syntax error, " + Quoted(token.text) + " does not close " + Quoted(open.back()->text) +
                                         " of line " + std::to_string(open.back()->at.line));
      open.pop_back();
    }
  }
  if (!open.empty())
    throw CompileError(open.back()->at, Quoted(open.back()->text) + " is not closed before the end of the source");
}

}  // namespace quarvel::compiler
