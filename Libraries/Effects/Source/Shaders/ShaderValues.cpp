// Shader's typed SetParameter family: each overload sets the parameter of
// that name through the IParameter::Set of the same form, with the caller's
// Result installed as the effects manager's current Result. A missing
// parameter or a refused value is printed at the Error level to the
// context's console and added to the Result.

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShaderWrapper.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>

#include "Manager/ResultScope.h"
#include "Shaders/SetByName.h"

namespace Orvex {
namespace Effects {

namespace {

// The first name is the refused sub shader, the second the shader it was offered to; _Compatible
// passes them in that order.
const char* const kNotCompatible = "sub shader %s can not be attached to %s, it's not compatible\n";

}  // namespace

// Either destination can be absent. A null result skips the first message, and the console is
// reached through manager, then context, with each link tested before the next is used, so a
// shader without a manager still gets its message into the Result.
void ReportParameterError(IShader* shader, Result* result, const char* message, const std::string& name) {
  const std::string className = shader->GetClassName();
  if (result != nullptr)
    result->Add("Parameter error \"%s\" parameter:\"%s\" class:\"%s\"\n", message, name.c_str(), className.c_str());
  IMgrEffects* manager = shader->GetMgrEffects();
  IQuarvelContext* context = manager != nullptr ? manager->GetQuarvelContext() : nullptr;
  IMgrConsole* console = context != nullptr ? context->GetConsole() : nullptr;
  if (console != nullptr)
    console->Error("Parameter error \"%s\" parameter:\"%s\" class:\"%s\"\n", message, name.c_str(), className.c_str());
}

// These overloads pass a count where the indexed ones pass an index, yet both ask SetByName for
// the indexed form. The lambda captures the arguments by reference, so it is valid only while the
// overload is running and must not be kept.
#define ORVEX_SHADER_SET_ARRAY(T)                                                                        \
  bool Shader::SetParameter(Result* result, const std::string& name, const T* values, int count) {       \
    return SetByName(this, result, name, SetForm::kIndexed, [&](IParameter* p) { return p->Set(values, count); }); \
  }
#define ORVEX_SHADER_SET_INDEXED(P)                                                                     \
  bool Shader::SetParameter(Result* result, const std::string& name, P value, int index) {              \
    return SetByName(this, result, name, SetForm::kIndexed, [&](IParameter* p) { return p->Set(value, index); }); \
  }
// The only macro that asks for SetForm::kSingle: there is no index or count, and the value goes to
// the one-argument IParameter::Set.
#define ORVEX_SHADER_SET_SINGLE(P)                                                              \
  bool Shader::SetParameter(Result* result, const std::string& name, P value) {                 \
    return SetByName(this, result, name, SetForm::kSingle, [&](IParameter* p) { return p->Set(value); }); \
  }
// The three lists differ on purpose of type: integer vectors come only as arrays, and QVtexture
// comes as an array or a single value but has no indexed overload. A new type needs a line in each
// list whose form it supports, plus the matching IParameter::Set.
ORVEX_SHADER_SET_ARRAY(QVtexture)
ORVEX_SHADER_SET_ARRAY(QVprimitive)
ORVEX_SHADER_SET_ARRAY(Matrix44f)
ORVEX_SHADER_SET_ARRAY(Matrix33f)
ORVEX_SHADER_SET_ARRAY(Vector4f)
ORVEX_SHADER_SET_ARRAY(Vector3f)
ORVEX_SHADER_SET_ARRAY(Vector2f)
ORVEX_SHADER_SET_ARRAY(float)
ORVEX_SHADER_SET_ARRAY(Vector4i)
ORVEX_SHADER_SET_ARRAY(Vector3i)
ORVEX_SHADER_SET_ARRAY(Vector2i)
ORVEX_SHADER_SET_ARRAY(int)
ORVEX_SHADER_SET_ARRAY(bool)
ORVEX_SHADER_SET_INDEXED(const Matrix44f&)
ORVEX_SHADER_SET_INDEXED(const Matrix33f&)
ORVEX_SHADER_SET_INDEXED(const Vector4f&)
ORVEX_SHADER_SET_INDEXED(const Vector3f&)
ORVEX_SHADER_SET_INDEXED(const Vector2f&)
ORVEX_SHADER_SET_INDEXED(float)
ORVEX_SHADER_SET_INDEXED(int)
ORVEX_SHADER_SET_INDEXED(bool)
ORVEX_SHADER_SET_SINGLE(QVtexture)
ORVEX_SHADER_SET_SINGLE(const Matrix44f&)
ORVEX_SHADER_SET_SINGLE(const Matrix33f&)
ORVEX_SHADER_SET_SINGLE(const Vector4f&)
ORVEX_SHADER_SET_SINGLE(const Vector3f&)
ORVEX_SHADER_SET_SINGLE(const Vector2f&)
ORVEX_SHADER_SET_SINGLE(float)
ORVEX_SHADER_SET_SINGLE(int)
ORVEX_SHADER_SET_SINGLE(bool)
#undef ORVEX_SHADER_SET_SINGLE
#undef ORVEX_SHADER_SET_INDEXED
#undef ORVEX_SHADER_SET_ARRAY

// A null primitive has no handle to set: it is refused like a refused value.
bool Shader::SetParameter(Result* result, const std::string& name, IQVPrimitive* const value, int index) {
  // The null test comes first in the lambda, so GetHandle is not reached without a primitive and
  // the lambda's false reports the refusal.
  return SetByName(this, result, name, SetForm::kIndexed,
                   [&](IParameter* p) { return value != nullptr && p->Set(value->GetHandle(), index); });
}

bool Shader::SetParameter(Result* result, const std::string& name, IQVPrimitive* const value) {
  return SetByName(this, result, name, SetForm::kSingle,
                   [&](IParameter* p) { return value != nullptr && p->Set(value->GetHandle()); });
}

// The shader is taken by reference because a wrapper is exchanged for the shader it wraps,
// directly in the caller's variable. A caller must therefore use that variable after the call and
// not an earlier copy of it.
bool Shader::_Compatible(Result* result, IShader*& shader, bool acceptWrapper) {
  // Null passes as compatible, so a null sub shader goes on to IParameter::Set, which decides what
  // it means. Instances pass before the wrapper test and are handed on unchanged.
  if (shader == nullptr || shader->GetShaderType() == kShaderType_Instance) return true;
  if (auto* wrapper = dynamic_cast<IShaderWrapper*>(shader); acceptWrapper && wrapper != nullptr) {
    shader = wrapper->GetWrappedShader();
    return true;
  }
  if (result != nullptr) result->Add(kNotCompatible, shader->GetName().c_str(), GetName().c_str());
  return false;
}

// Only this form accepts a wrapper. Compatibility is settled before the name is looked up, so an
// incompatible shader with an unknown name yields only the compatibility message.
bool Shader::SetParameter(Result* result, const std::string& name, IShader* value) {
  if (!_Compatible(result, value, true)) return false;
  IParameter* parameter = GetParameter(name);
  if (parameter == nullptr) {
    if (result != nullptr) result->Add("Can't get parameter %s of the shader %s\n", name.c_str(), GetName().c_str());
    return false;
  }
  // The scope must be a named local: it has to live until Set has returned, so that what Set
  // reports reaches the caller's Result.
  ResultScope scope(GetMgrEffects(), result);
  return parameter->Set(value);
}

// The same steps as the single form, but with acceptWrapper false: a wrapper is refused here, not
// unwrapped.
bool Shader::SetParameter(Result* result, const std::string& name, IShader* value, int index) {
  if (!_Compatible(result, value, false)) return false;
  IParameter* parameter = GetParameter(name);
  if (parameter == nullptr) {
    if (result != nullptr) result->Add("Can't get parameter %s of the shader %s\n", name.c_str(), GetName().c_str());
    return false;
  }
  ResultScope scope(GetMgrEffects(), result);
  return parameter->Set(value, index);
}

// Here the parameter is looked up first, and a missing one is reported through
// ReportParameterError, so it reaches the console as well as the Result.
bool Shader::SetParameter(Result* result, const std::string& name, IShader** values, int count) {
  IParameter* parameter = GetParameter(name);
  if (parameter == nullptr) {
    ReportParameterError(this, result, "Can't find indexed parameter", name);
    return false;
  }
  // All elements are checked before Set is called, so one refusal leaves the parameter as it was:
  // with three shaders and the second refused, Set is not called at all. A null array skips the
  // checks and is passed on with its count.
  for (int i = 0; values != nullptr && i < count; ++i) {
    // A local copy is checked because _Compatible takes a reference; the caller's array stays
    // unmodified.
    IShader* element = values[i];
    if (!_Compatible(result, element, false)) return false;
  }
  ResultScope scope(GetMgrEffects(), result);
  if (parameter->Set(values, count)) return true;
  ReportParameterError(this, result, "Can't set indexed parameter", name);
  return false;
}

}  // namespace Effects
}  // namespace Orvex
