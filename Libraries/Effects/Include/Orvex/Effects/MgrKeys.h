#pragma once
// Hands out keys and takes them back, keeping one value per key in use.
// Returned keys are handed out again first, the last returned first; the null
// key 0 is never handed out. Creation and destruction are guarded by a lock
// so keys may be made and given back from several threads.

#include <map>
#include <mutex>
#include <vector>

#include <Orvex/FastDelegate.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/ListenerSet.h>

#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/NotifyListeners.h>

namespace Orvex {
namespace Effects {

template <class T>
class MgrKeys {
 public:
  using DelegateDestroy = fastdelegate::FastDelegate2<const Key&, const T&, bool>;

  MgrKeys() = default;
  MgrKeys(const MgrKeys&) = delete;
  MgrKeys& operator=(const MgrKeys&) = delete;
  ~MgrKeys() { Reset(); }

  virtual bool AddListenerDestroy(DelegateDestroy& listener) {
    _setListenersDestroy.Add(listener);
    return true;
  }
  virtual bool RemoveListenerDestroy(DelegateDestroy& listener) {
    _setListenersDestroy.Remove(listener);
    return true;
  }

  // A key not in use, recorded with the value; also written to key.
  Key Create(Key& key, const T& value) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    Key created = Key::Null();
    if (!_vecFree.empty()) {
      created = _vecFree.back();
      _vecFree.pop_back();
    } else {
      created = _rNext;
      _rNext = Key(_rNext.GetValue() + 1);
    }
    _mapKeys[created] = value;
    key = created;
    return created;
  }

  // Forgets the key and makes it reusable; false when it is not in use.
  bool Destroy(const Key& key) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    auto found = _mapKeys.find(key);
    if (found == _mapKeys.end()) {
      if (IMgrConsole* console = GetMgrConsole()) console->Debug("MgrKeys::Destroy Key Not Found\n");
      return false;
    }
    const Key destroyed = found->first;
    const T value = found->second;
    _mapKeys.erase(found);
    NotifyListeners(_setListenersDestroy, destroyed, value);
    _vecFree.push_back(destroyed);
    return true;
  }

  // Forgets every key and the free list; the next key is 1 again. The destroy
  // listeners stay.
  void Reset() {
    _vecFree.clear();
    _mapKeys.clear();
    _rNext = Key(1);
  }

  bool IsInUse(const Key& key) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _mapKeys.count(key) > 0;
  }
  size_t GetCountInUse() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _mapKeys.size();
  }

 private:
  std::map<Key, T> _mapKeys;
  std::vector<Key> _vecFree;
  Key _rNext{1};
  ListenerSet<DelegateDestroy> _setListenersDestroy;
  mutable std::recursive_mutex _mutex;
};

}  // namespace Effects
}  // namespace Orvex
