/*
 * Turns syntax enumeration values into the fixed texts that the printer appends to its output.
 * Type, precision and parameter texts are read from tables indexed by the enumerator's own value,
 * so the order of each table has to follow the order of its enumeration. The mark text comes from
 * a comparison instead.
 */
#include "Printer/PrintTexts.h"

#include <iterator>

namespace Orvex {
namespace Effects {

namespace {

const char* const kTypeNames[] = {"void",  "float", "int",   "bool",  "vec2",      "vec3",      "vec4",
                                  "bvec2", "bvec3", "bvec4", "ivec2", "ivec3",     "ivec4",     "mat2",
                                  "mat3",  "mat4",  "sampler2D", "sampler3D", "samplerCube", "primitive",
                                  "<user-defined>"};
const char* const kPrecisionPrefixes[] = {"", "highp ", "mediump ", "lowp "};
// Index 0 and index 1 are both empty, so the first visible prefix is "out " at index 2.
const char* const kParameterPrefixes[] = {"", "", "out ", "inout "};

// The sign is tested before the cast, because -1 as size_t would become a huge number. N follows
// the table's length, so an added entry is reachable at once.
template <size_t N>
const char* Lookup(const char* const (&table)[N], int index, const char* outside) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : outside;
}

}  // namespace

const char* PrintedTypeName(TypeSpecifier type) { return Lookup(kTypeNames, type, "<unknown>"); }
const char* PrecisionPrefix(PrecisionQualifier precision) { return Lookup(kPrecisionPrefixes, precision, ""); }
const char* ParameterPrefix(ParameterQualifier qualifier) { return Lookup(kParameterPrefixes, qualifier, ""); }

std::string OptimizationMark(Optimization mark) {
  return mark == kOptimization_NeverCalled ? "never-called" : "empty";
}

}  // namespace Effects
}  // namespace Orvex
