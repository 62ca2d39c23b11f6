/*
 * Keeps a table of outputs by name, each with a type and a count of holds, and a separate table of
 * attachment indices. Add listeners hear about the first acquire of a name and remove listeners
 * about its last release; the holds in between are silent. An index can be set for a name that
 * nobody has acquired, and releasing an output leaves its index in place.
 */
#include <Orvex/Effects/MgrOutputs.h>

#include <Orvex/IMgrConsole.h>

#include <Orvex/Effects/NotifyListeners.h>

namespace Orvex {
namespace Effects {

bool MgrOutputs::AddListenerAddOutput(DelegateAddOutput& listener) {
  _setListenersAddOutput.Add(listener);
  return true;
}

bool MgrOutputs::RemoveListenerAddOutput(DelegateAddOutput& listener) {
  _setListenersAddOutput.Remove(listener);
  return true;
}

bool MgrOutputs::AddListenerRemoveOutput(DelegateRemoveOutput& listener) {
  _setListenersRemoveOutput.Add(listener);
  return true;
}

bool MgrOutputs::RemoveListenerRemoveOutput(DelegateRemoveOutput& listener) {
  _setListenersRemoveOutput.Remove(listener);
  return true;
}

bool MgrOutputs::AcquireOutput(TypeSpecifier type, const std::string& name) {
  auto found = _mapOutputs.find(name);
  if (found == _mapOutputs.end()) {
    // Stored before the listeners run, so one that asks HasOutput already gets true.
    _mapOutputs.emplace(name, Output{type, 1});
    NotifyListeners(_setListenersAddOutput, type, name);
    return true;
  }
  // The count stays unchanged on a type mismatch, so the caller holds nothing.
  if (found->second._eType != type) {
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("Graph::AcquireOutput Type Collision\n");
    return false;
  }
  ++found->second._iCount;
  return true;
}

bool MgrOutputs::ReleaseOutput(const std::string& name) {
  auto found = _mapOutputs.find(name);
  if (found == _mapOutputs.end()) return true;
  // After two acquires the first release goes from 2 to 1 and stops here; the second reaches 0 and
  // removes the entry.
  if (--found->second._iCount > 0) return true;
  // The listeners get their own copy: the name may live in the erased entry.
  const std::string removed = found->first;
  _mapOutputs.erase(found);
  // The result is the listeners' answer: false does not mean that the output is still held.
  return NotifyListeners(_setListenersRemoveOutput, removed);
}

int MgrOutputs::GetCountOutputs() { return static_cast<int>(_mapOutputs.size()); }

bool MgrOutputs::HasOutput(const std::string& name) { return _mapOutputs.count(name) > 0; }

bool MgrOutputs::VisitOutputs(DelegateAddOutput& visitor) {
  bool all = true;
  // The visitor must not release the last hold on the output it is given, since erasing that entry
  // would break the loop.
  for (const auto& [name, output] : _mapOutputs) all = visitor(output._eType, name) && all;
  return all;
}

bool MgrOutputs::SetOutputAttachmentIndex(const std::string& name, int index) {
  _mapAttachmentIndices[name] = index;
  return true;
}

bool MgrOutputs::GetOutputAttachmentIndex(int& index, const std::string& name) {
  auto found = _mapAttachmentIndices.find(name);
  // A name without an index is no error: it gets the default, and the call still returns true.
  index = found == _mapAttachmentIndices.end() ? kDefaultAttachmentIndex : found->second;
  return true;
}

bool MgrOutputs::ClearOutputAttachmentIndex(const std::string& name) {
  return _mapAttachmentIndices.erase(name) > 0;
}

bool MgrOutputs::Init() { return true; }

bool MgrOutputs::Shutdown() {
  _setListenersAddOutput.Clear();
  _setListenersRemoveOutput.Clear();
  return true;
}

}  // namespace Effects
}  // namespace Orvex
