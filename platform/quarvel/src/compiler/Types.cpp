// Type names, sizes and the implicit conversions.
#include "compiler/Types.h"

#include <array>

namespace quarvel::compiler {
namespace {

struct NamedType {
  const char* name;
  Type type;
};

// The row count must match the array size: missing rows would hold null names, which
// BuiltinTypeNamed would compare with a string.
const std::array<NamedType, 20> kBuiltinTypes = {{
    {"void", Type::Scalar(BaseType::Void)},
    {"bool", Type::Scalar(BaseType::Bool)},
    {"int", Type::Scalar(BaseType::Int)},
    {"float", Type::Scalar(BaseType::Float)},
    {"vec2", Type::Vector(BaseType::Float, 2)},
    {"vec3", Type::Vector(BaseType::Float, 3)},
    {"vec4", Type::Vector(BaseType::Float, 4)},
    {"bvec2", Type::Vector(BaseType::Bool, 2)},
    {"bvec3", Type::Vector(BaseType::Bool, 3)},
    {"bvec4", Type::Vector(BaseType::Bool, 4)},
    {"ivec2", Type::Vector(BaseType::Int, 2)},
    {"ivec3", Type::Vector(BaseType::Int, 3)},
    {"ivec4", Type::Vector(BaseType::Int, 4)},
    {"mat2", Type::Mat(2)},
    {"mat3", Type::Mat(3)},
    {"mat4", Type::Mat(4)},
    {"sampler2D", Type::Scalar(BaseType::Sampler2D)},
    {"sampler3D", Type::Scalar(BaseType::Sampler3D)},
    {"samplerCube", Type::Scalar(BaseType::SamplerCube)},
    {"primitive", Type::Scalar(BaseType::Primitive)},
}};

}  // namespace

bool operator==(const Type& a, const Type& b) {
  // Structs are compared by the address of their StructInfo, so two separate ones differ even with
  // equal names and members.
  return a.base == b.base && a.size == b.size && a.structure == b.structure && a.arrayLength == b.arrayLength;
}

std::string TypeName(const Type& type) {
  std::string name;
  if (type.base == BaseType::Struct) {
    name = type.structure != nullptr ? type.structure->name : "struct";
  } else {
    // The table holds no arrays, so the length is dropped for the lookup and put back as a suffix:
    // float[4] is found as float, then gets "[4]".
    const Type element = type.Element();
    for (const NamedType& named : kBuiltinTypes)
      if (named.type == element) {
        name = named.name;
        break;
      }
  }
  if (type.IsArray()) name += "[" + std::to_string(type.arrayLength) + "]";
  return name;
}

std::optional<Type> BuiltinTypeNamed(const std::string& name) {
  for (const NamedType& named : kBuiltinTypes)
    if (name == named.name) return named.type;
  return std::nullopt;
}

long long SizeInBytes(const Type& type) {
  long long element = 0;
  switch (type.base) {
    case BaseType::Void: element = 0; break;
    case BaseType::Bool:
    case BaseType::Int:
    case BaseType::Float:
    // Each component takes 4 bytes, bools included: a bvec3 takes 12, and a mat3 has 3 * 3
    // components and takes 36.
    case BaseType::Matrix: element = 4LL * type.Components(); break;
    case BaseType::Sampler2D:
    case BaseType::Sampler3D:
    case BaseType::SamplerCube: element = 8; break;
    case BaseType::Primitive: element = 4; break;
    case BaseType::Struct:
      if (type.structure != nullptr)
        for (const Member& member : type.structure->members) element += SizeInBytes(member.type);
      break;
  }
  // The switch sized a single element; an array of 3 such structs takes 3 * 28 = 84 bytes.
  return type.IsArray() ? element * type.arrayLength : element;
}

bool ConvertsImplicitly(const Type& from, const Type& to) {
  if (from == to) return true;
  // Equal sizes are required, so ivec3 converts to vec3 but int does not. Arrays convert only to
  // an identical type, and float never converts to int.
  return !from.IsArray() && !to.IsArray() && from.base == BaseType::Int && to.base == BaseType::Float &&
         from.size == to.size;
}

}  // namespace quarvel::compiler
