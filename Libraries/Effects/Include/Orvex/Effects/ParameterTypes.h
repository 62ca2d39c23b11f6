#pragma once
// Names shared by the parameter, value and storage interfaces: the value
// types of the typed Set and Get families and the classes those interfaces
// mention only by pointer.

#include <quarvel/quarvel.h>

#include <Orvex/FastDelegate.h>
#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
class IQVPrimitive;
class IQVProgram;
class Result;

namespace Effects {

class CompoundStatement;
class FunctionSelection;
class IGraph;
class IMgrEffects;
class IReferenceParameter;
class IReferencePrototypeParameter;
class IShader;
class Module;
class ReferencePrototypeShader;
class Visitor;

// The value-type name of the API's texture handle.
using QVtexture = _QVtexture*;

// The delegate a parameter or access hands each rewriting visitor to: the
// node kind the visitor reacts to and the visitor; the caller runs it over
// the class code.
using ApplyVisitorDelegate = fastdelegate::FastDelegate2<Class, Visitor*, bool>;

// A method called on a named object or an element of one in a class's
// code, as the instance module's rewrites meet it; inLoop tells that it
// lies in a for statement, whose body an interface array's rewrite may
// repeat for each bound shader or drop.
struct InputCall {
  const FunctionSelection* selection;
  bool inLoop;
};

// The thirteen value types that have values, storages and typed Set/Get
// operations, in the type order of the typed families (the shader pointer,
// which comes first, is spelled out where it is used). X(T, P): the element
// type and the form in which one element is passed to Set.
#define ORVEX_EFFECTS_VALUE_TYPES(X) \
  X(QVprimitive, QVprimitive)        \
  X(QVtexture, QVtexture)            \
  X(Matrix44f, const Matrix44f&)     \
  X(Matrix33f, const Matrix33f&)     \
  X(Vector4f, const Vector4f&)       \
  X(Vector3f, const Vector3f&)       \
  X(Vector2f, const Vector2f&)       \
  X(float, float)                    \
  X(Vector4i, const Vector4i&)       \
  X(Vector3i, const Vector3i&)       \
  X(Vector2i, const Vector2i&)       \
  X(int, int)                        \
  X(bool, bool)

}  // namespace Effects
}  // namespace Orvex
