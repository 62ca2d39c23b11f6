/*
 * Keeps a reference to the shader an interface parameter currently holds, acquired for one graph.
 * Init listens to the parameter and binds its shader; each later structure change drops the old
 * reference, binds the new one and tells the structure listeners, while value changes of the
 * reference are passed on to the value listeners. _pShader and _pReferenceShader are set together
 * and cleared together, so a null reference means nothing is bound. Shutdown undoes all of this.
 */
#include <Orvex/Effects/ReferenceParameterInterfaceSingle.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ParameterInterfaceSingle.h>

namespace Orvex {
namespace Effects {

namespace {

const char kReferenceParameterInterfaceSingleSource[] = "Source/ReferenceParameterInterfaceSingle";

}  // namespace

ReferenceParameterInterfaceSingle::~ReferenceParameterInterfaceSingle() {
  Shutdown();
  _sListenersValue.Clear();
  _sListenersStructure.Clear();
}

// A parameter that holds no shader yet still succeeds, since _Bind accepts an empty one. If
// listening or binding fails, Shutdown takes back what was done, so a failed Init leaves no
// parameter or graph behind.
bool ReferenceParameterInterfaceSingle::Init(IGraph* graph, ParameterInterfaceSingle* parameter) {
  if (graph == nullptr || parameter == nullptr) return false;
  _pGraph = graph;
  _pParameter = parameter;
  IParameter::Listener structure =
      fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceSingle::_OnChangeStructure);
  if (!parameter->AddListenerChangeStructure(structure) || !_Bind()) {
    Shutdown();
    return false;
  }
  return true;
}

bool ReferenceParameterInterfaceSingle::Shutdown() {
  if (_pParameter != nullptr) {
    // FastDelegate compares by object and method, so a freshly made delegate matches the one
    // registered in Init and none has to be stored.
    IParameter::Listener structure =
        fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceSingle::_OnChangeStructure);
    _pParameter->RemoveListenerChangeStructure(structure);
  }
  _Unbind();
  _pParameter = nullptr;
  _pGraph = nullptr;
  return true;
}

bool ReferenceParameterInterfaceSingle::_Bind() {
  IShader* shader = nullptr;
  if (!_pParameter->Get(shader)) return false;
  // No shader is a valid state: nothing is bound and the structure change handler can bind later.
  if (shader == nullptr) return true;
  IReferenceShader* reference = shader->AcquireReference(_pGraph);
  if (reference == nullptr) return false;
  // The fields are filled after the reference was obtained, so a failed bind leaves both null.
  _pShader = shader;
  _pReferenceShader = reference;
  IReferenceShader::Listener deleted =
      fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceSingle::_OnDeleteReferenceShader);
  IReferenceShader::Listener value =
      fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceSingle::_OnChangeValueReference);
  reference->AddListenerDelete(deleted);
  reference->AddListenerChangeValue(value);
  return true;
}

void ReferenceParameterInterfaceSingle::_Unbind() {
  if (_pReferenceShader != nullptr) {
    IReferenceShader::Listener deleted =
        fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceSingle::_OnDeleteReferenceShader);
    IReferenceShader::Listener value =
        fastdelegate::MakeDelegate(this, &ReferenceParameterInterfaceSingle::_OnChangeValueReference);
    // The delegates come off before Release, so a reference that dies during that call does not
    // report back to this object.
    _pReferenceShader->RemoveListenerDelete(deleted);
    _pReferenceShader->RemoveListenerChangeValue(value);
    _pReferenceShader->Release();
  }
  _pReferenceShader = nullptr;
  _pShader = nullptr;
}

bool ReferenceParameterInterfaceSingle::AddListenerChangeValue(Listener& listener) {
  _sListenersValue.Add(listener);
  return true;
}

bool ReferenceParameterInterfaceSingle::RemoveListenerChangeValue(Listener& listener) {
  _sListenersValue.Remove(listener);
  return true;
}

bool ReferenceParameterInterfaceSingle::AddListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Add(listener);
  return true;
}

bool ReferenceParameterInterfaceSingle::RemoveListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Remove(listener);
  return true;
}

bool ReferenceParameterInterfaceSingle::IsComplete() const {
  return _pReferenceShader != nullptr && _pReferenceShader->IsComplete();
}

IParameter* ReferenceParameterInterfaceSingle::GetParameter() { return _pParameter; }

// Going from shader A to shader B tells the listeners twice: once with nothing bound, so they can
// let go of A, and once with B bound. Going from no shader to B, or from A to none, tells them
// once.
bool ReferenceParameterInterfaceSingle::_OnChangeStructure(IParameter*) {
  if (_pReferenceShader != nullptr) {
    _Unbind();
    // A false result ends the change here, before the new shader is bound.
    if (!NotifyListeners(_sListenersStructure, static_cast<IReferenceParameter*>(this))) return false;
  }
  ORVEX_ASSERT_AT(_pReferenceShader == nullptr, "_pReferenceShader == NULL", kReferenceParameterInterfaceSingleSource, 167, nullptr);
  ORVEX_ASSERT_AT(_pShader == nullptr, "_pShader == NULL", kReferenceParameterInterfaceSingleSource, 168, nullptr);
  if (_pParameter == nullptr || !_Bind()) return false;
  // Cleared: no second firing.
  if (_pReferenceShader == nullptr) return true;
  return NotifyListeners(_sListenersStructure, static_cast<IReferenceParameter*>(this));
}

bool ReferenceParameterInterfaceSingle::_OnDeleteReferenceShader(IReferenceShader* reference) {
  ORVEX_ASSERT_AT(_pReferenceShader == reference, "_pReferenceShader == pReferenceShader", kReferenceParameterInterfaceSingleSource, 197, nullptr);
  // The dying reference is not asked to drop the delegates or released.
  if (_pReferenceShader == reference) {
    // With both pointers null a later _Unbind leaves the dead object alone, and IsComplete answers
    // false until another shader is bound.
    _pReferenceShader = nullptr;
    _pShader = nullptr;
  }
  return true;
}

bool ReferenceParameterInterfaceSingle::_OnChangeValueReference(IReferenceShader*) {
  return NotifyListeners(_sListenersValue, static_cast<IReferenceParameter*>(this));
}

}  // namespace Effects
}  // namespace Orvex
