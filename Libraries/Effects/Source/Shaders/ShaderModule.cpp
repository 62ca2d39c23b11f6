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

bool Shader::_CheckCalls() {
  const std::vector<InputCall>& calls = _pPrototype->GetInputCalls();
  for (auto& [name, parameter] : _mapParameters) {
    if (parameter->GetClass() != IParameter::kClass_Interface) continue;
    for (const InputCall& call : calls)
      if (!parameter->CheckCall(call)) return false;
  }
  return true;
}

const Module* Shader::GetModule() {
  if (_pModule == nullptr && IsComplete()) _BuildModule();
  return _pModule;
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

// The declaration is the template's prototype under this instance's name:
// the module's rewrites change bodies, never prototypes, so declaring a
// method needs no module (a graph that took its text declares its root's
// methods and collects nothing).
bool Shader::CollectDeclarationMethod(Module* target, const std::string& method) {
  auto found = _mapMethods.find(method);
  const ClassDefinition* classTemplate =
      found != _mapMethods.end() && IsComplete() ? _pPrototype->GetTemplate() : nullptr;
  const FunctionPrototype* declared = nullptr;
  if (classTemplate != nullptr) {
    for (const FunctionDefinition* function : classTemplate->GetMemberFunctions()) {
      const FunctionPrototype* prototype = function->GetFunctionPrototype();
      if (prototype != nullptr && prototype->GetName() != nullptr && prototype->GetName()->GetString() == method) {
        declared = prototype;
        break;
      }
    }
  }
  if (declared == nullptr) {
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("Shader::CollectDeclarationMethod Method Not Found\n");
    return false;
  }
  FunctionPrototype* declaration = declared->Clone(target);
  declaration->GetName()->SetString(found->second);
  target->AddFunctionDeclaration(declaration);
  return true;
}

// The module is built again when next needed; a binding it would refuse
// is refused now.
bool Shader::_OnChangeStructure() {
  delete _pModule;
  _pModule = nullptr;
  if (IsComplete() && !_CheckCalls()) return false;
  return _setListenersChangeStructure.Fire(static_cast<IShader*>(this));
}

}  // namespace Effects
}  // namespace Orvex
