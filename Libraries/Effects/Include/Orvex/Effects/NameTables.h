#pragma once
// Names, sizes and channel counts of the syntax-tree enumerations, and a
// printf-style formatter whose output does not depend on the process locale.

#include <string>

#include <Orvex/Effects/SyntaxEnums.h>

#if defined(__GNUC__)
#define ORVEX_EFFECTS_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define ORVEX_EFFECTS_PRINTF(formatIndex, firstArg)
#endif

namespace Orvex {
namespace Effects {

// "UNKNOWN" for values outside the enumeration.
const char* TypeSpecifierToString(TypeSpecifier type);
// 0 for void, boolean vectors, mat2, user types and unknown values.
int TypeSpecifierToSizeInBytes(TypeSpecifier type);
// Components of a vector, columns of a matrix, 1 for scalars, samplers and
// the primitive type; 0 for void, user types and unknown values.
int TypeSpecifierToCountChannels(TypeSpecifier type);
// "Unknown" for values outside 0 to 23.
const char* OperatorToString(Operator op);
// The empty text for none; "Unknown" for 3, 10 and values outside the table.
const char* StorageQualifierToString(StorageQualifier qualifier);
// The display name of a node kind; "Unknown" outside 0 to 41.
const char* ClassToString(Class nodeClass);

// Formats like snprintf, always with the C locale's conventions (a point as
// decimal separator) whatever the process or thread locale is.
std::string FormatString(const char* format, ...) ORVEX_EFFECTS_PRINTF(1, 2);

}  // namespace Effects
}  // namespace Orvex
