#pragma once
// The access of a single class member: one global variable under the mangled
// name, whose references in class code are renamed in place.

#include <string>

#include <Orvex/Effects/IAccess.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class Expression;
class Variable;
template <typename T>
class TIParentSyntax;

class AccessVariableSeparate : public IAccess {
 public:
  // storageKind: 0 no qualifier, 1 uniform, 2 mutable uniform. The
  // initializer belongs to class code and is cloned into the module.
  bool Init(TypeSpecifier type, const std::string& name, const std::string& mangledName, int storageKind,
            const Expression* initializer);

  bool CollectDeclaration(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) const override;
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;

 private:
  bool _Rename(Variable* variable, TIParentSyntax<Expression>* parent);

  TypeSpecifier _eType = kType_Void;
  std::string _sName;
  std::string _sNameMangled;
  int _iStorageKind = 0;
  const Expression* _pInitializer = nullptr;
};

// The storage qualifier of a storage kind: uniform for 1, mutable uniform
// for 2, none otherwise.
StorageQualifier StorageQualifierOfKind(int storageKind);

}  // namespace Effects
}  // namespace Orvex
