/*
 * Keeps the class records attached to one interface in one graph, and passes method name questions
 * on to the interface. The list holds plain pointers: neither removal nor Shutdown deletes a
 * record.
 */
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/ReferencePrototypeInterface.h>
#include <Orvex/IMgrConsole.h>

#include <algorithm>

namespace Orvex {
namespace Effects {

bool ReferencePrototypeInterface::Init(IPrototypeInterface* interface, IGraph* graph) {
  _pInterface = interface;
  _pGraph = graph;
  return true;
}

void ReferencePrototypeInterface::Shutdown() {
  _vecRecords.clear();
  _pInterface = nullptr;
  _pGraph = nullptr;
}

// Duplicates are kept: a record added twice must be removed twice, since each removal erases only
// the first match.
bool ReferencePrototypeInterface::AddReferencePrototypeShader(ReferencePrototypeShader* record) {
  _vecRecords.push_back(record);
  return true;
}

bool ReferencePrototypeInterface::RemoveReferencePrototypeShader(ReferencePrototypeShader* record) {
  auto found = std::find(_vecRecords.begin(), _vecRecords.end(), record);
  if (found == _vecRecords.end()) {
    if (IMgrConsole* console = GetMgrConsole())
      console->Debug("ReferencePrototypeInterface::RemoveReferencePrototypeShader Reference Not Found\n");
    return false;
  }
  _vecRecords.erase(found);
  return true;
}

// Without an interface, as after Shutdown, the name is empty.
std::string ReferencePrototypeInterface::GetMethodNameMangled(const std::string& method) {
  return _pInterface != nullptr ? _pInterface->GetMethodNameMangled(method) : std::string();
}

}  // namespace Effects
}  // namespace Orvex
