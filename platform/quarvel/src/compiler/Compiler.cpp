// The compile pipeline of one unit.
#include "compiler/Compiler.h"

#include "compiler/Checker.h"
#include "compiler/Lexer.h"
#include "compiler/Parser.h"

namespace quarvel::compiler {

CompileOutput CompileUnit(const std::vector<std::string>& strings, ShaderKind kind) {
  CompileOutput output;
  try {
    // One vector per thread, reused: a source of 100 KB has some 15,000
    // tokens, and new memory for them costs more than lexing them.
    thread_local std::vector<Token> tokens;
    LexInto(strings, tokens);
    CheckBrackets(tokens);
    auto unit = std::make_shared<Unit>(Parse(tokens));
    Check(*unit, kind, output.declarations);
    output.unit = std::move(unit);
    output.ok = true;
  } catch (const CompileError& error) {
    output.declarations = DeclarationSet();
    output.log = LogLine(error);
  }
  return output;
}

}  // namespace quarvel::compiler
