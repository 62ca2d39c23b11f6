// The records of input and member prototypes, and how each prototype kind
// makes its record for a class record.

#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/PrototypeMemberValueArray.h>
#include <Orvex/Effects/PrototypeMemberValueSingle.h>
#include <Orvex/Effects/PrototypeParameterInterfaceArray.h>
#include <Orvex/Effects/PrototypeParameterInterfaceSingle.h>
#include <Orvex/Effects/PrototypeParameterValueArray.h>
#include <Orvex/Effects/PrototypeParameterValueSingle.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/ReferencePrototypeRecords.h>
#include <Orvex/IMgrConsole.h>

#include "Parameters/InterfaceBinding.h"
#include "Prototypes/KeptIfInitialised.h"

namespace Orvex {
namespace Effects {

namespace {

// The types a single instance input may have in a graph. A type not listed, kType_Void among them,
// is refused, so a new type must be added here before such an input can get its record.
bool IsGraphType(TypeSpecifier type) {
  switch (type) {
    case kType_Float:
    case kType_Int:
    case kType_Bool:
    case kType_Vec2:
    case kType_Vec3:
    case kType_Vec4:
    case kType_IVec2:
    case kType_IVec3:
    case kType_IVec4:
    case kType_Mat3:
    case kType_Mat4:
    case kType_Sampler2D:
    case kType_Primitive:
      return true;
    default:
      return false;
  }
}

// A new record of the kind for the class record; null (deleted) when its
// Init fails.
template <class Record, class Prototype>
Record* MakeRecord(Prototype* prototype, ReferencePrototypeShader* reference) {
  // The record is named first because both arguments below need it: the pointer itself and the
  // result of its Init.
  auto* record = new Record();
  return KeptIfInitialised(record, record->Init(prototype, reference));
}

}  // namespace

bool ReferencePrototypeParameterValueSingle::Init(PrototypeParameterValueSingle* prototype,
                                                  ReferencePrototypeShader* record) {
  // The result of the base Init is not looked at; the checks on type and graph below decide
  // whether this Init succeeds.
  ReferencePrototypeRecord::Init(prototype, record);
  const TypeSpecifier type = prototype != nullptr ? prototype->GetType() : kType_Void;
  IGraph* graph = GetGraph();
  // A missing graph takes the same way out as a type outside the list. A null prototype does too,
  // since it counts as kType_Void. Nothing has been registered by then, so _bRegistered is not set
  // on this path.
  if (!IsGraphType(type) || graph == nullptr) {
    IMgrConsole* console = GetMgrConsole();
    if (console != nullptr) console->Debug("ReferencePrototypeParameterValueSingle::Init Type Unsupported\n");
    PrototypeShader* owner = record != nullptr ? record->GetPrototypeShader() : nullptr;
    const std::string className = owner != nullptr ? owner->GetClassName() : std::string();
    const std::string input = prototype != nullptr ? prototype->GetName() : std::string();
    if (console != nullptr)
      console->Error("Class \"%s\": input \"%s\" of type %s cannot be used in a graph\n", className.c_str(),
                     input.c_str(), TypeSpecifierToString(type));
    // The same text goes to the result messages even when there is no console. Owner and prototype
    // may be null here, so the names fall back to empty strings and the manager to null.
    AddResultMessage(owner != nullptr ? owner->GetMgrEffects() : nullptr,
                     "Class \"%s\": input \"%s\" of type %s cannot be used in a graph\n", className.c_str(),
                     input.c_str(), TypeSpecifierToString(type));
    return false;
  }
  // From here the graph holds this record's delegate, so Shutdown must take it out before the
  // record goes.
  graph->AddDelegateApply(_dApply);
  _bRegistered = true;
  return true;
}

// The flag makes this do nothing after a failed Init, and nothing the second time it is called.
void ReferencePrototypeParameterValueSingle::Shutdown() {
  if (_bRegistered) {
    if (IGraph* graph = GetGraph()) graph->RemoveDelegateApply(_dApply);
    _bRegistered = false;
  }
}

// The value kinds make their records through _CreateReference, the interface kinds further down
// through MakeRecord. In each case the prototype passes itself and the class record on to the new
// record.
IReferencePrototypeParameter* PrototypeParameterValueSingle::CreateReference(ReferencePrototypeShader* reference) {
  return _CreateReference<ReferencePrototypeParameterValueSingle>(this, reference);
}

IReferencePrototypeParameter* PrototypeParameterValueArray::CreateReference(ReferencePrototypeShader* reference) {
  return _CreateReference<ReferencePrototypeParameterValueArray>(this, reference);
}

IReferencePrototypeMember* PrototypeMemberValueSingle::CreateReference(ReferencePrototypeShader* reference) {
  return _CreateReference<ReferencePrototypeMemberValueSingle>(this, reference);
}

IReferencePrototypeMember* PrototypeMemberValueArray::CreateReference(ReferencePrototypeShader* reference) {
  return _CreateReference<ReferencePrototypeMemberValueArray>(this, reference);
}

// A null result means that the record's Init failed.
// ReferencePrototypeShader::_OnPrototypeParameter takes that as the failure of the whole class
// record.
IReferencePrototypeParameter* PrototypeParameterInterfaceSingle::CreateReference(ReferencePrototypeShader* reference) {
  return MakeRecord<ReferencePrototypeParameterInterfaceSingle>(this, reference);
}

IReferencePrototypeParameter* PrototypeParameterInterfaceArray::CreateReference(ReferencePrototypeShader* reference) {
  return MakeRecord<ReferencePrototypeParameterInterfaceArray>(this, reference);
}

}  // namespace Effects
}  // namespace Orvex
