#include "Parameters/SingleValueStorage.h"

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/ParameterStorage.h>

namespace Orvex {
namespace Effects {

namespace {

template <class T>
bool CopyElementsOf(IParameter* source, IStorage* destination, int length) {
  for (int i = 0; i < length; ++i) {
    T element{};
    if (!source->Get(element, i)) return false;
    destination->Set(element, i);
  }
  return true;
}

}  // namespace

TypeSpecifier StorageTypeOfSingleValue(TypeSpecifier type) {
  return type == kType_Sampler3D || type == kType_SamplerCube ? kType_Sampler2D : type;
}

IStorage* CreateSingleValueStorage(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable) {
  IStorage* storage = CreateParameterStorage(manager, type, length, resizable);
  if (storage != nullptr && storage->GetValue() == nullptr) {
    delete storage;
    return nullptr;
  }
  return storage;
}

bool CopyElements(TypeSpecifier type, IParameter* source, IStorage* destination, int length) {
  switch (type) {
    case kType_Float: return CopyElementsOf<float>(source, destination, length);
    case kType_Int: return CopyElementsOf<int>(source, destination, length);
    case kType_Bool: return CopyElementsOf<bool>(source, destination, length);
    case kType_Vec2: return CopyElementsOf<Vector2f>(source, destination, length);
    case kType_Vec3: return CopyElementsOf<Vector3f>(source, destination, length);
    case kType_Vec4: return CopyElementsOf<Vector4f>(source, destination, length);
    case kType_IVec2: return CopyElementsOf<Vector2i>(source, destination, length);
    case kType_IVec3: return CopyElementsOf<Vector3i>(source, destination, length);
    case kType_IVec4: return CopyElementsOf<Vector4i>(source, destination, length);
    case kType_Mat3: return CopyElementsOf<Matrix33f>(source, destination, length);
    case kType_Mat4: return CopyElementsOf<Matrix44f>(source, destination, length);
    case kType_Sampler2D: return CopyElementsOf<QVtexture>(source, destination, length);
    case kType_Primitive: return CopyElementsOf<QVprimitive>(source, destination, length);
    default: return false;
  }
}

}  // namespace Effects
}  // namespace Orvex
