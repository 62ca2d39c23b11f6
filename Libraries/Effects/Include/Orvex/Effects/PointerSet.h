#pragma once
// A set of pointers kept in one table (open addressing, linear probing):
// an entry costs no allocation of its own, which matters where every node a
// parse makes is entered, and a lookup only compares addresses, so whether
// an object already freed is still in the set may be asked.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvex {
namespace Effects {

template <typename T>
class PointerSet {
 public:
  bool Empty() const { return _count == 0; }
  size_t Size() const { return _count; }

  // False when the pointer was in the set already.
  bool Insert(T* pointer) {
    if ((_count + 1) * 4 > _slots.size() * 3) Grow();
    size_t at = Home(pointer);
    for (; _slots[at] != nullptr; at = Next(at))
      if (_slots[at] == pointer) return false;
    _slots[at] = pointer;
    ++_count;
    return true;
  }

  bool Contains(const T* pointer) const { return _count != 0 && _slots[Find(pointer)] == pointer; }

  // False when the pointer was not in the set.
  bool Erase(const T* pointer) {
    if (_count == 0) return false;
    size_t hole = Find(pointer);
    if (_slots[hole] != pointer) return false;
    // The entries after the hole up to the next empty slot: each that the
    // hole lies between its home slot and its place moves into the hole,
    // so that every entry stays reachable from its home slot.
    for (size_t at = Next(hole); _slots[at] != nullptr; at = Next(at)) {
      const size_t home = Home(_slots[at]);
      if (((at - home) & Mask()) >= ((at - hole) & Mask())) {
        _slots[hole] = _slots[at];
        hole = at;
      }
    }
    _slots[hole] = nullptr;
    --_count;
    return true;
  }

  // Every entry, in no particular order.
  std::vector<T*> Entries() const {
    std::vector<T*> entries;
    entries.reserve(_count);
    for (T* slot : _slots)
      if (slot != nullptr) entries.push_back(slot);
    return entries;
  }

 private:
  size_t Mask() const { return _slots.size() - 1; }
  size_t Next(size_t at) const { return (at + 1) & Mask(); }
  // Fibonacci hashing: the product's top bits pick the slot, so pointers
  // that differ only in their low (aligned) bits spread over the table.
  size_t Home(const T* pointer) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(pointer) * uint64_t{0x9E3779B97F4A7C15}) >> _shift);
  }
  // The pointer's slot, or the empty slot where its probe ends; the table is
  // never full.
  size_t Find(const T* pointer) const {
    size_t at = Home(pointer);
    while (_slots[at] != nullptr && _slots[at] != pointer) at = Next(at);
    return at;
  }
  void Grow() {
    std::vector<T*> old;
    old.swap(_slots);
    _slots.assign(old.empty() ? kFirstSize : old.size() * 2, nullptr);
    _shift = 64;
    for (size_t size = _slots.size(); size > 1; size >>= 1) --_shift;
    for (T* entry : old) {
      if (entry == nullptr) continue;
      size_t at = Home(entry);
      while (_slots[at] != nullptr) at = Next(at);
      _slots[at] = entry;
    }
  }

  static constexpr size_t kFirstSize = 64;
  std::vector<T*> _slots;
  size_t _count = 0;
  unsigned _shift = 64;
};

}  // namespace Effects
}  // namespace Orvex
