#pragma once
// Keeps an object whose Init succeeded and deletes one whose Init failed.

namespace Orvex {
namespace Effects {

// The object when initialised is true; otherwise it is deleted and the
// answer is null.
template <class T>
T* KeptIfInitialised(T* object, bool initialised) {
  if (initialised) return object;
  delete object;
  return nullptr;
}

}  // namespace Effects
}  // namespace Orvex
