// Recursive-descent parser from tokens to the syntax tree of one unit.
#pragma once

#include "compiler/Ast.h"
#include "compiler/Lexer.h"

namespace quarvel::compiler {

// Deepest nesting of statements and expressions.
constexpr int kMaxNesting = 256;

// Parses the tokens (ending with End). Throws CompileError at the first
// syntax problem, unknown type, reserved word or name, or nesting too deep.
Unit Parse(const std::vector<Token>& tokens);

// Whether a name is reserved for built-ins ("qv_..." or "qv" and an upper-case letter).
bool IsReservedName(const std::string& name);

}  // namespace quarvel::compiler
