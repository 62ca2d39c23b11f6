#include <Orvex/Effects/LocationRange.h>

namespace Orvex {
namespace Effects {

std::string LocationRangeToString(const LocationRange& range) {
  std::string text = "<generated>";
  if (range.source != nullptr) {
    const std::string& source = *range.source;
    const size_t slash = source.find_last_of("/\\");
    text = slash == std::string::npos ? source : source.substr(slash + 1);
  }
  return text + ":" + std::to_string(range.firstLine);
}

}  // namespace Effects
}  // namespace Orvex
