#pragma once
// The class-level description of a member; it creates the member of each
// shader instance and the per-graph record of the member.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class IMember;
class IReferencePrototypeMember;

class IPrototypeMember {
 public:
  virtual ~IPrototypeMember() = default;
  virtual TypeSpecifier GetType() = 0;
  virtual std::string GetName() const = 0;
  virtual const std::string& GetNameMangled() const = 0;
  // Null on failure; the half-built member is destroyed.
  virtual IMember* CreateMember(IShader* shader, Result* result) = 0;
  virtual IReferencePrototypeMember* CreateReference(ReferencePrototypeShader* reference) = 0;
  virtual bool DestroyReference(IReferencePrototypeMember* reference) = 0;
};

}  // namespace Effects
}  // namespace Orvex
