/*
 * Pairs a graph with a single-value member and returns that member on request; both pointers are
 * merely stored, and Shutdown clears them without deleting either object.
 */
#include <Orvex/Effects/ReferenceMemberValueSingleSeparate.h>

#include <Orvex/Effects/MemberValueSingleSeparate.h>

namespace Orvex {
namespace Effects {

bool ReferenceMemberValueSingleSeparate::Init(IGraph* graph, MemberValueSingleSeparate* member) {
  _pGraph = graph;
  _pMember = member;
  return true;
}

bool ReferenceMemberValueSingleSeparate::Shutdown() {
  _pGraph = nullptr;
  _pMember = nullptr;
  return true;
}

IMember* ReferenceMemberValueSingleSeparate::GetMember() { return _pMember; }

}  // namespace Effects
}  // namespace Orvex
