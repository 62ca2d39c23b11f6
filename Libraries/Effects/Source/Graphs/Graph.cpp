/*
 * Holds what belongs to one graph: the record of its root shader, the class and interface records
 * registered with it, its counted attributes and outputs, its shader, and the listener sets
 * through which others follow it. A change of structure goes through _Invalidate, which drops the
 * compile, while a changed value is passed on as a delegate and leaves the compile alone.
 * AttachShaders and Apply run the delegates that have been registered for them. Shutdown takes all
 * this down in a set order, and also cleans up after a failed Init.
 */
#include <Orvex/Effects/Graph.h>

#include <algorithm>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/ReferenceGraph.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/Profiler.h>
#include <Orvex/QVPrimitive.h>

#include "GraphStarted.h"

namespace Orvex {
namespace Effects {

namespace {

const char* const kGraphSource = "Graph";

void Debug(const char* line) {
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s", line);
}

}  // namespace

Graph::Graph() = default;

Graph::~Graph() { Shutdown(); }

// The graph must hold no key yet, so a used one needs Shutdown first. On failure Shutdown gives
// back whatever was already acquired, such as the key, and the graph ends uninitialised.
bool Graph::Init(IMgrEffects* manager, IQVShader::Type type, IShader* root, const std::string& name) {
  ORVEX_ASSERT_AT(root != nullptr, "pShader != NULL", kGraphSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(_rKey == Key::Null(), "_rKey == Key::Null()", kGraphSource, __LINE__, nullptr);
  _pMgrEffects = manager;
  if (manager != nullptr) _rKey = manager->CreateKey();
  _eType = type;
  _sName = name;
  _rOutputs.Init();
  const bool initialised = root != nullptr && manager != nullptr && _InitShader(root);
  if (!initialised) {
    Shutdown();
    return false;
  }
  _bInitialised = true;
  return true;
}

// If no record can be acquired, _pShader stays set for the moment; Init reacts to the false by
// calling Shutdown, which clears it.
bool Graph::_InitShader(IShader* shader) {
  ORVEX_ASSERT_AT(_pShader == nullptr, "_pShader == NULL", kGraphSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(shader != nullptr, "pShader != NULL", kGraphSource, __LINE__, nullptr);
  if (shader == nullptr) return false;
  _pShader = shader;
  _pReferenceShader = shader->AcquireReference(this);
  if (_pReferenceShader == nullptr) return false;
  _pReferenceShader->AddListenerDelete(_dOnDeleteReferenceShader);
  _pReferenceShader->AddListenerChangeStructure(_dOnChangeStructureReferenceShader);
  return true;
}

void Graph::Shutdown() {
  _setListenersDelete.Fire(static_cast<IGraph*>(this));
  _setListenersDelete.Clear();
  _bInitialised = false;
  // Whoever queued uploads of this graph drops them: the records they call
  // go with the graph. An empty delegate means "everything of this graph".
  DelegateApply dropAll;
  // ReferenceEffect::_OnChangeValue empties its queue on such a delegate. This has to come before
  // the records go and before the listener set is cleared below.
  _setListenersChangeValue.Fire(static_cast<IGraph*>(this), dropAll);
  _DeleteReferences();
  _setListenersChangeValue.Clear();
  _setListenersWithdrawValue.Clear();
  _setListenersChangeStructure.Clear();
  _setDelegatesCollectShader.Clear();
  _setDelegatesApply.Clear();
  _setDelegatesAttach.Clear();
  // The pointer is already null if the root's record was deleted earlier, since
  // _OnDeleteReferenceShader forgets it; then there is nothing to release.
  if (_pReferenceShader != nullptr) _ShutdownShader();
  _ReleaseReferencePrototypes();
  _mapReferencePrototypeInterfaces.clear();
  _Invalidate();
  if (_pQVShader != nullptr && _pMgrEffects != nullptr) {
    if (IQuarvelContext* context = _pMgrEffects->GetQuarvelContext()) context->DestroyShader(_pQVShader);
    _pQVShader = nullptr;
  }
  _rOutputs.Shutdown();
  // The manager pointer is given up this late because destroying the shader and the key both go
  // through it.
  if (_pMgrEffects != nullptr) {
    _pMgrEffects->DestroyKey(_rKey);
    _rKey = Key::Null();
    _pMgrEffects = nullptr;
  }
  _pShader = nullptr;
}

bool Graph::_ShutdownShader() {
  ORVEX_ASSERT_AT(_pShader != nullptr, "_pShader != NULL", kGraphSource, __LINE__, nullptr);
  // The handlers are removed and the member cleared before Release, so a record that is deleted by
  // it neither calls back into this graph nor can be reached through it.
  IReferenceShader* reference = _pReferenceShader;
  reference->RemoveListenerDelete(_dOnDeleteReferenceShader);
  reference->RemoveListenerChangeStructure(_dOnChangeStructureReferenceShader);
  _pReferenceShader = nullptr;
  reference->Release();
  _pShader = nullptr;
  return true;
}

// Letting go of the root gives back every record below it. A class record
// still registered now is held from outside the graph; it must not outlive
// the graph, so its prototype drops it. Callers entered the graph after the
// classes they call: dropping the last first gives every called class's
// record back while it still exists.
void Graph::_ReleaseReferencePrototypes() {
  // Each pass must shorten the list or the loop would not end: either the destroyed record takes
  // its own entry out, or the entry is popped here.
  while (!_vecReferencePrototypeShaders.empty()) {
    Debug("Graph::Shutdown ReferencePrototypeShader Remaining\n");
    ReferencePrototypeShader* record = _vecReferencePrototypeShaders.back().second;
    PrototypeShader* prototype = record->GetPrototypeShader();
    // A deleted record unregisters itself; one its prototype does not know
    // is only forgotten.
    if (prototype == nullptr || !prototype->DestroyReference(this)) {
      // This record is not deleted here, so its handler must be removed or it could still call a
      // graph that is gone.
      record->RemoveListenerChangeStructure(_dOnChangeStructure);
      _vecReferencePrototypeShaders.pop_back();
    }
  }
}

// The record is already being deleted, so it is forgotten without a Release. From then on
// IsComplete returns false.
bool Graph::_OnDeleteReferenceShader(IReferenceShader*) {
  _pReferenceShader = nullptr;
  _pShader = nullptr;
  return _OnChangeStructure();
}

bool Graph::_OnChangeStructure() {
  // Read before _Invalidate clears it. Listeners hear of the first change after a compile; further
  // ones stay silent until the graph is compiled again.
  const bool wasCompiled = _bCompiled;
  _Invalidate();
  if (wasCompiled) _setListenersChangeStructure.Fire(static_cast<IGraph*>(this));
  return true;
}

void Graph::_Invalidate() {
  // A started compile is dropped: its shader goes with the next compile
  // or with the graph.
  _pStarted.reset();
  _bCompiled = false;
  _setOutputsUsed.clear();
}

// Fires whether or not the graph was compiled, unlike _OnChangeStructure. Output changes are
// announced this way.
void Graph::_FireChangeStructure() { _setListenersChangeStructure.Fire(static_cast<IGraph*>(this)); }

// The name is stored even when there is no shader yet, and that case counts as success.
bool Graph::SetName(const std::string& name) {
  _sName = name;
  return _pQVShader == nullptr || _pQVShader->SetName(name);
}

// The key's text is appended to these names, so graphs that share a name are told apart by their
// keys.
std::string Graph::GetNameMangled() const { return _sName + _rKey.ToString(); }
std::string Graph::GetConstructorStatic() const { return "_ctor_static" + _rKey.ToString(); }
std::string Graph::GetConstructor() const { return "_ctor_instance" + _rKey.ToString(); }

// The graph owns the reference it returns: it is deleted by DestroyReference or, at the latest, by
// Shutdown. Callers must not delete it themselves.
IReferenceGraph* Graph::CreateReference(IEffect*) {
  auto* reference = new ReferenceGraph();
  if (!reference->Init(this)) {
    delete reference;
    return nullptr;
  }
  _vecReferences.push_back(reference);
  return reference;
}

// A pointer that is not in the list is left alone and gives false, so a second call for the same
// reference deletes nothing.
bool Graph::DestroyReference(IReferenceGraph* reference) {
  auto found = std::find(_vecReferences.begin(), _vecReferences.end(), reference);
  if (found == _vecReferences.end()) return false;
  _vecReferences.erase(found);
  delete reference;
  return true;
}

void Graph::_DeleteReferences() {
  // A reference graph removes its handlers from this graph as it goes.
  while (!_vecReferences.empty()) {
    IReferenceGraph* reference = _vecReferences.back();
    // Taken off the list before the delete, so the list holds no pointer to a reference that is
    // being destroyed.
    _vecReferences.pop_back();
    delete reference;
  }
}

// There is one entry per prototype. A new record for a known prototype replaces the old one, which
// loses its handler, and the entry keeps its place in the order _ReleaseReferencePrototypes
// depends on.
bool Graph::AddReferencePrototypeShader(IPrototypeShader* prototype, ReferencePrototypeShader* reference) {
  reference->AddListenerChangeStructure(_dOnChangeStructure);
  for (auto& entry : _vecReferencePrototypeShaders)
    if (entry.first == prototype) {
      if (entry.second != reference) entry.second->RemoveListenerChangeStructure(_dOnChangeStructure);
      entry.second = reference;
      return true;
    }
  _vecReferencePrototypeShaders.emplace_back(prototype, reference);
  return true;
}

bool Graph::RemoveReferencePrototypeShader(IPrototypeShader* prototype) {
  auto found = std::find_if(_vecReferencePrototypeShaders.begin(), _vecReferencePrototypeShaders.end(),
                            [prototype](const auto& entry) { return entry.first == prototype; });
  if (found == _vecReferencePrototypeShaders.end()) {
    Debug("Graph::RemoveReferencePrototypeShader PrototypeShader Not Found\n");
    return false;
  }
  // The handler has to go first, because the erase invalidates the iterator that leads to the
  // record.
  found->second->RemoveListenerChangeStructure(_dOnChangeStructure);
  _vecReferencePrototypeShaders.erase(found);
  return true;
}

// Interface records get no structure handler, unlike class records. A second record for the same
// prototype replaces the first.
bool Graph::AddReferencePrototypeInterface(IPrototypeInterface* prototype, ReferencePrototypeInterface* reference) {
  _mapReferencePrototypeInterfaces[prototype] = reference;
  return true;
}

bool Graph::RemoveReferencePrototypeInterface(IPrototypeInterface* prototype) {
  if (_mapReferencePrototypeInterfaces.erase(prototype) == 0) {
    Debug("Graph::RemoveReferencePrototypeInterface IPrototypeInterface Not Found\n");
    return false;
  }
  return true;
}

// Attributes are counted by name. The first request drops the compile, stores the attribute and
// tells the listeners; a later one with the same type just raises the count and keeps the first
// transformation. The same name with another type is refused and leaves the count as it was.
bool Graph::AcquireAttribute(TypeSpecifier type, const std::string& name, TransformationCoord transformation) {
  auto found = _mapAttributes.find(name);
  if (found == _mapAttributes.end()) {
    _Invalidate();
    HeldAttribute& held = _mapAttributes[name];
    held.attribute = Attribute{type, name, transformation};
    held.count = 1;
    _setListenersAddAttribute.Fire(held.attribute);
    return true;
  }
  if (found->second.attribute.type != type) {
    Debug("Graph::AcquireAttribute Type Collision\n");
    return false;
  }
  ++found->second.count;
  return true;
}

// After two acquires, the first release lowers the count to 1 and keeps the attribute; the second
// erases it and tells the listeners. The compile is dropped both times. An unknown name is no
// error.
bool Graph::ReleaseAttribute(const std::string& name) {
  auto found = _mapAttributes.find(name);
  if (found == _mapAttributes.end()) return true;
  _Invalidate();
  if (--found->second.count >= 1) return true;
  // Copied because the entry is erased before the listeners are handed the attribute.
  const Attribute attribute = found->second.attribute;
  _mapAttributes.erase(found);
  return _setListenersRemoveAttribute.Fire(attribute);
}

bool Graph::VisitAttributes(ListenerAttribute& visitor) {
  bool all = true;
  // The visitor stands before the && so that it is called for every attribute, even after one has
  // returned false.
  for (const auto& entry : _mapAttributes) all = visitor(entry.second.attribute) && all;
  return all;
}

// An output is counted twice, in the manager and in this graph. If the graph's own count refuses,
// the manager's is given back so the two stay in step.
bool Graph::AcquireOutput(TypeSpecifier type, const std::string& name) {
  _Invalidate();
  if (_pMgrEffects == nullptr || !_pMgrEffects->AcquireOutput(type, name)) return false;
  if (!_rOutputs.AcquireOutput(type, name)) {
    _pMgrEffects->ReleaseOutput(name);
    return false;
  }
  _FireChangeStructure();
  return true;
}

bool Graph::ReleaseOutput(const std::string& name) {
  _Invalidate();
  // A name this graph does not hold must not take another graph's count
  // in the manager.
  if (!_rOutputs.HasOutput(name) || !_rOutputs.ReleaseOutput(name)) return false;
  if (_pMgrEffects == nullptr || !_pMgrEffects->ReleaseOutput(name)) return false;
  _FireChangeStructure();
  return true;
}

// False before Init, after Shutdown and once the root's record has been deleted; otherwise the
// record decides.
bool Graph::IsComplete() {
  return _bInitialised && _pReferenceShader != nullptr && _pReferenceShader->IsComplete();
}

bool Graph::Apply(IQVPrimitive* primitive, IQVProgram* program, Result*) {
  if (primitive == nullptr) return false;
  ProfilerScope scope(_pMgrEffects != nullptr ? _pMgrEffects->GetProfiler() : nullptr, "Graph::Apply");
  // Lives to the end of the method, so it is still in place while the delegates run.
  AutoBindQVPrimitive bind(primitive);
  return _setDelegatesApply.Fire(primitive, program);
}

// Detached first, so a program that held an older compile's shader takes
// this one.
bool Graph::AttachShaders(IQVProgram* program, Result* result) {
  // Without a shader there is nothing to attach. The delegates below run only once the shader is
  // on the program.
  if (program == nullptr || _pQVShader == nullptr) return false;
  program->DetachShader(_pQVShader);
  if (!program->AttachShader(_pQVShader)) return false;
  return _setDelegatesAttach.Fire(program, result);
}

// A change on an uncompiled graph is not passed on and still counts as success. ReferenceEffect
// expects a full update after a compile, and that writes every value.
bool Graph::AddDelegateUpdate(DelegateApply& update) {
  if (!_bCompiled) return true;
  return _setListenersChangeValue.Fire(static_cast<IGraph*>(this), update);
}

// Withdrawn while uncompiled too: uploads queued before the graph lost its
// compile may still wait.
bool Graph::WithdrawDelegateUpdate(DelegateApply& update) {
  return _setListenersWithdrawValue.Fire(static_cast<IGraph*>(this), update);
}

// Writes the Add and Remove methods for one listener set. Both return true in every case, so
// removing a delegate that was not registered is not reported to the caller.
#define ORVEX_GRAPH_SET(AddName, RemoveName, Type, members) \
  bool Graph::AddName(Type& delegate) {                      \
    members.Add(delegate);                                   \
    return true;                                             \
  }                                                          \
  bool Graph::RemoveName(Type& delegate) {                   \
    members.Remove(delegate);                                \
    return true;                                             \
  }
ORVEX_GRAPH_SET(AddListenerDelete, RemoveListenerDelete, Listener, _setListenersDelete)
ORVEX_GRAPH_SET(AddDelegateCollectShader, RemoveDelegateCollectShader, DelegateCollect, _setDelegatesCollectShader)
ORVEX_GRAPH_SET(AddListenerAddAttribute, RemoveListenerAddAttribute, ListenerAttribute, _setListenersAddAttribute)
ORVEX_GRAPH_SET(AddListenerRemoveAttribute, RemoveListenerRemoveAttribute, ListenerAttribute,
                _setListenersRemoveAttribute)
ORVEX_GRAPH_SET(AddListenerCompile, RemoveListenerCompile, Listener, _setListenersCompile)
ORVEX_GRAPH_SET(AddDelegateApply, RemoveDelegateApply, DelegateApply, _setDelegatesApply)
ORVEX_GRAPH_SET(AddDelegateAttach, RemoveDelegateAttach, DelegateAttach, _setDelegatesAttach)
ORVEX_GRAPH_SET(AddListenerChangeValue, RemoveListenerChangeValue, ListenerChangeValue, _setListenersChangeValue)
ORVEX_GRAPH_SET(AddListenerWithdrawValue, RemoveListenerWithdrawValue, ListenerChangeValue,
                _setListenersWithdrawValue)
ORVEX_GRAPH_SET(AddListenerChangeStructure, RemoveListenerChangeStructure, Listener, _setListenersChangeStructure)
#undef ORVEX_GRAPH_SET

}  // namespace Effects
}  // namespace Orvex
