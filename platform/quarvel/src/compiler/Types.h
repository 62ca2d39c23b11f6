// Value types of the shading language: scalars, vectors, matrices, samplers,
// primitives, structs and one-dimensional arrays of these, with their packed
// sizes in storage.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarvel::compiler {

enum class BaseType { Void, Bool, Int, Float, Matrix, Sampler2D, Sampler3D, SamplerCube, Primitive, Struct };

struct StructInfo;

struct Type {
  BaseType base = BaseType::Void;
  int size = 1;                         // components of a vector (1 for scalars), columns of a matrix
  const StructInfo* structure = nullptr;  // for BaseType::Struct
  int arrayLength = 0;                  // 0: not an array

  static Type Scalar(BaseType base) { return Type{base, 1, nullptr, 0}; }
  static Type Vector(BaseType base, int size) { return Type{base, size, nullptr, 0}; }
  static Type Mat(int size) { return Type{BaseType::Matrix, size, nullptr, 0}; }

  bool IsArray() const { return arrayLength > 0; }
  bool IsScalar() const { return !IsArray() && size == 1 && (base == BaseType::Bool || base == BaseType::Int || base == BaseType::Float); }
  bool IsVector() const { return !IsArray() && size > 1 && (base == BaseType::Bool || base == BaseType::Int || base == BaseType::Float); }
  bool IsMatrix() const { return !IsArray() && base == BaseType::Matrix; }
  bool IsNumeric() const { return !IsArray() && (base == BaseType::Int || base == BaseType::Float || base == BaseType::Matrix); }
  bool IsSampler() const { return base == BaseType::Sampler2D || base == BaseType::Sampler3D || base == BaseType::SamplerCube; }
  bool IsVoid() const { return base == BaseType::Void; }
  // The scalar kind of one component: Float for matrices.
  BaseType ComponentBase() const { return base == BaseType::Matrix ? BaseType::Float : base; }
  // Scalar components of one element (vectors, matrices; 1 for scalars).
  int Components() const { return base == BaseType::Matrix ? size * size : size; }
  Type Element() const {
    Type element = *this;
    element.arrayLength = 0;
    return element;
  }
  Type WithBase(BaseType newBase) const { return Type{newBase, size, nullptr, 0}; }
};

struct Member {
  std::string name;
  Type type;
};

struct StructInfo {
  std::string name;
  std::vector<Member> members;
  bool block = false;  // a uniform block
};

bool operator==(const Type& a, const Type& b);
inline bool operator!=(const Type& a, const Type& b) { return !(a == b); }

// "vec3", "mat4", "Light", "float[4]".
std::string TypeName(const Type& type);
// The built-in type of a name ("ivec2"), or nothing.
std::optional<Type> BuiltinTypeNamed(const std::string& name);
// Bytes the type takes in storage, packed (vec3 = 12, mat3 = 36).
long long SizeInBytes(const Type& type);
// Whether a value of type from converts implicitly to type to (same type,
// int to float, ivecN to vecN).
bool ConvertsImplicitly(const Type& from, const Type& to);

}  // namespace quarvel::compiler
