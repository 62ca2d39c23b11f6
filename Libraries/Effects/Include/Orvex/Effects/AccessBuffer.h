#pragma once
// The access of an array whose elements live in an API buffer: a uniform
// block named by the mangled name whose one member "a" is declared with one
// element (the bound buffer holds them all). name[i] in class code becomes
// mangled.a[i] with a clone of the index.

#include <string>

#include <Orvex/Effects/IAccess.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class Expression;
class Subscript;
template <typename T>
class TIParentSyntax;

class AccessBuffer : public IAccess {
 public:
  bool Init(TypeSpecifier type, const std::string& name, const std::string& mangledName, int length);

  bool CollectDeclaration(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) const override;
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;

  // Keeps the new length; true.
  bool _OnChangeLength(int length);
  int GetLength() const { return _iLength; }

 private:
  bool _Replace(Subscript* subscript, TIParentSyntax<Expression>* parent);

  TypeSpecifier _eType = kType_Void;
  std::string _sName;
  std::string _sNameMangled;
  int _iLength = 0;
};

}  // namespace Effects
}  // namespace Orvex
