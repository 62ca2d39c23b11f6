/*
 * Represents one interface definition of a library and keeps a reference record for each graph
 * that asks for one. The definition and library are borrowed, while the records are owned and
 * deleted at Shutdown. Names come from the definition, so after Shutdown the name is empty and no
 * method is found.
 */
#include <Orvex/Effects/PrototypeInterface.h>

#include <Orvex/IMgrConsole.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/ReferencePrototypeInterface.h>
#include <Orvex/Effects/String.h>

namespace Orvex {
namespace Effects {

PrototypeInterface::~PrototypeInterface() { Shutdown(); }

bool PrototypeInterface::Init(Library* library, InterfaceDefinition* definition) {
  _pLibrary = library;
  _pDefinition = definition;
  return true;
}

void PrototypeInterface::Shutdown() {
  for (auto& [graph, record] : _mapReferences) delete record;
  _mapReferences.clear();
  _pLibrary = nullptr;
  _pDefinition = nullptr;
}

ReferencePrototypeInterface* PrototypeInterface::GetReference(IGraph* graph) {
  // The graph's address is the key, so repeated calls with one graph return the same record until
  // Shutdown deletes it.
  auto found = _mapReferences.find(graph);
  if (found != _mapReferences.end()) return found->second;
  auto* record = new ReferencePrototypeInterface();
  record->Init(this, graph);
  _mapReferences[graph] = record;
  return record;
}

std::string PrototypeInterface::GetName() const {
  return _pDefinition != nullptr && _pDefinition->GetName() != nullptr ? _pDefinition->GetName()->GetString()
                                                                      : std::string();
}

std::string PrototypeInterface::GetMethodNameMangled(const std::string& method) {
  // For an interface ILight and a method Eval this gives _ILight__Eval.
  return "_" + GetName() + "__" + method;
}

bool PrototypeInterface::HasMethod(const std::string& method) const {
  if (_pDefinition == nullptr) return false;
  // The comparison is by exact name and ignores parameters, so one overload is enough for a match.
  for (const FunctionPrototype* prototype : _pDefinition->GetMemberFunctions())
    if (prototype->GetName() != nullptr && prototype->GetName()->GetString() == method) return true;
  return false;
}

IMgrEffects* PrototypeInterface::GetMgrEffects() const {
  return _pLibrary != nullptr ? _pLibrary->GetMgrEffects() : nullptr;
}

}  // namespace Effects
}  // namespace Orvex
