#pragma once
// A single class member of one shader instance: a global variable under the
// member's mangled name, assigned from the declaration's initializer in the
// instance's generated constructor. A const member is declared
// "mutable uniform".

#include <string>

#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/Key.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class IAccess;
class VariableDeclaration;

class MemberValueSingleSeparate : public IMember {
 public:
  MemberValueSingleSeparate() = default;
  ~MemberValueSingleSeparate() override;
  MemberValueSingleSeparate(const MemberValueSingleSeparate&) = delete;
  MemberValueSingleSeparate& operator=(const MemberValueSingleSeparate&) = delete;

  // Takes a key from the manager; the mangled name is name followed by the
  // key's text. False without a manager or a declaration. The result is not
  // used.
  bool Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& name, Result* result);
  // Deletes the access, gives the key back and forgets manager and
  // declaration; the mangled name becomes "Shutdown".
  void Shutdown();

  // A member has no length to tell: both answer true and keep nothing.
  bool AddListenerChangeLength(Listener&) override { return true; }
  bool RemoveListenerChangeLength(Listener&) override { return true; }
  IReferenceMember* CreateReference(IGraph* graph) override;
  bool DestroyReference(IReferenceMember* reference) override;
  // "<mangled> = <initializer>;" when the declaration has an initializer.
  bool CollectConstructor(CompoundStatement* body) override;
  bool CollectShader(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) override;
  // References to the class-code name read the mangled name.
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;
  std::string GetType() override;
  std::string GetName() override;
  bool IsArray() const override { return false; }
  int GetLength() const override { return 1; }
  // True exactly for 1; nothing changes.
  bool SetLength(int length) override { return length == 1; }
  bool IsResizable() const override { return false; }

  std::string GetNameMangled() const { return _sNameMangled; }

 private:
  // Asserts "_pAccess != NULL" and answers whether there is one.
  bool _HasAccess() const;

  IMgrEffects* _pMgrEffects = nullptr;
  const VariableDeclaration* _pDecl = nullptr;
  Key _key;
  std::string _sNameMangled = "Constructed";
  IAccess* _pAccess = nullptr;
};

// The storage kind of a member's access: 2 (mutable uniform) for a const
// member, 0 (no qualifier) otherwise.
int MemberStorageKind(const VariableDeclaration* decl);

}  // namespace Effects
}  // namespace Orvex
