// PrototypeShader's generated code: the static module (static constructor,
// static methods under their mangled names, the declarations of the static
// inputs and members), the template class instances are compiled from, and
// the rewriting of static calls in both.

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/LocationRange.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include <algorithm>

#include "ConstructorFunction.h"
#include "ModuleApplier.h"
#include "Parameters/GeneratedCode.h"
#include "RenameCall.h"

namespace Orvex {
namespace Effects {

namespace {

const char* const kPrototypeShaderStaticSource = "PrototypeShader";

std::string NameOf(const String* name) { return name != nullptr ? name->GetString() : std::string(); }

// A function without a prototype counts as non-static, so it would go into the template and not
// into the static module.
bool IsStatic(const FunctionDefinition* function) {
  return function->GetFunctionPrototype() != nullptr &&
         function->GetFunctionPrototype()->GetQualifier() == kFunction_Static;
}

}  // namespace

// Builds both modules or neither: when the template fails, the finished static module is deleted
// again. Both pointers must be null on entry, as the asserts in the two steps check.
bool PrototypeShader::_BuildCode(Result* result) {
  if (!_InitStatic(result)) return false;
  if (_InitTemplate(result)) return true;
  delete _pStatic;
  _pStatic = nullptr;
  return false;
}

bool PrototypeShader::_InitStatic(Result* result) {
  ORVEX_ASSERT_AT(_pStatic == nullptr, "_pStatic == NULL", kPrototypeShaderStaticSource, __LINE__, nullptr);
  Module* module = Module::Create();
  // The constructor is added before the rewriting passes, so they run over it as well as over the
  // static methods.
  _InitConstructorStatic(module);
  const bool built =
      _InitStaticMethods(module) && _ReplaceFunctionCallsStatic(module, result) && _ApplyTransformations(module);
  if (!built) {
    delete module;
    return false;
  }
  // Declarations of the static inputs and members are collected only after the passes have
  // succeeded, so those passes see nothing but the class's own functions.
  for (auto& [name, parameter] : _mapParameters) parameter->CollectShader(module);
  for (auto& [name, member] : _mapMembers) member->CollectShader(module);
  _pStatic = module;
  return true;
}

void PrototypeShader::_InitConstructorStatic(Module* module) {
  AddConstructorFunction(module, GetConstructorStatic(), _mapMembers, _mapParameters);
}

// Copies the static methods into the module under their mangled names. The clones are renamed and
// the class definition keeps the plain names, which a rebuild after a structure change reads
// again.
bool PrototypeShader::_InitStaticMethods(Module* module) {
  for (const FunctionDefinition* function : _pDefinition->GetMemberFunctions()) {
    if (!IsStatic(function)) continue;
    FunctionDefinition* clone = function->Clone(module);
    if (clone == nullptr || clone->GetFunctionPrototype() == nullptr ||
        clone->GetFunctionPrototype()->GetName() == nullptr) {
      if (IMgrConsole* console = GetMgrConsole()) console->Debug("PrototypeShader::_InitStaticMethods Clone\n");
      delete clone;
      return false;
    }
    const std::string name = NameOf(function->GetFunctionPrototype()->GetName());
    // The name is always in the table, because _InitMethodNameTable selected the methods by the
    // same static qualifier.
    clone->GetFunctionPrototype()->GetName()->SetString(GetStaticMethodNameMangled(name));
    module->AddFunctionDefinition(clone);
  }
  return true;
}

// The template holds the class name, the interface name, the non-static methods and the
// coordinates. Strings and nodes are created in or cloned into the new module, so it can be
// rewritten without touching the definition.
bool PrototypeShader::_InitTemplate(Result* result) {
  ORVEX_ASSERT_AT(_pTemplate == nullptr, "_pTemplate == NULL", kPrototypeShaderStaticSource, __LINE__, nullptr);
  Module* module = Module::Create();
  ClassDefinition* definition = module->CreateClassDefinition();
  definition->SetName(module->CreateString(GetClassName().c_str()));
  if (_pDefinition->GetInterface() != nullptr)
    definition->SetInterface(module->CreateString(_pDefinition->GetInterface()->GetString().c_str()));
  _InitTemplateMemberFunctions(module, definition);
  _InitTemplateCoords(module, definition);
  // The class must be in the module before the passes below, which start from the module and would
  // not reach it otherwise.
  module->AddClassDefinition(definition);
  if (!_ReplaceFunctionCallsStatic(module, result) || !_ApplyTransformations(module)) {
    delete module;
    return false;
  }
  _pTemplate = module;
  return true;
}

void PrototypeShader::_InitTemplateMemberFunctions(Module* module, ClassDefinition* definition) {
  for (const FunctionDefinition* function : _pDefinition->GetMemberFunctions())
    if (!IsStatic(function)) definition->AddMemberFunction(function->Clone(module));
}

void PrototypeShader::_InitTemplateCoords(Module* module, ClassDefinition* definition) {
  for (const auto& [name, coord] : _pDefinition->GetCoords()) definition->AddCoord(coord->Clone(module));
}

// In class Lamp the first pass turns Lamp.Blend(x) into Lamp_Blend(x), and the second does the
// same for a plain Blend(x). Selections go first because ReplaceStatic looks methods up by their
// plain names; a call renamed beforehand would not be found in its table.
bool PrototypeShader::_ReplaceFunctionCallsStatic(Module* module, Result* result) {
  using SelectionVisitor = TVisitorSyntaxDelegate1<FunctionSelection, TIParentSyntax<Expression>, Result*>;
  SelectionVisitor selections(result,
                              SelectionVisitor::Delegate(this, &PrototypeShader::_ReplaceFunctionSelectionStatic));
  if (!module->AcceptVisitor(&selections)) return false;
  TVisitorSyntaxDelegate<FunctionCall, TIParentSyntax<Expression>> calls(
      fastdelegate::MakeDelegate(this, &PrototypeShader::_ReplaceFunctionCallStatic));
  return module->AcceptVisitor(&calls);
}

// Lets each static input and member apply its own changes to the module. The first failure ends
// the pass, and the caller then deletes the half-changed module.
bool PrototypeShader::_ApplyTransformations(Module* module) {
  ModuleApplier applier(module);
  for (auto& [name, parameter] : _mapParameters)
    if (!parameter->VisitTransformations(applier.GetDelegate())) return false;
  for (auto& [name, member] : _mapMembers)
    if (!member->VisitTransformations(applier.GetDelegate())) return false;
  return true;
}

bool PrototypeShader::_ReplaceFunctionSelectionStatic(FunctionSelection* selection, TIParentSyntax<Expression>* parent,
                                                      Result* result) {
  const Expression* object = selection->GetExpression();
  // Only a plain variable can be a class name; a selection on an element or on another expression
  // is left as it is.
  if (object == nullptr || object->GetClass() != kClass_Variable) return true;
  const std::string name = NameOf(static_cast<const Variable*>(object)->GetIdentifier());
  // The object of a selection may be any variable: a name no library knows
  // is not a class, and not a fault.
  IPrototypeShader* called = _ResolveClass(name, result);
  if (called == nullptr) return true;
  if (!called->ReplaceStatic(selection, parent, result)) return false;
  // A class calling its own static methods this way does not reference itself.
  const bool known = called == this || std::find(_vecStaticReferenced.begin(), _vecStaticReferenced.end(), called) !=
                                           _vecStaticReferenced.end();
  // A class may be called many times, from both modules, and again when the code is rebuilt, since
  // the list outlives a rebuild. The check keeps it to one entry and one listener.
  if (!known) {
    called->AddListenerDelete(_dOnDeleteReferenceStatic);
    _vecStaticReferenced.push_back(called);
  }
  return true;
}

// Runs on the class being called, not on the caller: the method is looked up in this class's
// table, while the new call is made in the module that holds the selection.
bool PrototypeShader::ReplaceStatic(FunctionSelection* selection, TIParentSyntax<Expression>* parent, Result* result) {
  const FunctionCall* call = selection->GetFunction();
  const std::string method = call != nullptr ? NameOf(call->GetName()) : std::string();
  auto found = _mapStaticMethods.find(method);
  // A missing call leaves the method name empty and is reported like an unknown method, with the
  // place in the source.
  if (call == nullptr || found == _mapStaticMethods.end()) {
    if (result != nullptr)
      result->Add("%s: Class \"%s\" has no static method named \"%s\".",
                  LocationRangeToString(selection->GetRange()).c_str(), GetClassName().c_str(), method.c_str());
    return false;
  }
  Module* module = selection->GetModule();
  // The clone keeps the arguments; only its name changes before it takes the place of the whole
  // selection, object included.
  FunctionCall* copy = call->Clone(module);
  copy->SetName(module->CreateString(found->second.c_str()));
  return ReplaceThrough(parent, copy);
}

bool PrototypeShader::_ReplaceFunctionCallStatic(FunctionCall* call, TIParentSyntax<Expression>* parent) {
  return RenameCallByTable(call, parent, _mapStaticMethods);
}

// Without a static module, as for an incomplete class, nothing is shared and the call still
// succeeds.
bool PrototypeShader::CollectShader(Module* target) {
  if (_pStatic != nullptr) target->Share(_pStatic);
  return true;
}

// Drops both modules, since each was generated from the old structure, and builds them anew if the
// class is complete. An incomplete class stays without code but still tells its listeners; a
// failed build returns false and tells nobody.
bool PrototypeShader::_OnChangeStructureCommon() {
  delete _pStatic;
  _pStatic = nullptr;
  _DropTemplate();
  if (IsComplete() && !_BuildCode(nullptr)) return false;
  return _FireChangeStructure();
}

}  // namespace Effects
}  // namespace Orvex
