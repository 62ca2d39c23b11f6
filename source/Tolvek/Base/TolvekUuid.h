#pragma once
// The host's uuid record and the platform's 16-byte uuid hold the same
// fields; the plug-in's hash maps key on the platform's.

#include <algorithm>

#include <ui/Guid.h>
#include <ulvane/KvBasics.h>

inline UUID TolvekUuid(const KV_UUID& id) {
  UUID out{id.Data1, id.Data2, id.Data3, {}};
  std::copy(std::begin(id.Data4), std::end(id.Data4), std::begin(out.Data4));
  return out;
}

inline KV_UUID TolvekKvUuid(const UUID& id) {
  KV_UUID out;
  out.Data1 = id.Data1, out.Data2 = id.Data2, out.Data3 = id.Data3;
  std::copy(std::begin(id.Data4), std::end(id.Data4), std::begin(out.Data4));
  return out;
}
