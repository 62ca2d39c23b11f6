#pragma once
// Calls a generic function with the element type of a type code: f(TypeTag<T>())
// for the thirteen value types; the function's result type's default for
// every other code.

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

template <class T>
struct TypeTag {
  using Type = T;
};

template <class F>
auto WithValueType(TypeSpecifier type, F&& f) -> decltype(f(TypeTag<float>())) {
  switch (type) {
    case kType_Float: return f(TypeTag<float>());
    case kType_Int: return f(TypeTag<int>());
    case kType_Bool: return f(TypeTag<bool>());
    case kType_Vec2: return f(TypeTag<Vector2f>());
    case kType_Vec3: return f(TypeTag<Vector3f>());
    case kType_Vec4: return f(TypeTag<Vector4f>());
    case kType_IVec2: return f(TypeTag<Vector2i>());
    case kType_IVec3: return f(TypeTag<Vector3i>());
    case kType_IVec4: return f(TypeTag<Vector4i>());
    case kType_Mat3: return f(TypeTag<Matrix33f>());
    case kType_Mat4: return f(TypeTag<Matrix44f>());
    case kType_Sampler2D: return f(TypeTag<QVtexture>());
    case kType_Primitive: return f(TypeTag<QVprimitive>());
    default: return decltype(f(TypeTag<float>()))();
  }
}

}  // namespace Effects
}  // namespace Orvex
