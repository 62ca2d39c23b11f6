/*
 * Base for shaders that stand in front of another one. Init stores the wrapped shader and listens
 * for its deletion, and Shutdown undoes both and destroys the shader if it is owned. The
 * SetParameter overloads all end in SetByName, which gets this object instead of the wrapped
 * shader, and a lambda that makes the typed Set call on the parameter.
 */
#include <Orvex/Effects/Shader_PassThrough.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>

#include "Shaders/SetByName.h"

namespace Orvex {
namespace Effects {

Shader_PassThrough::~Shader_PassThrough() { Shutdown(); }

// A null argument changes nothing. A second call needs a Shutdown before it, or the first shader
// would keep its listener.
bool Shader_PassThrough::Init(IMgrEffects* manager, IShader* wrapped, bool ownsWrapped) {
  if (manager == nullptr || wrapped == nullptr) return false;
  _pMgrEffects = manager;
  _pShader = wrapped;
  _bOwnsWrapped = ownsWrapped;
  return _pShader->AddListenerDelete(_dOnDelete);
}

bool Shader_PassThrough::Shutdown() {
  bool result = true;
  if (_pShader != nullptr) {
    // The listener goes before DestroyShader: otherwise this very destruction would run
    // _OnDeleteWrappedShader and its assert.
    result = _pShader->RemoveListenerDelete(_dOnDelete);
    if (_bOwnsWrapped && _pMgrEffects != nullptr) _pMgrEffects->DestroyShader(_pShader);
  }
  // Null pointers turn a repeated call into one that does nothing and returns true, which matters
  // because subclass destructors call Shutdown and the base destructor calls it again.
  _pShader = nullptr;
  _pMgrEffects = nullptr;
  return result;
}

bool Shader_PassThrough::_OnDeleteWrappedShader(IShader*) {
  // Reached when the shader is deleted while still wrapped. Clearing the pointer keeps Shutdown
  // from touching or destroying it again.
  _pShader = nullptr;
  ORVEX_ASSERT_AT(false, "false", "Shader_PassThrough", __LINE__, "possible object leak");
  return true;
}

// A refused set is reported as a shader instance reports it.
#define ORVEX_PASS_SET_ARRAY(T)                                                                          \
  bool Shader_PassThrough::SetParameter(Result* result, const std::string& name, T values, int count) {  \
    return SetByName(this, result, name, SetForm::kIndexed, [&](IParameter* p) { return p->Set(values, count); }); \
  }
// P is the whole parameter type, so one macro serves values such as float and references such as
// const Matrix44f&.
#define ORVEX_PASS_SET_INDEXED(P)                                                                        \
  bool Shader_PassThrough::SetParameter(Result* result, const std::string& name, P value, int index) {   \
    return SetByName(this, result, name, SetForm::kIndexed, [&](IParameter* p) { return p->Set(value, index); }); \
  }
#define ORVEX_PASS_SET_SINGLE(P)                                                                         \
  bool Shader_PassThrough::SetParameter(Result* result, const std::string& name, P value) {              \
    return SetByName(this, result, name, SetForm::kSingle, [&](IParameter* p) { return p->Set(value); }); \
  }
ORVEX_PASS_SET_ARRAY(const QVtexture*)
ORVEX_PASS_SET_ARRAY(IShader**)
ORVEX_PASS_SET_ARRAY(const QVprimitive*)
ORVEX_PASS_SET_ARRAY(const Matrix44f*)
ORVEX_PASS_SET_ARRAY(const Matrix33f*)
ORVEX_PASS_SET_ARRAY(const Vector4f*)
ORVEX_PASS_SET_ARRAY(const Vector3f*)
ORVEX_PASS_SET_ARRAY(const Vector2f*)
ORVEX_PASS_SET_ARRAY(const float*)
ORVEX_PASS_SET_ARRAY(const Vector4i*)
ORVEX_PASS_SET_ARRAY(const Vector3i*)
ORVEX_PASS_SET_ARRAY(const Vector2i*)
ORVEX_PASS_SET_ARRAY(const int*)
ORVEX_PASS_SET_ARRAY(const bool*)
ORVEX_PASS_SET_INDEXED(IShader*)
ORVEX_PASS_SET_INDEXED(const Matrix44f&)
ORVEX_PASS_SET_INDEXED(const Matrix33f&)
ORVEX_PASS_SET_INDEXED(const Vector4f&)
ORVEX_PASS_SET_INDEXED(const Vector3f&)
ORVEX_PASS_SET_INDEXED(const Vector2f&)
ORVEX_PASS_SET_INDEXED(float)
ORVEX_PASS_SET_INDEXED(int)
ORVEX_PASS_SET_INDEXED(bool)
ORVEX_PASS_SET_SINGLE(QVtexture)
ORVEX_PASS_SET_SINGLE(IShader*)
ORVEX_PASS_SET_SINGLE(const Matrix44f&)
ORVEX_PASS_SET_SINGLE(const Matrix33f&)
ORVEX_PASS_SET_SINGLE(const Vector4f&)
ORVEX_PASS_SET_SINGLE(const Vector3f&)
ORVEX_PASS_SET_SINGLE(const Vector2f&)
ORVEX_PASS_SET_SINGLE(float)
ORVEX_PASS_SET_SINGLE(int)
ORVEX_PASS_SET_SINGLE(bool)
#undef ORVEX_PASS_SET_SINGLE
#undef ORVEX_PASS_SET_INDEXED
#undef ORVEX_PASS_SET_ARRAY

// A null primitive has no handle to set: it is refused like a refused value.
bool Shader_PassThrough::SetParameter(Result* result, const std::string& name, IQVPrimitive* const value, int index) {
  // The test sits inside the lambda, and && stops before GetHandle is called on a null primitive.
  return SetByName(this, result, name, SetForm::kIndexed,
                   [&](IParameter* p) { return value != nullptr && p->Set(value->GetHandle(), index); });
}

bool Shader_PassThrough::SetParameter(Result* result, const std::string& name, IQVPrimitive* const value) {
  return SetByName(this, result, name, SetForm::kSingle,
                   [&](IParameter* p) { return value != nullptr && p->Set(value->GetHandle()); });
}

}  // namespace Effects
}  // namespace Orvex
