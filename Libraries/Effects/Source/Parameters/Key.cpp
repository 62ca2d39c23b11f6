#include <Orvex/Effects/Key.h>

namespace Orvex {
namespace Effects {

std::string Key::ToString() const {
  // Written directly: the walks that name shaders and their records ask for
  // it thousands of times, and a formatted print costs many times more.
  static constexpr char kDigits[] = "0123456789abcdef";
  char text[2 + 2 * sizeof _uValue] = {'_', 'k'};
  size_t digits = 1;
  while (digits < 2 * sizeof _uValue && (_uValue >> (4 * digits)) != 0) ++digits;
  for (size_t i = 0; i < digits; ++i) text[1 + digits - i] = kDigits[(_uValue >> (4 * i)) & 0xf];
  return std::string(text, 2 + digits);
}

const Key& Key::Null() {
  static const Key null;
  return null;
}

}  // namespace Effects
}  // namespace Orvex
