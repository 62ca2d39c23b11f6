// Graph::Compile: the graph's module is collected from the manager, the
// graph itself and every record's collect delegate, given forward
// declarations, thinned by the dead-function pass, printed and handed to
// the API as a new shader.

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <Orvex/Effects/CollectorDeclaration.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/GraphTextKey.h>
#include <Orvex/Effects/GraphTexts.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IPrototypeShader.h>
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
  return _CompileNew(result, false, true);
}

bool Graph::CompileStart(Result* result) { return _CompileNew(result, true, true); }

bool Graph::_CompileNew(Result* result, bool start, bool takeKept) {
  if (!_bInitialised || _pReferenceShader == nullptr) return false;
  if (!_pReferenceShader->IsComplete()) {
    if (result != nullptr)
      result->Add("Graph '%s': shader '%s' is incomplete", _sName.c_str(),
                  _pShader != nullptr ? _pShader->GetClassName().c_str() : "");
    return false;
  }
  ProfilerScope scope(_pMgrEffects->GetProfiler(), "Graph::_Compile");
  // A text kept by an earlier compile of a graph of this structure (in this
  // process or another) is taken as it is: nothing is collected or printed.
  std::unique_ptr<GraphTextKey> key = _TextKey();
  if (key != nullptr && takeKept) {
    auto work = std::make_unique<Started>();
    std::string text;
    if (_TakeKeptText(*key, text, *work)) {
      _sSourceLast = std::move(text);
      return _CompileText(std::move(work), result, start);
    }
  }
  std::unique_ptr<Module> module(Module::Create());
  if (module == nullptr) {
    Debug("Graph::_Compile Module Creation\n");
    return false;
  }
  return _CompileModule(std::move(module), result, start, std::move(key));
}

bool Graph::_CompileModule(std::unique_ptr<Module> owned, Result* result, bool start,
                           std::unique_ptr<GraphTextKey> key) {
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
  work->key = std::move(key);
  if (!OptimizationsDisabled()) {
    VisitorFindEmptyAndNeverCalledFunctions pass(this, &work->marks);
    module->AcceptVisitor(&pass);
  }
  // Numbered afresh each compile, so the text follows what the graph is now
  // and not the edits that led to it.
  _pKeyNames.reset();
  if (!_bKeysAsMade) {
    auto names = std::make_shared<KeyNames>();
    names->KeepAsWritten(_pMgrEffects->GetLibraryNamesLikeKeys());
    names->Number(module, EntryFunctions(*this));
    _pKeyNames = std::move(names);
  }
  work->printer = std::make_unique<VisitorPrintQvsl>(result, _pMgrEffects, true, &work->marks, _pKeyNames.get());
  VisitorPrintQvsl& printer = *work->printer;
  if (!printer.Visit(module)) return false;
  // The shaders' syntax is shared with other graphs, so the names are
  // written into the text, not into the syntax.
  _sSourceLast = _pKeyNames != nullptr ? _pKeyNames->RenameText(printer.result()) : printer.result();
  work->module = std::move(owned);
  return _CompileText(std::move(work), result, start);
}

bool Graph::_CompileText(std::unique_ptr<Started> work, Result* result, bool start) {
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
  // The API copies the text before anything the compile sets off can print
  // the graph again.
  Result log;
  if (start) {
    if (!_pQVShader->StartString(_sSourceLast, &log)) return _Compiled(false, log, *work, result);
    _pStarted = std::move(work);
    return true;
  }
  return _Compiled(_pQVShader->SetString(_sSourceLast, &log), log, *work, result);
}

bool Graph::CompileFinish(Result* result) {
  if (_pStarted == nullptr || _pQVShader == nullptr) {
    if (result != nullptr) result->Add("Graph '%s': no compile was started", _sName.c_str());
    return false;
  }
  std::unique_ptr<Started> work = std::move(_pStarted);
  Result log;
  const bool compiled = _pQVShader->FinishString(&log);
  return _Compiled(compiled, log, *work, result);
}

bool Graph::_Compiled(bool compiled, const Result& log, Started& work, Result* result) {
  // A taken text the API refuses is printed again, so the log's lines are
  // told by the library lines that printed them.
  if (!compiled && work.printer == nullptr) return _CompileNew(result, false, false);
  if (!compiled) {
    if (result != nullptr && !log.Empty())
      result->Add("%s", work.printer != nullptr ? TranslateErrorMessage(log.GetLines().back(), *work.printer).c_str()
                                                : log.GetLines().back().c_str());
    Debug("Graph::_Compile SetString\n");
    return false;
  }
  _bCompiled = true;
  _setOutputsUsed = work.printer != nullptr ? work.printer->GetOutputsUsed() : work.outputsUsed;
  if (work.key != nullptr) _KeepText(*work.key);
  _setListenersCompile.Fire(static_cast<IGraph*>(this));
  return true;
}

namespace {

// Writes each type and name the manager visits.
struct TypeNameWriter {
  GraphTextKey* key;
  bool Write(TypeSpecifier type, const std::string& name) {
    key->Add(static_cast<long long>(type));
    key->Add(name);
    return true;
  }
};

bool AddTypeNames(GraphTextKey& key, IMgrEffects* manager, bool rayAttributes) {
  TypeNameWriter writer{&key};
  IMgrEffects::DelegateTypeName visit(&writer, &TypeNameWriter::Write);
  key.Add(rayAttributes ? "ray attributes" : "globals");
  return rayAttributes ? manager->VisitRayAttributes(visit) : manager->VisitVariablesGlobal(visit);
}

}  // namespace

std::unique_ptr<GraphTextKey> Graph::_TextKey() {
  // A graph whose text keeps the keys' own texts prints another text in
  // every session: nothing to keep.
  if (_bKeysAsMade || _pShader == nullptr || GraphTexts::Get() == nullptr) return nullptr;
  const std::string libraries = _pMgrEffects->GetLibrariesFingerprint();
  if (libraries.empty() || GraphTexts::BuildIdentity().empty()) return nullptr;
  auto key = std::make_unique<GraphTextKey>();
  key->Add("graph text 1");
  key->Add(GraphTexts::BuildIdentity());
  key->Add(libraries);
  key->Add(static_cast<long long>(_eType));
  key->Add(OptimizationsDisabled() ? 1 : 0);
  key->AddKey(_rKey);
  if (!AddTypeNames(*key, _pMgrEffects, true) || !AddTypeNames(*key, _pMgrEffects, false)) return nullptr;
  key->Add(static_cast<long long>(_mapAttributes.size()));
  for (const auto& [name, held] : _mapAttributes) {
    key->Add(name);
    key->Add(static_cast<long long>(held.attribute.type));
    key->Add(static_cast<long long>(held.attribute.transformation));
  }
  // The class records in the order the static constructor calls them.
  key->Add(static_cast<long long>(_vecReferencePrototypeShaders.size()));
  for (const auto& [prototype, record] : _vecReferencePrototypeShaders) {
    key->Add(record->HasConstructorStatic() ? 1 : 0);
    if (!prototype->AddCodeKey(*key)) return nullptr;
  }
  // The shaders from the root down their bindings, each once.
  key->AddShader(_pShader);
  while (IShader* shader = key->NextShader()) {
    // A shader below the root with its own graph of this type is declared,
    // not collected (ReferenceShaderGraph): its text is that graph's.
    if (shader != _pShader && shader->GetGraphOfType(_eType) != nullptr) return nullptr;
    if (!shader->AddCodeKey(*key)) return nullptr;
  }
  // Every record that collects code was met: a node per shader and a class
  // record per class. Anything else collecting code is not in the key.
  if (_setDelegatesCollectShader.Size() != key->GetCountShaders() + _vecReferencePrototypeShaders.size())
    return nullptr;
  return key;
}

bool Graph::_TakeKeptText(const GraphTextKey& key, std::string& text, Started& work) {
  std::optional<std::string> bytes = GraphTexts::Get()->Load(key.GetText());
  if (!bytes) return false;
  std::optional<GraphTextEntry> entry = GraphTextEntry::Read(std::move(*bytes));
  if (!entry || entry->numbers.size() != key.GetKeys().size()) return false;
  auto names = std::make_shared<KeyNames>();
  names->KeepAsWritten(_pMgrEffects->GetLibraryNamesLikeKeys());
  for (size_t i = 0; i < entry->numbers.size(); ++i)
    if (entry->numbers[i] != 0) names->Assign(key.GetKeys()[i], entry->numbers[i]);
  _pKeyNames = std::move(names);
  _bConstructorsIndependent = entry->constructorsIndependent;
  work.outputsUsed = std::move(entry->outputsUsed);
  text = std::move(entry->text);
  return true;
}

void Graph::_KeepText(const GraphTextKey& key) {
  std::shared_ptr<KeptEntries> kept = GraphTexts::Get();
  if (kept == nullptr || _pKeyNames == nullptr) return;
  GraphTextEntry entry;
  entry.text = _sSourceLast;
  entry.outputsUsed = _setOutputsUsed;
  entry.constructorsIndependent = _bConstructorsIndependent;
  size_t numbered = 0;
  for (uint32_t value : key.GetKeys()) {
    entry.numbers.push_back(_pKeyNames->NumberOf(value));
    numbered += entry.numbers.back() != 0;
  }
  if (numbered != _pKeyNames->GetCount()) {
    Debug("Graph::_KeepText a key of the text is not in its walk\n");
    return;
  }
  kept->Store(key.GetText(), entry.Write());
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
