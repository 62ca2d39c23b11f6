#pragma once
// What the two interface-typed parameters share: the names their
// declarations and initializers give, messages into the effects manager's
// current Result, and the constructor calls of bound shaders.

#include <string>

#include <Orvex/Result.h>

namespace Orvex {
namespace Effects {

class CompoundStatement;
class FunctionCall;
class IMgrEffects;
class IShader;
class IGraph;
class VariableDeclaration;

// A new per-graph record of the parameter, or null (the record deleted)
// when its Init fails.
template <class Record, class Parameter>
Record* MakeRecord(IGraph* graph, Parameter* parameter) {
  auto* record = new Record();
  if (record->Init(graph, parameter)) return record;
  delete record;
  return nullptr;
}

// The name of the declaration's user type (the interface or class the input
// holds); empty when the declared type is not a named user type.
std::string DeclaredUserTypeName(const VariableDeclaration* declaration);

// The name of the class a constructor call builds: the call's own name, or
// else the name of its user type; empty when it has neither.
std::string ConstructedClassName(const FunctionCall* call);

// Adds one formatted line to the manager's current Result; nothing when
// there is no manager, no implementation or no installed Result.
void AddResultMessage(IMgrEffects* manager, const char* format, ...) ORVEX_PRINTF_FUNCTION(2, 3);

// Appends the call statement of the shader's constructor (a call without
// arguments of the name GetConstructor gives) to the body, when the shader
// has a constructor; the nodes are made with the body's module.
void AppendConstructorCall(CompoundStatement* body, IShader* shader);

}  // namespace Effects
}  // namespace Orvex
