#pragma once
// The generated vertex shader of one surface effect: the built-in position
// and normal attributes plus one coordinate attribute per coordinate the
// effect's graph reads, each counted by its acquisitions. Compile prints the
// module of their declarations and statements and hands it to the API
// vertex shader; after each link of the program the attributes keep their
// input locations.

#include <map>
#include <string>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {

class IQVProgram;
class IQVShader;

namespace Effects {

class IAttributeVertex;
class IMgrEffects;

class ShaderVertex {
 public:
  using VisitorAttribute = IEffect::VisitorAttribute;

  ShaderVertex() = default;
  ~ShaderVertex();
  ShaderVertex(const ShaderVertex&) = delete;
  ShaderVertex& operator=(const ShaderVertex&) = delete;

  // Makes the API vertex shader and the Position and Normal attributes;
  // false when the context gives no shader.
  bool Init(IMgrEffects* manager, IQVProgram* program);
  // Deletes the attributes and the API shader; harmless twice.
  void Shutdown();
  // Names the API shader; false without one.
  bool SetName(const std::string& name);

  // Acquires a coordinate attribute. A name held already is counted once
  // more when it is a coordinate of the same type and transformation;
  // another type, semantic or transformation is refused.
  bool AcquireAttribute(TypeSpecifier type, const std::string& name, TransformationCoord transformation);
  // Gives one acquisition back; the last one removes the attribute. An
  // unknown name is fine.
  bool ReleaseAttribute(const std::string& name);
  // Every attribute in name order; stops at the first false.
  bool VisitAttributes(VisitorAttribute& visitor);
  // The program's link listener: every attribute keeps its location in
  // name order; false at the first the program does not have.
  bool OnProgramChange(IQVProgram* program);

  // Generates the source and compiles it. A print failure goes to the
  // manager's installed Result; a refusal of the API is printed to the
  // console and added to the installed Result.
  bool Compile();
  bool IsCompiled() const { return _bCompiled; }
  IQVShader* GetQVShader() const { return _pShader; }
  // The text of the last Compile that printed.
  const std::string& GetText() const { return _sText; }
  // The acquisitions of an attribute (0 for an unknown name).
  int GetCountAcquisitions(const std::string& name) const;

 private:
  struct Held {
    IAttributeVertex* attribute = nullptr;
    int count = 0;
  };
  void _Enter(const std::string& name, IAttributeVertex* attribute);

  IMgrEffects* _pMgrEffects = nullptr;
  IQVShader* _pShader = nullptr;
  bool _bCompiled = false;
  std::map<std::string, Held> _mapAttributes;
  std::string _sText;
};

}  // namespace Effects
}  // namespace Orvex
