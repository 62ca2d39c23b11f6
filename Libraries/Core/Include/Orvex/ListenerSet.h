#pragma once
// An ordered set of delegates for one event. A second add of the same
// delegate is ignored; firing calls the delegates in the set's order and stops
// at the first that answers false. An empty set fires successfully.

#include <set>
#include <utility>
#include <vector>

namespace Orvex {

template <class Delegate>
class ListenerSet {
 public:
  // Answers false when the delegate was already in the set.
  bool Add(const Delegate& listener) { return m_listeners.insert(listener).second; }
  // Answers false when the delegate was not in the set.
  bool Remove(const Delegate& listener) { return m_listeners.erase(listener) > 0; }
  bool Contains(const Delegate& listener) const { return m_listeners.count(listener) > 0; }
  bool Empty() const { return m_listeners.empty(); }
  size_t Size() const { return m_listeners.size(); }
  void Clear() { m_listeners.clear(); }

  // Calls every listener in order with the arguments; false at the first
  // listener that answers false. Listeners may add or remove listeners while
  // being fired: the firing works on a snapshot.
  template <class... Args>
  bool Fire(Args&&... args) const {
    std::vector<Delegate> snapshot(m_listeners.begin(), m_listeners.end());
    for (const Delegate& listener : snapshot) {
      if (!listener(args...)) return false;
    }
    return true;
  }

  typename std::set<Delegate>::const_iterator begin() const { return m_listeners.begin(); }
  typename std::set<Delegate>::const_iterator end() const { return m_listeners.end(); }

 private:
  std::set<Delegate> m_listeners;
};

}  // namespace Orvex
