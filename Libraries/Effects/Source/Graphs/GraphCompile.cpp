// Graph::Compile: the graph's module is collected from the manager, the
// graph itself and every record's collect delegate, given forward
// declarations, thinned by the dead-function pass, printed and handed to
// the API as a new shader.

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <Orvex/Effects/CollectorDeclaration.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/OptimizationMarks.h>
#include <Orvex/Effects/Profiler.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/InvocationIndependence.h>
#include <Orvex/Effects/KeyNames.h>
#include <Orvex/Effects/VisitorFindEmptyAndNeverCalledFunctions.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>

#include "GraphStarted.h"

namespace Orvex {
namespace Effects {

namespace {

// The environment switch that keeps every function in the printed text.
bool OptimizationsDisabled() {
  const char* value = std::getenv("KRM_DISABLE_EFFECTS_OPTIMIZATIONS");
  return value != nullptr && std::atoi(value) != 0;
}

FunctionPrototype* VoidPrototype(Module* module, const std::string& name) {
  return module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Void),
                                         module->CreateString(name.c_str()));
}

void AddCall(Module* module, CompoundStatement* body, const std::string& name) {
  body->AddStatement(module->CreateExpressionStatement(module->CreateFunctionCall(module->CreateString(name.c_str()))));
}

// Every function definition but "main", then every method of every class,
// gets a declaration ahead of all definitions.
void AddForwardDeclarations(Module* module) {
  for (FunctionDefinition* definition : std::vector<FunctionDefinition*>(module->GetFunctionDefinitions())) {
    const FunctionPrototype* prototype = definition->GetFunctionPrototype();
    if (prototype->GetName() != nullptr && prototype->GetName()->GetString() == "main") continue;
    module->AddFunctionDeclaration(prototype->Clone(module));
  }
  for (ClassDefinition* definition : module->GetClassDefinitions())
    for (FunctionDefinition* method : definition->GetMemberFunctions())
      module->AddFunctionDeclaration(method->GetFunctionPrototype()->Clone(module));
}

// The functions through which the compiler roots enter the graph, in the
// order the key numbering starts from: the graph's key comes first, then the
// root shader's.
std::vector<std::string> EntryFunctions(const Graph& graph) {
  std::vector<std::string> entries{graph.GetConstructorStatic(), graph.GetConstructor()};
  if (IReferenceShader* root = graph.GetReferenceShader())
    for (const char* method : {"Init", "GetRayCount", "Shade", "Render"})
      if (root->HasMethod(method)) entries.push_back(root->GetMethodMangled(method));
  return entries;
}

void Debug(const char* line) {
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s", line);
}

}  // namespace

bool Graph::CollectDeclarationConstructorStatic(Module* module) const {
  module->AddFunctionDeclaration(VoidPrototype(module, GetConstructorStatic()));
  return true;
}

bool Graph::CollectDeclarationConstructor(Module* module) const {
  module->AddFunctionDeclaration(VoidPrototype(module, GetConstructor()));
  return true;
}

bool Graph::_CollectVertexAttributeDeclarations(Module* module) {
  AddVariableDeclaration(module, kStorage_Varying, kType_Vec3, "Normal");
  AddVariableDeclaration(module, kStorage_Varying, kType_Vec4, "Position_WorldSpace");
  for (const auto& [name, held] : _mapAttributes)
    AddVariableDeclaration(module, kStorage_Varying, held.attribute.type, name);
  return true;
}

bool Graph::_CollectConstructorStatic(Module* module) {
  CompoundStatement* body = module->CreateCompoundStatement();
  for (const auto& [prototype, record] : _vecReferencePrototypeShaders)
    if (record->HasConstructorStatic()) AddCall(module, body, record->GetConstructorStatic());
  module->AddFunctionDefinition(module->CreateFunctionDefinition(VoidPrototype(module, GetConstructorStatic()), body));
  return true;
}

bool Graph::_CollectConstructor(Module* module) {
  CompoundStatement* body = module->CreateCompoundStatement();
  if (_pReferenceShader->HasConstructor()) AddCall(module, body, _pReferenceShader->GetConstructor());
  module->AddFunctionDefinition(module->CreateFunctionDefinition(VoidPrototype(module, GetConstructor()), body));
  return true;
}

bool Graph::Compile(Result* result) {
  if (_pStarted != nullptr) return CompileFinish(result);
  return _CompileNew(result, false);
}

bool Graph::CompileStart(Result* result) { return _CompileNew(result, true); }

bool Graph::_CompileNew(Result* result, bool start) {
  if (!_bInitialised || _pReferenceShader == nullptr) return false;
  if (!_pReferenceShader->IsComplete()) {
    if (result != nullptr)
      result->Add("Graph '%s': shader '%s' is incomplete", _sName.c_str(),
                  _pShader != nullptr ? _pShader->GetClassName().c_str() : "");
    return false;
  }
  ProfilerScope scope(_pMgrEffects->GetProfiler(), "Graph::_Compile");
  std::unique_ptr<Module> module(Module::Create());
  if (module == nullptr) {
    Debug("Graph::_Compile Module Creation\n");
    return false;
  }
  return _CompileModule(std::move(module), result, start);
}

bool Graph::_CompileModule(std::unique_ptr<Module> owned, Result* result, bool start) {
  Module* module = owned.get();
  CollectorDeclarationRayAttribute rayAttributes(module);
  IMgrEffects::DelegateTypeName collectRayAttribute(&rayAttributes, &CollectorDeclarationRayAttribute::Collect);
  if (!_pMgrEffects->VisitRayAttributes(collectRayAttribute)) return false;
  CollectorDeclarationVariableGlobal globals(module);
  IMgrEffects::DelegateTypeName collectGlobal(&globals, &CollectorDeclarationVariableGlobal::Collect);
  if (!_pMgrEffects->VisitVariablesGlobal(collectGlobal)) return false;
  if (_eType == IQVShader::kType_Ray && !_CollectVertexAttributeDeclarations(module)) return false;
  if (!_CollectConstructorStatic(module) || !_CollectConstructor(module)) return false;
  if (!_setDelegatesCollectShader.Fire(module)) return false;
  _bConstructorsIndependent = IndependentOfInvocation(module, {GetConstructorStatic(), GetConstructor()});
  AddForwardDeclarations(module);
  // The shaders' syntax is shared with other graphs (Module::Share): this
  // graph's marks go into a table of its own.
  auto work = std::make_unique<Started>();
  if (!OptimizationsDisabled()) {
    VisitorFindEmptyAndNeverCalledFunctions pass(this, &work->marks);
    module->AcceptVisitor(&pass);
  }
  // Numbered afresh each compile, so the text follows what the graph is now
  // and not the edits that led to it.
  _pKeyNames.reset();
  if (!_bKeysAsMade) {
    auto names = std::make_shared<KeyNames>();
    names->Number(module, EntryFunctions(*this));
    _pKeyNames = std::move(names);
  }
  work->printer = std::make_unique<VisitorPrintQvsl>(result, _pMgrEffects, true, &work->marks, _pKeyNames.get());
  VisitorPrintQvsl& printer = *work->printer;
  if (!printer.Visit(module)) return false;

  IQuarvelContext* context = _pMgrEffects->GetQuarvelContext();
  if (context == nullptr) return false;
  // The shader compiled before goes (with a compile started before): until
  // the new one compiles, the graph is not compiled.
  _Invalidate();
  if (_pQVShader != nullptr) context->DestroyShader(_pQVShader);
  _pQVShader = context->CreateShader(_eType);
  if (_pQVShader == nullptr) return false;
  ++_uCountCompiles;
  _pQVShader->SetName(GetNameMangled() + "_" + std::to_string(_uCountCompiles));
  // The shaders' syntax is shared with other graphs, so the names are
  // written into the text, not into the syntax.
  _sSourceLast = _pKeyNames != nullptr ? _pKeyNames->RenameText(printer.result()) : printer.result();
  std::string text = _sSourceLast;
  if (start) {
    Result log;
    if (!_pQVShader->StartString(text, &log)) return _Compiled(false, log, printer, result);
    work->module = std::move(owned);
    _pStarted = std::move(work);
    return true;
  }
  Result log;
  return _Compiled(_pQVShader->SetString(text, &log), log, printer, result);
}

bool Graph::CompileFinish(Result* result) {
  if (_pStarted == nullptr || _pQVShader == nullptr) {
    if (result != nullptr) result->Add("Graph '%s': no compile was started", _sName.c_str());
    return false;
  }
  std::unique_ptr<Started> work = std::move(_pStarted);
  Result log;
  const bool compiled = _pQVShader->FinishString(&log);
  return _Compiled(compiled, log, *work->printer, result);
}

bool Graph::_Compiled(bool compiled, const Result& log, const VisitorPrintQvsl& printer, Result* result) {
  if (!compiled) {
    if (result != nullptr && !log.Empty())
      result->Add("%s", TranslateErrorMessage(log.GetLines().back(), printer).c_str());
    Debug("Graph::_Compile SetString\n");
    return false;
  }
  _bCompiled = true;
  _setOutputsUsed = printer.GetOutputsUsed();
  _setListenersCompile.Fire(static_cast<IGraph*>(this));
  return true;
}

std::string Graph::GetNamePrinted(const std::string& name) const {
  return _pKeyNames != nullptr ? _pKeyNames->Printed(name) : name;
}

std::function<std::string(const std::string&)> Graph::GetNameTranslation() const {
  if (_pKeyNames == nullptr) return {};
  std::shared_ptr<const KeyNames> names = _pKeyNames;
  return [names](const std::string& name) { return names->Printed(name); };
}

std::string Graph::ApplyNamesPrinted(const std::string& text) {
  return _pKeyNames != nullptr ? _pKeyNames->RenameText(text) : text;
}

void Graph::PrintKeysAsMade() {
  if (_bKeysAsMade) return;
  _bKeysAsMade = true;
  // Compiled again at once, so the graph stays compiled (its uploads keep
  // going) and the programs linked from now on find the names they declare.
  if (_pKeyNames != nullptr && _bCompiled) Compile(nullptr);
}

}  // namespace Effects
}  // namespace Orvex
