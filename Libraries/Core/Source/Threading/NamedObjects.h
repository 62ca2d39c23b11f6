#pragma once
// Process-wide table of named synchronisation states: a second object created
// with the same name shares the first one's state while any of them lives.

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Orvex {

template <class State>
class NamedObjects {
 public:
  // The shared state of that name, made by make() when none lives; a fresh
  // unshared state for a null or empty name.
  template <class Make>
  static std::shared_ptr<State> Open(const char* name, Make make) {
    if (name == nullptr || *name == '\0') return make();
    static std::mutex guard;
    static std::map<std::string, std::weak_ptr<State>> table;
    std::lock_guard<std::mutex> hold(guard);
    std::weak_ptr<State>& slot = table[name];
    std::shared_ptr<State> state = slot.lock();
    if (!state) {
      state = make();
      slot = state;
    }
    // Forget names whose objects are all gone so the table stays small.
    for (auto it = table.begin(); it != table.end();)
      it = it->second.expired() ? table.erase(it) : std::next(it);
    return state;
  }
};

}  // namespace Orvex
