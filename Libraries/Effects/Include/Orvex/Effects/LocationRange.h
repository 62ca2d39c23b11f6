#pragma once
// The source range of a token or a syntax node: a plain value.

#include <cstdint>
#include <string>

namespace Orvex {
namespace Effects {

struct LocationRange {
  // Name of the source text; null for an unknown source (generated code).
  const std::string* source = nullptr;
  int32_t firstLine = 0;
  int32_t firstColumn = 0;
  int32_t lastLine = 0;
  // Column just behind the last character.
  int32_t lastColumn = 0;

  // The range from the start of `from` to the end of `to`; the source is the
  // one of `to` unless that is null, then the one of `from`.
  static LocationRange Span(const LocationRange& from, const LocationRange& to) {
    LocationRange range;
    range.source = to.source != nullptr ? to.source : from.source;
    range.firstLine = from.firstLine;
    range.firstColumn = from.firstColumn;
    range.lastLine = to.lastLine;
    range.lastColumn = to.lastColumn;
    return range;
  }

  // An all-zero range: no position is known.
  bool IsUnknown() const {
    return source == nullptr && firstLine == 0 && firstColumn == 0 && lastLine == 0 && lastColumn == 0;
  }

  bool operator==(const LocationRange&) const = default;
};

// The prefix of a message about a source location: the source's file name
// without its folders (cut after the last '/' or '\\'), or "<generated>"
// when the range has no source, then ":" and the first line.
std::string LocationRangeToString(const LocationRange& range);

}  // namespace Effects
}  // namespace Orvex
