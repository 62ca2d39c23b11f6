/*
 * Holds an array of typed values in a buffer of the graphics context, with elements at a fixed
 * stride. Encode and Decode define the byte form of an element, and they must stay exact
 * opposites. Reads and writes map the buffer for the length of one call. The constructor and
 * SetLength both go through _SetLength, which creates or resizes the buffer and fills new elements
 * with the default. CreateValueBuffer picks the element type from a type code.
 */
#include <Orvex/Effects/ValueBuffer.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QVBuffer.h>
#include <Orvex/Effects/IMgrEffects.h>

namespace Orvex {
namespace Effects {

namespace {

// One element into its bytes in the buffer, and back.
template <class T>
void Encode(const T& value, unsigned char* bytes) {
  if constexpr (std::is_same_v<T, bool>) {
    // A bool takes four bytes in the buffer, as the integer 1 or 0, whatever its size in C++.
    const int32_t stored = value ? 1 : 0;
    std::memcpy(bytes, &stored, sizeof(stored));
  } else if constexpr (std::is_same_v<T, Matrix33f> || std::is_same_v<T, Matrix44f>) {
    // Matrices are stored transposed, and Decode transposes them back, so Get returns what Set was
    // given.
    T transposed;
    value.Transpose(transposed);
    std::memcpy(bytes, transposed.m, sizeof(transposed.m));
  } else {
    std::memcpy(bytes, &value, sizeof(T));
  }
}

template <class T>
T Decode(const unsigned char* bytes) {
  if constexpr (std::is_same_v<T, bool>) {
    int32_t stored = 0;
    std::memcpy(&stored, bytes, sizeof(stored));
    // Only a stored 1 reads as true; other integers read as false.
    return stored == 1;
  } else if constexpr (std::is_same_v<T, Matrix33f> || std::is_same_v<T, Matrix44f>) {
    T stored;
    std::memcpy(stored.m, bytes, sizeof(stored.m));
    stored.Transpose();
    return stored;
  } else {
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
}

template <class T>
IValueBuffer* NewValueBuffer(IQuarvelContext* context, int count, bool resizable, const T& defaultValue = T()) {
  return new ValueBuffer<T>(context, count, resizable, defaultValue);
}

}  // namespace

template <class T>
ValueBuffer<T>::ValueBuffer(IQuarvelContext* context, int length, bool resizable, const T& defaultValue)
    : _pContext(context), _bResizable(resizable), _iLength(length), _tDefault(defaultValue) {
  // The result is not passed on. If no buffer could be created the object still exists, but Set
  // then fails and Get answers with the default.
  _SetLength(length);
}

template <class T>
ValueBuffer<T>::~ValueBuffer() {
  if (_pBuffer != nullptr && _pContext != nullptr) _pContext->DestroyBuffer(_pBuffer);
}

template <class T>
bool ValueBuffer<T>::_SetLength(int length) {
  // A negative length counts as 0, and the buffer still gets room for one element so that its size
  // is never zero. Growing from 4 to 6 keeps 4 elements and writes defaults to 4 and 5; shrinking
  // from 6 to 2 keeps 2 and writes none.
  const int n = std::max(length, 0);
  const size_t size = static_cast<size_t>(std::max(n, 1)) * ValueBufferStride<T>();
  // Only the elements the value keeps are carried over: a store shrunk to
  // no element still holds one element's old bytes, which are no value's.
  const int kept = _pBuffer != nullptr ? std::min(_iLength, n) : 0;
  // On the first call _iLength already holds the requested length, though nothing is stored yet.
  // That is why the kept count depends on the buffer's existence and comes out as 0 here, so all
  // elements get the default.
  if (_pBuffer == nullptr) {
    _pBuffer = _pContext != nullptr ? _pContext->CreateBuffer() : nullptr;
    if (_pBuffer == nullptr) {
      GetMgrConsole()->Debug("ValueBuffer<T>::_SetLength CreateBuffer\n");
      return false;
    }
    if (!_pBuffer->Init(IQVBuffer::kUsage_StaticDraw, size)) {
      GetMgrConsole()->Debug("ValueBuffer<T>::_SetLength Buffer Init\n");
      return false;
    }
  } else if (!_pBuffer->Resize(IQVBuffer::kUsage_StaticDraw, size, kept > 0)) {
    GetMgrConsole()->Debug("ValueBuffer<T>::_SetLength Buffer Init\n");
    return false;
  }
  // Updated after the buffer took its new size, so a failed resize leaves the old length in force.
  _iLength = n;
  _WriteDefaults(kept, n);
  return true;
}

// Covers the elements from first up to, but not including, last; an empty range returns at once.
template <class T>
void ValueBuffer<T>::_WriteDefaults(int first, int last) {
  if (first >= last || _pBuffer == nullptr) return;
  // The buffer's new bytes are zero already: a default of zero bytes needs
  // no writing, and the pages of a long table stay unmade until written.
  unsigned char encoded[ValueBufferStride<T>()];
  Encode(_tDefault, encoded);
  if (std::all_of(std::begin(encoded), std::end(encoded), [](unsigned char b) { return b == 0; })) return;
  QVBufferMapping mapping(_pBuffer, QVBufferMapping::kAccess_WriteOnly);
  auto* bytes = static_cast<unsigned char*>(mapping.GetMap());
  if (bytes == nullptr) return;
  for (int i = first; i < last; ++i) Encode(_tDefault, bytes + i * ValueBufferStride<T>());
}

template <class T>
bool ValueBuffer<T>::SetLength(int length) {
  // The check sits here and not in _SetLength, because the constructor needs that method for
  // fixed-length values too.
  if (!_bResizable) {
    GetMgrConsole()->Debug("ValueBuffer<%s>::SetLength Not Resizable\n", GetTypeName());
    return false;
  }
  return _SetLength(length);
}

template <class T>
bool ValueBuffer<T>::Set(const T& value, int index) {
  // The pointer is tested along with the index, since the length can be positive while no buffer
  // was created.
  if (index < 0 || index >= _iLength || _pBuffer == nullptr) {
    GetMgrConsole()->Debug("ValueBuffer<%s>::Set Index (%d) Out of Bounds\n", GetTypeName(), index);
    return false;
  }
  QVBufferMapping mapping(_pBuffer, QVBufferMapping::kAccess_WriteOnly);
  auto* bytes = static_cast<unsigned char*>(mapping.GetMap());
  if (bytes == nullptr) return false;
  Encode(value, bytes + index * ValueBufferStride<T>());
  return true;
}

template <class T>
bool ValueBuffer<T>::SetArray(const T* values, int count, int offset) {
  // Comparing with _iLength - offset avoids the sum offset + count, which could overflow. With
  // length 8 and offset 6, a count of 3 is refused because 3 > 2. Offset 9 is refused even with
  // count 0, because 0 > -1.
  if (offset < 0 || count > _iLength - offset) {
    GetMgrConsole()->Debug("ValueBuffer<T>::SetArray Length Overflow\n");
    return false;
  }
  // An empty copy within bounds succeeds without mapping, even when there is no buffer.
  if (count < 1) return true;
  if (_pBuffer == nullptr) return false;
  // One mapping serves the whole run, where calling Set in a loop would map once per element.
  QVBufferMapping mapping(_pBuffer, QVBufferMapping::kAccess_WriteOnly);
  auto* bytes = static_cast<unsigned char*>(mapping.GetMap());
  if (bytes == nullptr) return false;
  for (int i = 0; i < count; ++i) Encode(values[i], bytes + (offset + i) * ValueBufferStride<T>());
  return true;
}

// A bad index, a missing buffer and a failed mapping all give the default, so the caller cannot
// tell them from a stored default.
template <class T>
T ValueBuffer<T>::Get(int index) const {
  if (index < 0 || index >= _iLength || _pBuffer == nullptr) return _tDefault;
  QVBufferMapping mapping(_pBuffer, QVBufferMapping::kAccess_ReadOnly);
  const auto* bytes = static_cast<const unsigned char*>(mapping.GetMap());
  if (bytes == nullptr) return _tDefault;
  return Decode<T>(bytes + index * ValueBufferStride<T>());
}

template <class T>
bool ValueBuffer<T>::GetValueAsString(std::string& text, int index) const {
  // Tested here because Get would quietly turn a bad index into the text of the default value.
  if (index < 0 || index >= _iLength) {
    GetMgrConsole()->Debug("ValueBuffer<T>::GetValueAsString Index Out of Bounds\n");
    return false;
  }
  text = ElementToString(Get(index));
  return true;
}

IValueBuffer* CreateValueBuffer(IMgrEffects* manager, TypeSpecifier type, int count, bool resizable) {
  ORVEX_ASSERT_AT(count >= 0, "nValues >=0", "Source/ValueBuffer", __LINE__, nullptr);
  // Unlike CreateValue, this needs the manager, which supplies the context that creates and later
  // destroys the buffer. Without a context the result is null.
  IQuarvelContext* context = manager != nullptr ? manager->GetQuarvelContext() : nullptr;
  ORVEX_ASSERT_AT(context != nullptr, "pContext != NULL", "Source/ValueBuffer", __LINE__, nullptr);
  if (count < 0 || context == nullptr) return nullptr;
  switch (type) {
    case kType_Float: return NewValueBuffer<float>(context, count, resizable);
    case kType_Int: return NewValueBuffer<int>(context, count, resizable);
    case kType_Bool: return NewValueBuffer<bool>(context, count, resizable);
    case kType_Vec2: return NewValueBuffer<Vector2f>(context, count, resizable);
    case kType_Vec3: return NewValueBuffer<Vector3f>(context, count, resizable);
    case kType_Vec4: return NewValueBuffer<Vector4f>(context, count, resizable);
    case kType_IVec2: return NewValueBuffer<Vector2i>(context, count, resizable);
    case kType_IVec3: return NewValueBuffer<Vector3i>(context, count, resizable);
    case kType_IVec4: return NewValueBuffer<Vector4i>(context, count, resizable);
    case kType_Mat3: return NewValueBuffer<Matrix33f>(context, count, resizable);  // identity
    case kType_Mat4: return NewValueBuffer<Matrix44f>(context, count, resizable);  // identity
    case kType_Sampler2D: return NewValueBuffer<QVtexture>(context, count, resizable, nullptr);
    case kType_Primitive: return NewValueBuffer<QVprimitive>(context, count, resizable);
    default: return nullptr;
  }
}

#define ORVEX_EFFECTS_VALUE_BUFFER_INSTANCE(T, P) template class ValueBuffer<T>;
// The member bodies live in this source file, so code elsewhere can link only against the element
// types instantiated here. A new type has to be added to this list as well as to the switch above.
ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_VALUE_BUFFER_INSTANCE)
#undef ORVEX_EFFECTS_VALUE_BUFFER_INSTANCE

}  // namespace Effects
}  // namespace Orvex
