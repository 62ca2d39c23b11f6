#pragma once
// One per-vertex attribute of a surface effect's generated vertex shader:
// the vertex input "a_<name>" that the mesh primitives bind, the statements
// that pass it on, and the varying that the ray shaders read.

#include <string>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {

class IQVProgram;

namespace Effects {

class CompoundStatement;
class Module;

enum AttributeSemantic : int32_t {
  kSemantic_Position = 0,
  kSemantic_Normal = 1,
  kSemantic_Coord = 2,
};

class IAttributeVertex {
 public:
  virtual ~IAttributeVertex() = default;
  // Declares the vertex input and the varying in the vertex shader.
  virtual bool CollectDeclarationsVertex(Module* module) = 0;
  // Adds the statements that write the varying to the vertex shader's main.
  virtual bool CollectTransformation(Module* module, CompoundStatement* body) = 0;
  // Declares the varying in a ray-side module.
  virtual bool CollectDeclarationsRay(Module* module) = 0;
  // Looks the vertex input up in a linked program and keeps its location;
  // false when the program does not have it.
  virtual bool CacheQVLocation(IQVProgram* program) = 0;
  virtual AttributeSemantic GetSemantic() = 0;
  virtual TypeSpecifier GetType() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetNameAttribute() = 0;
  virtual std::string GetNameVarying() = 0;
  // -1 until a program was linked.
  virtual int GetQVLocation() const = 0;
};

}  // namespace Effects
}  // namespace Orvex
