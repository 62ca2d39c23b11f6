/*
 * Erases a call target into an object address, the raw bytes of its function pointer and a stub, a
 * plain function that knows both real types. Member functions go through Bind, while a plain
 * function's constructor fills the fields itself and leaves the object null. The call operator
 * passes the object and the bytes to the stub, which casts them back and makes the call. A
 * delegate does not own its object, so the object has to outlive the last call.
 */
#pragma once
// Bound member-function delegates: an object plus one of its member functions
// (or a plain function with no object). Delegates compare equal when they bind
// the same object and the same function, and are ordered by the object's
// address, then by the bytes of the member-function pointer, so that listener
// sets keep a stable order.

#include <cstring>
#include <functional>
#include <type_traits>

namespace fastdelegate {

namespace detail {

// Storage large enough for any member-function pointer of this ABI.
struct FunctionBytes {
  static constexpr unsigned kSize = 16;
  unsigned char bytes[kSize] = {};

  // Copies the pointer into a zero-filled array. The zeros matter because comparisons read all 16
  // bytes: an 8-byte plain function pointer leaves bytes 8 to 15 at zero, so two copies of it
  // still match.
  template <class F>
  static FunctionBytes From(F function) {
    // A wider pointer stops the build here instead of writing past the array.
    static_assert(sizeof(F) <= kSize, "member-function pointer too large");
    static_assert(std::is_trivially_copyable_v<F>);
    FunctionBytes out;
    std::memcpy(out.bytes, &function, sizeof(F));
    return out;
  }
  // F must be exactly the type given to From, since nothing records it. The stubs keep this rule
  // because each is created beside the From call that stores its pointer.
  template <class F>
  F As() const {
    F function;
    std::memcpy(&function, bytes, sizeof(F));
    return function;
  }
};

// Shared state and ordering of the delegate arities.
template <class Stub>
class DelegateBase {
 public:
  // The stub alone decides emptiness. A delegate bound to a null object is therefore not empty,
  // and neither is one holding a plain function.
  bool empty() const { return m_stub == nullptr; }
  explicit operator bool() const { return m_stub != nullptr; }
  // Resets object, bytes and stub together, so a cleared delegate equals a default-constructed
  // one. The derived delegates add no fields that could be left behind.
  void clear() { *this = DelegateBase(); }
  // The address after conversion to the method's class, which can differ from the pointer passed
  // to Bind; null for a plain function.
  const void* GetObject() const { return m_object; }

  // The stub is left out of the test. Delegates of different signatures have different bases, so
  // they cannot be compared with each other.
  friend bool operator==(const DelegateBase& a, const DelegateBase& b) {
    return a.m_object == b.m_object &&
           std::memcmp(a.m_function.bytes, b.m_function.bytes, FunctionBytes::kSize) == 0;
  }
  friend bool operator!=(const DelegateBase& a, const DelegateBase& b) { return !(a == b); }
  friend bool operator<(const DelegateBase& a, const DelegateBase& b) {
    // std::less gives a total order even for unrelated objects, which the built-in < does not
    // promise.
    if (a.m_object != b.m_object) return std::less<const void*>()(a.m_object, b.m_object);
    return std::memcmp(a.m_function.bytes, b.m_function.bytes, FunctionBytes::kSize) < 0;
  }
  friend bool operator>(const DelegateBase& a, const DelegateBase& b) { return b < a; }

 protected:
  // Stored without const even for const objects; the stub of a const method puts the const back.
  void* m_object = nullptr;
  FunctionBytes m_function;
  Stub m_stub = nullptr;
};

}  // namespace detail

// R defaults to bool, so a method returning void needs FastDelegate0<void>, which MakeDelegate
// deduces.
template <class R = bool>
class FastDelegate0 : public detail::DelegateBase<R (*)(void*, const detail::FunctionBytes&)> {
 public:
  FastDelegate0() = default;
  template <class X, class Y>
  FastDelegate0(Y* object, R (X::*function)()) { Bind(object, function); }
  template <class X, class Y>
  FastDelegate0(const Y* object, R (X::*function)() const) { Bind(object, function); }
  explicit FastDelegate0(R (*function)()) {
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void*, const detail::FunctionBytes& f) { return f.As<R (*)()>()(); };
  }

  template <class X, class Y>
  void Bind(Y* object, R (X::*function)()) {
    using F = R (X::*)();
    // The conversion to X* has to come before the type is lost, because the stub casts the void*
    // straight back to X*. If X is a base 8 bytes into Y, an object at 0x1000 is stored as 0x1008,
    // the address the method expects.
    this->m_object = static_cast<X*>(object);
    this->m_function = detail::FunctionBytes::From(function);
    // The lambda captures nothing, so it converts to a plain function pointer; X and F are fixed
    // in its code and need no storage.
    this->m_stub = [](void* o, const detail::FunctionBytes& f) { return (static_cast<X*>(o)->*f.As<F>())(); };
  }
  template <class X, class Y>
  void Bind(const Y* object, R (X::*function)() const) {
    using F = R (X::*)() const;
    this->m_object = const_cast<X*>(static_cast<const X*>(object));
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void* o, const detail::FunctionBytes& f) { return (static_cast<const X*>(o)->*f.As<F>())(); };
  }

  // Calls the stub without testing it, so the caller checks for an empty delegate first.
  R operator()() const { return this->m_stub(this->m_object, this->m_function); }
};

template <class P1, class R = bool>
class FastDelegate1 : public detail::DelegateBase<R (*)(void*, const detail::FunctionBytes&, P1)> {
 public:
  FastDelegate1() = default;
  template <class X, class Y>
  FastDelegate1(Y* object, R (X::*function)(P1)) { Bind(object, function); }
  template <class X, class Y>
  FastDelegate1(const Y* object, R (X::*function)(P1) const) { Bind(object, function); }
  explicit FastDelegate1(R (*function)(P1)) {
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void*, const detail::FunctionBytes& f, P1 a) {
      // The cast keeps the argument's kind: a T& stays an lvalue and a T&& is passed on as an
      // rvalue, although the named parameter itself is an lvalue.
      return f.As<R (*)(P1)>()(static_cast<P1>(a));
    };
  }

  template <class X, class Y>
  void Bind(Y* object, R (X::*function)(P1)) {
    using F = R (X::*)(P1);
    this->m_object = static_cast<X*>(object);
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void* o, const detail::FunctionBytes& f, P1 a) {
      return (static_cast<X*>(o)->*f.As<F>())(static_cast<P1>(a));
    };
  }
  template <class X, class Y>
  void Bind(const Y* object, R (X::*function)(P1) const) {
    using F = R (X::*)(P1) const;
    // const_cast is needed only to fit the void* field. The stub casts to const X*, so the object
    // is still reached as const.
    this->m_object = const_cast<X*>(static_cast<const X*>(object));
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void* o, const detail::FunctionBytes& f, P1 a) {
      return (static_cast<const X*>(o)->*f.As<F>())(static_cast<P1>(a));
    };
  }

  // An argument declared by value is copied into the stub and again into the target, so a
  // move-only type has to be declared as a reference.
  R operator()(P1 a) const { return this->m_stub(this->m_object, this->m_function, static_cast<P1>(a)); }
};

template <class P1, class P2, class R = bool>
class FastDelegate2 : public detail::DelegateBase<R (*)(void*, const detail::FunctionBytes&, P1, P2)> {
 public:
  FastDelegate2() = default;
  template <class X, class Y>
  FastDelegate2(Y* object, R (X::*function)(P1, P2)) { Bind(object, function); }
  template <class X, class Y>
  FastDelegate2(const Y* object, R (X::*function)(P1, P2) const) { Bind(object, function); }
  // Explicit, so a bare function is not turned into a delegate unasked. The object stays null and
  // the function bytes alone tell such delegates apart.
  explicit FastDelegate2(R (*function)(P1, P2)) {
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void*, const detail::FunctionBytes& f, P1 a, P2 b) {
      return f.As<R (*)(P1, P2)>()(static_cast<P1>(a), static_cast<P2>(b));
    };
  }

  template <class X, class Y>
  void Bind(Y* object, R (X::*function)(P1, P2)) {
    using F = R (X::*)(P1, P2);
    this->m_object = static_cast<X*>(object);
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void* o, const detail::FunctionBytes& f, P1 a, P2 b) {
      return (static_cast<X*>(o)->*f.As<F>())(static_cast<P1>(a), static_cast<P2>(b));
    };
  }
  template <class X, class Y>
  void Bind(const Y* object, R (X::*function)(P1, P2) const) {
    using F = R (X::*)(P1, P2) const;
    // A non-const object may also bind a const method through this overload; the reverse, a
    // non-const method on a const object, does not compile.
    this->m_object = const_cast<X*>(static_cast<const X*>(object));
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void* o, const detail::FunctionBytes& f, P1 a, P2 b) {
      return (static_cast<const X*>(o)->*f.As<F>())(static_cast<P1>(a), static_cast<P2>(b));
    };
  }

  R operator()(P1 a, P2 b) const {
    return this->m_stub(this->m_object, this->m_function, static_cast<P1>(a), static_cast<P2>(b));
  }
};

// Binds member functions only; unlike the smaller arities it has no constructor for a plain
// function.
template <class P1, class P2, class P3, class R = bool>
class FastDelegate3 : public detail::DelegateBase<R (*)(void*, const detail::FunctionBytes&, P1, P2, P3)> {
 public:
  FastDelegate3() = default;
  template <class X, class Y>
  FastDelegate3(Y* object, R (X::*function)(P1, P2, P3)) { Bind(object, function); }
  template <class X, class Y>
  FastDelegate3(const Y* object, R (X::*function)(P1, P2, P3) const) { Bind(object, function); }

  template <class X, class Y>
  void Bind(Y* object, R (X::*function)(P1, P2, P3)) {
    using F = R (X::*)(P1, P2, P3);
    this->m_object = static_cast<X*>(object);
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void* o, const detail::FunctionBytes& f, P1 a, P2 b, P3 c) {
      return (static_cast<X*>(o)->*f.As<F>())(static_cast<P1>(a), static_cast<P2>(b), static_cast<P3>(c));
    };
  }
  template <class X, class Y>
  void Bind(const Y* object, R (X::*function)(P1, P2, P3) const) {
    using F = R (X::*)(P1, P2, P3) const;
    this->m_object = const_cast<X*>(static_cast<const X*>(object));
    this->m_function = detail::FunctionBytes::From(function);
    this->m_stub = [](void* o, const detail::FunctionBytes& f, P1 a, P2 b, P3 c) {
      return (static_cast<const X*>(o)->*f.As<F>())(static_cast<P1>(a), static_cast<P2>(b), static_cast<P3>(c));
    };
  }

  // As in the other arities, the delegate must not be empty here.
  R operator()(P1 a, P2 b, P3 c) const {
    return this->m_stub(this->m_object, this->m_function, static_cast<P1>(a), static_cast<P2>(b), static_cast<P3>(c));
  }
};

// MakeDelegate(object, &Class::Method) deduces the delegate type.
template <class X, class Y, class R>
FastDelegate0<R> MakeDelegate(Y* object, R (X::*function)()) { return FastDelegate0<R>(object, function); }
template <class X, class Y, class R>
FastDelegate0<R> MakeDelegate(const Y* object, R (X::*function)() const) { return FastDelegate0<R>(object, function); }
// P1 is deduced exactly as the method declares it, references included, so a method taking const
// T& gives FastDelegate1<const T&, R>.
template <class X, class Y, class P1, class R>
FastDelegate1<P1, R> MakeDelegate(Y* object, R (X::*function)(P1)) { return FastDelegate1<P1, R>(object, function); }
template <class X, class Y, class P1, class R>
FastDelegate1<P1, R> MakeDelegate(const Y* object, R (X::*function)(P1) const) { return FastDelegate1<P1, R>(object, function); }
template <class X, class Y, class P1, class P2, class R>
FastDelegate2<P1, P2, R> MakeDelegate(Y* object, R (X::*function)(P1, P2)) { return FastDelegate2<P1, P2, R>(object, function); }
template <class X, class Y, class P1, class P2, class R>
FastDelegate2<P1, P2, R> MakeDelegate(const Y* object, R (X::*function)(P1, P2) const) { return FastDelegate2<P1, P2, R>(object, function); }

}  // namespace fastdelegate
