#pragma once
// The access of an array held as one global array under the mangled name:
// subscripts of the name in class code are renamed in place. An empty or
// one-element array is declared with one element.

#include <string>

#include <Orvex/Effects/IAccess.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class Expression;
class Subscript;
template <typename T>
class TIParentSyntax;

class AccessSubscriptSeparate : public IAccess {
 public:
  // storageKind as for AccessVariableSeparate. An initializer together with
  // a storage kind other than 0 is an internal error: asserted, false.
  bool Init(TypeSpecifier type, const std::string& name, const std::string& mangledName, int length,
            int storageKind, const Expression* initializer);

  bool CollectDeclaration(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) const override;
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;

  // Keeps the new length for the next declaration; true.
  bool _OnChangeLength(int length);
  int GetLength() const { return _iLength; }

 private:
  bool _Rename(Subscript* subscript, TIParentSyntax<Expression>* parent);

  TypeSpecifier _eType = kType_Void;
  std::string _sName;
  std::string _sNameMangled;
  int _iLength = 0;
  int _iStorageKind = 0;
  const Expression* _pInitializer = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
