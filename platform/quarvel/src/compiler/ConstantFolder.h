// Folding of constant expressions in single precision, with the same defined
// results the generated code gives: int arithmetic wraps, int division and
// remainder by zero give 0, shift counts are taken modulo 32, float to int
// truncates and saturates (NaN gives 0).
#pragma once

#include "compiler/Ast.h"
#include "compiler/Builtins.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvel::compiler {

// Each answers nothing when the operation cannot be folded.
std::optional<ConstantValue> FoldUnary(const std::string& op, const ConstantValue& operand, const Type& result);
std::optional<ConstantValue> FoldBinary(const std::string& op, const ConstantValue& left, const ConstantValue& right,
                                        const Type& result);
// Constructor of type from the arguments (any scalar kinds convert).
std::optional<ConstantValue> FoldConstruct(const Type& type, const std::vector<const ConstantValue*>& args);
// Implicit conversion (int to float).
ConstantValue FoldConvert(const ConstantValue& value, const Type& to);
ConstantValue FoldSwizzle(const ConstantValue& value, const std::vector<int>& components, const Type& result);
ConstantValue FoldIndex(const ConstantValue& value, int index, const Type& result);
ConstantValue FoldMember(const ConstantValue& value, int member);
std::optional<ConstantValue> FoldBuiltin(const BuiltinFunction& function, const std::vector<const ConstantValue*>& args);

// The conversion of one component between scalar kinds, as constructors do it.
Scalar ConvertScalar(const Scalar& value, BaseType from, BaseType to);
// The zero value of a type.
ConstantValue ZeroValue(const Type& type);

}  // namespace quarvel::compiler
