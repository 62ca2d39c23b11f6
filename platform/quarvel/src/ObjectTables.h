// Creation and deletion of objects in a context's tables, shared by every kind
// of object that is made with a qvGen* call.
#pragma once

#include "Context.h"

#include <type_traits>

namespace quarvel {

template <class Handle>
Handle HandleOf(uint32_t id) {
  if constexpr (std::is_pointer_v<Handle>)
    return ToHandle<std::remove_pointer_t<Handle>>(id);
  else
    return id;
}

template <class Handle>
uint32_t IdOf(Handle handle) {
  if constexpr (std::is_pointer_v<Handle>)
    return FromHandle(handle);
  else
    return handle;
}

// Makes n objects and writes their handles. When the test settings ask the
// creation to fail (failFlag), writes null handles and records QV_OUT_OF_MEMORY.
template <class Table, class Handle>
void GenObjects(const Api& api, QVsizei n, Handle* out, Table& table, bool TestSettings::*failFlag = nullptr) {
  if (n < 0 || (n > 0 && out == nullptr)) return api.Fail(QV_INVALID_VALUE);
  if (n > 0 && failFlag != nullptr && TakeFlag(failFlag)) {
    for (QVsizei i = 0; i < n; ++i) out[i] = Handle();
    return api.Fail(QV_OUT_OF_MEMORY);
  }
  Guarded([&] {
    for (QVsizei i = 0; i < n; ++i) {
      const uint32_t id = NewId();
      table[id];
      out[i] = HandleOf<Handle>(id);
    }
    if (n > 0) ++api->objectsVersion;
  });
}

// Deletes the objects that exist among the handles (0 and unknown ones are
// skipped) and lets forget(id) drop the references to each deleted one.
template <class Table, class Handle, class Forget>
void DeleteObjects(const Api& api, QVsizei n, const Handle* handles, Table& table, Forget&& forget) {
  if (n < 0 || (n > 0 && handles == nullptr)) return api.Fail(QV_INVALID_VALUE);
  for (QVsizei i = 0; i < n; ++i) {
    const uint32_t id = IdOf(handles[i]);
    if (id != 0 && table.erase(id)) {
      ++api->objectsVersion;
      forget(id);
    }
  }
}

}  // namespace quarvel
