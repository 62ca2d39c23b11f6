#pragma once
// The per-graph record of a single member: the member's value reaches the
// program through the generated constructor, so the record has nothing to
// apply or tell.

#include <Orvex/Effects/IMember.h>

namespace Orvex {
namespace Effects {

class MemberValueSingleSeparate;

class ReferenceMemberValueSingleSeparate : public IReferenceMember {
 public:
  ReferenceMemberValueSingleSeparate() = default;
  ReferenceMemberValueSingleSeparate(const ReferenceMemberValueSingleSeparate&) = delete;
  ReferenceMemberValueSingleSeparate& operator=(const ReferenceMemberValueSingleSeparate&) = delete;

  // Keeps both; true.
  bool Init(IGraph* graph, MemberValueSingleSeparate* member);
  // Forgets both; true.
  bool Shutdown();

  bool AddListenerChangeLength(Listener&) override { return true; }
  bool RemoveListenerChangeLength(Listener&) override { return true; }
  bool IsComplete() const override { return true; }
  bool Apply(IQVPrimitive*, IQVProgram*) override { return true; }
  IMember* GetMember() override;
  IGraph* GetGraph() override { return _pGraph; }

 private:
  MemberValueSingleSeparate* _pMember = nullptr;
  IGraph* _pGraph = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
