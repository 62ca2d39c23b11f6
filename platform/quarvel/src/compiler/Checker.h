// The checker: resolves every name, call and conversion of a parsed unit for
// one shader kind, folds constants, and records the unit's top-level
// declarations. Throws CompileError at the first problem.
#pragma once

#include "Declarations.h"
#include "compiler/Ast.h"
#include "compiler/Builtins.h"

namespace quarvel::compiler {

// Limits of section "Limits" of the language: bytes of a function's locals and
// of a unit's globals, parameters of a function.
constexpr long long kMaxLocalBytes = 64 * 1024;
constexpr long long kMaxGlobalBytes = 64 * 1024;
constexpr size_t kMaxParameters = 64;
constexpr long long kMaxArrayLength = 1 << 20;

void Check(Unit& unit, ShaderKind kind, DeclarationSet& declarations);

}  // namespace quarvel::compiler
