/*
 * Ties one shader class to one graph. Init visits the class's outputs, static inputs and members,
 * instance prototypes and called classes, takes an output or a record for each, and only then
 * registers with the graph and the prototype. Shutdown takes back the registrations first and the
 * records after them. Between the two, the record lists the shader references that use the class,
 * each holding one count on it, and applies the static values before those references.
 */
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IPrototypeMember.h>
#include <Orvex/Effects/IPrototypeParameter.h>
#include <Orvex/Effects/IReferenceParameter.h>
#include <Orvex/Effects/IReferencePrototypeMember.h>
#include <Orvex/Effects/IReferencePrototypeParameter.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/IMgrConsole.h>

#include <algorithm>

#include "Prototypes/NamedMaps.h"

namespace Orvex {
namespace Effects {

ReferencePrototypeShader::~ReferencePrototypeShader() { Shutdown(); }

bool ReferencePrototypeShader::Init(PrototypeShader* prototype, IGraph* graph) {
  _pPrototype = prototype;
  _pGraph = graph;
  // The chain stops at the first step that fails. If _InitMembers fails, for example, the
  // prototype records and called classes are never visited, and Shutdown finds those containers
  // empty.
  const bool made = prototype != nullptr && graph != nullptr && _InitOutputs() && _InitParameters() && _InitMembers() &&
                    _InitPrototypeParameters() && _InitPrototypeMembers() && _InitStaticReferences();
  if (!made) {
    // _bRegistered is not set yet, so this gives back outputs and records without removing
    // registrations that were never made.
    Shutdown();
    return false;
  }
  // Registration comes last, so the graph and the prototype get to know the record only once all
  // its parts exist.
  graph->AddReferencePrototypeShader(prototype, this);
  graph->AddDelegateCollectShader(_dCollectShader);
  graph->AddDelegateApply(_dApply);
  prototype->AddListenerChangeStructure(_dOnChangeStructurePrototypeShader);
  _bRegistered = true;
  return true;
}

bool ReferencePrototypeShader::_InitOutputs() {
  IPrototypeShader::VisitorOutput visit(this, &ReferencePrototypeShader::_OnOutput);
  return _pPrototype->VisitOutputs(visit);
}

// Takes the output from the graph by type and name; _OnReleaseOutput gives it back by name alone.
bool ReferencePrototypeShader::_OnOutput(TypeSpecifier type, const std::string& name) {
  _pGraph->AcquireOutput(type, name);
  return true;
}

bool ReferencePrototypeShader::_OnReleaseOutput(TypeSpecifier, const std::string& name) {
  _pGraph->ReleaseOutput(name);
  return true;
}

bool ReferencePrototypeShader::_InitParameters() {
  // The flag is shared by the visits below, so each one resets it first. The result of the visit
  // is not used: the flag alone tells whether a record could not be made.
  _bInitFailed = false;
  IPrototypeShader::VisitorParameter visit(this, &ReferencePrototypeShader::_OnParameter);
  _pPrototype->VisitParameters(visit);
  return !_bInitFailed;
}

bool ReferencePrototypeShader::_OnParameter(const std::string& name, IParameter* parameter) {
  IReferenceParameter* record = parameter->CreateReference(_pGraph);
  // Sets the flag and returns false in one expression.
  if (record == nullptr) return !(_bInitFailed = true);
  // The name is kept as the key because Shutdown uses it to find the parameter that must destroy
  // this record.
  _mapReferenceParameters[name] = record;
  return true;
}

bool ReferencePrototypeShader::_InitMembers() {
  _bInitFailed = false;
  IPrototypeShader::VisitorMember visit(this, &ReferencePrototypeShader::_OnMember);
  _pPrototype->VisitMembers(visit);
  return !_bInitFailed;
}

bool ReferencePrototypeShader::_OnMember(const std::string& name, IMember* member) {
  IReferenceMember* record = member->CreateReference(_pGraph);
  if (record == nullptr) return !(_bInitFailed = true);
  _mapReferenceMembers[name] = record;
  return true;
}

bool ReferencePrototypeShader::_InitPrototypeParameters() {
  _bInitFailed = false;
  PrototypeShader::VisitorPrototypeParameter visit(this, &ReferencePrototypeShader::_OnPrototypeParameter);
  _pPrototype->VisitPrototypeParameters(visit);
  return !_bInitFailed;
}

bool ReferencePrototypeShader::_OnPrototypeParameter(const std::string& name, IPrototypeParameter* prototype) {
  // Prototype records are made for this class record, whereas the static ones above are made for
  // the graph.
  IReferencePrototypeParameter* record = prototype->CreateReference(this);
  if (record == nullptr) return !(_bInitFailed = true);
  _mapReferencePrototypeParameters[name] = record;
  return true;
}

bool ReferencePrototypeShader::_InitPrototypeMembers() {
  _bInitFailed = false;
  PrototypeShader::VisitorPrototypeMember visit(this, &ReferencePrototypeShader::_OnPrototypeMember);
  _pPrototype->VisitPrototypeMembers(visit);
  return !_bInitFailed;
}

bool ReferencePrototypeShader::_OnPrototypeMember(const std::string& name, IPrototypeMember* prototype) {
  IReferencePrototypeMember* record = prototype->CreateReference(this);
  if (record == nullptr) return !(_bInitFailed = true);
  // Member records alone get a listener here, and Shutdown removes it before the record is
  // destroyed.
  record->AddListenerChangeStructure(_dOnChangeStructurePrototypeMember);
  _mapReferencePrototypeMembers[name] = record;
  return true;
}

bool ReferencePrototypeShader::_InitStaticReferences() {
  _bInitFailed = false;
  PrototypeShader::VisitorPrototypeShader visit(this, &ReferencePrototypeShader::_OnStaticReference);
  _pPrototype->VisitPrototypeShadersStatic(visit);
  return !_bInitFailed;
}

bool ReferencePrototypeShader::_OnStaticReference(IPrototypeShader* prototype) {
  // Takes a count on the called class's record in the same graph; Shutdown returns it through
  // Release.
  ReferencePrototypeShader* record = prototype->AcquireReference(_pGraph);
  if (record == nullptr) return !(_bInitFailed = true);
  _vecStaticReferences.push_back(record);
  return true;
}

void ReferencePrototypeShader::Shutdown() {
  // Init makes nothing unless both pointers are set, so there is nothing to undo here. A repeated
  // Shutdown, such as the destructor's after an explicit one, also ends here.
  if (_pPrototype == nullptr || _pGraph == nullptr) {
    _pPrototype = nullptr;
    _pGraph = nullptr;
    return;
  }
  if (_bRegistered) {
    _pPrototype->RemoveListenerChangeStructure(_dOnChangeStructurePrototypeShader);
    _pGraph->RemoveDelegateApply(_dApply);
    _pGraph->RemoveDelegateCollectShader(_dCollectShader);
    _pGraph->RemoveReferencePrototypeShader(_pPrototype);
    _bRegistered = false;
  }
  IPrototypeShader::VisitorOutput release(this, &ReferencePrototypeShader::_OnReleaseOutput);
  // Visits the outputs anew instead of keeping a list, so the prototype must still name the ones
  // Init acquired for each to be given back.
  _pPrototype->VisitOutputs(release);
  _vecReferenceShaders.clear();
  // Each record is destroyed by the parameter that made it, found again by name. A name the
  // prototype no longer knows is skipped. The three loops below work the same way.
  for (auto& [name, record] : _mapReferenceParameters)
    if (IParameter* parameter = _pPrototype->GetParameter(name)) parameter->DestroyReference(record);
  _mapReferenceParameters.clear();
  for (auto& [name, record] : _mapReferenceMembers)
    if (IMember* member = _pPrototype->GetMember(name)) member->DestroyReference(record);
  _mapReferenceMembers.clear();
  for (auto& [name, record] : _mapReferencePrototypeParameters)
    if (IPrototypeParameter* prototype = _pPrototype->GetPrototypeParameter(name)) prototype->DestroyReference(record);
  _mapReferencePrototypeParameters.clear();
  for (auto& [name, record] : _mapReferencePrototypeMembers) {
    record->RemoveListenerChangeStructure(_dOnChangeStructurePrototypeMember);
    if (IPrototypeMember* prototype = _pPrototype->GetPrototypeMember(name)) prototype->DestroyReference(record);
  }
  _mapReferencePrototypeMembers.clear();
  // Each called class's record is given back once, whatever the others do.
  std::vector<ReferencePrototypeShader*> called;
  // The swap empties the member before the loop, so a Shutdown entered again during a Release
  // finds no record to give back twice.
  called.swap(_vecStaticReferences);
  for (ReferencePrototypeShader* record : called) record->Release();
  // The listeners are dropped without being fired.
  _setListenersChangeStructure.Clear();
  // Cleared last, because the steps above still need both pointers; from here on Release,
  // IsComplete and _CollectShader answer false.
  _pPrototype = nullptr;
  _pGraph = nullptr;
}

// The prototype may delete this record during the call, so a caller must not use it afterwards.
bool ReferencePrototypeShader::Release() { return _pPrototype != nullptr && _pPrototype->ReleaseReference(this); }

// Stops at the first failure, leaving the rest unapplied. Prototype records are not called here;
// ReferencePrototypeParameterValueSingle, for one, has its own apply delegate in the graph.
bool ReferencePrototypeShader::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  for (auto& [name, record] : _mapReferenceParameters)
    if (!record->Apply(primitive, program)) return false;
  for (auto& [name, record] : _mapReferenceMembers)
    if (!record->Apply(primitive, program)) return false;
  for (IReferenceShader* reference : _vecReferenceShaders)
    if (!reference->Apply(primitive, program)) return false;
  return true;
}

// Each added reference takes one count on the class's record: three adds take three counts, and
// three removals return them. This needs a record that Init has set up, as the prototype is used
// without a null check.
bool ReferencePrototypeShader::AddReferenceShader(IReferenceShader* reference) {
  _vecReferenceShaders.push_back(reference);
  _pPrototype->AcquireReference(_pGraph);
  return true;
}

bool ReferencePrototypeShader::RemoveReferenceShader(IReferenceShader* reference) {
  auto found = std::find(_vecReferenceShaders.begin(), _vecReferenceShaders.end(), reference);
  if (found == _vecReferenceShaders.end()) {
    if (IMgrConsole* console = GetMgrConsole())
      console->Debug("ReferencePrototypeShader::RemoveReferenceShader Reference Not Found\n");
    // Leaving before ReleaseReference keeps the count right: a reference that is not in the list
    // gives no count back.
    return false;
  }
  _vecReferenceShaders.erase(found);
  // The last count may delete this record: nothing of it is used after.
  return _pPrototype->ReleaseReference(this);
}

// Walks the list itself, so a visitor must not add or remove references, which would invalidate
// the iteration. A visitor that answers false ends the visit.
bool ReferencePrototypeShader::VisitReferenceShaders(VisitorReferenceShader& visitor) {
  for (IReferenceShader* reference : _vecReferenceShaders)
    if (!visitor(reference)) return false;
  return true;
}

bool ReferencePrototypeShader::_CollectShader(Module* module) {
  return _pPrototype != nullptr && _pPrototype->CollectShader(module);
}

bool ReferencePrototypeShader::IsComplete() { return _pPrototype != nullptr && _pPrototype->IsComplete(); }

std::string ReferencePrototypeShader::GetConstructorStatic() {
  return _pPrototype != nullptr ? _pPrototype->GetConstructorStatic() : std::string();
}

// Looks among the instance prototype records; the static inputs are found by GetReferenceParameter
// instead.
IReferencePrototypeParameter* ReferencePrototypeShader::GetParameter(const std::string& name) {
  return FindIn(_mapReferencePrototypeParameters, name);
}

IReferenceParameter* ReferencePrototypeShader::GetReferenceParameter(const std::string& name) {
  return FindIn(_mapReferenceParameters, name);
}

IReferenceMember* ReferencePrototypeShader::GetReferenceMember(const std::string& name) {
  return FindIn(_mapReferenceMembers, name);
}

bool ReferencePrototypeShader::AddListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Add(listener);
  return true;
}

bool ReferencePrototypeShader::RemoveListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Remove(listener);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
