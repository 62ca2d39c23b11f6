#pragma once
// The entities of one kind of a world storage: slots indexed by scene id (a
// freed slot is null), the freed slot indices as a stack, and the Added and
// Removed listener sets. The storage owns every entity in a slot.

#include <cstddef>
#include <cstdint>
#include <deque>

#include <Orvex/IMgrConsole.h>
#include <Orvex/ListenerSet.h>

#include <Orvex/Entities/EntityBase.h>
#include <Orvex/Entities/IEntityIterator.h>

namespace Orvex {
namespace Entities {

template <class T>
class EntitySlots {
 public:
  using Delegate = EntityDelegate<T>;

  EntitySlots() = default;
  EntitySlots(const EntitySlots&) = delete;
  EntitySlots& operator=(const EntitySlots&) = delete;

  bool Add(T* entity) {
    if (entity == nullptr) return false;
    if (!_dFree.empty()) {
      const int32_t slot = _dFree.back();
      _dFree.pop_back();
      entity->SetSceneID(slot);
      _dSlots[slot] = entity;
    } else {
      entity->SetSceneID(Count());
      _dSlots.push_back(entity);
    }
    _sAdded.Fire(entity);
    return true;
  }

  // Refuses an entity that is not the one in the slot of its scene id, so a
  // second remove cannot free a slot that was given to another entity.
  bool Remove(T* entity) {
    const int slot = entity == nullptr ? -1 : entity->GetSceneID();
    if (entity == nullptr || ByIndex(slot) != entity) {
      GetMgrConsole()->Debug("WorldStorageBase::Remove Entity Not In Storage\n");
      return false;
    }
    _sRemoved.Fire(entity);
    _dSlots[slot] = nullptr;
    _dFree.push_back(slot);
    return true;
  }

  // Walks by index and empties each slot before the delete, so a listener
  // or destructor that adds to or removes from the kind meanwhile finds a
  // consistent list.
  void Destroy() {
    for (size_t slot = 0; slot < _dSlots.size(); ++slot) {
      T* entity = _dSlots[slot];
      if (entity == nullptr) continue;
      _sRemoved.Fire(entity);
      _dSlots[slot] = nullptr;
      delete static_cast<EntityBase*>(entity);
    }
    _dSlots.clear();
    _dFree.clear();
  }

  int Count() const { return static_cast<int>(_dSlots.size()); }

  T* ByIndex(int index) const { return index >= 0 && index < Count() ? _dSlots[index] : nullptr; }

  bool Visit(Delegate& visitor) const {
    for (T* entity : _dSlots)
      if (entity != nullptr && !visitor(entity)) return false;
    return true;
  }

  bool AddListenerAdded(const Delegate& listener) {
    _sAdded.Add(listener);
    return true;
  }
  bool RemoveListenerAdded(const Delegate& listener) {
    _sAdded.Remove(listener);
    return true;
  }
  bool AddListenerRemoved(const Delegate& listener) {
    _sRemoved.Add(listener);
    return true;
  }
  bool RemoveListenerRemoved(const Delegate& listener) {
    _sRemoved.Remove(listener);
    return true;
  }

 private:
  std::deque<T*> _dSlots;
  std::deque<int32_t> _dFree;
  ListenerSet<Delegate> _sAdded;
  ListenerSet<Delegate> _sRemoved;
};

}  // namespace Entities
}  // namespace Orvex
