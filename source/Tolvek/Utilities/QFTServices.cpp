/*
 * Small helpers for comparing numbers, random decisions, text size and a window message number.
 */
#include "Utilities/QFTServices.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <ui/Messages.h>
#include <ui/Text.h>

#include "Utilities/QFTPower.h"

bool QFTIsFuzzyEqual(double a, double b, int digits) {
  // Three digits give a tolerance of 0.001, and the difference must be strictly smaller.
  const double tolerance = digits < 0 ? 1e-10 : 1.0 / QFTPowerOfTen(digits);
  return std::fabs(a - b) < tolerance;
}

bool QFTChance(int n) {
  static bool seeded = false;
  if (!seeded) {
    seeded = true;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    (void)std::rand();
  }
  if (n < 1) n = 1;
  // The generator's numbers are taken in the 15-bit range the threshold uses.
  return (std::rand() & 0x7FFF) < 32767 / n;
}

SIZE QFTTextExtent(const CQFTString& text) { return MeasureText(nullptr, text.AsMBCSString()); }

UINT CQFTUlLevelCtrl::PosnChangedMessageNumber() {
  return RegisterWindowMessage("QFTUlLevelCtrl_PosnChangedMessage");
}
