/*
 * Turns a run-time type code and a count into a new Value of the matching C++ type, returned
 * through the common IValue interface. A negative count or a code without a case gives null, while
 * a count of 0 is accepted.
 */
#include <Orvex/Effects/Value.h>

#include <Orvex/IAssertHandler.h>

namespace Orvex {
namespace Effects {

namespace {

template <class T>
IValue* NewValue(int count, bool resizable) {
  return new Value<T>(count, resizable, T());
}

}  // namespace

IValue* CreateValue(IMgrEffects* manager, TypeSpecifier type, int count, bool resizable) {
  ORVEX_ASSERT_AT(count >= 0, "nValues >=0", "Source/Value", __LINE__, nullptr);
  if (count < 0) return nullptr;
  switch (type) {
    case kType_Float: return NewValue<float>(count, resizable);
    case kType_Int: return NewValue<int>(count, resizable);
    case kType_Bool: return NewValue<bool>(count, resizable);
    case kType_Vec2: return NewValue<Vector2f>(count, resizable);
    case kType_Vec3: return NewValue<Vector3f>(count, resizable);
    case kType_Vec4: return NewValue<Vector4f>(count, resizable);
    case kType_IVec2: return NewValue<Vector2i>(count, resizable);
    case kType_IVec3: return NewValue<Vector3i>(count, resizable);
    case kType_IVec4: return NewValue<Vector4i>(count, resizable);
    case kType_Mat3: return NewValue<Matrix33f>(count, resizable);  // identity
    case kType_Mat4: return NewValue<Matrix44f>(count, resizable);  // identity
    // The texture handle gets its null default spelled out, where the other types start from T().
    case kType_Sampler2D: return new Value<QVtexture>(count, resizable, nullptr);
    case kType_Primitive: return NewValue<QVprimitive>(count, resizable);
    // kType_Sampler3D and kType_SamplerCube end here too, unless the code was first mapped to
    // kType_Sampler2D as StorageTypeOfSingleValue does.
    default: return nullptr;
  }
}

}  // namespace Effects
}  // namespace Orvex
