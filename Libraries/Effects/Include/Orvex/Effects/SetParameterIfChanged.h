#pragma once
// Setting a shader's parameter only when the value it holds differs from the
// one given. Callers that hand a shader the same values before every pass (a
// camera's lens inputs, the renderer's pass inputs) would otherwise store each
// value again and tell every listener, and the effects' next update would
// upload what the primitives already hold. Values compare by their bits, the
// way they are uploaded (0 and -0 differ); a parameter still at its default is
// always set, so that it stops following its prototype as a set does.

#include <cstring>
#include <type_traits>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

namespace Orvex {
namespace Effects {

// True when the parameter holds a value of the same bits as value.
template <class T>
bool HoldsSameBits(IParameter& parameter, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>, "values compare by their bits");
  T held{};
  return parameter.Get(held) && std::memcmp(&held, &value, sizeof(T)) == 0;
}

// shader->SetParameter(result, name, value), or true without a set when the
// parameter was set before and holds value already.
template <class T>
bool SetParameterIfChanged(IShader* shader, Result* result, const char* name, const T& value) {
  IParameter* parameter = shader->GetParameter(name);
  if (parameter != nullptr && !parameter->IsDefault() && HoldsSameBits(*parameter, value)) return true;
  return shader->SetParameter(result, name, value);
}

}  // namespace Effects
}  // namespace Orvex
