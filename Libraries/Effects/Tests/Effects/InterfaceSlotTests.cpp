// The effect and reference-graph interfaces keep the slots of their
// published order, so that a client built against those headers calls the
// function it names; operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IReferenceGraph.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

// The order of the list is the expectation: an entry's place stands for its slot, with the
// destructor first. Apply is overloaded, so its address has no single type; the two aliases name
// the signatures and the casts pick one overload each, with the one that takes a primitive first.
// Reordering the overloads in the interface would still compile, so a check of places is what
// notices it.
TEST(InterfaceSlotTests, EffectKeepsItsPublishedOrder) {
  using ApplyTo = bool (IEffect::*)(IQVPrimitive*, Result*);
  using ApplyListeners = bool (IEffect::*)(Result*);
  // A built client calls by slot number, not by name. One virtual function inserted after SetName
  // would push AddListenerDelete and what follows it one slot on, and an old client would then
  // call its neighbour. That is why the withdraw listeners and IsStartedCompileDone stand after
  // GetMgrEffects and not beside the operations they resemble. A new operation belongs at the end
  // of both the interface and this list.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("SetName", &IEffect::SetName),
                  Listed("AddListenerDelete", &IEffect::AddListenerDelete),
                  Listed("RemoveListenerDelete", &IEffect::RemoveListenerDelete),
                  Listed("AddListenerChangeValue", &IEffect::AddListenerChangeValue),
                  Listed("RemoveListenerChangeValue", &IEffect::RemoveListenerChangeValue),
                  Listed("AddListenerChangeStructure", &IEffect::AddListenerChangeStructure),
                  Listed("RemoveListenerChangeStructure", &IEffect::RemoveListenerChangeStructure),
                  Listed("CreateStopCompile", &IEffect::CreateStopCompile),
                  Listed("DestroyStopCompile", &IEffect::DestroyStopCompile),
                  Listed("VisitStopsCompile", &IEffect::VisitStopsCompile),
                  Listed("AddListenerCompile", &IEffect::AddListenerCompile),
                  Listed("RemoveListenerCompile", &IEffect::RemoveListenerCompile),
                  Listed("IsCompiled", &IEffect::IsCompiled),
                  Listed("VisitAttributes", &IEffect::VisitAttributes),
                  Listed("AddListenerChangeAttribute", &IEffect::AddListenerChangeAttribute),
                  Listed("RemoveListenerChangeAttribute", &IEffect::RemoveListenerChangeAttribute),
                  Listed("SetRoot", &IEffect::SetRoot),
                  Listed("GetRoot", &IEffect::GetRoot),
                  Listed("CreateReference", &IEffect::CreateReference),
                  Listed("DestroyReference", &IEffect::DestroyReference),
                  Listed("AddListenerApply", &IEffect::AddListenerApply),
                  Listed("RemoveListenerApply", &IEffect::RemoveListenerApply),
                  Listed("Apply(primitive, result)", static_cast<ApplyTo>(&IEffect::Apply)),
                  Listed("Apply(result)", static_cast<ApplyListeners>(&IEffect::Apply)),
                  Listed("AddListenerUpdate", &IEffect::AddListenerUpdate),
                  Listed("RemoveListenerUpdate", &IEffect::RemoveListenerUpdate),
                  Listed("Update", &IEffect::Update),
                  Listed("GetQVProgram", &IEffect::GetQVProgram),
                  Listed("GetMgrEffects", &IEffect::GetMgrEffects),
                  Listed("AddListenerWithdrawValue", &IEffect::AddListenerWithdrawValue),
                  Listed("RemoveListenerWithdrawValue", &IEffect::RemoveListenerWithdrawValue),
                  Listed("IsStartedCompileDone", &IEffect::IsStartedCompileDone),
              }),
              IsEmpty());
}

// None of these operations needs a cast, because each name has a single signature here. A second
// Apply in the interface would make its address ambiguous and would need an alias and a cast, as
// in the effect's test.
TEST(InterfaceSlotTests, ReferenceGraphKeepsItsPublishedOrder) {
  // Counting the destructor as entry 0, GetGraph is entry 8 and the withdraw pair are 9 and 10.
  // Moving that pair up to the other listener pairs would make GetGraph entry 10 and break clients
  // that call it by its old slot.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("AddListenerCompile", &IReferenceGraph::AddListenerCompile),
                  Listed("RemoveListenerCompile", &IReferenceGraph::RemoveListenerCompile),
                  Listed("Apply", &IReferenceGraph::Apply),
                  Listed("AddListenerChangeValue", &IReferenceGraph::AddListenerChangeValue),
                  Listed("RemoveListenerChangeValue", &IReferenceGraph::RemoveListenerChangeValue),
                  Listed("AddListenerChangeStructure", &IReferenceGraph::AddListenerChangeStructure),
                  Listed("RemoveListenerChangeStructure", &IReferenceGraph::RemoveListenerChangeStructure),
                  Listed("GetGraph", &IReferenceGraph::GetGraph),
                  Listed("AddListenerWithdrawValue", &IReferenceGraph::AddListenerWithdrawValue),
                  Listed("RemoveListenerWithdrawValue", &IReferenceGraph::RemoveListenerWithdrawValue),
              }),
              IsEmpty());
}

}  // namespace
