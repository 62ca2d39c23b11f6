#pragma once
// Firing of the listener sets of the effects library: the delegates are
// called in set order with the event's arguments until one answers false.

#include <utility>

#include <Orvex/ListenerSet.h>

namespace Orvex {
namespace Effects {

// True when every delegate answered true or the set is empty.
template <class Delegate, class... Args>
bool NotifyListeners(const ListenerSet<Delegate>& listeners, Args&&... args) {
  return listeners.Fire(std::forward<Args>(args)...);
}

}  // namespace Effects
}  // namespace Orvex
