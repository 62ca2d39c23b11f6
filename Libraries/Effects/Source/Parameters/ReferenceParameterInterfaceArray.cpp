/*
 * Holds one shader reference per element of an interface array parameter and uploads the element
 * count as a uniform. Init fills the list from the parameter, and a structure change drops the
 * whole list, builds it again and then notifies the listeners. A reference that is being deleted
 * reports this and is taken off the list. Shutdown undoes the subscriptions and releases what is
 * still held.
 */
#include <Orvex/Effects/ReferenceParameterInterfaceArray.h>

#include <algorithm>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ParameterInterfaceArray.h>

namespace Orvex {
namespace Effects {

ReferenceParameterInterfaceArray::~ReferenceParameterInterfaceArray() {
  Shutdown();
  _sListenersStructure.Clear();
}

bool ReferenceParameterInterfaceArray::Init(IGraph* graph, ParameterInterfaceArray* parameter) {
  if (graph == nullptr || parameter == nullptr) return false;
  _pGraph = graph;
  _pParameter = parameter;
  IParameter::Listener structure =
      fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceArray::_OnChangeStructure);
  parameter->AddListenerChangeStructure(structure);
  if (_InitReferences(parameter)) return true;
  // Also gives back the references acquired before the failing element.
  Shutdown();
  return false;
}

bool ReferenceParameterInterfaceArray::Shutdown() {
  if (_pParameter != nullptr) {
    IParameter::Listener structure =
        fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceArray::_OnChangeStructure);
    _pParameter->RemoveListenerChangeStructure(structure);
  }
  _ShutdownReferences();
  _pParameter = nullptr;
  _pGraph = nullptr;
  return true;
}

bool ReferenceParameterInterfaceArray::_InitReferences(ParameterInterfaceArray* parameter) {
  // One slot per element, with a negative length treated as 0. Slots start out null and stay null
  // where the parameter has no shader, which keeps slot i in step with element i.
  _vReferences.assign(static_cast<size_t>(std::max(parameter->GetLength(), 0)), nullptr);
  IReferenceShader::Listener deleted =
      fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceArray::_OnDeleteReferenceShader);
  for (size_t i = 0; i < _vReferences.size(); ++i) {
    IShader* shader = nullptr;
    if (!parameter->Get(shader, static_cast<int>(i))) return false;
    if (shader == nullptr) continue;
    IReferenceShader* reference = shader->AcquireReference(_pGraph);
    if (reference == nullptr) return false;
    reference->AddListenerDelete(deleted);
    _vReferences[i] = reference;
  }
  return true;
}

bool ReferenceParameterInterfaceArray::_ShutdownReferences() {
  // Unsubscribing comes before the first Release, so a reference deleted by its release no longer
  // calls _OnDeleteReferenceShader.
  IReferenceShader::Listener deleted =
      fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceArray::_OnDeleteReferenceShader);
  for (IReferenceShader* reference : _vReferences)
    if (reference != nullptr) reference->RemoveListenerDelete(deleted);
  // Released from a copy: a release may reach back into the record.
  const std::vector<IReferenceShader*> held = std::move(_vReferences);
  _vReferences.clear();
  // Release is called once per filled slot, matching the one AcquireReference made for it in
  // _InitReferences; a shader bound twice is released twice.
  for (IReferenceShader* reference : held)
    if (reference != nullptr) reference->Release();
  return true;
}

bool ReferenceParameterInterfaceArray::AddListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Add(listener);
  return true;
}

bool ReferenceParameterInterfaceArray::RemoveListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Remove(listener);
  return true;
}

// One empty slot makes the array incomplete, while an array of length 0 is complete.
bool ReferenceParameterInterfaceArray::IsComplete() const {
  for (const IReferenceShader* reference : _vReferences)
    if (reference == nullptr || !reference->IsComplete()) return false;
  return true;
}

IParameter* ReferenceParameterInterfaceArray::GetParameter() { return _pParameter; }

bool ReferenceParameterInterfaceArray::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  if (_pParameter == nullptr || program == nullptr || primitive == nullptr) return false;
  const std::string name = _pParameter->GetCountNameMangled();
  const int location = program->GetUniformLocation(name.c_str());
  if (location < 0) {
    GetMgrConsole()->Debug("ReferenceParameterInterfaceArray::Apply Count LocationUniform\n");
    return false;
  }
  // The count includes empty slots: three elements with one lacking a shader still send 3.
  if (!primitive->SetUniform(name, location, static_cast<int>(_vReferences.size()))) {
    GetMgrConsole()->Debug("ReferenceParameterInterfaceArray::Apply Count SetUniform\n");
    return false;
  }
  return true;
}

// Listeners hear of the change only after the new references are in place. If rebuilding fails,
// the part acquired so far stays in the list until the next change or Shutdown.
bool ReferenceParameterInterfaceArray::_OnChangeStructure(IParameter*) {
  if (_pParameter == nullptr) return false;
  return _ShutdownReferences() && _InitReferences(_pParameter) &&
         NotifyListeners(_sListenersStructure, static_cast<IReferenceParameter*>(this));
}

bool ReferenceParameterInterfaceArray::_OnDeleteReferenceShader(IReferenceShader* reference) {
  // Every entry of the dying reference goes: one shader bound at several
  // indices has one reference in the graph.
  auto kept = std::remove(_vReferences.begin(), _vReferences.end(), reference);
  if (reference == nullptr || kept == _vReferences.end()) {
    GetMgrConsole()->Debug("ReferenceParameterInterfaceArray::_OnDeleteReferenceShader Reference Not Found\n");
    return false;
  }
  // The survivors have been moved to the front, so a, b, a without a shrinks to b. Later slots
  // move down, and Release is not called on the dying reference.
  _vReferences.erase(kept, _vReferences.end());
  return true;
}

}  // namespace Effects
}  // namespace Orvex
