#pragma once
// Helpers over the name-ordered maps that prototypes, shaders and their
// records keep.

#include <string>

namespace Orvex {
namespace Effects {

// The entry of that name, or null.
template <class M>
typename M::mapped_type FindIn(const M& map, const std::string& name) {
  auto found = map.find(name);
  return found != map.end() ? found->second : nullptr;
}

// Calls the visitor with (name, object) for every entry; true only when
// every call answered true.
template <class M, class V>
bool VisitAll(const M& map, V& visitor) {
  bool all = true;
  for (const auto& [name, object] : map) all = visitor(name, object) && all;
  return all;
}

// Deletes every object and empties the map.
template <class M>
void DeleteAll(M& map) {
  for (auto& entry : map) delete entry.second;
  map.clear();
}

}  // namespace Effects
}  // namespace Orvex
