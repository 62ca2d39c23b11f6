#pragma once
// What the element wrapper and the receiver share: their inputs are a map
// of wrapped inputs followed by a map of shared inputs, both by name.

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include <map>
#include <string>

namespace Orvex {
namespace Effects {

// The wrapped input of that name, else the shared one, else null.
template <class Wrapper>
IParameter* FindInput(const std::map<std::string, Wrapper*>& wrapped, const std::map<std::string, IParameter*>& shared,
                      const std::string& name) {
  auto found = wrapped.find(name);
  if (found != wrapped.end()) return found->second;
  auto other = shared.find(name);
  return other != shared.end() ? other->second : nullptr;
}

// The wrapped inputs in name order, then the shared ones; stops at the
// first false.
template <class Wrapper>
bool VisitInputs(const std::map<std::string, Wrapper*>& wrapped, const std::map<std::string, IParameter*>& shared,
                 IShader::VisitorParameter& visitor) {
  for (const auto& [name, parameter] : wrapped)
    if (!visitor(name, parameter)) return false;
  for (const auto& [name, parameter] : shared)
    if (!visitor(name, parameter)) return false;
  return true;
}

// The indexer that comes with an input: the input named after it plus
// "Ref", null when there is none.
inline IParameter* FindIndexer(const std::map<std::string, IParameter*>& inputs, const std::string& name) {
  auto found = inputs.find(name + "Ref");
  return found != inputs.end() ? found->second : nullptr;
}

}  // namespace Effects
}  // namespace Orvex
