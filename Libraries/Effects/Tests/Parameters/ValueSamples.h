#pragma once
// One sample value per value type, distinct from the type's default, for
// tests that write and read every typed form.

#include <cstdint>

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {
namespace Testing {

template <class T>
T Sample();
template <>
inline QVprimitive Sample() { return 9u; }
template <>
inline QVtexture Sample() { return reinterpret_cast<QVtexture>(static_cast<uintptr_t>(0x40)); }
template <>
inline Matrix44f Sample() {
  Matrix44f m;
  m.m[1] = 7.0f;
  return m;
}
template <>
inline Matrix33f Sample() {
  Matrix33f m;
  m.m[2] = 5.0f;
  return m;
}
template <>
inline Vector4f Sample() { return Vector4f(1, 2, 3, 4); }
template <>
inline Vector3f Sample() { return Vector3f(1, 2, 3); }
template <>
inline Vector2f Sample() { return Vector2f(1, 2); }
template <>
inline float Sample() { return 2.5f; }
template <>
inline Vector4i Sample() { return Vector4i(1, 2, 3, 4); }
template <>
inline Vector3i Sample() { return Vector3i(1, 2, 3); }
template <>
inline Vector2i Sample() { return Vector2i(1, 2); }
template <>
inline int Sample() { return 3; }
template <>
inline bool Sample() { return true; }

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
