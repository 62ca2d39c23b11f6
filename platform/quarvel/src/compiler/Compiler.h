// Compiling one shader unit: lex, bracket pass, parse, check. The first
// problem ends the compile with one log line "ERROR: String S Line N: text";
// a successful compile leaves an empty log.
#pragma once

#include "Declarations.h"
#include "compiler/Ast.h"
#include "compiler/Builtins.h"

#include <memory>
#include <string>
#include <vector>

namespace quarvel::compiler {

struct CompileOutput {
  bool ok = false;
  std::string log;
  DeclarationSet declarations;        // empty after a failure
  std::shared_ptr<const Unit> unit;   // the checked unit; null after a failure
};

CompileOutput CompileUnit(const std::vector<std::string>& strings, ShaderKind kind);

}  // namespace quarvel::compiler
