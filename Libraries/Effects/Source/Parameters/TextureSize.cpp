/*
 * Fits a length into a texture with power-of-two sides, at most 512 wide: 1000 gives 512 by 2, 0
 * gives 1 by 1.
 */
#include <Orvex/Effects/ParameterStorageTexture.h>

namespace Orvex {
namespace Effects {

namespace {

int PowerOfTwoAtLeast(int k) {
  int power = 1;
  while (power < k && power < (1 << 30)) power *= 2;
  return power;
}

}  // namespace

void TextureSizeForLength(int length, int& width, int& height) {
  constexpr int kMaxWidth = 512;
  width = std::min(PowerOfTwoAtLeast(length), kMaxWidth);
  height = PowerOfTwoAtLeast((length + width - 1) / width);
}

}  // namespace Effects
}  // namespace Orvex
