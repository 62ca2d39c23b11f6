#include <Orvex/Effects/CompilerShaderRoot.h>

#include <memory>

#include <Orvex/Effects/CollectorDeclaration.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IReferenceGraph.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVShader.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Effects {

namespace {

const char kBuiltinRayCount[] = "qv_OutputRayCount";

FunctionCall* Call(Module* module, const std::string& name) {
  return module->CreateFunctionCall(module->CreateString(name.c_str()));
}

void AddStatement(Module* module, CompoundStatement* body, Expression* expression) {
  body->AddStatement(module->CreateExpressionStatement(expression));
}

}  // namespace

IGraph* CompilerShaderRootBase::_GetGraph() const {
  return _pReferenceGraph != nullptr ? _pReferenceGraph->GetGraph() : nullptr;
}

IReferenceShader* CompilerShaderRootBase::_GetRoot() const {
  IGraph* graph = _GetGraph();
  return graph != nullptr ? graph->GetReferenceShader() : nullptr;
}

bool CompilerShaderRootBase::_CollectRayAttributes(Module* module) {
  CollectorDeclarationRayAttribute collector(module);
  IMgrEffects::DelegateTypeName collect(&collector, &CollectorDeclarationRayAttribute::Collect);
  return _pMgrEffects->VisitRayAttributes(collect);
}

bool CompilerShaderRootBase::_CollectVariablesGlobal(Module* module) {
  CollectorDeclarationVariableGlobal collector(module);
  IMgrEffects::DelegateTypeName collect(&collector, &CollectorDeclarationVariableGlobal::Collect);
  return _pMgrEffects->VisitVariablesGlobal(collect);
}

void CompilerShaderRootBase::_CollectConstructorCalls(Module* module, CompoundStatement* body) {
  IGraph* graph = _GetGraph();
  if (graph->HasConstructorStatic()) AddStatement(module, body, Call(module, graph->GetConstructorStatic()));
  if (graph->HasConstructor()) AddStatement(module, body, Call(module, graph->GetConstructor()));
}

bool CompilerShaderRootBase::_CollectConstructorDeclarations(Module* module) {
  IGraph* graph = _GetGraph();
  return (!graph->HasConstructorStatic() || graph->CollectDeclarationConstructorStatic(module)) &&
         (!graph->HasConstructor() || graph->CollectDeclarationConstructor(module));
}

void CompilerShaderRootBase::_CollectInit(Module* module, CompoundStatement* body) {
  IReferenceShader* root = _GetRoot();
  if (root->HasMethod("Init")) AddStatement(module, body, Call(module, root->GetMethodMangled("Init")));
}

void CompilerShaderRootBase::_AddFunction(Module* module, const char* name, CompoundStatement* body) {
  FunctionPrototype* prototype =
      module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Void), module->CreateString(name));
  module->AddFunctionDefinition(module->CreateFunctionDefinition(prototype, body));
}

bool CompilerShaderRootBase::_CollectMethodDeclarations(Module* module, const char* entry) {
  IReferenceShader* root = _GetRoot();
  for (const char* method : {"Init", "GetRayCount"})
    if (root->HasMethod(method) && !root->CollectDeclarationMethod(module, method)) return false;
  return root->CollectDeclarationMethod(module, entry);
}

bool CompilerShaderRootBase::_CheckEntry(Result* result, const char* entry) {
  IReferenceShader* root = _GetRoot();
  if (root == nullptr || _pShader == nullptr) return false;
  if (root->HasMethod(entry)) return true;
  if (result != nullptr) {
    IShader* shader = root->GetShader();
    result->Add("Root shader '%s' has no method '%s'", shader != nullptr ? shader->GetClassName().c_str() : "",
                entry);
  }
  return false;
}

bool CompilerShaderRootBase::_Finish(Module* module, Result* result, const char* refusal) {
  VisitorPrintQvsl printer(result, _pMgrEffects, false);
  if (!printer.Visit(module)) return false;
  _sText = printer.result();
  std::string text = _sText;
  _pShader->SetName(_GetGraph()->GetNameMangled() + "_root");
  if (_pShader->SetString(text, result)) return true;
  if (refusal != nullptr)
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s", refusal);
  return false;
}

// Renderer roots.

bool CompilerShaderRootFrame::Compile(Result* result) {
  if (!_CheckEntry(result, "Render")) return false;
  std::unique_ptr<Module> module(Module::Create());
  return _CollectRayAttributes(module.get()) && _CollectSetup(module.get(), _pReferenceGraph) &&
         _CollectMain(module.get(), _pReferenceGraph) && _CollectMethodDeclarations(module.get(), "Render") &&
         _Finish(module.get(), result, nullptr);
}

bool CompilerShaderRootFrame::_CollectSetup(Module* module, IReferenceGraph*) {
  CompoundStatement* body = module->CreateCompoundStatement();
  _CollectInit(module, body);
  if (_GetRoot()->HasMethod("GetRayCount") &&
      !_CollectGetRayCount(module, body, _GetRoot()->GetMethodMangled("GetRayCount").c_str()))
    return false;
  _AddFunction(module, "setup", body);
  return true;
}

bool CompilerShaderRootFrame::_CollectGetRayCount(Module* module, CompoundStatement* body, const char* function) {
  Expression* count = module->CreateVariable(module->CreateString(kBuiltinRayCount));
  AddStatement(module, body, module->CreateAssignment(kOperator_Equal, count, Call(module, function)));
  return true;
}

// The graph's constructors run before Render as before Shade in the other
// roots: without them the members of every shader under a renderer would
// stay uninitialised.
bool CompilerShaderRootFrame::_CollectMain(Module* module, IReferenceGraph*) {
  IReferenceShader* root = _GetRoot();
  if (!root->HasMethod("Render")) return false;
  CompoundStatement* body = module->CreateCompoundStatement();
  _CollectConstructorCalls(module, body);
  AddStatement(module, body, Call(module, root->GetMethodMangled("Render")));
  _AddFunction(module, "main", body);
  return _CollectConstructorDeclarations(module);
}

// Prefix roots.

bool CompilerShaderRootPrefixRay::Compile(Result* result) {
  if (!_CheckEntry(result, "Shade")) return false;
  std::unique_ptr<Module> module(Module::Create());
  return _CollectRayAttributes(module.get()) && _CollectVariablesGlobal(module.get()) &&
         _CollectSetup(module.get(), _pReferenceGraph) && _CollectMain(module.get(), _pReferenceGraph) &&
         _CollectConstructorDeclarations(module.get()) && _CollectMethodDeclarations(module.get(), "Shade") &&
         _Finish(module.get(), result, "CompilerShaderRootPrefixRay::Compile SetString\n");
}

bool CompilerShaderRootPrefixRay::_CollectSetup(Module* module, IReferenceGraph*) {
  CompoundStatement* body = module->CreateCompoundStatement();
  _CollectInit(module, body);
  if (_GetRoot()->HasMethod("GetRayCount")) {
    const std::string function = _GetRoot()->GetMethodMangled("GetRayCount");
    for (int index = 0; index < 8; ++index)
      if (!_CollectGetRayCount(module, body, function.c_str(), index)) return false;
  }
  _AddFunction(module, "setup", body);
  return true;
}

bool CompilerShaderRootPrefixRay::_CollectGetRayCount(Module* module, CompoundStatement* body, const char* function,
                                                      int index) {
  Expression* element = module->CreateSubscript(module->CreateVariable(module->CreateString(kBuiltinRayCount)),
                                                module->CreateIntConstant(index));
  FunctionCall* call = Call(module, function);
  call->AddParameter(module->CreateIntConstant(index));
  AddStatement(module, body, module->CreateAssignment(kOperator_Equal, element, call));
  return true;
}

bool CompilerShaderRootPrefixRay::_CollectMain(Module* module, IReferenceGraph*) {
  IReferenceShader* root = _GetRoot();
  if (!root->HasMethod("Shade")) return false;
  CompoundStatement* body = module->CreateCompoundStatement();
  _CollectConstructorCalls(module, body);
  AddStatement(module, body, Call(module, root->GetMethodMangled("Shade")));
  _AddFunction(module, "main", body);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
