// What a compiled shader declares at its top level, and the value types of
// the shading language as the uniform calls see them.
#pragma once

#include <string>
#include <vector>

namespace quarvel {

// The family a uniform call must match and the size of one element.
struct ValueType {
  enum class Family { Float, Int, Bool, Matrix, Texture, Primitive, Other };
  Family family = Family::Other;
  int components = 0;    // floats or ints per element (9 and 16 for the matrices)
  int elementBytes = 0;  // bytes one stored element takes
};

// ValueType of a type name ("vec3", "sampler2D", ...); Family::Other for
// struct and unknown names.
ValueType ValueTypeOf(const std::string& typeName);
// Whether the name is one of the language's own type names.
bool IsBuiltinType(const std::string& typeName);

struct Declaration {
  std::string qualifier;  // "uniform", "attribute", "transformed varying", ... ("" for none)
  std::string typeName;
  std::string name;
  int arraySize = 1;      // 1 for a plain value; the length of an array
  int line = 0;
};

struct BlockDeclaration {
  std::string name;
  std::vector<Declaration> members;
  int sizeInBytes = 0;  // members packed one after the other
};

struct DeclarationSet {
  std::vector<Declaration> uniforms;
  std::vector<BlockDeclaration> blocks;
  std::vector<Declaration> attributes;
  std::vector<Declaration> others;  // varyings, ray attributes, inputs, globals
  std::vector<std::string> structs;
  std::vector<std::string> prototypes;
  std::vector<std::string> functions;  // defined
};

}  // namespace quarvel
