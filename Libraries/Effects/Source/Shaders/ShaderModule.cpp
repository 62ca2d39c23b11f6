// Shader's instance module: the template's methods under this instance's
// names, its constructor function, and what its parameters, members and
// coordinate systems declare and rewrite.

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>
#include <Orvex/IMgrConsole.h>

#include "Prototypes/ConstructorFunction.h"
#include "Prototypes/ModuleApplier.h"
#include "Prototypes/RenameCall.h"

namespace Orvex {
namespace Effects {

bool Shader::_BuildModule() {
  const ClassDefinition* classTemplate = _pPrototype != nullptr ? _pPrototype->GetTemplate() : nullptr;
  if (classTemplate == nullptr) return false;
  Module* module = Module::Create();
  for (const FunctionDefinition* function : classTemplate->GetMemberFunctions()) {
    FunctionDefinition* clone = function->Clone(module);
    FunctionPrototype* prototype = clone->GetFunctionPrototype();
    if (prototype != nullptr && prototype->GetName() != nullptr)
      prototype->GetName()->SetString(GetMethodMangled(prototype->GetName()->GetString()));
    module->AddFunctionDefinition(clone);
  }
  AddConstructorFunction(module, GetConstructor(), _mapMembers, _mapParameters);

  TVisitorSyntaxDelegate<FunctionCall, TIParentSyntax<Expression>> calls(
      fastdelegate::MakeDelegate(this, &Shader::_ReplaceOwnCall));
  bool built = module->AcceptVisitor(&calls);
  for (auto& [name, parameter] : _mapParameters) parameter->CollectShader(module);
  for (auto& [name, member] : _mapMembers) member->CollectShader(module);
  ModuleApplier applier(module);
  for (auto& [name, parameter] : _mapParameters)
    built = built && parameter->VisitTransformations(applier.GetDelegate());
  for (auto& [name, member] : _mapMembers) built = built && member->VisitTransformations(applier.GetDelegate());
  for (auto& [name, coord] : _mapCoords) built = built && coord->VisitTransformations(applier.GetDelegate());
  if (!built) {
    delete module;
    return false;
  }
  _pModule = module;
  return true;
}

bool Shader::_ReplaceOwnCall(FunctionCall* call, TIParentSyntax<Expression>* parent) {
  return RenameCallByTable(call, parent, _mapMethods);
}

bool Shader::CollectShader(Module* target) {
  if (_pModule == nullptr && !_BuildModule()) return false;
  // Listed, not copied: the graph's module lives only while the graph
  // compiles, and nothing changes the instance module meanwhile.
  target->Share(_pModule);
  return true;
}

bool Shader::CollectDeclarationMethod(Module* target, const std::string& method) {
  // A graph that took its text from disk collected nothing: the module is
  // built when a declaration first needs it.
  if (_pModule == nullptr && IsComplete()) _BuildModule();
  auto found = _mapMethods.find(method);
  FunctionDefinition* definition =
      found != _mapMethods.end() && _pModule != nullptr ? _pModule->GetFunctionDefinition(found->second) : nullptr;
  if (definition == nullptr || definition->GetFunctionPrototype() == nullptr) {
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("Shader::CollectDeclarationMethod Method Not Found\n");
    return false;
  }
  target->AddFunctionDeclaration(definition->GetFunctionPrototype()->Clone(target));
  return true;
}

bool Shader::_OnChangeStructure() {
  delete _pModule;
  _pModule = nullptr;
  if (IsComplete() && !_BuildModule()) return false;
  return _setListenersChangeStructure.Fire(static_cast<IShader*>(this));
}

}  // namespace Effects
}  // namespace Orvex
