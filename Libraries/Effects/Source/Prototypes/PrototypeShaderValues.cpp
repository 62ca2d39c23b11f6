// PrototypeShader's class-wide SetParameter family: each overload reaches the
// static input of that name through the IParameter::Set of the same form.

#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {
namespace Effects {

// F is a template parameter so that each overload's lambda is called directly with the Set form
// its captured types select. An unknown name never reaches the lambda: it gives a plain false, the
// same answer as a Set that fails.
template <class F>
bool PrototypeShader::_SetStatic(const std::string& name, F set) {
  IParameter* parameter = GetParameter(name);
  return parameter != nullptr ? set(parameter) : false;
}

// Answers false in every case so that it can stand as the failure branch of the conditional in the
// indexed setters. Without a console only the false is left.
bool PrototypeShader::_ReportIndexNotFound() {
  if (IMgrConsole* console = GetMgrConsole())
    console->Debug("PrototypeShader::_SetParameter Index Parameter Not Found\n");
  return false;
}

// Plays the same part for the setters without an index, and puts the name in the text: "Tint"
// gives "Parameter Not Found (Tint)".
bool PrototypeShader::_ReportNotFound(const std::string& name) {
  if (IMgrConsole* console = GetMgrConsole())
    console->Debug("PrototypeShader::_SetParameter Parameter Not Found (%s)\n", name.c_str());
  return false;
}

// The array forms and the shader forms report nothing.
#define ORVEX_PROTOTYPE_SET_ARRAY(T)                                                               \
  bool PrototypeShader::SetParameter(const std::string& name, const T* values, int count) {        \
    return _SetStatic(name, [&](IParameter* parameter) { return parameter->Set(values, count); }); \
  }
// Capturing by reference holds here because _SetStatic runs the lambda before it returns. The
// pointer and the count reach IParameter::Set as given.
ORVEX_PROTOTYPE_SET_ARRAY(QVtexture)
ORVEX_PROTOTYPE_SET_ARRAY(QVprimitive)
ORVEX_PROTOTYPE_SET_ARRAY(Matrix44f)
ORVEX_PROTOTYPE_SET_ARRAY(Matrix33f)
ORVEX_PROTOTYPE_SET_ARRAY(Vector4f)
ORVEX_PROTOTYPE_SET_ARRAY(Vector3f)
ORVEX_PROTOTYPE_SET_ARRAY(Vector2f)
ORVEX_PROTOTYPE_SET_ARRAY(float)
ORVEX_PROTOTYPE_SET_ARRAY(Vector4i)
ORVEX_PROTOTYPE_SET_ARRAY(Vector3i)
ORVEX_PROTOTYPE_SET_ARRAY(Vector2i)
ORVEX_PROTOTYPE_SET_ARRAY(int)
ORVEX_PROTOTYPE_SET_ARRAY(bool)
#undef ORVEX_PROTOTYPE_SET_ARRAY

bool PrototypeShader::SetParameter(const std::string& name, IShader* const* values, int count) {
  // The cast drops only the const of the pointer slots, to fit the array type this Set form takes.
  return _SetStatic(name, [&](IParameter* parameter) { return parameter->Set(const_cast<IShader**>(values), count); });
}

bool PrototypeShader::SetParameter(const std::string& name, IShader* value, int index) {
  return _SetStatic(name, [&](IParameter* parameter) { return parameter->Set(value, index); });
}

// A null shader is not filtered out: it reaches IParameter::Set like any other value.
bool PrototypeShader::SetParameter(const std::string& name, IShader* value) {
  return _SetStatic(name, [&](IParameter* parameter) { return parameter->Set(value); });
}

// The lookup is written out because _SetStatic gives the same false for an unknown name and for a
// failed Set, and only the first is to be reported.
#define ORVEX_PROTOTYPE_SET_INDEXED(P)                                                   \
  bool PrototypeShader::SetParameter(const std::string& name, P value, int index) {      \
    IParameter* parameter = GetParameter(name);                                          \
    return parameter != nullptr ? parameter->Set(value, index) : _ReportIndexNotFound(); \
  }
// P is the whole argument type, so small values can go by value while matrices and vectors go by
// const reference.
#define ORVEX_PROTOTYPE_SET_SINGLE(P)                                            \
  bool PrototypeShader::SetParameter(const std::string& name, P value) {         \
    IParameter* parameter = GetParameter(name);                                  \
    return parameter != nullptr ? parameter->Set(value) : _ReportNotFound(name); \
  }
#define ORVEX_PROTOTYPE_SET_BOTH(P) ORVEX_PROTOTYPE_SET_INDEXED(P) ORVEX_PROTOTYPE_SET_SINGLE(P)
// This line alone defines two overloads: (name, QVtexture, int) and (name, QVtexture). The integer
// vectors are not in this list, so here they have only the array form.
ORVEX_PROTOTYPE_SET_BOTH(QVtexture)
ORVEX_PROTOTYPE_SET_BOTH(QVprimitive)
ORVEX_PROTOTYPE_SET_BOTH(const Matrix44f&)
ORVEX_PROTOTYPE_SET_BOTH(const Matrix33f&)
ORVEX_PROTOTYPE_SET_BOTH(const Vector4f&)
ORVEX_PROTOTYPE_SET_BOTH(const Vector3f&)
ORVEX_PROTOTYPE_SET_BOTH(const Vector2f&)
ORVEX_PROTOTYPE_SET_BOTH(float)
ORVEX_PROTOTYPE_SET_BOTH(int)
ORVEX_PROTOTYPE_SET_BOTH(bool)
#undef ORVEX_PROTOTYPE_SET_BOTH
#undef ORVEX_PROTOTYPE_SET_SINGLE
#undef ORVEX_PROTOTYPE_SET_INDEXED

}  // namespace Effects
}  // namespace Orvex
