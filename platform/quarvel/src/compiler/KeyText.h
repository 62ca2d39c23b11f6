// A unit's source as the code key reads it (compiler/CodeKey.h): comments
// left out and runs of blanks made one, with the places of the identifiers
// that have generated parts. Made once when the unit compiles (on the
// thread that compiles it), so every link of the unit starts from it
// instead of reading the whole source again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel::compiler {

struct KeyText {
  size_t sourceBytes = 0;  // the size of the source it was made from
  std::string text;
  std::vector<std::pair<uint32_t, uint32_t>> generated;  // start and length in text
};

KeyText KeyTextOf(std::string_view source);

}  // namespace quarvel::compiler
