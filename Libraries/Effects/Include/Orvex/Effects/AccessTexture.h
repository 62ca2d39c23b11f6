#pragma once
// The access of a float or float-vector array held in a 2-D texture, one
// texel per element in row order: a sampler2D uniform under the mangled name
// and int uniforms with the texture's width and height (the mangled name
// followed by "Width" and "Height"). name[i] in class code becomes
//   texture2D(mangled, vec2((float(i % W) + 0.5) / float(W),
//                           (float(i / W) + 0.5) / float(H)))
// narrowed to the element's channels (.x, .xy, .xyz, nothing for four).

#include <string>

#include <Orvex/Effects/IAccess.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class Expression;
class Subscript;
template <typename T>
class TIParentSyntax;

class AccessTexture : public IAccess {
 public:
  bool Init(TypeSpecifier type, const std::string& name, const std::string& mangledName, int length);

  bool CollectDeclaration(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) const override;
  // Fails for an element type of a channel count outside 1 to 4.
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;

 private:
  bool _Replace(Subscript* subscript, TIParentSyntax<Expression>* parent);

  TypeSpecifier _eType = kType_Void;
  std::string _sName;
  std::string _sNameMangled;
  int _iLength = 0;
};

}  // namespace Effects
}  // namespace Orvex
