// Text helpers the assert handlers share.
#pragma once

namespace Orvex {

// True when the text is there and has at least one character.
inline bool NotEmpty(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace Orvex
