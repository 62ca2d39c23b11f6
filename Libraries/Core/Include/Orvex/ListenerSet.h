#pragma once
// An ordered set of delegates for one event. A second add of the same
// delegate is ignored; firing calls the delegates in the set's order and stops
// at the first that answers false. An empty set fires successfully.

#include <cstddef>
#include <cstdint>
#include <map>

namespace Orvex {

template <class Delegate>
class ListenerSet {
 public:
  // Answers false when the delegate was already in the set.
  bool Add(const Delegate& listener) { return m_listeners.emplace(listener, ++m_addCount).second; }
  // Answers false when the delegate was not in the set.
  bool Remove(const Delegate& listener) { return m_listeners.erase(listener) > 0; }
  bool Contains(const Delegate& listener) const { return m_listeners.count(listener) > 0; }
  bool Empty() const { return m_listeners.empty(); }
  size_t Size() const { return m_listeners.size(); }
  void Clear() { m_listeners.clear(); }

  // Calls the listeners in order with the arguments; false at the first
  // listener that answers false. A listener may add or remove listeners while
  // being fired: one removed meanwhile is not called, one added meanwhile
  // (also one removed and added again) waits for the next firing.
  template <class... Args>
  bool Fire(Args&&... args) const {
    return Call(true, args...);
  }
  // Calls every listener in order, also after one answered false; true when
  // all answered true. Changes during the firing count as for Fire.
  template <class... Args>
  bool FireAll(Args&&... args) const {
    return Call(false, args...);
  }

 private:
  template <class... Args>
  bool Call(bool stopAtFalse, Args&... args) const {
    const uint64_t lastPresent = m_addCount;
    bool all = true;
    auto next = m_listeners.begin();
    while (next != m_listeners.end()) {
      const Delegate listener = next->first;
      if (next->second <= lastPresent && !listener(args...)) {
        all = false;
        if (stopAtFalse) return false;
      }
      // The call may have changed the set: look the successor up afresh.
      next = m_listeners.upper_bound(listener);
    }
    return all;
  }

  // Each delegate with the add count at its insertion, which tells the
  // delegates present when a firing began from those added during it.
  std::map<Delegate, uint64_t> m_listeners;
  uint64_t m_addCount = 0;
};

}  // namespace Orvex
