/*
 * Holds the name of a coordinate system as a parameter and writes it into shader code in place of
 * the parameter's own name. Init creates the one-element value, Set changes it and tells the
 * structure listeners, and VisitTransformations renames the matching variables. Until Init has
 * succeeded once there is no value, and the accessors return false.
 */
#include <Orvex/Effects/ParameterCoord.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ReferenceParameterCoord.h>
#include <Orvex/Effects/Value.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"

namespace Orvex {
namespace Effects {

ParameterCoord::~ParameterCoord() {
  delete _pValue;
  _pValue = nullptr;
  _sListenersStructure.Clear();
}

bool ParameterCoord::Init(IMgrEffects* manager, TypeSpecifier type, const std::string& name,
                          TransformationCoord transformation) {
  _pMgrEffects = manager;
  _eType = type;
  _sName = name;
  _eTransformation = transformation;
  // Only kTransformation_Coord accepts other types. The check comes before the value is created,
  // so a first Init that fails here leaves the parameter without one.
  if (transformation != kTransformation_Coord && type != kType_Vec3) {
    GetMgrConsole()->Debug("ParameterCoord::Init Transformed Coords must be declared vec3\n");
    return false;
  }
  // Init may run again; the old value is freed and the name starts empty.
  delete _pValue;
  _pValue = new Value<std::string>(1, false, std::string());
  return true;
}

bool ParameterCoord::AddListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Add(listener);
  return true;
}

bool ParameterCoord::RemoveListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Remove(listener);
  return true;
}

IReferenceParameter* ParameterCoord::CreateReference(IGraph* graph) {
  auto* record = new ReferenceParameterCoord();
  if (record->Init(this, graph)) return record;
  delete record;
  return nullptr;
}

bool ParameterCoord::DestroyReference(IReferenceParameter* reference) {
  delete reference;
  return true;
}

// The visitor lives on the stack, so apply has to finish with it before returning. Each Variable
// it reaches goes to _Rename.
bool ParameterCoord::VisitTransformations(ApplyVisitorDelegate& apply) {
  if (_pValue == nullptr) return false;
  TVisitorSyntaxDelegate<Variable, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(this, &ParameterCoord::_Rename));
  return apply(kClass_Variable, &visitor);
}

// Reads the value at the time of the visit, so a later Set needs the code to be generated again;
// the structure listeners carry that news.
bool ParameterCoord::_Rename(Variable* variable, TIParentSyntax<Expression>*) {
  RenameVariable(variable, _sName, _pValue->Get(0));
  return true;
}

std::string ParameterCoord::GetType() { return TypeSpecifierToString(_eType); }

bool ParameterCoord::GetAsString(std::string& text, int index) const {
  return _pValue != nullptr && _pValue->GetValueAsString(text, index);
}

bool ParameterCoord::GetAsString(std::string& text) const {
  return _pValue != nullptr && _pValue->GetValueAsString(text);
}

bool ParameterCoord::Set(const std::string& coordinateSystem) {
  if (_pValue == nullptr) return false;
  // Setting the same name again is a success without notification, which spares listeners needless
  // work.
  if (_pValue->GetLength() > 0 && _pValue->Get(0) == coordinateSystem) return true;
  if (!_pValue->Set(coordinateSystem, 0)) return false;
  return NotifyListeners(_sListenersStructure, static_cast<IParameter*>(this));
}

bool ParameterCoord::Get(std::string& out) {
  if (_pValue == nullptr) return false;
  out = _pValue->Get(0);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
