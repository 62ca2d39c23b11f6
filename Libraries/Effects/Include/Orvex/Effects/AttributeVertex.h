#pragma once
// The attributes of the generated vertex shader: the position (written to
// the API's position and to the world-space position varying), the normal
// (a transformed varying) and the coordinates that a graph's shaders read,
// passed on unchanged or transformed as normals or tangents.

#include <string>

#include <Orvex/Effects/IAttributeVertex.h>

namespace Orvex {
namespace Effects {

class Expression;

// Names, type and cached location shared by the three attribute classes.
class AttributeVertexBase : public IAttributeVertex {
 public:
  // "varying T <varying>;".
  bool CollectDeclarationsRay(Module* module) override;
  bool CacheQVLocation(IQVProgram* program) override;
  TypeSpecifier GetType() override { return _eType; }
  std::string GetName() override { return _sName; }
  std::string GetNameAttribute() override { return _sNameAttribute; }
  std::string GetNameVarying() override { return _sNameVarying; }
  int GetQVLocation() const override { return _iLocation; }

 protected:
  // The varying is named like the attribute, the vertex input "a_" + name.
  void _SetNames(TypeSpecifier type, const std::string& name);
  // "attribute T a_N;" and "<storage> <type> <varying>;".
  bool _DeclareVertex(Module* module, StorageQualifier storage, TypeSpecifier type, const std::string& varying);
  // "<varying> = <value>;" in the body.
  static void _Assign(Module* module, CompoundStatement* body, const std::string& varying, Expression* value);

  TypeSpecifier _eType = kType_Void;
  std::string _sName;
  std::string _sNameVarying;
  std::string _sNameAttribute;
  int _iLocation = -1;
};

// Writes the API's position and the world-space position from a_<name>.
class AttributeVertexPosition : public AttributeVertexBase {
 public:
  // The varying written is always "Position_WorldSpace".
  static constexpr const char* kVaryingWorld = "Position_WorldSpace";

  bool Init(TypeSpecifier type, const std::string& name) { return _SetNames(type, name), true; }
  bool CollectDeclarationsVertex(Module* module) override;
  bool CollectTransformation(Module* module, CompoundStatement* body) override;
  // "varying vec4 Position_WorldSpace;" whatever the attribute's names.
  bool CollectDeclarationsRay(Module* module) override;
  AttributeSemantic GetSemantic() override { return kSemantic_Position; }
};

// Passes the normal on as a transformed varying.
class AttributeVertexNormal : public AttributeVertexBase {
 public:
  bool Init(TypeSpecifier type, const std::string& name) { return _SetNames(type, name), true; }
  bool CollectDeclarationsVertex(Module* module) override;
  bool CollectTransformation(Module* module, CompoundStatement* body) override;
  AttributeSemantic GetSemantic() override { return kSemantic_Normal; }
};

// A coordinate a graph reads: passed on as it is, or multiplied by the
// primitive's normal or tangent matrix.
class AttributeVertexCoord : public AttributeVertexBase {
 public:
  bool Init(TypeSpecifier type, const std::string& name, TransformationCoord transformation) {
    _SetNames(type, name);
    _eTransformation = transformation;
    return true;
  }
  bool CollectDeclarationsVertex(Module* module) override;
  bool CollectTransformation(Module* module, CompoundStatement* body) override;
  AttributeSemantic GetSemantic() override { return kSemantic_Coord; }
  TransformationCoord GetTransformation() const { return _eTransformation; }

 private:
  TransformationCoord _eTransformation = kTransformation_Coord;
};

}  // namespace Effects
}  // namespace Orvex
