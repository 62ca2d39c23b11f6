#pragma once
// The 32-bit handle that identifies shaders, parameters, graphs and other
// compiled objects. Its text form is the suffix that makes names in generated
// code unique.

#include <cstdint>
#include <string>

namespace Orvex {
namespace Effects {

class Key {
 public:
  Key() = default;
  explicit Key(unsigned int value) : _uValue(value) {}

  bool operator==(const Key& other) const { return _uValue == other._uValue; }
  bool operator!=(const Key& other) const { return _uValue != other._uValue; }
  bool operator<(const Key& other) const { return _uValue < other._uValue; }

  unsigned int GetValue() const { return _uValue; }
  // "_k" and the value in lower-case hexadecimal without leading zeros.
  std::string ToString() const;

  // The process-wide key of value 0; no key allocator hands it out.
  static const Key& Null();

 private:
  uint32_t _uValue = 0;
};

}  // namespace Effects
}  // namespace Orvex
