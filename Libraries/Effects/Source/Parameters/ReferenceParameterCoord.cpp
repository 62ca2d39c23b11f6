/*
 * Keeps one graph attribute acquired under the name that a coordinate parameter currently
 * supplies. _sValue holds that name while the attribute is held and is empty otherwise. Init and
 * later structure changes read the name and pass it to _SetValue, which swaps the attribute;
 * Shutdown releases it.
 */
#include <Orvex/Effects/ReferenceParameterCoord.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/ParameterCoord.h>

namespace Orvex {
namespace Effects {

namespace {
const char kReferenceParameterCoordSource[] = "Source/ReferenceParameterCoord";
}  // namespace

ReferenceParameterCoord::~ReferenceParameterCoord() {
  Shutdown();
  _sListenersValue.Clear();
}

bool ReferenceParameterCoord::Init(ParameterCoord* parameter, IGraph* graph) {
  if (parameter == nullptr || graph == nullptr) return false;
  _pParameter = parameter;
  _pGraph = graph;
  IParameter::Listener structure = fastdelegate::MakeDelegate(this, &ReferenceParameterCoord::_OnChangeStructure);
  parameter->AddListenerChangeStructure(structure);
  std::string name;
  if (!parameter->Get(name)) return false;
  // An empty name counts as success and leaves no attribute acquired.
  return name.empty() || _SetValue(name);
}

void ReferenceParameterCoord::Shutdown() {
  if (_pParameter != nullptr) {
    IParameter::Listener structure = fastdelegate::MakeDelegate(this, &ReferenceParameterCoord::_OnChangeStructure);
    _pParameter->RemoveListenerChangeStructure(structure);
  }
  _pParameter = nullptr;
  // Has to precede the reset of _pGraph, through which the attribute is released.
  if (!_sValue.empty()) _ReleaseAttribute();
  _sValue.clear();
  _pGraph = nullptr;
}

bool ReferenceParameterCoord::AddListenerChangeValue(Listener& listener) {
  _sListenersValue.Add(listener);
  return true;
}

bool ReferenceParameterCoord::RemoveListenerChangeValue(Listener& listener) {
  _sListenersValue.Remove(listener);
  return true;
}

IParameter* ReferenceParameterCoord::GetParameter() { return _pParameter; }

// Releases the old attribute before acquiring the new one, even when the name is unchanged, so a
// changed type or transformation is picked up too. A failed release stops the swap with _sValue
// already empty.
bool ReferenceParameterCoord::_SetValue(const std::string& name) {
  if (!_sValue.empty() && !_ReleaseAttribute()) return false;
  return name.empty() || _AcquireAttribute(name);
}

bool ReferenceParameterCoord::_AcquireAttribute(const std::string& name) {
  ORVEX_ASSERT_AT(_sValue == std::string(), "_sValue == std::string()", kReferenceParameterCoordSource, 141, nullptr);
  _sValue = name;
  if (_pGraph != nullptr && _pParameter != nullptr &&
      _pGraph->AcquireAttribute(_pParameter->GetTypeSpecifier(), name, _pParameter->GetTransformation()))
    return true;
  _sValue.clear();
  return false;
}

bool ReferenceParameterCoord::_ReleaseAttribute() {
  ORVEX_ASSERT_AT(_sValue != std::string(), "_sValue != std::string()", kReferenceParameterCoordSource, 159, nullptr);
  // Copied because _sValue is emptied before the graph call, so it ends up empty whether or not
  // that call succeeds.
  const std::string name = _sValue;
  _sValue.clear();
  return _pGraph != nullptr && _pGraph->ReleaseAttribute(name);
}

bool ReferenceParameterCoord::_OnChangeStructure(IParameter* parameter) {
  std::string name;
  if (parameter == nullptr || !parameter->Get(name)) return false;
  return _SetValue(name);
}

}  // namespace Effects
}  // namespace Orvex
