/*
 * Connects an array parameter, whose elements and length are uploaded to separate places in a
 * program, with one graph. A change of either is relayed to the matching listeners here and then
 * queues Apply with the graph. Apply looks up both places in the program it is given and has the
 * parameter write its storage and its length. Shutdown must run before the object goes, because
 * the parameter and the graph both hold delegates to it; the destructor sees to that.
 */
#include <Orvex/Effects/ReferenceParameterValueArraySeparate.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ParameterValueArraySeparate.h>

namespace Orvex {
namespace Effects {

ReferenceParameterValueArraySeparate::~ReferenceParameterValueArraySeparate() {
  Shutdown();
  _sListenersValue.Clear();
  _sListenersLength.Clear();
}

bool ReferenceParameterValueArraySeparate::Init(IGraph* graph, ParameterValueArraySeparate* parameter) {
  // Null arguments are refused before any field is set, so a later Shutdown has nothing to undo.
  if (graph == nullptr || parameter == nullptr) return false;
  _pGraph = graph;
  _pParameter = parameter;
  IParameter::Listener value = fastdelegate::MakeDelegate(this, &ReferenceParameterValueArraySeparate::_OnChangeValue);
  IParameter::Listener length = fastdelegate::MakeDelegate(this, &ReferenceParameterValueArraySeparate::_OnChangeLength);
  parameter->AddListenerChangeValue(value);
  parameter->AddListenerChangeLength(length);
  return true;
}

// A repeated call is harmless: both pointers are null by then and the two blocks are skipped.
bool ReferenceParameterValueArraySeparate::Shutdown() {
  if (_pParameter != nullptr) {
    IParameter::Listener value = fastdelegate::MakeDelegate(this, &ReferenceParameterValueArraySeparate::_OnChangeValue);
    IParameter::Listener length = fastdelegate::MakeDelegate(this, &ReferenceParameterValueArraySeparate::_OnChangeLength);
    _pParameter->RemoveListenerChangeValue(value);
    _pParameter->RemoveListenerChangeLength(length);
  }
  // No upload queued for a primitive may call this record once it is gone.
  if (_pGraph != nullptr) {
    IGraph::DelegateApply update = fastdelegate::MakeDelegate(this, &ReferenceParameterValueArraySeparate::Apply);
    _pGraph->WithdrawDelegateUpdate(update);
  }
  _pParameter = nullptr;
  _pGraph = nullptr;
  return true;
}

bool ReferenceParameterValueArraySeparate::AddListenerChangeValue(Listener& listener) {
  _sListenersValue.Add(listener);
  return true;
}

bool ReferenceParameterValueArraySeparate::RemoveListenerChangeValue(Listener& listener) {
  _sListenersValue.Remove(listener);
  return true;
}

bool ReferenceParameterValueArraySeparate::AddListenerChangeLength(Listener& listener) {
  _sListenersLength.Add(listener);
  return true;
}

bool ReferenceParameterValueArraySeparate::RemoveListenerChangeLength(Listener& listener) {
  _sListenersLength.Remove(listener);
  return true;
}

bool ReferenceParameterValueArraySeparate::IsComplete() const {
  return _pParameter != nullptr && _pParameter->IsComplete();
}

IParameter* ReferenceParameterValueArraySeparate::GetParameter() { return _pParameter; }

// Both locations are resolved before anything is written, so a program that lacks one of them gets
// neither upload. The lookup is done anew in each call because the locations belong to the program
// passed in.
bool ReferenceParameterValueArraySeparate::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  if (_pParameter == nullptr || program == nullptr) return false;
  const int lengthLocation = program->GetUniformLocation(_pParameter->GetNameLengthMangled().c_str());
  if (lengthLocation < 0) {
    GetMgrConsole()->Debug("ReferenceParameterValueArraySeparate::Apply Length LocationUniform\n");
    return false;
  }
  const std::string name = _pParameter->GetNameMangled();
  // A block index and a uniform location are different numberings; the parameter's own
  // UsesUniformBlock decides which one ApplyStorage receives. A negative number from either lookup
  // counts as not found.
  const int valueLocation = _pParameter->UsesUniformBlock() ? program->GetUniformBlockIndex(name.c_str())
                                                            : program->GetUniformLocation(name.c_str());
  if (valueLocation < 0) {
    GetMgrConsole()->Debug("ReferenceParameterValueArraySeparate::Apply Value LocationUniform\n");
    return false;
  }
  // The elements go first; if they fail, the length is not uploaded.
  return _pParameter->ApplyStorage(primitive, program, valueLocation) &&
         _pParameter->ApplyLength(primitive, program, lengthLocation);
}

bool ReferenceParameterValueArraySeparate::_OnChangeValue(IParameter*) { return _Relay(_sListenersValue); }

bool ReferenceParameterValueArraySeparate::_OnChangeLength(IParameter*) { return _Relay(_sListenersLength); }

bool ReferenceParameterValueArraySeparate::_Relay(const ListenerSet<Listener>& listeners) {
  // The two results are kept apart and joined at the end, so the upload is queued even when
  // NotifyListeners returns false. Writing this as one && expression would skip the queueing in
  // that case.
  const bool fired = NotifyListeners(listeners, static_cast<IReferenceParameter*>(this));
  IGraph::DelegateApply update = fastdelegate::MakeDelegate(this, &ReferenceParameterValueArraySeparate::Apply);
  const bool queued = _pGraph != nullptr && _pGraph->AddDelegateUpdate(update);
  return fired && queued;
}

}  // namespace Effects
}  // namespace Orvex
