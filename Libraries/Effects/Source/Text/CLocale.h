#pragma once
// The C locale as an object, for number text that must not depend on the
// process or thread locale.

#include <locale.h>

namespace Orvex {
namespace Effects {

// Made on first use, released at process exit.
locale_t GetCLocale();

// Reads a decimal number like atof, always with "." as decimal separator.
double ReadDouble(const char* text);

}  // namespace Effects
}  // namespace Orvex
