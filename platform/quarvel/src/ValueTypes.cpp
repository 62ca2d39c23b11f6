// The language's own value types as the uniform calls see them.
#include "Declarations.h"

#include <array>

namespace quarvel {
namespace {

// Type names are looked up in one constant table that gives each its family, component count and
// byte size. Uniform calls are matched against the first two, and the last sets the spacing of
// stored array elements.
struct TypeRow {
  const char* name;
  ValueType type;
};

using Family = ValueType::Family;
// Numeric types take 4 bytes per component, so mat3 is 9 components in 36 bytes. Samplers are one
// component of 8 bytes, the width in which texture ids are stored.
constexpr std::array<TypeRow, 20> kTypes = {{
    {"void", {Family::Other, 0, 0}},
    {"float", {Family::Float, 1, 4}},
    {"vec2", {Family::Float, 2, 8}},
    {"vec3", {Family::Float, 3, 12}},
    {"vec4", {Family::Float, 4, 16}},
    {"int", {Family::Int, 1, 4}},
    {"ivec2", {Family::Int, 2, 8}},
    {"ivec3", {Family::Int, 3, 12}},
    {"ivec4", {Family::Int, 4, 16}},
    {"bool", {Family::Bool, 1, 4}},
    {"bvec2", {Family::Bool, 2, 8}},
    {"bvec3", {Family::Bool, 3, 12}},
    {"bvec4", {Family::Bool, 4, 16}},
    {"mat2", {Family::Matrix, 4, 16}},
    {"mat3", {Family::Matrix, 9, 36}},
    {"mat4", {Family::Matrix, 16, 64}},
    {"sampler2D", {Family::Texture, 1, 8}},
    {"sampler3D", {Family::Texture, 1, 8}},
    {"samplerCube", {Family::Texture, 1, 8}},
    {"primitive", {Family::Primitive, 1, 4}},
}};

const TypeRow* Find(const std::string& name) {
  for (const TypeRow& row : kTypes)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

// An unknown name yields a default ValueType; IsBuiltinType tells it from "void", which has a row.
ValueType ValueTypeOf(const std::string& typeName) {
  const TypeRow* row = Find(typeName);
  return row ? row->type : ValueType();
}

bool IsBuiltinType(const std::string& typeName) { return Find(typeName) != nullptr; }

}  // namespace quarvel
