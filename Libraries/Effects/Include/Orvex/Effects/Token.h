#pragma once
// A token as the parser front hands it to the grammar engine: its value and
// its source range.

#include <cstdint>

#include <Orvex/Effects/LocationRange.h>

namespace Orvex {
namespace Effects {

class String;

struct Token {
  // The bool of a bool constant, the integer of an int constant, the
  // Module-owned text of an identifier or a float literal; 0 for keywords.
  // The widest member comes first so that `{}` clears every byte.
  union Value {
    String* stringValue;
    int32_t intValue;
    bool boolValue;
  };

  Value value{};
  LocationRange range;
};

}  // namespace Effects
}  // namespace Orvex
