/*
 * Builds the root shader of a graph, a short text whose setup and main functions call the graph's
 * code by mangled names. _CompileKind checks the entry method, then fills one Module step by step
 * with declarations, setup and main, and _Finish prints it and gives the text to the shader. The
 * steps are chained so that the first failure ends the compile. The Compile methods at the end
 * differ in the Kind they pass: entry name, number of ray counts, whether globals are declared,
 * and the message for a refused text.
 */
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
#include <Orvex/Effects/KeyNames.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ShaderVertex.h>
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

// The collector lives on the stack and the delegate points at it, so the delegate must not be kept
// beyond this visit.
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

// A constructor the graph does not have counts as success; a failed declaration of one it has ends
// the compile.
bool CompilerShaderRootBase::_CollectConstructorDeclarations(Module* module) {
  IGraph* graph = _GetGraph();
  return (!graph->HasConstructorStatic() || graph->CollectDeclarationConstructorStatic(module)) &&
         (!graph->HasConstructor() || graph->CollectDeclarationConstructor(module));
}

// Writes setup in the order Init, ray counts, constructors. Init and GetRayCount are optional, and
// a root with neither still gets a setup function.
bool CompilerShaderRootBase::_CollectSetup(Module* module, int countsRay) {
  IReferenceShader* root = _GetRoot();
  CompoundStatement* body = module->CreateCompoundStatement();
  if (root->HasMethod("Init")) AddStatement(module, body, Call(module, root->GetMethodMangled("Init")));
  if (root->HasMethod("GetRayCount")) {
    const std::string function = root->GetMethodMangled("GetRayCount");
    // With countsRay 8 the index runs from 0 to 7 and gives eight assignments. With 0 it starts at
    // -1 and runs once, which _CollectGetRayCount takes as the form without an index.
    for (int index = countsRay > 0 ? 0 : -1; index < countsRay; ++index)
      if (!_CollectGetRayCount(module, body, function.c_str(), index)) return false;
  }
  // After Init, as main ran them before: what Init left in a member with an
  // initialiser is reset all the same.
  if (_GetGraph()->ConstructorsIndependentOfInvocation()) _CollectConstructorCalls(module, body);
  _AddFunction(module, "setup", body);
  return true;
}

// The static constructor is called before the instance one. _CollectSetup and _CollectMain test
// the same graph property with opposite sense, so the calls land in one of the two functions and
// not in both.
void CompilerShaderRootBase::_CollectConstructorCalls(Module* module, CompoundStatement* body) {
  IGraph* graph = _GetGraph();
  if (graph->HasConstructorStatic()) AddStatement(module, body, Call(module, graph->GetConstructorStatic()));
  if (graph->HasConstructor()) AddStatement(module, body, Call(module, graph->GetConstructor()));
}

// Index 3 gives qv_OutputRayCount[3] = f(3), where f is the mangled method; a negative index gives
// qv_OutputRayCount = f().
bool CompilerShaderRootBase::_CollectGetRayCount(Module* module, CompoundStatement* body, const char* function,
                                                 int index) {
  Expression* count = module->CreateVariable(module->CreateString(kBuiltinRayCount));
  FunctionCall* call = Call(module, function);
  if (index >= 0) {
    count = module->CreateSubscript(count, module->CreateIntConstant(index));
    call->AddParameter(module->CreateIntConstant(index));
  }
  AddStatement(module, body, module->CreateAssignment(kOperator_Equal, count, call));
  return true;
}

// Every root runs the graph's constructors before its entry; without them
// the members of the shaders under a renderer would stay uninitialised.
// Every invocation starts from the globals setup leaves, so constructors
// that read nothing of the invocation run once there (see _CollectSetup);
// the others run at the start of every main.
bool CompilerShaderRootBase::_CollectMain(Module* module, const char* entry) {
  IReferenceShader* root = _GetRoot();
  if (!root->HasMethod(entry)) return false;
  CompoundStatement* body = module->CreateCompoundStatement();
  if (!_GetGraph()->ConstructorsIndependentOfInvocation()) _CollectConstructorCalls(module, body);
  AddStatement(module, body, Call(module, root->GetMethodMangled(entry)));
  _AddFunction(module, "main", body);
  return true;
}

void CompilerShaderRootBase::_AddFunction(Module* module, const char* name, CompoundStatement* body) {
  FunctionPrototype* prototype =
      module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Void), module->CreateString(name));
  module->AddFunctionDefinition(module->CreateFunctionDefinition(prototype, body));
}

// Uses the same HasMethod tests as _CollectSetup, so that each method called there is also
// declared. The entry is declared without a test because _CheckEntry has already required it.
bool CompilerShaderRootBase::_CollectMethodDeclarations(Module* module, const char* entry) {
  IReferenceShader* root = _GetRoot();
  for (const char* method : {"Init", "GetRayCount"})
    if (root->HasMethod(method) && !root->CollectDeclarationMethod(module, method)) return false;
  return root->CollectDeclarationMethod(module, entry);
}

// Must run before the other steps: they use the graph and root without testing for null, and a
// root found here implies a graph. A missing entry is reported in the result, while a missing root
// or shader just returns false.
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
  // Declarations ordered and called by the names the graph's text prints.
  const std::shared_ptr<const KeyNames> names = _GetGraph()->GetKeyNames();
  // The printer gets a bare pointer to the names, so the shared pointer above has to live as long
  // as the printer is used.
  VisitorPrintQvsl printer(result, _pMgrEffects, false, nullptr, names.get());
  if (!printer.Visit(module)) return false;
  _sText = _GetGraph()->ApplyNamesPrinted(printer.result());
  // SetString is handed a copy, so _sText keeps the printed text whatever happens to the argument.
  // It is kept even when the shader refuses it.
  std::string text = _sText;
  _pShader->SetName(_GetGraph()->GetNameMangled() + "_root");
  if (_pShader->SetString(text, result)) return true;
  if (refusal != nullptr)
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s", refusal);
  return false;
}

// The module is owned here and freed on every way out, so what the steps add to it must not be
// used after this returns.
bool CompilerShaderRootBase::_CompileKind(Result* result, const Kind& kind) {
  if (!_CheckEntry(result, kind.entry)) return false;
  std::unique_ptr<Module> module(Module::Create());
  return _CollectRayAttributes(module.get()) && _CollectVertexAttributeDeclarations(module.get()) &&
         (!kind.globals || _CollectVariablesGlobal(module.get())) && _CollectSetup(module.get(), kind.countsRay) &&
         _CollectMain(module.get(), kind.entry) && _CollectConstructorDeclarations(module.get()) &&
         _CollectMethodDeclarations(module.get(), kind.entry) && _Finish(module.get(), result, kind.refusal);
}

bool CompilerShaderRootFrame::Compile(Result* result) {
  // Zero ray counts means a single assignment without an index if the root has GetRayCount.
  // Globals are not declared, and a refused text prints no extra console line.
  return _CompileKind(result, Kind{"Render", 0, false, nullptr});
}

bool CompilerShaderRootPrefixRay::Compile(Result* result) {
  // Eight ray counts, so setup calls GetRayCount with 0 to 7 when the root has that method.
  return _CompileKind(result, Kind{"Shade", 8, true, "CompilerShaderRootPrefixRay::Compile SetString\n"});
}

bool CompilerShaderRootRay::Compile(Result* result) {
  return _CompileKind(result, Kind{"Shade", 8, true, "CompilerShaderRootRay::Compile SetString\n"});
}

// Without a vertex shader the ray compile fails here, before setup and main are written.
bool CompilerShaderRootRay::_CollectVertexAttributeDeclarations(Module* module) {
  if (_pVertex == nullptr) return false;
  CollectorDeclarationAttributeRay collector(module);
  ShaderVertex::VisitorAttribute collect(&collector, &CollectorDeclarationAttributeRay::Collect);
  return _pVertex->VisitAttributes(collect);
}

}  // namespace Effects
}  // namespace Orvex
