/*
 * Creates typed parameter storage from a type specifier and uploads its values as uniforms.
 * CreateParameterStorage picks the element type, and Apply later passes the stored data and length
 * to the Upload overload for that type. The overloads hide the differences between the SetUniform
 * calls: scalar or array form, int or size_t count, and booleans sent as ints.
 */
#include <Orvex/Effects/ParameterStorage.h>

#include <vector>

#include <Orvex/IQVPrimitive.h>

namespace Orvex {
namespace Effects {

namespace {

// Vectors go through the calls that take an int count.
template <class T>
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const T* data, int n) {
  return primitive->SetUniform(name, location, n, data);
}

// Matrices and handles go through the calls that take a size_t count.
template <class T>
bool UploadSized(IQVPrimitive* primitive, const std::string& name, int location, const T* data,
                 int n) {
  // The cast selects the SetUniform overload with a size_t count; a plain int would match the
  // other family of calls or none.
  return primitive->SetUniform(name, location, static_cast<size_t>(n), data);
}

// Being a non-template with an exact match, this overload wins over the generic Upload, which
// would pass an int count. The ones below work the same way, so a new type that needs the sized
// call needs its own overload here.
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const Matrix44f* data, int n) {
  return UploadSized(primitive, name, location, data, n);
}
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const Matrix33f* data, int n) {
  return UploadSized(primitive, name, location, data, n);
}
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const QVprimitive* data, int n) {
  return UploadSized(primitive, name, location, data, n);
}
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const QVtexture* data, int n) {
  return UploadSized(primitive, name, location, data, n);
}

// Scalars of one element use the scalar calls.
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const int* data, int n) {
  // Only a length of exactly 1 takes this path, so data[0] is not read for an empty array.
  if (n == 1) return primitive->SetUniform(name, location, data[0]);
  return UploadSized(primitive, name, location, data, n);
}
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const float* data, int n) {
  if (n == 1) return primitive->SetUniform(name, location, data[0]);
  return primitive->SetUniform(name, location, n, data);
}
// Booleans reach the API as ints, 1 for true.
bool Upload(IQVPrimitive* primitive, const std::string& name, int location, const bool* data, int n) {
  if (n == 1) return primitive->SetUniform(name, location, data[0] ? 1 : 0);
  // A copy is needed because bool and int differ in size, so the array cannot be passed as it is:
  // {true, false, true} becomes {1, 0, 1}. A negative count is clamped to 0, since converting it
  // to size_t would ask for a huge vector.
  std::vector<int> ints(static_cast<size_t>(n > 0 ? n : 0));
  for (size_t i = 0; i < ints.size(); ++i) ints[i] = data[i] ? 1 : 0;
  return UploadSized(primitive, name, location, ints.data(), n);
}

}  // namespace

// Returns false without a value or a primitive; otherwise the result is that of the SetUniform
// call.
template <class T>
bool ParameterStorage<T>::Apply(IQVPrimitive* primitive, IQVProgram* program, const std::string& name,
                                int location) {
  if (this->_pValue == nullptr || primitive == nullptr) return false;
  return Upload(primitive, name, location, this->_pValue->GetData(), this->_pValue->GetLength());
}

namespace {

template <class T>
IStorage* NewStorage(IMgrEffects* manager, int length, bool resizable) {
  auto* storage = new ParameterStorage<T>();
  storage->Init(manager, length, resizable);
  return storage;
}

}  // namespace

// Returns a new object as a raw pointer, or null for a type not listed, so callers must test the
// result. A new value type needs a case here as well as a matching Upload.
IStorage* CreateParameterStorage(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable) {
  switch (type) {
    case kType_Float: return NewStorage<float>(manager, length, resizable);
    case kType_Int: return NewStorage<int>(manager, length, resizable);
    case kType_Bool: return NewStorage<bool>(manager, length, resizable);
    case kType_Vec2: return NewStorage<Vector2f>(manager, length, resizable);
    case kType_Vec3: return NewStorage<Vector3f>(manager, length, resizable);
    case kType_Vec4: return NewStorage<Vector4f>(manager, length, resizable);
    case kType_IVec2: return NewStorage<Vector2i>(manager, length, resizable);
    case kType_IVec3: return NewStorage<Vector3i>(manager, length, resizable);
    case kType_IVec4: return NewStorage<Vector4i>(manager, length, resizable);
    case kType_Mat3: return NewStorage<Matrix33f>(manager, length, resizable);
    case kType_Mat4: return NewStorage<Matrix44f>(manager, length, resizable);
    case kType_Sampler2D: return NewStorage<QVtexture>(manager, length, resizable);
    case kType_Primitive: return NewStorage<QVprimitive>(manager, length, resizable);
    default: return nullptr;
  }
}

// Apply is defined in this source file, so each element type must be instantiated here or other
// units that use it fail to link. P goes unused but must be accepted, because the type list passes
// two arguments.
#define ORVEX_EFFECTS_STORAGE_INSTANCE(T, P) template class ParameterStorage<T>;
ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_STORAGE_INSTANCE)
#undef ORVEX_EFFECTS_STORAGE_INSTANCE

}  // namespace Effects
}  // namespace Orvex
