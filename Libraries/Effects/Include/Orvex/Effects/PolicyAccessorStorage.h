#pragma once
// The four accessor layers of a single-value parameter. Each forwards one
// family of the typed Set and Get operations to the parameter's storage,
// which answers false for every type but its own; the forms without index
// address element 0. The top of the stack is the parameter the prototypes
// create.

#include <Orvex/Effects/FacadeParameterValueSingle.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/ParameterValueSingleStorageSeparate.h>

namespace Orvex {
namespace Effects {

#define ORVEX_EFFECTS_ACCESSOR_OFFSET(T, P)                                    \
  bool Set(P value, int index) override {                                      \
    return this->_pStorage != nullptr && this->_pStorage->Set(value, index);   \
  }                                                                            \
  bool Get(T& out, int index) override {                                       \
    return this->_pStorage != nullptr && this->_pStorage->Get(out, index);     \
  }
#define ORVEX_EFFECTS_ACCESSOR_FIRST(T, P)                                     \
  bool Set(P value) override { return this->Set(value, 0); }                   \
  bool Get(T& out) override { return this->Get(out, 0); }

// Vectors and matrices, with an index.
template <class Base>
class PolicyAccessorReferenceOffsetStorage : public Base {
 public:
  using Base::Get;
  using Base::Set;
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Vector2i, const Vector2i&)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Vector3i, const Vector3i&)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Vector4i, const Vector4i&)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Vector2f, const Vector2f&)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Vector3f, const Vector3f&)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Vector4f, const Vector4f&)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Matrix33f, const Matrix33f&)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(Matrix44f, const Matrix44f&)
};

// Vectors and matrices, element 0.
template <class Base>
class PolicyAccessorReferenceStorage : public Base {
 public:
  using Base::Get;
  using Base::Set;
  ORVEX_EFFECTS_ACCESSOR_FIRST(Vector2i, const Vector2i&)
  ORVEX_EFFECTS_ACCESSOR_FIRST(Vector3i, const Vector3i&)
  ORVEX_EFFECTS_ACCESSOR_FIRST(Vector4i, const Vector4i&)
  ORVEX_EFFECTS_ACCESSOR_FIRST(Vector2f, const Vector2f&)
  ORVEX_EFFECTS_ACCESSOR_FIRST(Vector3f, const Vector3f&)
  ORVEX_EFFECTS_ACCESSOR_FIRST(Vector4f, const Vector4f&)
  ORVEX_EFFECTS_ACCESSOR_FIRST(Matrix33f, const Matrix33f&)
  ORVEX_EFFECTS_ACCESSOR_FIRST(Matrix44f, const Matrix44f&)
};

// Scalars and handles, with an index.
template <class Base>
class PolicyAccessorValueOffsetStorage : public Base {
 public:
  using Base::Get;
  using Base::Set;
  ORVEX_EFFECTS_ACCESSOR_OFFSET(bool, bool)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(int, int)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(float, float)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(QVprimitive, QVprimitive)
  ORVEX_EFFECTS_ACCESSOR_OFFSET(QVtexture, QVtexture)
};

// Scalars and handles, element 0.
template <class Base>
class PolicyAccessorValueStorage : public Base {
 public:
  using Base::Get;
  using Base::Set;
  ORVEX_EFFECTS_ACCESSOR_FIRST(bool, bool)
  ORVEX_EFFECTS_ACCESSOR_FIRST(int, int)
  ORVEX_EFFECTS_ACCESSOR_FIRST(float, float)
  ORVEX_EFFECTS_ACCESSOR_FIRST(QVprimitive, QVprimitive)
  ORVEX_EFFECTS_ACCESSOR_FIRST(QVtexture, QVtexture)
};

#undef ORVEX_EFFECTS_ACCESSOR_OFFSET
#undef ORVEX_EFFECTS_ACCESSOR_FIRST

// The single-value parameter with separate storage, as the prototypes make it.
using ParameterValueSingleSeparate = PolicyAccessorValueStorage<PolicyAccessorValueOffsetStorage<
    PolicyAccessorReferenceStorage<PolicyAccessorReferenceOffsetStorage<
        FacadeParameterValueSingle<ParameterValueSingleStorageSeparate>>>>>;

}  // namespace Effects
}  // namespace Orvex
