#pragma once
// The prototype of a non-static array member of a built-in type: every shader
// instance gets its own array member, named "PrototypeMemberValueArray" and
// the prototype's key text. It gives its key back like the other kinds.

#include <Orvex/Effects/IPrototypeMember.h>
#include <Orvex/Effects/IReferencePrototypeMember.h>
#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/PrototypeValue.h>

namespace Orvex {
namespace Effects {

class PrototypeMemberValueArray final
    : public PrototypeValue<IPrototypeMember, MemberValueArraySeparate, IReferencePrototypeMember> {
 public:
  PrototypeMemberValueArray() : PrototypeValue("PrototypeMemberValueArray", "Constructor") {}

  // Stores both; the key comes from the manager. Always true.
  bool Init(IMgrEffects* manager, const VariableDeclaration* declaration) {
    _Init(manager, declaration, "PrototypeMemberValueArray");
    return true;
  }

  IMember* CreateMember(IShader*, Result* result) override { return _CreateObject(result); }
  // The record of the class record\'s graph: the one held, or a new one.
  IReferencePrototypeMember* CreateReference(ReferencePrototypeShader* reference) override;
};

}  // namespace Effects
}  // namespace Orvex
