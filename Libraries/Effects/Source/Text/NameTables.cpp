/*
 * Turns enumeration values into names, byte sizes and channel counts, and formats text
 * independently of the current locale. The tables are indexed directly by enumeration value, so
 * their entries must stay in the order of the enumerations. Lookup rejects values outside a table,
 * and the public functions then answer with a fallback entry instead of failing.
 */
#include <Orvex/Effects/NameTables.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Text/CLocale.h"

namespace Orvex {
namespace Effects {

namespace {

struct TypeInfo {
  const char* name;
  int sizeInBytes;
  int channels;
};

// Size and channels are separate facts: mat3 takes 36 bytes, nine components of 4 bytes, but
// counts 3 channels, and bvec2 has 2 channels with a size of 0.
const TypeInfo kTypes[] = {
    {"void", 0, 0},        {"float", 4, 1},      {"int", 4, 1},        {"bool", 4, 1},
    {"vec2", 8, 2},        {"vec3", 12, 3},      {"vec4", 16, 4},      {"bvec2", 0, 2},
    {"bvec3", 0, 3},       {"bvec4", 0, 4},      {"ivec2", 8, 2},      {"ivec3", 12, 3},
    {"ivec4", 16, 4},      {"mat2", 0, 2},       {"mat3", 36, 3},      {"mat4", 64, 4},
    {"sampler2D", 8, 1},   {"sampler3D", 8, 1},  {"samplerCube", 8, 1}, {"primitive", 4, 1},
    {"USERDEFINED", 0, 0},
};
const TypeInfo kUnknownType = {"UNKNOWN", 0, 0};

const char* const kOperators[] = {
    "==", "!=", "*", "/", "%", "+", "-", "<<", ">>", "&", "^", "|",
    "++", "--", "!", "~", "&&", "^^", "||", "<", ">", "<=", ">=", ",",
};

// The null entry keeps the later names at their index. NameOr answers "Unknown" for it, as for a
// value outside the table.
const char* const kStorageQualifiers[] = {
    "", "attribute", "varying", nullptr, "transformed varying", "transformed invariant varying",
    "uniform", "mutable uniform", "rayattribute", "input",
};

const char* const kClasses[] = {
    "Expression",
    "Assignment",
    "Bool Constant",
    "Int Constant",
    "Float Constant",
    "Unary Operator",
    "Post Operator",
    "Binary Operator",
    "Conditional",
    "Variable",
    "Field Selection",
    "Function Selection",
    "Subscript",
    "Function Call",
    "Condition",
    "Statement",
    "Empty Statement",
    "Declaration Statement",
    "Expression Statement",
    "Compound Statement",
    "Selection Statement",
    "Iteration Statement",
    "While Statement",
    "Do While Statement",
    "For Statement",
    "Jump Statement",
    "Type",
    "User Type",
    "Struct Field",
    "Struct Variable Field",
    "Struct Array Field",
    "Struct Field Declaration",
    "Declaration",
    "Variable Declaration",
    "Declaration List",
    "Function Parameter",
    "Function Definition",
    "Function Prototype",
    "Struct Definition",
    "Class Definition",
    "Interface Definition",
    "Module",
};

// The entry of a table indexed by an enumeration value, or null.
template <typename Entry, size_t N>
const Entry* Lookup(const Entry (&table)[N], int32_t value) {
  // N is taken from the array itself, so a new entry widens the range without further change. With
  // the 21 entries of kTypes, 20 is the last value found and 21 gives null.
  return value >= 0 && static_cast<size_t>(value) < N ? &table[value] : nullptr;
}

const TypeInfo& GetTypeInfo(TypeSpecifier type) {
  const TypeInfo* info = Lookup(kTypes, type);
  return info != nullptr ? *info : kUnknownType;
}

// Two cases lead to the fallback: a null entry pointer means the value was out of range, a null
// string means a gap inside the table.
const char* NameOr(const char* const* entry, const char* fallback) {
  return entry != nullptr && *entry != nullptr ? *entry : fallback;
}

}  // namespace

const char* TypeSpecifierToString(TypeSpecifier type) { return GetTypeInfo(type).name; }
int TypeSpecifierToSizeInBytes(TypeSpecifier type) { return GetTypeInfo(type).sizeInBytes; }
int TypeSpecifierToCountChannels(TypeSpecifier type) { return GetTypeInfo(type).channels; }
const char* OperatorToString(Operator op) { return NameOr(Lookup(kOperators, op), "Unknown"); }
const char* StorageQualifierToString(StorageQualifier qualifier) {
  return NameOr(Lookup(kStorageQualifiers, qualifier), "Unknown");
}
const char* ClassToString(Class nodeClass) { return NameOr(Lookup(kClasses, nodeClass), "Unknown"); }

// Takes printf arguments and returns an empty string when formatting fails.
std::string FormatString(const char* format, ...) {
  // The thread switches to the C locale for the call only.
  const locale_t previous = uselocale(GetCLocale());
  char buffer[2048];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  std::string text;
  // vsnprintf returns the full length without the terminator. A text of 2047 characters still fits
  // the buffer, while one of 2048 has lost its last character and is formatted again.
  if (length >= static_cast<int>(sizeof(buffer))) {
    // Longer texts are formatted again into a buffer of their size.
    std::vector<char> large(static_cast<size_t>(length) + 1);
    // The first vsnprintf used up the argument list, so it has to be started anew.
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    text.assign(large.data(), static_cast<size_t>(length));
  } else if (length > 0) {
    text.assign(buffer, static_cast<size_t>(length));
  }
  // Reached on failed formatting too, so the thread gets its own locale back before the text is
  // returned.
  uselocale(previous);
  return text;
}

}  // namespace Effects
}  // namespace Orvex
