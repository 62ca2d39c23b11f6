#pragma once
// The per-graph record of an array member: it writes the member's length
// uniform, looked up by name in the graph's program, and relays the member's
// length changes to its own listeners.

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IMember.h>

namespace Orvex {
namespace Effects {

class MemberValueArraySeparate;

class ReferenceMemberValueArraySeparate : public IReferenceMember {
 public:
  ReferenceMemberValueArraySeparate() = default;
  ~ReferenceMemberValueArraySeparate() override;
  ReferenceMemberValueArraySeparate(const ReferenceMemberValueArraySeparate&) = delete;
  ReferenceMemberValueArraySeparate& operator=(const ReferenceMemberValueArraySeparate&) = delete;

  // Listens to the member's length changes; false for a null member.
  bool Init(IGraph* graph, MemberValueArraySeparate* member);
  // Stops listening and forgets graph and member; true.
  bool Shutdown();

  bool AddListenerChangeLength(Listener& listener) override;
  bool RemoveListenerChangeLength(Listener& listener) override;
  bool IsComplete() const override { return true; }
  // A program without the length uniform prints
  // "ReferenceMemberValueArraySeparate::Apply Length LocationUniform\n" and
  // answers false; otherwise the member's ApplyLength.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  IMember* GetMember() override;
  IGraph* GetGraph() override { return _pGraph; }

 private:
  bool _OnChangeLength(IMember* member);

  IGraph* _pGraph = nullptr;
  MemberValueArraySeparate* _pMember = nullptr;
  ListenerSet<Listener> _sListenersLength;
};

}  // namespace Effects
}  // namespace Orvex
