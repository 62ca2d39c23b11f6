#pragma once
// Value<T>: the host-memory container of a parameter's elements, and the
// value factory CreateValue.

#include <algorithm>
#include <sstream>
#include <string>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IValue.h>
#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

// The type code and name each element type reports.
template <class T>
struct ValueTraits;

#define ORVEX_EFFECTS_VALUE_TRAITS(T, code, name)                  \
  template <>                                                      \
  struct ValueTraits<T> {                                          \
    static constexpr TypeSpecifier kTypeSpecifier = code;          \
    static const char* Name() { return name; }                     \
  };
ORVEX_EFFECTS_VALUE_TRAITS(bool, kType_Bool, "bool")
ORVEX_EFFECTS_VALUE_TRAITS(int, kType_Int, "int")
ORVEX_EFFECTS_VALUE_TRAITS(Vector2i, kType_IVec2, "Vector2i")
ORVEX_EFFECTS_VALUE_TRAITS(Vector3i, kType_IVec3, "Vector3i")
ORVEX_EFFECTS_VALUE_TRAITS(Vector4i, kType_IVec4, "Vector4i")
ORVEX_EFFECTS_VALUE_TRAITS(float, kType_Float, "float")
ORVEX_EFFECTS_VALUE_TRAITS(Vector2f, kType_Vec2, "Vector2f")
ORVEX_EFFECTS_VALUE_TRAITS(Vector3f, kType_Vec3, "Vector3f")
ORVEX_EFFECTS_VALUE_TRAITS(Vector4f, kType_Vec4, "Vector4f")
ORVEX_EFFECTS_VALUE_TRAITS(Matrix33f, kType_Mat3, "Matrix33f")
ORVEX_EFFECTS_VALUE_TRAITS(Matrix44f, kType_Mat4, "Matrix44f")
ORVEX_EFFECTS_VALUE_TRAITS(QVprimitive, kType_Primitive, "QVprimitive")
ORVEX_EFFECTS_VALUE_TRAITS(QVtexture, kType_Sampler2D, "QVtexture")
ORVEX_EFFECTS_VALUE_TRAITS(std::string, kType_UserDefined, "string")
ORVEX_EFFECTS_VALUE_TRAITS(IShader*, kType_UserDefined, "IShader")
#undef ORVEX_EFFECTS_VALUE_TRAITS

// The text form of one element: the element written to a fresh text stream
// with its own output operator (a handle or shader pointer as an address).
template <class T>
std::string ElementToString(const T& element) {
  std::ostringstream stream;
  if constexpr (std::is_pointer_v<T>) {
    stream << static_cast<const void*>(element);
  } else {
    stream << element;
  }
  return stream.str();
}

template <class T>
class Value : public IValue {
 public:
  Value(int length, bool resizable, const T& defaultValue)
      : _bResizable(resizable), _tDefault(defaultValue) {
    _Resize(length);
  }
  ~Value() override { delete[] _pData; }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  TypeSpecifier GetTypeSpecifier() const override { return ValueTraits<T>::kTypeSpecifier; }
  const char* GetTypeName() const override { return ValueTraits<T>::Name(); }
  int GetLength() const override { return _iLength; }
  bool SetLength(int length) override {
    if (!_bResizable) {
      GetMgrConsole()->Debug("Value::SetLength Not Resizable\n");
      return false;
    }
    _Resize(length);
    return true;
  }
  bool IsResizable() const override { return _bResizable; }
  bool GetValueAsString(std::string& text, int index) const override {
    if (index < 0 || index >= _iLength) {
      GetMgrConsole()->Debug("Value<T>::GetValueAsString Index Out of Bounds\n");
      return false;
    }
    text = ElementToString(_pData[index]);
    return true;
  }
  bool GetValueAsString(std::string& text) const override { return GetValueAsString(text, 0); }

  bool Set(const T& value, int index) {
    if (index < 0 || index >= _iLength) {
      GetMgrConsole()->Debug("Value::Set Index Out of Bounds\n");
      return false;
    }
    _pData[index] = value;
    return true;
  }
  // Writes elements 0 to count - 1; a count below 1 writes nothing.
  bool SetArray(const T* values, int count) {
    if (count > _iLength) {
      GetMgrConsole()->Debug("Value::SetArray Array Out of Bounds\n");
      return false;
    }
    for (int i = 0; i < count; ++i) _pData[i] = values[i];
    return true;
  }
  // An index outside the elements gives the default element.
  T Get(int index) const { return index >= 0 && index < _iLength ? _pData[index] : _tDefault; }
  T* GetData() { return _pData; }

 protected:
  // Keeps the first min(n, length) elements and fills new ones with the
  // default. A negative length is taken as 0.
  void _Resize(int length) {
    const int n = std::max(length, 0);
    T* data = new T[n > 0 ? n : 1];
    const int kept = std::min(n, _iLength);
    for (int i = 0; i < kept; ++i) data[i] = _pData[i];
    for (int i = kept; i < n; ++i) data[i] = _tDefault;
    delete[] _pData;
    _pData = data;
    _iLength = n;
  }

 private:
  T* _pData = nullptr;
  bool _bResizable;
  int32_t _iLength = 0;
  T _tDefault;
};

// A new value of the element type of the code with count default elements
// (zero, false, a null handle, the identity for matrices); null for codes
// without a value type. The manager is not used.
IValue* CreateValue(IMgrEffects* manager, TypeSpecifier type, int count, bool resizable);

}  // namespace Effects
}  // namespace Orvex
