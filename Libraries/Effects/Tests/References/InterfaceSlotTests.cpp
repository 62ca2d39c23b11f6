// The factory, reference-effect and vertex-attribute interfaces keep the
// slots of their published order, so that a client built against those
// headers calls the function it names.

#include <Orvex/Effects/FactoryEffectT.h>
#include <Orvex/Effects/IAttributeVertex.h>
#include <Orvex/Effects/IReferenceEffect.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

// The place of an entry in the list is the slot it is expected in, so the entries must not be
// sorted or regrouped. MisplacedOperations hands back those found elsewhere, and an empty answer
// means that the order holds. A virtual function added between CreateEffect and DestroyEffect, for
// example, would push DestroyEffect and VisitEffects one slot on, while clients already built
// would still call the old slots.
TEST(InterfaceSlotTests, EffectFactoryKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("CreateEffect", &IFactoryEffect::CreateEffect),
                  Listed("DestroyEffect", &IFactoryEffect::DestroyEffect),
                  Listed("VisitEffects", &IFactoryEffect::VisitEffects),
              }),
              IsEmpty());
}

// The listener pairs stand next to the operation they belong to, not together in one block, and
// that mixed order is part of what is kept. Fourteen functions follow the destructor. A new one
// can go after GetQVPrimitive without moving those listed, whereas one put beside a related
// function moves all that come after it.
TEST(InterfaceSlotTests, ReferenceEffectKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("AddListenerDelete", &IReferenceEffect::AddListenerDelete),
                  Listed("RemoveListenerDelete", &IReferenceEffect::RemoveListenerDelete),
                  Listed("Apply", &IReferenceEffect::Apply),
                  Listed("AddListenerApply", &IReferenceEffect::AddListenerApply),
                  Listed("RemoveListenerApply", &IReferenceEffect::RemoveListenerApply),
                  Listed("Update", &IReferenceEffect::Update),
                  Listed("SetStopUpdate", &IReferenceEffect::SetStopUpdate),
                  Listed("AddListenerUpdate", &IReferenceEffect::AddListenerUpdate),
                  Listed("RemoveListenerUpdate", &IReferenceEffect::RemoveListenerUpdate),
                  Listed("AcquireParameterLocal", &IReferenceEffect::AcquireParameterLocal),
                  Listed("ReleaseParameterLocal", &IReferenceEffect::ReleaseParameterLocal),
                  Listed("ReleaseParameterLocalAll", &IReferenceEffect::ReleaseParameterLocalAll),
                  Listed("GetEffect", &IReferenceEffect::GetEffect),
                  Listed("GetQVPrimitive", &IReferenceEffect::GetQVPrimitive),
              }),
              IsEmpty());
}

// Exchanging two neighbours in the header, such as GetNameAttribute and GetNameVarying, still
// compiles everywhere, because source code calls them by name. Just the binary order changes, and
// this list is what notices it.
TEST(InterfaceSlotTests, VertexAttributeKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("CollectDeclarationsVertex", &IAttributeVertex::CollectDeclarationsVertex),
                  Listed("CollectTransformation", &IAttributeVertex::CollectTransformation),
                  Listed("CollectDeclarationsRay", &IAttributeVertex::CollectDeclarationsRay),
                  Listed("CacheQVLocation", &IAttributeVertex::CacheQVLocation),
                  Listed("GetSemantic", &IAttributeVertex::GetSemantic),
                  Listed("GetType", &IAttributeVertex::GetType),
                  Listed("GetName", &IAttributeVertex::GetName),
                  Listed("GetNameAttribute", &IAttributeVertex::GetNameAttribute),
                  Listed("GetNameVarying", &IAttributeVertex::GetNameVarying),
                  Listed("GetQVLocation", &IAttributeVertex::GetQVLocation),
              }),
              IsEmpty());
}

}  // namespace
