#pragma once
// The renaming of plain calls that static code and instance code share.

#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/String.h>

#include <map>
#include <string>

namespace Orvex {
namespace Effects {

// Gives a call whose name the table holds the table's name for it. A
// constructor call (no name) and a method called on an object (the call is
// the method part of a function selection) are left alone. Always true.
inline bool RenameCallByTable(FunctionCall* call, TIParentSyntax<Expression>* parent,
                              const std::map<std::string, std::string>& table) {
  if (call->GetName() == nullptr) return true;
  const Syntax* holder = parent != nullptr ? parent->GetParent() : nullptr;
  if (holder != nullptr && holder->GetClass() == kClass_FunctionSelection) return true;
  auto found = table.find(call->GetName()->GetString());
  if (found != table.end()) call->SetName(call->GetModule()->CreateString(found->second.c_str()));
  return true;
}

}  // namespace Effects
}  // namespace Orvex
