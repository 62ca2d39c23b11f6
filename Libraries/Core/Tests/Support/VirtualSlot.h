#pragma once
// Which table slot a call through a class reaches for each of its virtual
// operations, and a check of a class's slots against the order its
// interface lists them in: a client built against an interface calls by
// slot, so an operation declared in another place calls another function.
// Under the Itanium C++ ABI (GCC and Clang on Linux) a pointer to a virtual
// member function holds one more than the byte offset of the operation's
// entry in the table; a virtual destructor takes two entries (the complete
// and the deleting one).

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

// The slot of a virtual operation; -1 for a function that is not virtual.
template <class C, class F>
std::ptrdiff_t VirtualSlot(F C::*operation) {
  static_assert(sizeof(operation) == 2 * sizeof(std::ptrdiff_t), "a member function pointer of two words");
  std::ptrdiff_t words[2];
  std::memcpy(words, &operation, sizeof(operation));
  if ((words[0] & 1) == 0) return -1;
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// One entry of an interface's listed order: the operation and the slot a
// call of it reaches, or the destructor.
struct ListedOperation {
  std::string name;
  std::ptrdiff_t slot;
};

inline constexpr std::ptrdiff_t kDestructorEntry = std::numeric_limits<std::ptrdiff_t>::min();

inline ListedOperation Destructor() { return {"destructor", kDestructorEntry}; }

template <class C, class F>
ListedOperation Listed(const char* name, F C::*operation) {
  return {name, VirtualSlot(operation)};
}

// A derived interface's listed order: its base's, then what it adds.
inline std::vector<ListedOperation> FollowedBy(std::vector<ListedOperation> base,
                                               std::initializer_list<ListedOperation> added) {
  base.insert(base.end(), added.begin(), added.end());
  return base;
}

// The operations that do not reach the slot their place in the list gives,
// each as "name: slot s, listed l"; empty when the class keeps the order.
inline std::vector<std::string> MisplacedOperations(const std::vector<ListedOperation>& listed) {
  std::vector<std::string> misplaced;
  std::ptrdiff_t next = 0;
  for (const ListedOperation& operation : listed) {
    if (operation.slot == kDestructorEntry) {
      next += 2;
      continue;
    }
    if (operation.slot != next)
      misplaced.push_back(operation.name + ": slot " + std::to_string(operation.slot) + ", listed " +
                          std::to_string(next));
    ++next;
  }
  return misplaced;
}
