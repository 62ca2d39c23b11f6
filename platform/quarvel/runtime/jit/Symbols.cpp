// The C library functions the generated code and LLVM's lowering may call.
#include "jit/Symbols.h"

#include <cmath>
#include <cstring>

namespace quarvel::jit {
namespace {

// Out-of-line wrappers: the C library may provide these as macros or
// builtins, and only a real function has an address.
float Sin(float x) { return std::sin(x); }
// The float argument picks the float overload in std, so the result stays single precision, as the
// f-suffixed name it is registered under promises.
float Cos(float x) { return std::cos(x); }
float Tan(float x) { return std::tan(x); }
float Asin(float x) { return std::asin(x); }
float Acos(float x) { return std::acos(x); }
float Atan(float x) { return std::atan(x); }
// y comes first, as in C's atan2f. Both parameters are floats, so swapping them would still
// compile but give the wrong angle.
float Atan2(float y, float x) { return std::atan2(y, x); }
float Sinh(float x) { return std::sinh(x); }
float Cosh(float x) { return std::cosh(x); }
float Tanh(float x) { return std::tanh(x); }
float Pow(float x, float y) { return std::pow(x, y); }
float Exp(float x) { return std::exp(x); }
float Exp2(float x) { return std::exp2(x); }
float Log(float x) { return std::log(x); }
float Log2(float x) { return std::log2(x); }
float Log10(float x) { return std::log10(x); }
float Sqrt(float x) { return std::sqrt(x); }
float Floor(float x) { return std::floor(x); }
float Ceil(float x) { return std::ceil(x); }
float Trunc(float x) { return std::trunc(x); }
// Halfway cases go away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives -3. Rint
// and Nearbyint follow the current mode instead, so under the default one 2.5 gives 2.
float Round(float x) { return std::round(x); }
float Rint(float x) { return std::rint(x); }
float Nearbyint(float x) { return std::nearbyint(x); }
float Fabs(float x) { return std::fabs(x); }
// The product is not rounded before the addition, so this can differ in the last bit from x * y +
// z.
float Fma(float x, float y, float z) { return std::fma(x, y, z); }
// When just one argument is a NaN, the other one is returned; Fmax does the same.
float Fmin(float x, float y) { return std::fmin(x, y); }
float Fmax(float x, float y) { return std::fmax(x, y); }
// The result takes the sign of x: Fmod(-5.5, 2) is -1.5, not 0.5.
float Fmod(float x, float y) { return std::fmod(x, y); }
float Ldexp(float x, int e) { return std::ldexp(x, e); }
// Returns the fraction and writes the exponent through e, which must point to a writable int: 8
// gives 0.5 with *e = 4.
float Frexp(float x, int* e) { return std::frexp(x, e); }
void* Memcpy(void* d, const void* s, size_t n) { return std::memcpy(d, s, n); }
// Unlike Memcpy, this allows the two ranges to overlap.
void* Memmove(void* d, const void* s, size_t n) { return std::memmove(d, s, n); }
void* Memset(void* d, int c, size_t n) { return std::memset(d, c, n); }
int Memcmp(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }

}  // namespace

SymbolRegistry SymbolRegistry::WithLibraryFunctions() {
  SymbolRegistry registry;
  // Registration drops the function's type, so nothing checks a signature against its name: each
  // wrapper must take and return what the C function of that name does.
  registry.RegisterFunction("sinf", &Sin);
  registry.RegisterFunction("cosf", &Cos);
  registry.RegisterFunction("tanf", &Tan);
  registry.RegisterFunction("asinf", &Asin);
  registry.RegisterFunction("acosf", &Acos);
  registry.RegisterFunction("atanf", &Atan);
  registry.RegisterFunction("atan2f", &Atan2);
  // The C library's own (a GNU extension, not a macro): a wrapper took its
  // two results through its own stack, which cost as much as a sine.
  registry.RegisterFunction("sincosf", &::sincosf);
  registry.RegisterFunction("sinhf", &Sinh);
  registry.RegisterFunction("coshf", &Cosh);
  registry.RegisterFunction("tanhf", &Tanh);
  registry.RegisterFunction("powf", &Pow);
  registry.RegisterFunction("expf", &Exp);
  registry.RegisterFunction("exp2f", &Exp2);
  registry.RegisterFunction("logf", &Log);
  registry.RegisterFunction("log2f", &Log2);
  registry.RegisterFunction("log10f", &Log10);
  registry.RegisterFunction("sqrtf", &Sqrt);
  registry.RegisterFunction("floorf", &Floor);
  registry.RegisterFunction("ceilf", &Ceil);
  registry.RegisterFunction("truncf", &Trunc);
  registry.RegisterFunction("roundf", &Round);
  registry.RegisterFunction("rintf", &Rint);
  registry.RegisterFunction("nearbyintf", &Nearbyint);
  registry.RegisterFunction("fabsf", &Fabs);
  registry.RegisterFunction("fmaf", &Fma);
  registry.RegisterFunction("fminf", &Fmin);
  registry.RegisterFunction("fmaxf", &Fmax);
  registry.RegisterFunction("fmodf", &Fmod);
  registry.RegisterFunction("ldexpf", &Ldexp);
  registry.RegisterFunction("frexpf", &Frexp);
  registry.RegisterFunction("memcpy", &Memcpy);
  registry.RegisterFunction("memmove", &Memmove);
  registry.RegisterFunction("memset", &Memset);
  registry.RegisterFunction("memcmp", &Memcmp);
  return registry;
}

// A name registered again takes the new address. A null address is stored too, but Find then
// answers as if the name were absent.
void SymbolRegistry::Register(const std::string& name, const void* address) { symbols_[name] = address; }

// Uses find rather than operator[], which would insert a null entry for an unknown name and could
// not be called on a const map.
const void* SymbolRegistry::Find(const std::string& name) const {
  auto found = symbols_.find(name);
  return found == symbols_.end() ? nullptr : found->second;
}

}  // namespace quarvel::jit
