/*
 * Builds a shader from its prototype and class definition, and owns the parameters, members,
 * coords, key, method names and graphs that belong to it. Init creates the parts by visiting the
 * prototype, and _Shutdown takes them down, both in the destructor and when Init fails. Names,
 * class and manager are reached through _pPrototype, so those answers turn empty or null once it
 * is cleared. Graphs are made on first request and kept in one slot per type, while references are
 * shared among callers that use the same graph.
 */
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IMangleMethod.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IPrototypeMember.h>
#include <Orvex/Effects/IPrototypeParameter.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ParameterCoord.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/ReferenceShader.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/Effects/String.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include <algorithm>

#include "Prototypes/NamedMaps.h"
#include "Manager/ResultScope.h"

namespace Orvex {
namespace Effects {

// The result is prefix, name and key text joined: prefix "Phong_", method "Shade" and key text
// "K1" give "Phong_ShadeK1". A missing method or name adds nothing, and a missing key adds the
// null key's text. Parameter types play no part, so overloads share one mangled name.
std::string MangleMethodPrefixKey::Mangle(const std::string& prefix, const FunctionPrototype* method) {
  const std::string name = method != nullptr && method->GetName() != nullptr ? method->GetName()->GetString() : "";
  return prefix + name + (_pKey != nullptr ? _pKey->ToString() : Key::Null().ToString());
}

Shader::Shader() = default;

Shader::~Shader() { _Shutdown(); }

bool Shader::Init(PrototypeShader* prototype, const ClassDefinition* classTemplate, Result* result) {
  _sName = prototype != nullptr ? prototype->GetClassName() : std::string();
  _pPrototype = prototype;
  if (prototype == nullptr || classTemplate == nullptr) {
    _Shutdown();
    return false;
  }
  prototype->AddListenerChangeStructure(_dOnChangeStructurePrototype);
  IMgrEffects* manager = GetMgrEffects();
  _key = manager != nullptr ? manager->CreateKey() : Key::Null();
  // The mangler keeps a pointer to _key, not a copy, so the key has to stay in place as long as
  // the mangler is used.
  _pMangler = new MangleMethodPrefixKey(&_key);
  if (!_InitParameters(result) || !_InitMembers(result) || !_InitCoords()) {
    _Shutdown();
    return false;
  }
  _InitMethods(classTemplate);
  // An incomplete shader is accepted here without _CheckCalls; a complete one has to pass it or is
  // shut down again.
  if (!IsComplete()) return true;
  ResultScope scope(manager, result);
  if (_CheckCalls()) return true;
  _Shutdown();
  return false;
}

bool Shader::_InitParameters(Result* result) {
  // The visitor callbacks have no argument for the Result, so it reaches _InitParameter through
  // this field, and failure comes back through _bInitFailed.
  _pInitResult = result;
  _bInitFailed = false;
  PrototypeShader::VisitorPrototypeParameter visit(this, &Shader::_InitParameter);
  _pPrototype->VisitPrototypeParameters(visit);
  return !_bInitFailed;
}

bool Shader::_InitParameter(const std::string& name, IPrototypeParameter* prototype) {
  IParameter* parameter = prototype->CreateParameter(this, _pInitResult);
  if (parameter == nullptr) return !(_bInitFailed = true);
  parameter->AddListenerChangeStructure(_dOnChangeStructureParameter);
  _mapParameters[name] = parameter;
  return true;
}

bool Shader::_InitMembers(Result* result) {
  _pInitResult = result;
  _bInitFailed = false;
  PrototypeShader::VisitorPrototypeMember visit(this, &Shader::_InitMember);
  _pPrototype->VisitPrototypeMembers(visit);
  return !_bInitFailed;
}

// As with parameters, except that the shader listens for a change of the member's length.
bool Shader::_InitMember(const std::string& name, IPrototypeMember* prototype) {
  IMember* member = prototype->CreateMember(this, _pInitResult);
  if (member == nullptr) return !(_bInitFailed = true);
  member->AddListenerChangeLength(_dOnChangeStructureMember);
  _mapMembers[name] = member;
  return true;
}

bool Shader::_InitCoords() {
  IPrototypeShader::VisitorCoord visit(this, &Shader::_InitCoord);
  // Coords need no flag: a failed _InitCoord is reported through the visit's own result.
  return _pPrototype->VisitCoords(visit);
}

bool Shader::_InitCoord(TypeSpecifier type, const std::string& name, TransformationCoord transformation) {
  auto* coord = new ParameterCoord();
  if (!coord->Init(GetMgrEffects(), type, name, transformation)) {
    // Not in the map yet, so _Shutdown would not delete it.
    delete coord;
    return false;
  }
  coord->AddListenerChangeStructure(_dOnChangeStructureParameter);
  _mapCoords[name] = coord;
  return true;
}

void Shader::_InitMethods(const ClassDefinition* classTemplate) {
  const std::string prefix = GetClassName() + "_";
  for (const FunctionDefinition* function : classTemplate->GetMemberFunctions()) {
    const FunctionPrototype* prototype = function->GetFunctionPrototype();
    if (prototype == nullptr || prototype->GetName() == nullptr) continue;
    // emplace keeps the first entry of a name. A second overload would bring the same text, since
    // the mangled name depends on class, method name and key alone.
    _mapMethods.emplace(prototype->GetName()->GetString(), _pMangler->Mangle(prefix, prototype));
  }
}

// Works from users down to what they use. Listeners hear of the deletion while prototype,
// parameters and graphs still exist; references go before the graphs and parameters; and the
// prototype pointer is cleared after its last use.
void Shader::_Shutdown() {
  if (_pPrototype != nullptr) _pPrototype->RemoveListenerChangeStructure(_dOnChangeStructurePrototype);
  _setListenersDelete.Fire(static_cast<IShader*>(this));
  _setListenersDelete.Clear();
  _rReferences.DeleteAll();
  _DestroyGraph(_pGraphRay);
  _DestroyGraph(_pGraphFrame);
  _DestroyGraph(_pGraphPrefixRay);
  DeleteAll(_mapParameters);
  DeleteAll(_mapMembers);
  DeleteAll(_mapCoords);
  if (_pPrototype != nullptr) {
    // GetMgrEffects goes through _pPrototype, so the key has to be given back before that pointer
    // is cleared.
    if (IMgrEffects* manager = GetMgrEffects()) manager->DestroyKey(_key);
    _key = Key::Null();
  }
  _pPrototype = nullptr;
  delete _pModule;
  _pModule = nullptr;
  delete _pMangler;
  _pMangler = nullptr;
  _mapMethods.clear();
  _sName.clear();
}

bool Shader::AddListenerDelete(Listener& listener) {
  _setListenersDelete.Add(listener);
  return true;
}

bool Shader::RemoveListenerDelete(Listener& listener) {
  _setListenersDelete.Remove(listener);
  return true;
}

bool Shader::AddListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Add(listener);
  return true;
}

bool Shader::RemoveListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Remove(listener);
  return true;
}

// Defines, for one graph type, adding and removing a creation listener and creating the graph. The
// type's name is pasted into the slot, the enum value and the listener set, so the three have to
// be named alike.
#define ORVEX_SHADER_GRAPH_LISTENERS(Kind)                                      \
  bool Shader::AddListenerCreateGraph##Kind(ListenerCreateGraph& listener) {    \
    _setListenersCreateGraph##Kind.Add(listener);                               \
    return true;                                                                \
  }                                                                             \
  bool Shader::RemoveListenerCreateGraph##Kind(ListenerCreateGraph& listener) { \
    _setListenersCreateGraph##Kind.Remove(listener);                            \
    return true;                                                                \
  }                                                                             \
  IGraph* Shader::CreateGraph##Kind() {                                         \
    return _CreateGraph(_pGraph##Kind, IQVShader::kType_##Kind, _setListenersCreateGraph##Kind); \
  }
ORVEX_SHADER_GRAPH_LISTENERS(Ray)
ORVEX_SHADER_GRAPH_LISTENERS(Frame)
ORVEX_SHADER_GRAPH_LISTENERS(PrefixRay)
#undef ORVEX_SHADER_GRAPH_LISTENERS

IGraph* Shader::_CreateGraph(IGraph*& slot, IQVShader::Type type, ListenerSet<ListenerCreateGraph>& listeners) {
  // A graph already made is returned as it is, and the listeners are not fired again.
  if (slot != nullptr) return slot;
  auto* graph = new Graph();
  if (!graph->Init(GetMgrEffects(), type, this, GetName())) {
    delete graph;
    return nullptr;
  }
  graph->SetName(GetName());
  // The slot is filled before the listeners run, so one that asks for this type of graph gets the
  // new one and does not start another.
  slot = graph;
  listeners.Fire(static_cast<IShader*>(this), static_cast<IGraph*>(graph));
  return graph;
}

// The slot is emptied before the graph goes, so nothing told of its
// shutdown finds it still kept.
bool Shader::_DestroyGraph(IGraph*& slot) {
  IGraph* graph = slot;
  slot = nullptr;
  delete graph;
  return true;
}

std::string Shader::GetInterfaceName() { return _pPrototype != nullptr ? _pPrototype->GetInterfaceName() : ""; }

std::string Shader::GetClassName() { return _pPrototype != nullptr ? _pPrototype->GetClassName() : ""; }

std::string Shader::GetMethodMangled(const std::string& method) {
  auto found = _mapMethods.find(method);
  return found != _mapMethods.end() ? found->second : "MethodNotFound";
}

IPrototypeShader* Shader::GetPrototype() { return _pPrototype; }

IMgrEffects* Shader::GetMgrEffects() { return _pPrototype != nullptr ? _pPrototype->GetMgrEffects() : nullptr; }

// One reference serves a graph: a second request for it gets the existing one, and a new one is
// made and added when there is none.
IReferenceShader* Shader::AcquireReference(IGraph* graph) {
  IReferenceShader* reference = nullptr;
  if (_rReferences.Acquire(graph, reference)) return reference;
  auto* made = new ReferenceShader();
  if (!made->Init(this, graph)) {
    // Not remembered: a later acquisition for the graph tries again.
    delete made;
    return nullptr;
  }
  _rReferences.Add(graph, made);
  return made;
}

IReferenceShader* Shader::GetReference(IGraph* graph) { return _rReferences.Get(graph); }

// The entry is looked up by the reference's graph, not by its address. A null reference or an
// unknown graph is logged at debug level and gives false.
bool Shader::ReleaseReference(IReferenceShader* reference) {
  if (reference != nullptr && _rReferences.Release(reference->GetGraph())) return true;
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("Shader::ReleaseReference Reference Not Found\n");
  return false;
}

IParameter* Shader::GetParameter(const std::string& name) { return FindIn(_mapParameters, name); }
IMember* Shader::GetMember(const std::string& name) { return FindIn(_mapMembers, name); }
IParameter* Shader::GetCoord(const std::string& name) { return FindIn(_mapCoords, name); }

// The visitor is called before the result so far is looked at, so a refusal does not stop the
// walk. VisitCoords differs: it ends at the first refusal.
bool Shader::VisitParameters(VisitorParameter& visitor) {
  bool all = true;
  for (auto& [name, parameter] : _mapParameters) all = visitor(name, parameter) && all;
  return all;
}

bool Shader::VisitMembers(VisitorMember& visitor) {
  bool all = true;
  for (auto& [name, member] : _mapMembers) all = visitor(name, member) && all;
  return all;
}

bool Shader::VisitCoords(VisitorParameter& visitor) {
  for (auto& [name, coord] : _mapCoords)
    if (!visitor(name, coord)) return false;
  return true;
}

bool Shader::SetCoord(Result* result, const std::string& name, const std::string& value) {
  IParameter* coord = GetCoord(name);
  // A missing coord returns before the scope is opened, so nothing is put into the Result for it.
  if (coord == nullptr) return false;
  ResultScope scope(GetMgrEffects(), result);
  return coord->Set(value);
}

bool Shader::VisitMethodPrototypes(VisitorMethod& visitor) {
  // No module means no methods to visit, which counts as success.
  if (GetModule() == nullptr) return true;
  bool all = true;
  for (FunctionDefinition* function : _pModule->GetFunctionDefinitions())
    all = visitor(function->GetFunctionPrototype()) && all;
  return all;
}

// The prototype is asked first, then parameters and coords, up to the first that is incomplete.
// Members are not asked, so an incomplete one does not show here.
bool Shader::IsComplete() {
  if (_pPrototype == nullptr || !_pPrototype->IsComplete()) return false;
  for (auto& [name, parameter] : _mapParameters)
    if (!parameter->IsComplete()) return false;
  for (auto& [name, coord] : _mapCoords)
    if (!coord->IsComplete()) return false;
  return true;
}

bool Shader::SetName(const std::string& name) {
  _sName = name;
  return true;
}

}  // namespace Effects
}  // namespace Orvex
