#pragma once
// What members read of their class declaration.

#include <string>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class Expression;
class IGraph;
class VariableDeclaration;

// The declared element type; void without a declaration.
TypeSpecifier MemberTypeSpecifier(const VariableDeclaration* decl);
// The shading-language name of the declared element type.
std::string MemberType(const VariableDeclaration* decl);
// The class-code name; empty without a declaration.
std::string MemberName(const VariableDeclaration* decl);
// The declaration's initializer; null without one or without a declaration.
const Expression* MemberInitializer(const VariableDeclaration* decl);

// A new record of the member bound to the graph; null (the record deleted)
// when it cannot be bound.
template <class Record, class Member>
Record* NewMemberRecord(IGraph* graph, Member* member) {
  auto* record = new Record();
  if (record->Init(graph, member)) return record;
  delete record;
  return nullptr;
}

}  // namespace Effects
}  // namespace Orvex
