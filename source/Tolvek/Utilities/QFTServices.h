#pragma once
// Small services: fuzzy comparison of doubles, a random chance test, the
// pixel size of a text, and the level control's registered message.

#include <ui/Handles.h>

#include "Utilities/QFTString.h"

// True when |a - b| is below 10^-digits; a negative digits count uses 1e-10.
bool QFTIsFuzzyEqual(double a, double b, int digits = 10);
// True with a probability of about 1/n (n below 1 counts as 1).
bool QFTChance(int n);
// Width and height in pixels of the text in the default interface font.
SIZE QFTTextExtent(const CQFTString& text);

class CQFTUlLevelCtrl {
 public:
  // Registers "QFTUlLevelCtrl_PosnChangedMessage" and returns its number.
  static UINT PosnChangedMessageNumber();
};
