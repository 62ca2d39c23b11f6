/*
 * Reads a member's type, name and initializer from its declaration for the member classes, which
 * may still ask after Shutdown has dropped that declaration. A null declaration therefore yields
 * void, an empty name or null, as does one that lacks the part.
 */
#include "Parameters/MemberDeclaration.h"

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>

namespace Orvex {
namespace Effects {

TypeSpecifier MemberTypeSpecifier(const VariableDeclaration* decl) {
  return decl != nullptr && decl->GetType() != nullptr ? decl->GetType()->GetTypeSpecifier() : kType_Void;
}

std::string MemberType(const VariableDeclaration* decl) { return TypeSpecifierToString(MemberTypeSpecifier(decl)); }

std::string MemberName(const VariableDeclaration* decl) {
  return decl != nullptr && decl->GetIdentifier() != nullptr ? decl->GetIdentifier()->GetString() : std::string();
}

const Expression* MemberInitializer(const VariableDeclaration* decl) {
  return decl != nullptr ? decl->GetInitializer() : nullptr;
}

}  // namespace Effects
}  // namespace Orvex
