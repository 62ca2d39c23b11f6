#pragma once
// A per-primitive value of one parameter: applied to its primitive in place
// of the parameter's shared value. Every typed operation answers false
// unless an implementation overrides it.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class IReferenceParameter;

class ILocalParameter {
 public:
  using Listener = fastdelegate::FastDelegate1<ILocalParameter*, bool>;

  virtual ~ILocalParameter() = default;

  // Told once when the local value is destroyed.
  virtual bool AddListenerDelete(Listener& listener) = 0;
  virtual bool RemoveListenerDelete(Listener& listener) = 0;
  virtual IReferenceParameter* GetReferenceParameter() = 0;
  virtual IQVPrimitive* GetQVPrimitive() = 0;

  virtual bool Set(const std::string& text) { return false; }
  virtual bool Set(IShader** shaders, int count) { return false; }
  virtual bool Set(IShader* shader, int index) { return false; }
  virtual bool Set(IShader* shader) { return false; }
#define ORVEX_EFFECTS_LOCAL_SET(T, P)                            \
  virtual bool Set(const T* values, int count) { return false; } \
  virtual bool Set(const T& value, int index) { return false; }  \
  virtual bool Set(const T& value) { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_LOCAL_SET)
#undef ORVEX_EFFECTS_LOCAL_SET

  virtual bool Get(std::string& text) { return false; }
  virtual bool Get(IShader*& out, int index) { return false; }
  virtual bool Get(IShader*& out) { return false; }
#define ORVEX_EFFECTS_LOCAL_GET(T, P)                   \
  virtual bool Get(T& out, int index) { return false; } \
  virtual bool Get(T& out) { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_LOCAL_GET)
#undef ORVEX_EFFECTS_LOCAL_GET
};

}  // namespace Effects
}  // namespace Orvex
