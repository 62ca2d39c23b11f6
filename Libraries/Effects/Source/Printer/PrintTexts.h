#pragma once
// The fixed texts of the printer.

#include <string>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

// "void" to "primitive", and "<user-defined>" for user types; "<unknown>"
// outside the enumeration.
const char* PrintedTypeName(TypeSpecifier type);
// "highp ", "mediump ", "lowp ", or nothing.
const char* PrecisionPrefix(PrecisionQualifier precision);
// "out ", "inout ", or nothing for none and in.
const char* ParameterPrefix(ParameterQualifier qualifier);
// "never-called" for a never-called mark, "empty" for any other mark.
std::string OptimizationMark(Optimization mark);

}  // namespace Effects
}  // namespace Orvex
