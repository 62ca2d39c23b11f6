/*
 * Ties a graph to an array member and deals with the member's length: length changes go on to the
 * listeners registered here, and Apply looks up the length uniform and lets the member set it.
 * Init subscribes to the member and Shutdown unsubscribes, so the member has to live until
 * Shutdown has run.
 */
#include <Orvex/Effects/ReferenceMemberValueArraySeparate.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/NotifyListeners.h>

namespace Orvex {
namespace Effects {

ReferenceMemberValueArraySeparate::~ReferenceMemberValueArraySeparate() {
  Shutdown();
  _sListenersLength.Clear();
}

bool ReferenceMemberValueArraySeparate::Init(IGraph* graph, MemberValueArraySeparate* member) {
  if (member == nullptr) return false;
  _pGraph = graph;
  _pMember = member;
  IMember::Listener length = fastdelegate::MakeDelegate(this, &ReferenceMemberValueArraySeparate::_OnChangeLength);
  return member->AddListenerChangeLength(length);
}

bool ReferenceMemberValueArraySeparate::Shutdown() {
  if (_pMember != nullptr) {
    // An equal delegate is built from the same object and method, which is what lets the removal
    // find the one added in Init.
    IMember::Listener length = fastdelegate::MakeDelegate(this, &ReferenceMemberValueArraySeparate::_OnChangeLength);
    _pMember->RemoveListenerChangeLength(length);
  }
  _pMember = nullptr;
  _pGraph = nullptr;
  return true;
}

bool ReferenceMemberValueArraySeparate::AddListenerChangeLength(Listener& listener) {
  _sListenersLength.Add(listener);
  return true;
}

bool ReferenceMemberValueArraySeparate::RemoveListenerChangeLength(Listener& listener) {
  _sListenersLength.Remove(listener);
  return true;
}

IMember* ReferenceMemberValueArraySeparate::GetMember() { return _pMember; }

bool ReferenceMemberValueArraySeparate::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  if (_pMember == nullptr) return false;
  const int location =
      program != nullptr ? program->GetUniformLocation(_pMember->GetNameLengthMangled().c_str()) : -1;
  // Covers a null program as well, which was given location -1 above.
  if (location < 0) {
    GetMgrConsole()->Debug("ReferenceMemberValueArraySeparate::Apply Length LocationUniform\n");
    return false;
  }
  return _pMember->ApplyLength(primitive, program, location);
}

// Listeners receive this reference, not the member that changed.
bool ReferenceMemberValueArraySeparate::_OnChangeLength(IMember*) {
  return NotifyListeners(_sListenersLength, static_cast<IReferenceMember*>(this));
}

}  // namespace Effects
}  // namespace Orvex
