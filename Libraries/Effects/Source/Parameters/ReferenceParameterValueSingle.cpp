/*
 * Lets single primitives override the value of a shared parameter. The base class owns a map from
 * primitive to local value and, when applying, prefers the local value to the parameter's. The
 * derived class ties this to a graph and to a parameter with a uniform of its own. A change of the
 * parameter queues Apply with the graph, and a change of a local value queues _ApplyLocal, which
 * passes over primitives without one. Both delegates must be withdrawn before the object goes.
 */
#include <Orvex/Effects/ReferenceParameterValueSingle.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/LocalParameterValueSingle.h>
#include <Orvex/Effects/NotifyListeners.h>

namespace Orvex {
namespace Effects {

ReferenceParameterValueSingle::~ReferenceParameterValueSingle() {
  // For the class below, Shutdown has already emptied the map when this runs, and a pass over an
  // empty map does nothing.
  _ShutdownLocalParameters();
  _sListenersValue.Clear();
}

bool ReferenceParameterValueSingle::AddListenerChangeValue(Listener& listener) {
  _sListenersValue.Add(listener);
  return true;
}

bool ReferenceParameterValueSingle::RemoveListenerChangeValue(Listener& listener) {
  _sListenersValue.Remove(listener);
  return true;
}

// There is one local value per primitive, owned by the map: asking again for the same primitive
// gives the same object. Acquisitions are not counted, so a single ReleaseLocal ends it for all
// who hold it.
ILocalParameter* ReferenceParameterValueSingle::AcquireLocal(IQVPrimitive* primitive) {
  if (primitive == nullptr) return nullptr;
  auto found = _mLocalParameters.find(primitive);
  if (found != _mLocalParameters.end()) return found->second;
  auto* local = new LocalParameterValueSingle();
  if (!local->Init(primitive, this)) {
    delete local;
    return nullptr;
  }
  // Listening starts after Init, so a value set while the local is being initialised queues no
  // upload through this delegate.
  ILocalParameter::Listener listener = fastdelegate::MakeDelegate(this, &ReferenceParameterValueSingle::_OnChangeValueLocal);
  local->AddListenerChangeValue(listener);
  _mLocalParameters[primitive] = local;
  return local;
}

void ReferenceParameterValueSingle::ReleaseLocal(ILocalParameter* local) {
  if (local == nullptr) return;
  auto found = _mLocalParameters.find(local->GetQVPrimitive());
  // A local value that is not the one on record for its primitive is ignored, so this deletes
  // nothing the map does not own.
  if (found == _mLocalParameters.end() || found->second != local) return;
  LocalParameterValueSingle* held = found->second;
  // The entry is erased before the delete, so a delete listener that comes back here no longer
  // finds the dying object.
  _mLocalParameters.erase(found);
  delete held;
}

bool ReferenceParameterValueSingle::_Apply(ParameterValueSingle* parameter, IQVPrimitive* primitive,
                                           IQVProgram* program, int location) {
  auto found = _mLocalParameters.find(primitive);
  // The local value wins; the parameter is the fallback and may be null when a local value exists.
  if (found != _mLocalParameters.end()) return found->second->Apply(primitive, program, location);
  return parameter != nullptr && parameter->Apply(primitive, program, location);
}

bool ReferenceParameterValueSingle::_ShutdownLocalParameters() {
  // Deleting a local value tells its delete listeners, which may come back
  // to this record: the map is emptied first.
  std::map<IQVPrimitive*, LocalParameterValueSingle*> locals;
  locals.swap(_mLocalParameters);
  for (auto& entry : locals) delete entry.second;
  return true;
}

bool ReferenceParameterValueSingle::_OnChangeValueLocal(ILocalParameter*) {
  IGraph* graph = GetGraph();
  if (graph == nullptr) return false;
  IGraph::DelegateApply update = fastdelegate::MakeDelegate(this, &ReferenceParameterValueSingle::_ApplyLocal);
  return graph->AddDelegateUpdate(update);
}

void ReferenceParameterValueSingle::_WithdrawUpdateLocal(IGraph* graph) {
  IGraph::DelegateApply update = fastdelegate::MakeDelegate(this, &ReferenceParameterValueSingle::_ApplyLocal);
  graph->WithdrawDelegateUpdate(update);
}

bool ReferenceParameterValueSingle::_ApplyLocal(IQVPrimitive* primitive, IQVProgram* program) {
  // A primitive without a local value has nothing to do, which counts as success. With a local
  // value on A but none on B, the update uploads for A and leaves B as it is.
  if (_mLocalParameters.count(primitive) == 0) return true;
  return Apply(primitive, program);
}

// Shutdown has to be called at this level: once the base destructor runs, the graph and parameter
// fields of this class are gone.
ReferenceParameterValueSingleSeparate::~ReferenceParameterValueSingleSeparate() { Shutdown(); }

bool ReferenceParameterValueSingleSeparate::Init(IGraph* graph, ParameterValueSingle* parameter) {
  ORVEX_ASSERT_AT(_mLocalParameters.empty(), "_mLocalParameters.size() == 0", __FILE__, __LINE__, nullptr);
  if (graph == nullptr || parameter == nullptr) return false;
  _pGraph = graph;
  _pParameter = parameter;
  IParameter::Listener listener = fastdelegate::MakeDelegate(this, &ReferenceParameterValueSingleSeparate::_OnChangeValue);
  return parameter->AddListenerChangeValue(listener);
}

bool ReferenceParameterValueSingleSeparate::Shutdown() {
  // The parameter is silenced first, so its changes can no longer queue an update while the rest
  // is taken down.
  if (_pParameter != nullptr) {
    IParameter::Listener listener = fastdelegate::MakeDelegate(this, &ReferenceParameterValueSingleSeparate::_OnChangeValue);
    _pParameter->RemoveListenerChangeValue(listener);
  }
  // No upload queued for a primitive may call this record once it is gone.
  if (_pGraph != nullptr) {
    IGraph::DelegateApply update = fastdelegate::MakeDelegate(this, &ReferenceParameterValueSingleSeparate::Apply);
    _pGraph->WithdrawDelegateUpdate(update);
    // The local update is a delegate of its own, so withdrawing Apply alone would leave it queued.
    _WithdrawUpdateLocal(_pGraph);
  }
  // The local values are deleted while the parameter and graph are still set, so their delete
  // listeners can still ask this object for either.
  _ShutdownLocalParameters();
  _pParameter = nullptr;
  _pGraph = nullptr;
  return true;
}

bool ReferenceParameterValueSingleSeparate::IsComplete() const {
  return _pParameter != nullptr && _pParameter->IsComplete();
}

bool ReferenceParameterValueSingleSeparate::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  if (_pParameter == nullptr || program == nullptr) return false;
  // The name is looked up in each call, since the location belongs to the program passed in.
  const int location = program->GetUniformLocation(_pParameter->GetNameMangled().c_str());
  if (location < 0) {
    GetMgrConsole()->Debug("ReferenceParameterValueSingleSeparate::Apply Value LocationUniform\n");
    return false;
  }
  return _Apply(_pParameter, primitive, program, location);
}

IParameter* ReferenceParameterValueSingleSeparate::GetParameter() { return _pParameter; }

IMgrEffects* ReferenceParameterValueSingleSeparate::GetMgrEffects() {
  return _pGraph != nullptr ? _pGraph->GetMgrEffects() : nullptr;
}

bool ReferenceParameterValueSingleSeparate::_OnChangeValue(IParameter*) {
  const bool fired = NotifyListeners(_sListenersValue, static_cast<IReferenceParameter*>(this));
  IGraph::DelegateApply update = fastdelegate::MakeDelegate(this, &ReferenceParameterValueSingleSeparate::Apply);
  // Queued whatever NotifyListeners returned; the two results are joined only in the return value.
  const bool queued = _pGraph != nullptr && _pGraph->AddDelegateUpdate(update);
  return fired && queued;
}

}  // namespace Effects
}  // namespace Orvex
