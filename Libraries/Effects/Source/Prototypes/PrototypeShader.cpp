/*
 * Keeps one effect class at run time and owns what is made from it: its static inputs and members,
 * the prototypes of its per-instance ones, the template module, the shaders and one counted record
 * per graph. Lookups and visits read maps that Init fills. A template exists only once the class
 * is complete and its code is built; CreateShader compiles instances from it and GetInputCalls
 * scans it. Records are also listed with the matching record of the implemented interface, so
 * making and destroying them touches both sides. Shutdown takes everything down in dependency
 * order and clears the definition last.
 */
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IPrototypeMember.h>
#include <Orvex/Effects/IPrototypeParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/ReferencePrototypeInterface.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/Visitor.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include <algorithm>

#include "NamedMaps.h"

namespace Orvex {
namespace Effects {

namespace {

const char* const kPrototypeShaderSource = "PrototypeShader";

}  // namespace

PrototypeShader::~PrototypeShader() { Shutdown(); }

// Runs from the destructor and also from Init when setup fails, so it has to stand being run twice
// on one object: lists are emptied and pointers set to null as their contents go.
void PrototypeShader::Shutdown() {
  // Listeners hear of the end first, while the class still has its name, library and shaders.
  // Clearing the set keeps a second run from telling them again.
  _setListenersDelete.Fire(static_cast<IPrototypeShader*>(this));
  _setListenersDelete.Clear();
  // A referenced class may live longer than this one and would otherwise call back into a dead
  // object. Classes that went earlier were already taken out by _OnDeleteReferenceStatic, so the
  // pointers left here are still live.
  for (IPrototypeShader* referenced : _vecStaticReferenced) referenced->RemoveListenerDelete(_dOnDeleteReferenceStatic);
  _vecStaticReferenced.clear();
  if (!_vecShaders.empty()) {
    ORVEX_ASSERT_AT(_pDefinition != nullptr, "_pDefinition != NULL", kPrototypeShaderSource, __LINE__, nullptr);
    if (IMgrConsole* console = GetMgrConsole())
      console->Debug("%s shut down with %i remaining shader(s)\n", GetClassName().c_str(),
                     static_cast<int>(_vecShaders.size()));
    // A dying instance may make or destroy others: take them one at a time.
    while (!_vecShaders.empty()) {
      // The pointer leaves the list before the delete, so a DestroyShader call for the same shader
      // during its destruction finds nothing and does not delete it a second time.
      IShader* shader = _vecShaders.back();
      _vecShaders.pop_back();
      delete shader;
    }
  }
  // Each record is unlisted from its interface's record before DeleteAll frees it, or the
  // interface side would keep a dangling pointer. This needs _pInterface, which is therefore
  // cleared further down.
  _rReferences.ForEach([this](IGraph* graph, ReferencePrototypeShader* record) {
    if (ReferencePrototypeInterface* listing = _GetInterfaceRecord(graph)) listing->RemoveReferencePrototypeShader(record);
  });
  _rReferences.DeleteAll();
  DeleteAll(_mapPrototypeParameters);
  DeleteAll(_mapPrototypeMembers);
  DeleteAll(_mapParameters);
  DeleteAll(_mapMembers);
  // The template goes after the shaders, which were initialised from its class definition.
  _DropTemplate();
  delete _pStatic;
  _pStatic = nullptr;
  _mapStaticMethods.clear();
  _pInterface = nullptr;
  _pLibrary = nullptr;
  _pDefinition = nullptr;
}

// Gives an empty string when there is no definition, as after Shutdown, so messages can be built
// at any time. The generated static names are built on this name too.
std::string PrototypeShader::GetClassName() {
  return _pDefinition != nullptr && _pDefinition->GetName() != nullptr ? _pDefinition->GetName()->GetString()
                                                                       : std::string();
}

std::string PrototypeShader::GetInterfaceName() {
  return _pDefinition != nullptr && _pDefinition->GetInterface() != nullptr ? _pDefinition->GetInterface()->GetString()
                                                                            : std::string();
}

// The manager is reached through the library, so it is null once Shutdown has run;
// _ResolveInterface and _ResolveClass test for that.
IMgrEffects* PrototypeShader::GetMgrEffects() const {
  return _pLibrary != nullptr ? _pLibrary->GetMgrEffects() : nullptr;
}

bool PrototypeShader::AddListenerDelete(ListenerDelete& listener) {
  _setListenersDelete.Add(listener);
  return true;
}

bool PrototypeShader::RemoveListenerDelete(ListenerDelete& listener) {
  _setListenersDelete.Remove(listener);
  return true;
}

bool PrototypeShader::AddListenerChangeStructure(ListenerChangeStructure& listener) {
  _setListenersChangeStructure.Add(listener);
  return true;
}

bool PrototypeShader::RemoveListenerChangeStructure(ListenerChangeStructure& listener) {
  _setListenersChangeStructure.Remove(listener);
  return true;
}

// The key is the name as declared: a static input "tint" of class "Lamp" is found as "tint", not
// as the mangled "Lamp_tint" it has in generated code.
IParameter* PrototypeShader::GetParameter(const std::string& name) { return FindIn(_mapParameters, name); }
IMember* PrototypeShader::GetMember(const std::string& name) { return FindIn(_mapMembers, name); }
IPrototypeParameter* PrototypeShader::GetPrototypeParameter(const std::string& name) {
  return FindIn(_mapPrototypeParameters, name);
}
IPrototypeMember* PrototypeShader::GetPrototypeMember(const std::string& name) {
  return FindIn(_mapPrototypeMembers, name);
}

bool PrototypeShader::VisitParameters(VisitorParameter& visitor) { return VisitAll(_mapParameters, visitor); }
bool PrototypeShader::VisitMembers(VisitorMember& visitor) { return VisitAll(_mapMembers, visitor); }
bool PrototypeShader::VisitPrototypeParameters(VisitorPrototypeParameter& visitor) {
  return VisitAll(_mapPrototypeParameters, visitor);
}
bool PrototypeShader::VisitPrototypeMembers(VisitorPrototypeMember& visitor) {
  return VisitAll(_mapPrototypeMembers, visitor);
}

bool PrototypeShader::VisitPrototypeShadersStatic(VisitorPrototypeShader& visitor) {
  bool all = true;
  // The visitor stands on the left of && so that it runs for each class even after one has
  // answered false. Swapped round, the first false would skip the rest. The loops below use the
  // same form.
  for (IPrototypeShader* prototype : _vecStaticReferenced) all = visitor(prototype) && all;
  return all;
}

bool PrototypeShader::VisitCoords(VisitorCoord& visitor) {
  // Without a definition there is nothing to visit, which counts as success.
  if (_pDefinition == nullptr) return true;
  bool all = true;
  for (const auto& [name, decl] : _pDefinition->GetCoords()) {
    // A coordinate without a type node is still visited, reported as void.
    const TypeSpecifier type = decl->GetType() != nullptr ? decl->GetType()->GetTypeSpecifier() : kType_Void;
    all = visitor(type, name, decl->GetTransformation()) && all;
  }
  return all;
}

bool PrototypeShader::VisitOutputs(VisitorOutput& visitor) {
  if (_pDefinition == nullptr) return true;
  // The definition keeps its outputs by node address; visit them by name so
  // that every run visits them alike.
  std::map<std::string, TypeSpecifier> outputs;
  for (const auto& [name, type] : _pDefinition->GetOutputs())
    outputs.emplace(name->GetString(), type != nullptr ? type->GetTypeSpecifier() : kType_Void);
  bool all = true;
  for (const auto& [name, type] : outputs) all = visitor(type, name) && all;
  return all;
}

bool PrototypeShader::IsComplete() {
  bool complete = true;
  for (const auto& [name, parameter] : _mapParameters) complete = parameter->IsComplete() && complete;
  // Classes may call each other's static methods: one already being asked
  // counts as complete here.
  if (!complete || _bCheckingComplete) return complete;
  // If A and B call each other, A sets the flag and asks B, B asks A, and A answers at once from
  // its own inputs. The recursion ends, and A is complete only if the inputs of both are.
  _bCheckingComplete = true;
  for (IPrototypeShader* referenced : _vecStaticReferenced) complete = referenced->IsComplete() && complete;
  _bCheckingComplete = false;
  return complete;
}

// Prefixing the class name keeps the constructors of several classes apart in one shader: class
// "Lamp" gets "__ctor_Lamp".
std::string PrototypeShader::GetConstructorStatic() { return "__ctor_" + GetClassName(); }

const std::string& PrototypeShader::GetStaticMethodNameMangled(const std::string& method) const {
  // The method returns a reference, so the fallback must outlive the call; a local string would
  // dangle.
  static const std::string kUndefined = "Undefined";
  auto found = _mapStaticMethods.find(method);
  return found != _mapStaticMethods.end() ? found->second : kUndefined;
}

// Null means that no code has been built, which CreateShader reports as an incomplete class. The
// template module holds a single class definition, put there by _InitTemplate.
const ClassDefinition* PrototypeShader::GetTemplate() const {
  if (_pTemplate == nullptr || _pTemplate->GetClassDefinitions().empty()) return nullptr;
  return _pTemplate->GetClassDefinitions().front();
}

namespace {

// Lists the calls of methods on a named object or on an element of one, in
// the order a rewriting visit over the same code takes them (a call after
// the calls within it), each with whether a for statement holds it.
class InputCallLister : public Visitor {
 public:
  explicit InputCallLister(std::vector<InputCall>& calls) : _calls(calls) {}
  using Visitor::Visit;
  bool Visit(const ForStatement* node, TParentSyntaxConst<Statement>* parent) override {
    // A depth count, not a flag: with one loop inside another it goes 1, 2, 1, so a call after the
    // inner loop still counts as held by the outer one.
    ++_loops;
    const bool visited = Visitor::Visit(node, parent);
    --_loops;
    return visited;
  }
  bool Visit(const FunctionSelection* node, TParentSyntaxConst<Expression>* parent) override {
    // The inner calls are visited before this one is added: for a.F(b.G()) the list gets G, then
    // F.
    Visitor::Visit(node, parent);
    const Expression* object = node->GetExpression();
    if (object != nullptr && (object->GetClass() == kClass_Variable || object->GetClass() == kClass_Subscript))
      _calls.push_back(InputCall{node, _loops > 0});
    return true;
  }

 private:
  std::vector<InputCall>& _calls;
  int _loops = 0;
};

}  // namespace

// The list is made once per template and kept. Without a template the result is empty and the flag
// stays unset, so a later call tries again once the code has been built.
const std::vector<InputCall>& PrototypeShader::GetInputCalls() {
  if (_bInputCallsListed) return _vecInputCalls;
  _vecInputCalls.clear();
  const ClassDefinition* classTemplate = GetTemplate();
  if (classTemplate == nullptr) return _vecInputCalls;
  InputCallLister lister(_vecInputCalls);
  for (const FunctionDefinition* function : classTemplate->GetMemberFunctions()) function->AcceptVisitor(&lister);
  _bInputCallsListed = true;
  return _vecInputCalls;
}

// The listed calls point at nodes inside the template module, so list and flag must be reset
// together with it.
void PrototypeShader::_DropTemplate() {
  delete _pTemplate;
  _pTemplate = nullptr;
  _vecInputCalls.clear();
  _bInputCallsListed = false;
}

// Returns the class's record for the graph, making it on first use. Each successful call is to be
// paired with one ReleaseReference.
ReferencePrototypeShader* PrototypeShader::AcquireReference(IGraph* graph) {
  ReferencePrototypeShader* record = nullptr;
  if (_rReferences.Acquire(graph, record)) return record;
  // Classes calling each other's static methods would make each other's
  // records without end: a request made while this class's record of the
  // graph is being made fails.
  if (std::find(_vecAcquiring.begin(), _vecAcquiring.end(), graph) != _vecAcquiring.end()) {
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("PrototypeShader::AcquireReference Cycle\n");
    return nullptr;
  }
  _vecAcquiring.push_back(graph);
  record = new ReferencePrototypeShader();
  // Making a record can lead to requests for records of other classes on the same graph, which is
  // why the graph stays in _vecAcquiring during this call. It is removed on failure too, or later
  // requests would be refused as cycles.
  const bool made = record->Init(this, graph);
  _vecAcquiring.erase(std::find(_vecAcquiring.begin(), _vecAcquiring.end(), graph));
  if (!made) {
    delete record;
    return nullptr;
  }
  if (ReferencePrototypeInterface* listing = _GetInterfaceRecord(graph)) listing->AddReferencePrototypeShader(record);
  _rReferences.Add(graph, record);
  return record;
}

bool PrototypeShader::ReleaseReference(ReferencePrototypeShader* reference) {
  IGraph* graph = reference != nullptr ? reference->GetGraph() : nullptr;
  const uint32_t count = reference != nullptr ? _rReferences.GetCount(graph) : 0;
  // A count of zero covers a null reference as well as a graph this class has no record for.
  if (count == 0) {
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("PrototypeShader::ReleaseReference Reference Not Found\n");
    return false;
  }
  // With a count of one this release is the last, so the record is unlisted first, while Get can
  // still return it. With a count of two or more the interface's listing stays as it is.
  if (count == 1)
    if (ReferencePrototypeInterface* listing = _GetInterfaceRecord(graph))
      listing->RemoveReferencePrototypeShader(_rReferences.Get(graph));
  return _rReferences.Release(graph);
}

// Unlike ReleaseReference this ignores the count: the record goes at once, however many users it
// had.
bool PrototypeShader::DestroyReference(IGraph* graph) {
  ReferencePrototypeShader* record = _rReferences.Take(graph);
  if (record == nullptr) return false;
  if (ReferencePrototypeInterface* listing = _GetInterfaceRecord(graph)) listing->RemoveReferencePrototypeShader(record);
  delete record;
  return true;
}

ReferencePrototypeInterface* PrototypeShader::_GetInterfaceRecord(IGraph* graph) {
  return _pInterface != nullptr ? _pInterface->GetReference(graph) : nullptr;
}

IShader* PrototypeShader::CreateShader(Result* result) {
  const ClassDefinition* classTemplate = GetTemplate();
  if (classTemplate == nullptr) {
    if (result != nullptr) {
      // Two causes are told apart: an input of this class that is still unbound is named,
      // otherwise the fault lies with a class it calls.
      const std::string unbound = _FirstIncompleteParameter();
      if (!unbound.empty())
        result->Add("Class \"%s\" is incomplete: static input \"%s\" is not bound", GetClassName().c_str(),
                    unbound.c_str());
      else
        result->Add("Class \"%s\" is incomplete: a class whose static methods it calls is incomplete",
                    GetClassName().c_str());
    }
    return nullptr;
  }
  auto* shader = new Shader();
  if (!shader->Init(this, classTemplate, result)) {
    delete shader;
    return nullptr;
  }
  // Only an initialised shader is listed. From here the class owns it, until DestroyShader or
  // Shutdown deletes it.
  _vecShaders.push_back(shader);
  return shader;
}

std::string PrototypeShader::_FirstIncompleteParameter() {
  for (const auto& [name, parameter] : _mapParameters)
    if (!parameter->IsComplete()) return name;
  return std::string();
}

// A shader that is not in the list, because it belongs to another class or is already being
// deleted by Shutdown, is left alone.
void PrototypeShader::DestroyShader(IShader* shader) {
  auto found = std::find(_vecShaders.begin(), _vecShaders.end(), shader);
  if (found == _vecShaders.end()) return;
  _vecShaders.erase(found);
  delete shader;
}

// Called when a referenced class goes away. Dropping the pointer keeps IsComplete and Shutdown
// from using it afterwards.
bool PrototypeShader::_OnDeleteReferenceStatic(IPrototypeShader* prototype) {
  _vecStaticReferenced.erase(std::remove(_vecStaticReferenced.begin(), _vecStaticReferenced.end(), prototype),
                             _vecStaticReferenced.end());
  return true;
}

bool PrototypeShader::_FireChangeStructure() { return _setListenersChangeStructure.Fire(this); }

}  // namespace Effects
}  // namespace Orvex
