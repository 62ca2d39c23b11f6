#pragma once
// ValueBuffer<T>: a parameter's elements in one API buffer, laid out for a
// uniform block: element i at byte i * stride, no padding; booleans as 32-bit
// 1 or 0, matrices transposed. The buffer always holds at least one element.

#include <string>

#include <Orvex/Effects/IValue.h>
#include <Orvex/Effects/ParameterTypes.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
class IQVBuffer;
class IQuarvelContext;

namespace Effects {

class IValueBuffer : public IValue {
 public:
  virtual IQVBuffer* GetBuffer() const = 0;
};

// Bytes one element takes in the buffer.
template <class T>
constexpr int ValueBufferStride() {
  return std::is_same_v<T, bool> ? 4 : static_cast<int>(sizeof(T));
}

template <class T>
class ValueBuffer : public IValueBuffer {
 public:
  // Sizes the buffer and writes length copies of the default.
  ValueBuffer(IQuarvelContext* context, int length, bool resizable, const T& defaultValue);
  // Destroys the buffer through the context.
  ~ValueBuffer() override;
  ValueBuffer(const ValueBuffer&) = delete;
  ValueBuffer& operator=(const ValueBuffer&) = delete;

  TypeSpecifier GetTypeSpecifier() const override { return ValueTraits<T>::kTypeSpecifier; }
  const char* GetTypeName() const override { return ValueTraits<T>::Name(); }
  int GetLength() const override { return _iLength; }
  // Refused unless resizable; keeps the first min(old, new) elements.
  bool SetLength(int length) override;
  bool IsResizable() const override { return _bResizable; }
  bool GetValueAsString(std::string& text, int index) const override;
  bool GetValueAsString(std::string& text) const override { return GetValueAsString(text, 0); }
  IQVBuffer* GetBuffer() const override { return _pBuffer; }

  bool Set(const T& value, int index);
  // Writes count elements from element offset on, through one mapping.
  bool SetArray(const T* values, int count, int offset = 0);
  // An index outside the elements, or a buffer that cannot be mapped, gives
  // the default element.
  T Get(int index) const;

 private:
  bool _SetLength(int length);
  // Writes the default into elements first..last-1, which the buffer has
  // just made zero, through one mapping; nothing when its bytes are zero.
  void _WriteDefaults(int first, int last);

  IQuarvelContext* _pContext;
  IQVBuffer* _pBuffer = nullptr;
  bool _bResizable;
  int32_t _iLength = 0;
  T _tDefault;
};

// A new value buffer of the element type of the code in the manager's
// context, with count default elements; null for codes without a value type
// and when the manager has no context.
IValueBuffer* CreateValueBuffer(IMgrEffects* manager, TypeSpecifier type, int count, bool resizable);

#define ORVEX_EFFECTS_VALUE_BUFFER_EXTERN(T, P) extern template class ValueBuffer<T>;
ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_VALUE_BUFFER_EXTERN)
#undef ORVEX_EFFECTS_VALUE_BUFFER_EXTERN

}  // namespace Effects
}  // namespace Orvex
