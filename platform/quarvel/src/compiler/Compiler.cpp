// The compile pipeline of one unit.
#include "compiler/Compiler.h"

#include "compiler/Checker.h"
#include "compiler/Lexer.h"
#include "compiler/Parser.h"

namespace quarvel::compiler {

CompileOutput CompileUnit(const std::vector<std::string>& strings, ShaderKind kind) {
  CompileOutput output;
  try {
    const std::vector<Token> tokens = Lex(strings);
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
