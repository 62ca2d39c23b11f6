#include <Orvex/Effects/Key.h>

#include <Orvex/Effects/NameTables.h>

namespace Orvex {
namespace Effects {

std::string Key::ToString() const { return FormatString("_k%x", _uValue); }

const Key& Key::Null() {
  static const Key null;
  return null;
}

}  // namespace Effects
}  // namespace Orvex
