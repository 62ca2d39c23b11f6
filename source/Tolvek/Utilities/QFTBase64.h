#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks).

#include <cstddef>
#include <cstdint>

#include "Utilities/QFTString.h"

class CQFTBase64 {
 public:
  virtual ~CQFTBase64() = default;
  // Writes the Base64 text of the bytes into `out` (after its text when
  // appending); false when the string cannot grow.
  bool Encode(const void* bytes, size_t count, CQFTString& out, bool append) const;
  // Decodes `text`, skipping characters outside the alphabet; with a null
  // output only counts. At most `maxBytes` bytes are produced; a group cut
  // short at the end of the text gives none.
  int Decode(unsigned char* out, const wchar_t* text, uint32_t maxBytes = 0xFFFFFFFFu) const;
};
