// Tokens of the shading language, and the bracket-balance pass that runs over
// all of them before parsing.
#pragma once

#include "compiler/Diagnostics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::compiler {

struct Token {
  enum class Kind { Identifier, Int, Float, Punct, End };
  Kind kind = Kind::End;
  std::string text;
  Location at;
  uint32_t intValue = 0;  // Int: up to 2147483648 (only valid after unary minus)
  float floatValue = 0.0f;
};

// Tokens of every string in order, ending with one End token. Throws
// CompileError on the first lexical problem.
std::vector<Token> Lex(const std::vector<std::string>& strings);
// The same into tokens, which it empties first; it keeps their memory, so a
// caller that lexes one source after another into one vector writes into
// memory already in use rather than into new pages.
void LexInto(const std::vector<std::string>& strings, std::vector<Token>& tokens);

// Throws CompileError at the first bracket that does not balance.
void CheckBrackets(const std::vector<Token>& tokens);

}  // namespace quarvel::compiler
