#pragma once
// The constructor function of generated code: a void function without
// parameters whose body holds the constructor statements of every member,
// then of every parameter, each collection in its own order.

#include <map>
#include <string>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/Types.h>

namespace Orvex {
namespace Effects {

inline void AddConstructorFunction(Module* module, const std::string& name,
                                   const std::map<std::string, IMember*>& members,
                                   const std::map<std::string, IParameter*>& parameters) {
  CompoundStatement* body = module->CreateCompoundStatement();
  for (const auto& [memberName, member] : members) member->CollectConstructor(body);
  for (const auto& [parameterName, parameter] : parameters) parameter->CollectConstructor(body);
  FunctionPrototype* prototype = module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Void),
                                                                 module->CreateString(name.c_str()));
  module->AddFunctionDefinition(module->CreateFunctionDefinition(prototype, body));
}

}  // namespace Effects
}  // namespace Orvex
