/*
 * Ties one shader to one graph by keeping, under their names, a reference record for the shader's
 * parameters, members and coords in that graph. Init acquires the prototype's reference,
 * subscribes to graph and shader, then fills the three maps by visiting the shader. Shutdown
 * undoes this and is also the path Init takes on failure, with _bRegistered and _bAdded telling
 * how far Init got. Completeness, applying and code collection are answered from the records or
 * forwarded to the shader.
 */
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/Effects/ReferenceShaderNode.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>

#include "Prototypes/NamedMaps.h"

namespace Orvex {
namespace Effects {

namespace {

const char* const kReferenceShaderNodeSource = "ReferenceShaderNode";

}  // namespace

ReferenceShaderNode::~ReferenceShaderNode() { Shutdown(); }

// A null shader, a null graph or a shader without a prototype leads to no prototype reference, so
// Init ends before it has registered anything. On false the node is back in its cleared state.
bool ReferenceShaderNode::Init(IShader* shader, IGraph* graph) {
  _pShader = shader;
  _pGraph = graph;
  IPrototypeShader* prototype = shader != nullptr ? shader->GetPrototype() : nullptr;
  _pReferencePrototype = prototype != nullptr && graph != nullptr ? prototype->AcquireReference(graph) : nullptr;
  if (_pReferencePrototype == nullptr) {
    Shutdown();
    return false;
  }
  graph->AddDelegateCollectShader(_dCollectShader);
  shader->AddListenerChangeStructure(_dOnChangeStructureShader);
  _AddListenerCreateGraph();
  // Set before the visits, because a failure in them goes through Shutdown, which removes the
  // graph and shader registrations only when this flag is set.
  _bRegistered = true;
  _bInitFailed = false;
  IShader::VisitorParameter parameters(this, &ReferenceShaderNode::_OnParameter);
  // The visit's result is not used; the callbacks report failure through _bInitFailed.
  // Shader::VisitParameters goes on after a callback returns false, so records can still be added
  // after a failure, and Shutdown gives them back from the map.
  shader->VisitParameters(parameters);
  IShader::VisitorMember members(this, &ReferenceShaderNode::_OnMember);
  shader->VisitMembers(members);
  IShader::VisitorParameter coords(this, &ReferenceShaderNode::_OnCoord);
  if (!shader->VisitCoords(coords)) _bInitFailed = true;
  if (_bInitFailed) {
    Shutdown();
    return false;
  }
  _pReferencePrototype->AddReferenceShader(this);
  _bAdded = true;
  return true;
}

bool ReferenceShaderNode::_OnParameter(const std::string& name, IParameter* parameter) {
  IReferenceParameter* record = parameter->CreateReference(_pGraph);
  // The assignment raises the flag for Init and its negation makes the callback return false.
  if (record == nullptr) return !(_bInitFailed = true);
  if (!record->AddListenerChangeStructure(_dOnChangeStructureRecord)) {
    // The record is not in the map yet, so Shutdown would not find it; it has to go back here to
    // the parameter that made it.
    parameter->DestroyReference(record);
    return !(_bInitFailed = true);
  }
  _mapParameters[name] = record;
  return true;
}

bool ReferenceShaderNode::_OnMember(const std::string& name, IMember* member) {
  IReferenceMember* record = member->CreateReference(_pGraph);
  if (record == nullptr) return !(_bInitFailed = true);
  _mapMembers[name] = record;
  return true;
}

bool ReferenceShaderNode::_OnCoord(const std::string& name, IParameter* coord) {
  IReferenceParameter* record = coord->CreateReference(_pGraph);
  if (record == nullptr) return false;
  // Coords are watched for a change of value, not of structure, though through the same delegate
  // as the parameter records. Shutdown has to use the matching remove call.
  record->AddListenerChangeValue(_dOnChangeStructureRecord);
  _mapCoords[name] = record;
  return true;
}

// The graph's type picks which of the shader's lists to join. _RemoveListenerCreateGraph repeats
// this choice, so a new type needs a case in both.
bool ReferenceShaderNode::_AddListenerCreateGraph() {
  switch (_pGraph->GetType()) {
    case IQVShader::kType_Ray:
      return _pShader->AddListenerCreateGraphRay(_dOnCreateGraph);
    case IQVShader::kType_Frame:
      return _pShader->AddListenerCreateGraphFrame(_dOnCreateGraph);
    default:
      ORVEX_ASSERT_AT(_pGraph->GetType() == IQVShader::kType_PrefixRay, "eType == IQVShader::kType_PrefixRay", kReferenceShaderNodeSource,
                      __LINE__, nullptr);
      return _pShader->AddListenerCreateGraphPrefixRay(_dOnCreateGraph);
  }
}

void ReferenceShaderNode::_RemoveListenerCreateGraph() {
  switch (_pGraph->GetType()) {
    case IQVShader::kType_Ray:
      _pShader->RemoveListenerCreateGraphRay(_dOnCreateGraph);
      break;
    case IQVShader::kType_Frame:
      _pShader->RemoveListenerCreateGraphFrame(_dOnCreateGraph);
      break;
    default:
      _pShader->RemoveListenerCreateGraphPrefixRay(_dOnCreateGraph);
      break;
  }
}

// Delete listeners hear first, while maps and pointers are still filled; then the records go, then
// the prototype reference, then the registrations. A second run, such as the destructor's after a
// failed Init, finds empty maps, null pointers and cleared flags and has nothing left to undo.
void ReferenceShaderNode::Shutdown() {
  _setListenersDelete.Fire(static_cast<IReferenceShader*>(this));
  _setListenersDelete.Clear();
  for (auto& [name, record] : _mapCoords) {
    record->RemoveListenerChangeValue(_dOnChangeStructureRecord);
    if (IParameter* coord = _pShader != nullptr ? _pShader->GetCoord(name) : nullptr) coord->DestroyReference(record);
  }
  _mapCoords.clear();
  for (auto& [name, record] : _mapMembers)
    if (IMember* member = record->GetMember()) member->DestroyReference(record);
  _mapMembers.clear();
  for (auto& [name, record] : _mapParameters) {
    record->RemoveListenerChangeStructure(_dOnChangeStructureRecord);
    if (IParameter* parameter = record->GetParameter()) parameter->DestroyReference(record);
  }
  _mapParameters.clear();
  if (_pReferencePrototype != nullptr) {
    ReferencePrototypeShader* record = _pReferencePrototype;
    // Emptied before the calls below, so a nested Shutdown would not release the reference twice.
    // From here on GetGraph answers with _pGraph.
    _pReferencePrototype = nullptr;
    // Not listed when Init failed before adding the node: only the count
    // Init acquired is given back then.
    if (_bAdded) record->RemoveReferenceShader(this);
    _bAdded = false;
    record->Release();
  }
  if (_bRegistered) {
    ORVEX_ASSERT_AT(_pGraph != nullptr, "_pGraph != NULL", kReferenceShaderNodeSource, __LINE__, nullptr);
    _pGraph->RemoveDelegateCollectShader(_dCollectShader);
    _pShader->RemoveListenerChangeStructure(_dOnChangeStructureShader);
    // Reads the graph's type to find the list, so it has to run before _pGraph and _pShader are
    // cleared.
    _RemoveListenerCreateGraph();
    _bRegistered = false;
  }
  _setListenersChangeStructure.Clear();
  _setListenersChangeImpl.Clear();
  _pGraph = nullptr;
  _pShader = nullptr;
}

// The shader does the releasing; after Shutdown there is none, and the answer is false.
bool ReferenceShaderNode::Release() { return _pShader != nullptr && _pShader->ReleaseReference(this); }

bool ReferenceShaderNode::AddListenerDelete(Listener& listener) {
  _setListenersDelete.Add(listener);
  return true;
}
bool ReferenceShaderNode::RemoveListenerDelete(Listener& listener) {
  _setListenersDelete.Remove(listener);
  return true;
}
bool ReferenceShaderNode::AddListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Add(listener);
  return true;
}
bool ReferenceShaderNode::RemoveListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Remove(listener);
  return true;
}
bool ReferenceShaderNode::AddListenerChangeImpl(ListenerImpl& listener) {
  _setListenersChangeImpl.Add(listener);
  return true;
}
bool ReferenceShaderNode::RemoveListenerChangeImpl(ListenerImpl& listener) {
  _setListenersChangeImpl.Remove(listener);
  return true;
}

bool ReferenceShaderNode::CollectShader(Module* module) {
  if (IsComplete()) return _pShader->CollectShader(module);
  if (IMgrConsole* console = GetMgrConsole()) console->Error("ReferenceShaderNode::CollectShader Shader Incomplete\n");
  module->LogError("Shader '" + (_pShader != nullptr ? _pShader->GetClassName() : std::string()) + "' is incomplete.");
  return false;
}

bool ReferenceShaderNode::CollectDeclarationMethod(Module* module, const std::string& method) {
  return _pShader != nullptr && _pShader->CollectDeclarationMethod(module, method);
}
bool ReferenceShaderNode::HasMethod(const std::string& method) const {
  return _pShader != nullptr && _pShader->HasMethod(method);
}
std::string ReferenceShaderNode::GetMethodMangled(const std::string& method) {
  return _pShader != nullptr ? _pShader->GetMethodMangled(method) : "MethodNotFound";
}
bool ReferenceShaderNode::HasConstructor() const { return _pShader != nullptr && _pShader->HasConstructor(); }
std::string ReferenceShaderNode::GetConstructor() {
  return _pShader != nullptr ? _pShader->GetConstructor() : std::string();
}

// Asking the record before looking at the result so far means later records are still asked after
// one has said no.
bool ReferenceShaderNode::IsComplete() const {
  bool complete = _pShader != nullptr && _pShader->IsComplete();
  for (const auto& [name, record] : _mapParameters) complete = record->IsComplete() && complete;
  for (const auto& [name, record] : _mapCoords) complete = record->IsComplete() && complete;
  return complete;
}

// Parameters go before members, and the first refusal ends the run with the earlier ones already
// applied. Coords take no part.
bool ReferenceShaderNode::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  for (auto& [name, record] : _mapParameters)
    if (!record->Apply(primitive, program)) return false;
  for (auto& [name, record] : _mapMembers)
    if (!record->Apply(primitive, program)) return false;
  return true;
}

IReferenceParameter* ReferenceShaderNode::GetParameter(const std::string& name) { return FindIn(_mapParameters, name); }
IReferenceMember* ReferenceShaderNode::GetMember(const std::string& name) { return FindIn(_mapMembers, name); }
IReferenceParameter* ReferenceShaderNode::GetCoord(const std::string& name) { return FindIn(_mapCoords, name); }
bool ReferenceShaderNode::VisitParameters(VisitorParameter& visitor) const { return VisitAll(_mapParameters, visitor); }
bool ReferenceShaderNode::VisitMembers(VisitorMember& visitor) const { return VisitAll(_mapMembers, visitor); }
bool ReferenceShaderNode::VisitCoords(VisitorParameter& visitor) const { return VisitAll(_mapCoords, visitor); }

IGraph* ReferenceShaderNode::GetGraph() {
  return _pReferencePrototype != nullptr ? _pReferencePrototype->GetGraph() : _pGraph;
}

}  // namespace Effects
}  // namespace Orvex
