/*
 * Turns shader source text into calls on an IParser, one for a token, with its line and columns.
 * Init points the scanner at the text, and Scan walks it once: it skips white space and comments,
 * tries number, word and operator in that order, and passes the match to Deliver. The token
 * matchers return the end of their match or null and leave its kind in _iRule. The text is not
 * copied, so it has to stay in place until Scan returns.
 */
#include <Orvex/Effects/QvslScanner.h>

#include <array>
#include <cstring>
#include <vector>

#include <Orvex/Effects/IParser.h>
#include <Orvex/Effects/Tokens.h>

namespace Orvex {
namespace Effects {

namespace {

// What a matched token is delivered as; keywords and operators use their
// token code (1 and above), the other kinds these negative values.
enum Rule {
  kRule_Identifier = -1,
  kRule_True = -2,
  kRule_False = -3,
  kRule_Float = -4,
  kRule_Decimal = -5,
  kRule_Octal = -6,
  kRule_Hex = -7,
};

struct Spelling {
  const char* text;
  int code;
};

// The order is free here, because MatchWord compares whole words. The two bool literals carry rule
// values, so Deliver sends them as constants and not as keywords.
const Spelling kKeywords[] = {
    {"bool", kToken_Bool},         {"break", kToken_Break},         {"bvec2", kToken_BVec2},
    {"bvec3", kToken_BVec3},       {"bvec4", kToken_BVec4},         {"class", kToken_Class},
    {"const", kToken_Const},       {"continue", kToken_Continue},   {"coord", kToken_Coord},
    {"do", kToken_Do},             {"else", kToken_Else},           {"float", kToken_Float},
    {"for", kToken_For},           {"if", kToken_If},               {"in", kToken_In},
    {"inout", kToken_InOut},       {"input", kToken_Input},         {"int", kToken_Int},
    {"interface", kToken_Interface}, {"ivec2", kToken_IVec2},       {"ivec3", kToken_IVec3},
    {"ivec4", kToken_IVec4},       {"mat2", kToken_Mat2},           {"mat3", kToken_Mat3},
    {"mat4", kToken_Mat4},         {"normal", kToken_Normal},       {"out", kToken_Out},
    {"output", kToken_Output},     {"primitive", kToken_Primitive}, {"return", kToken_Return},
    {"sampler2D", kToken_Sampler2D}, {"sampler3D", kToken_Sampler3D}, {"samplerCube", kToken_SamplerCube},
    {"static", kToken_Static},     {"struct", kToken_Struct},       {"tangent", kToken_Tangent},
    {"vec2", kToken_Vec2},         {"vec3", kToken_Vec3},           {"vec4", kToken_Vec4},
    {"void", kToken_Void},         {"while", kToken_While},         {"true", kRule_True},
    {"false", kRule_False},
};

// Longest spellings first, so the first match is the longest one.
const Spelling kOperators[] = {
    {"<<=", kToken_LeftShiftAssign}, {">>=", kToken_RightShiftAssign},
    {"++", kToken_Increment},  {"--", kToken_Decrement},   {"<<", kToken_LeftShift},
    {">>", kToken_RightShift}, {"<=", kToken_LessEqual},   {">=", kToken_GreaterEqual},
    {"==", kToken_EqualEqual}, {"!=", kToken_NotEqual},    {"&&", kToken_AndAnd},
    {"^^", kToken_XorXor},     {"||", kToken_OrOr},        {"*=", kToken_MulAssign},
    {"/=", kToken_DivAssign},  {"%=", kToken_ModAssign},   {"+=", kToken_AddAssign},
    {"-=", kToken_SubAssign},  {"&=", kToken_AndAssign},   {"^=", kToken_XorAssign},
    {"|=", kToken_OrAssign},
    {"[", kToken_LeftBracket}, {"]", kToken_RightBracket}, {"{", kToken_LeftBrace},
    {"}", kToken_RightBrace},  {":", kToken_Colon},        {";", kToken_Semicolon},
    {"=", kToken_Equal},       {"-", kToken_Dash},         {")", kToken_RightParen},
    {",", kToken_Comma},       {"(", kToken_LeftParen},    {".", kToken_Dot},
    {"+", kToken_Plus},        {"!", kToken_Bang},         {"~", kToken_Tilde},
    {"*", kToken_Star},        {"/", kToken_Slash},        {"%", kToken_Percent},
    {"<", kToken_LeftAngle},   {">", kToken_RightAngle},   {"&", kToken_Ampersand},
    {"^", kToken_Caret},       {"|", kToken_Bar},          {"?", kToken_Question},
};

// The spellings of a table by their first character, each with its length,
// in the table's order: a token's candidates are those of its first
// character, and the first of them that matches is the table's first match.
class SpellingsByFirst {
 public:
  struct Entry {
    size_t length;
    const Spelling* spelling;
  };

  // Entries point into the table, so the table has to outlive this object; both tables in use are
  // static.
  template <size_t N>
  explicit SpellingsByFirst(const Spelling (&table)[N]) {
    for (const Spelling& spelling : table)
      _lists[static_cast<unsigned char>(spelling.text[0])].push_back({std::strlen(spelling.text), &spelling});
  }

  // The cast keeps the index within 0 to 255 where char is signed: byte 0xE9 looks up list 233,
  // not a negative index.
  const std::vector<Entry>& Of(char first) const { return _lists[static_cast<unsigned char>(first)]; }

 private:
  std::array<std::vector<Entry>, 256> _lists;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// The line feed is left out on purpose of counting: Scan handles it by itself through LineFeedAt.
bool IsWhiteSpace(char c) { return c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

template <typename Predicate>
const char* Skip(const char* p, const char* end, Predicate predicate) {
  while (p < end && predicate(*p)) ++p;
  return p;
}

// The literal's value in its base, saturated at the largest 32-bit value.
uint32_t ConvertUnsigned(const char* p, const char* end, int base) {
  uint64_t value = 0;
  for (; p < end; ++p) {
    const char c = *p;
    const int digit = IsDigit(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so value is at most 0xFFFFFFFF before the next step and the 64-bit
    // product cannot overflow. In base 16, "1F" gives 1, then 1 * 16 + 15 = 31.
    if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

bool QvslScanner::Init(IParser* parser, const std::string& text, int firstLine) {
  _pParser = parser;
  _iState = kState_Start;
  _pRead = text.data();
  _pLineStart = text.data();
  _pTextEnd = text.data() + text.size();
  _pInputEnd = _pTextEnd;
  _pStart = nullptr;
  _pEnd = nullptr;
  _iRule = 0;
  _iLine = static_cast<int32_t>(firstLine) + 1;
  return true;
}

// Columns are distances from lineStart, so the pointer passed decides how the new line counts.
// Given the line feed itself, the next character is column 1; given the character after it, that
// character is column 0.
void QvslScanner::LineFeedAt(const char* lineStart) {
  _pLineStart = lineStart;
  ++_iLine;
  _pParser->NewLine();
}

const char* QvslScanner::MatchComment() {
  if (_pStart + 1 >= _pTextEnd || _pStart[0] != '/') return nullptr;
  if (_pStart[1] == '/') {
    // A line comment needs its line feed; without one the slashes are tokens.
    const void* lineFeed = std::memchr(_pStart + 2, '\n', static_cast<size_t>(_pTextEnd - _pStart - 2));
    if (lineFeed == nullptr) return nullptr;
    const char* p = static_cast<const char*>(lineFeed);
    LineFeedAt(p);
    return p + 1;
  }
  if (_pStart[1] == '*') {
    // Runs to the first "*/" or swallows the rest of the text. A line feed is
    // counted when the character after it is read, from that character on.
    for (const char* p = _pStart + 2; p < _pTextEnd; ++p) {
      if (p[0] == '*' && p + 1 < _pTextEnd && p[1] == '/') return p + 2;
      if (p[0] == '\n' && p + 1 < _pTextEnd) LineFeedAt(p + 1);
    }
    return _pTextEnd;
  }
  return nullptr;
}

// Tries the float forms first, since their digits may begin like an integer's: "089.5" is one
// float, while "089" is octal "0" followed by decimal "89". A match sets _iRule; null leaves it as
// it was.
const char* QvslScanner::MatchNumber() {
  const char* digitsEnd = Skip(_pStart, _pTextEnd, IsDigit);
  const bool hasDigits = digitsEnd > _pStart;
  const char* p = digitsEnd;
  bool isFloat = false;
  // A dot needs a digit on at least one side. "5." and ".5" are floats, but a lone "." is left for
  // MatchOperator.
  if (p < _pTextEnd && *p == '.' && (hasDigits || (p + 1 < _pTextEnd && IsDigit(p[1])))) {
    p = Skip(p + 1, _pTextEnd, IsDigit);
    isFloat = true;
  }
  if (!hasDigits && !isFloat) return nullptr;
  bool hasExponent = false;
  if (p < _pTextEnd && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < _pTextEnd && (*q == '+' || *q == '-')) ++q;
    // The exponent is taken only with a digit in it. Otherwise p stays before the letter, and
    // "1e+" becomes decimal 1, identifier e and a plus.
    if (q < _pTextEnd && IsDigit(*q)) {
      p = Skip(q, _pTextEnd, IsDigit);
      hasExponent = true;
    }
  }
  // The suffix is not taken after an exponent: "1f" is one float, while "1e5f" is the float "1e5"
  // and then the identifier f.
  if (!hasExponent && p < _pTextEnd && *p == 'f') {
    ++p;
    isFloat = true;
  }
  if (isFloat || hasExponent) {
    _iRule = kRule_Float;
    return p;
  }
  if (*_pStart != '0') {
    _iRule = kRule_Decimal;
    return digitsEnd;
  }
  // Without a hex digit after the x this falls through to octal, so "0xg" gives the constant 0 and
  // then the identifier xg.
  if (_pStart + 2 < _pTextEnd && (_pStart[1] == 'x' || _pStart[1] == 'X') && IsHexDigit(_pStart[2])) {
    _iRule = kRule_Hex;
    return Skip(_pStart + 2, _pTextEnd, IsHexDigit);
  }
  _iRule = kRule_Octal;
  return Skip(_pStart + 1, _pTextEnd, IsOctalDigit);
}

const char* QvslScanner::MatchWord() {
  if (!IsLetter(*_pStart)) return nullptr;
  const char* end = Skip(_pStart, _pTextEnd, [](char c) { return IsLetter(c) || IsDigit(c); });
  const size_t length = static_cast<size_t>(end - _pStart);
  static const SpellingsByFirst keywords(kKeywords);
  _iRule = kRule_Identifier;
  for (const SpellingsByFirst::Entry& keyword : keywords.Of(*_pStart)) {
    // The length has to agree too, which keeps "integer" an identifier although it starts with
    // "int".
    if (keyword.length == length && std::memcmp(keyword.spelling->text, _pStart, length) == 0) {
      _iRule = keyword.spelling->code;
      break;
    }
  }
  return end;
}

const char* QvslScanner::MatchOperator() {
  const size_t available = static_cast<size_t>(_pTextEnd - _pStart);
  static const SpellingsByFirst operators(kOperators);
  for (const SpellingsByFirst::Entry& op : operators.Of(*_pStart)) {
    // The length test comes first so that memcmp does not read past the text: with ">>" at the
    // very end, ">>=" is passed over and ">>" matches.
    if (op.length <= available && std::memcmp(op.spelling->text, _pStart, op.length) == 0) {
      _iRule = op.spelling->code;
      return _pStart + op.length;
    }
  }
  return nullptr;
}

// A token lies on one line, so both line fields are equal. The last column is one past the token:
// "abc" at the start of the text covers 0 to 3. Identifiers and floats are passed as pointer and
// length into the text, without a terminator.
void QvslScanner::Deliver(int rule, const char* end) {
  LocationRange range;
  range.firstLine = _iLine;
  range.lastLine = _iLine;
  range.firstColumn = static_cast<int32_t>(_pStart - _pLineStart);
  range.lastColumn = static_cast<int32_t>(end - _pLineStart);
  const int length = static_cast<int>(end - _pStart);
  switch (rule) {
    case kRule_Identifier: _pParser->ParseIdentifier(range, _pStart, length); break;
    case kRule_True: _pParser->ParseConstantBool(range, true); break;
    case kRule_False: _pParser->ParseConstantBool(range, false); break;
    case kRule_Float: _pParser->ParseConstantFloat(range, _pStart, length); break;
    case kRule_Decimal:
      // The unsigned value is passed on as a signed one, so 4294967295, and larger literals
      // saturated to it, arrive as -1.
      _pParser->ParseConstantInt(range, static_cast<int32_t>(ConvertUnsigned(_pStart, end, 10)));
      break;
    case kRule_Octal:
      _pParser->ParseConstantInt(range, static_cast<int32_t>(ConvertUnsigned(_pStart, end, 8)));
      break;
    case kRule_Hex:
      // Skips the "0x", which ConvertUnsigned would otherwise read as digits.
      _pParser->ParseConstantInt(range, static_cast<int32_t>(ConvertUnsigned(_pStart + 2, end, 16)));
      break;
    default: _pParser->ParseKeyword(range, rule); break;
  }
}

// Works once per Init, since leaving the start state makes later calls return false. True means a
// non-empty text was read to its end; an empty text ends in kState_Done but returns false.
bool QvslScanner::Scan() {
  if (_iState != kState_Start) return false;
  if (_pRead == _pTextEnd) {
    _iState = kState_Done;
    return false;
  }
  while (_pRead < _pTextEnd) {
    const char c = *_pRead;
    if (c == '\n') {
      LineFeedAt(_pRead);
      ++_pRead;
      continue;
    }
    if (IsWhiteSpace(c)) {
      ++_pRead;
      continue;
    }
    _pStart = _pRead;
    // Comments have to be tried before operators, or their slashes would be delivered as division
    // tokens.
    if (const char* end = MatchComment()) {
      _pRead = end;
      continue;
    }
    const char* end = MatchNumber();
    if (end == nullptr) end = MatchWord();
    if (end == nullptr) end = MatchOperator();
    if (end == nullptr) {
      // A character that starts no token: stop on it.
      _iState = kState_Stopped;
      return false;
    }
    _pEnd = end;
    Deliver(_iRule, end);
    // Moved on after the delivery, so during the parser's call _pRead still stands at the token's
    // start.
    _pRead = end;
  }
  _iState = kState_Done;
  return true;
}

}  // namespace Effects
}  // namespace Orvex
