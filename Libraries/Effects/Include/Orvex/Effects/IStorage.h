#pragma once
// A parameter's values as they are applied to the ray-tracing API. A storage
// answers only the typed operations of its own element type; every other
// typed operation answers false.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class IValue;

class IStorage {
 public:
  using ListenerValue = fastdelegate::FastDelegate0<bool>;
  using ListenerLength = fastdelegate::FastDelegate1<int, bool>;

  virtual ~IStorage() {}

  // On success the change-length listeners are told the new length.
  virtual bool SetLength(int length) = 0;
  virtual int GetLength() = 0;
  // Writes the values to the API under name for one primitive.
  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program, const std::string& name,
                     int location) = 0;
  virtual bool AddListenerChangeValue(ListenerValue& listener) = 0;
  virtual bool RemoveListenerChangeValue(ListenerValue& listener) = 0;
  virtual bool AddListenerChangeLength(ListenerLength& listener) = 0;
  virtual bool RemoveListenerChangeLength(ListenerLength& listener) = 0;
  virtual IValue* GetValue() = 0;

  virtual bool Set(IShader** shaders, int count) { return false; }
  virtual bool Set(IShader* shader, int index) { return false; }
#define ORVEX_EFFECTS_STORAGE_SET(T, P)                          \
  virtual bool Set(const T* values, int count) { return false; } \
  virtual bool Set(const T& value, int index) { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_STORAGE_SET)
#undef ORVEX_EFFECTS_STORAGE_SET

  virtual bool Get(IShader*& out, int index) { return false; }
#define ORVEX_EFFECTS_STORAGE_GET(T, P) \
  virtual bool Get(T& out, int index) { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_STORAGE_GET)
#undef ORVEX_EFFECTS_STORAGE_GET
};

}  // namespace Effects
}  // namespace Orvex
