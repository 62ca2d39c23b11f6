// The one table of built-in variables and functions: names, types or
// signatures, and the shader kinds where each is valid. The checker resolves
// names and calls against it; the code generator maps the same entries to
// code.
#pragma once

#include "compiler/Ast.h"
#include "compiler/Types.h"

#include <string>
#include <vector>

namespace quarvel::compiler {

enum class ShaderKind { Vertex = 0, Frame = 1, Ray = 2, Prefix = 3 };

// Bit sets of shader kinds.
constexpr unsigned kVertexBit = 1, kFrameBit = 2, kRayBit = 4, kPrefixBit = 8, kAllKinds = 15;
constexpr unsigned KindBit(ShaderKind kind) { return 1u << static_cast<unsigned>(kind); }
// "vertex", "frame", "ray", "prefix ray"
const char* KindName(ShaderKind kind);

struct BuiltinVariable {
  std::string name;
  Type type;
  unsigned kinds = kAllKinds;
  bool writable = false;
  std::optional<ConstantValue> constant;  // qv_Infinity, qv_RayClassCount, qv_NullPrimitive
  int id = 0;                             // position in the table
};

struct BuiltinFunction {
  std::string name;
  Type returnType;
  std::vector<Type> parameters;
  std::vector<bool> output;  // per parameter: out
  unsigned kinds = kAllKinds;
  bool pure = false;         // math of the library: folded on constants
  int varyingArgument = -1;  // index of the argument that must name a varying
  int id = 0;                // position in the table
};

const std::vector<BuiltinVariable>& BuiltinVariables();
const std::vector<BuiltinFunction>& BuiltinFunctions();

// The variable of that name valid in the kind, or null; anyKind tells
// whether the name exists in some kind.
const BuiltinVariable* FindBuiltinVariable(const std::string& name, ShaderKind kind, bool* anyKind);
// Every overload of the name valid in the kind; anyKind as above.
std::vector<const BuiltinFunction*> FindBuiltinFunctions(const std::string& name, ShaderKind kind, bool* anyKind);

}  // namespace quarvel::compiler
