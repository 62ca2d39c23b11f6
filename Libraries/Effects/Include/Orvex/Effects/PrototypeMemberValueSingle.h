#pragma once
// The prototype of a non-static member of a built-in type that is not an
// array: every shader instance gets its own member, named
// "PrototypeMemberValueSingle" and the prototype's key text.

#include <Orvex/Effects/IPrototypeMember.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IReferencePrototypeMember.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>
#include <Orvex/Effects/PrototypeValue.h>

namespace Orvex {
namespace Effects {

class PrototypeMemberValueSingle final
    : public PrototypeValue<IPrototypeMember, MemberValueSingleSeparate, IReferencePrototypeMember> {
 public:
  PrototypeMemberValueSingle() : PrototypeValue("PrototypeMemberValueSingle", "uninitialized") {}

  // Stores both; the key comes from the manager. Always true.
  bool Init(IPrototypeShader* owner, const VariableDeclaration* declaration) {
    _Init(owner != nullptr ? owner->GetMgrEffects() : nullptr, declaration, "PrototypeMemberValueSingle");
    return true;
  }

  IMember* CreateMember(IShader*, Result* result) override { return _CreateObject(result); }
  // The record of the class record\'s graph: the one held, or a new one.
  IReferencePrototypeMember* CreateReference(ReferencePrototypeShader* reference) override;
};

}  // namespace Effects
}  // namespace Orvex
