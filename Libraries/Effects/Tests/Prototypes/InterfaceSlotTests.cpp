// The prototype, reference-prototype, name-mangling and reference-shader
// interfaces, and what a reference shader delegates to, keep the slots of
// their published order, so that a client built against those headers calls
// the function it names; operations added later come after them.

#include <Orvex/Effects/IImplReferenceShader.h>
#include <Orvex/Effects/IMangleMethod.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IReferencePrototypeMember.h>
#include <Orvex/Effects/IReferencePrototypeParameter.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

// A compiled client calls a virtual function by its slot number, so an operation moved or inserted
// in the middle would make old clients call the wrong one. The order of the list is the claim
// being tested: the destructor comes first, GetReference second and GetMgrEffects sixth. The check
// gives back the operations found elsewhere, and an empty answer means that all are in place.
TEST(InterfaceSlotTests, InterfaceKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetReference", &IPrototypeInterface::GetReference),
                  Listed("GetDefinition", &IPrototypeInterface::GetDefinition),
                  Listed("GetMethodNameMangled", &IPrototypeInterface::GetMethodNameMangled),
                  Listed("HasMethod", &IPrototypeInterface::HasMethod),
                  Listed("GetMgrEffects", &IPrototypeInterface::GetMgrEffects),
              }),
              IsEmpty());
}

// The destructor is followed by the two listener operations and then GetGraph. Swapping the add
// and remove operations would still compile everywhere, because they take the same listener, so
// only a check of the slots shows it.
TEST(InterfaceSlotTests, ReferencePrototypeParameterKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("AddListenerChangeStructure", &IReferencePrototypeParameter::AddListenerChangeStructure),
                  Listed("RemoveListenerChangeStructure", &IReferencePrototypeParameter::RemoveListenerChangeStructure),
                  Listed("GetGraph", &IReferencePrototypeParameter::GetGraph),
              }),
              IsEmpty());
}

// The list reads like the one for parameter records, but this is a separate interface with a table
// of its own, so a change to one would not be noticed by testing the other.
TEST(InterfaceSlotTests, ReferencePrototypeMemberKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("AddListenerChangeStructure", &IReferencePrototypeMember::AddListenerChangeStructure),
                  Listed("RemoveListenerChangeStructure", &IReferencePrototypeMember::RemoveListenerChangeStructure),
                  Listed("GetGraph", &IReferencePrototypeMember::GetGraph),
              }),
              IsEmpty());
}

// With a single operation after the destructor, the only thing that can go wrong is something
// being put ahead of Mangle.
TEST(InterfaceSlotTests, MangleMethodKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Mangle", &IMangleMethod::Mangle),
              }),
              IsEmpty());
}

// Two tests share this list, so its order counts for both. It holds 28 entries including the
// destructor. Adding one at the end moves the expected places of the two implementation listeners
// by one as well, because they are counted from the end of this list.
std::vector<ListedOperation> ReferenceShaderOrder() {
  return {
      Destructor(),
      Listed("Release", &IReferenceShader::Release),
      Listed("AddListenerDelete", &IReferenceShader::AddListenerDelete),
      Listed("RemoveListenerDelete", &IReferenceShader::RemoveListenerDelete),
      Listed("CollectShader", &IReferenceShader::CollectShader),
      Listed("CollectDeclarationMethod", &IReferenceShader::CollectDeclarationMethod),
      Listed("HasMethod", &IReferenceShader::HasMethod),
      Listed("GetMethodMangled", &IReferenceShader::GetMethodMangled),
      Listed("IsComplete", &IReferenceShader::IsComplete),
      Listed("HasConstructor", &IReferenceShader::HasConstructor),
      Listed("GetConstructor", &IReferenceShader::GetConstructor),
      Listed("Apply", &IReferenceShader::Apply),
      Listed("AddListenerChangeValue", &IReferenceShader::AddListenerChangeValue),
      Listed("RemoveListenerChangeValue", &IReferenceShader::RemoveListenerChangeValue),
      Listed("AddListenerChangeStructure", &IReferenceShader::AddListenerChangeStructure),
      Listed("RemoveListenerChangeStructure", &IReferenceShader::RemoveListenerChangeStructure),
      Listed("GetParameter", &IReferenceShader::GetParameter),
      Listed("VisitParameters", &IReferenceShader::VisitParameters),
      Listed("GetCountParameters", &IReferenceShader::GetCountParameters),
      Listed("GetMember", &IReferenceShader::GetMember),
      Listed("VisitMembers", &IReferenceShader::VisitMembers),
      Listed("GetCountMembers", &IReferenceShader::GetCountMembers),
      Listed("GetCoord", &IReferenceShader::GetCoord),
      Listed("VisitCoords", &IReferenceShader::VisitCoords),
      Listed("GetCountCoords", &IReferenceShader::GetCountCoords),
      Listed("GetShader", &IReferenceShader::GetShader),
      Listed("GetReferencePrototype", &IReferenceShader::GetReferencePrototype),
      Listed("GetGraph", &IReferenceShader::GetGraph),
  };
}

// The list is used here without additions; operations that follow GetGraph in an extended
// interface are not its concern.
TEST(InterfaceSlotTests, ReferenceShaderKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations(ReferenceShaderOrder()), IsEmpty());
}

// What a reference shader delegates to adds its two listener operations
// after every operation of a reference shader.
TEST(InterfaceSlotTests, ReferenceShaderImplementationKeepsItsPublishedOrder) {
  using I = IImplReferenceShader;
  // FollowedBy appends the two listeners to the 28 shared entries, which puts them at places 29
  // and 30. The shared part is checked again here because a client holding the implementation
  // interface reaches those operations through the same order.
  EXPECT_THAT(MisplacedOperations(FollowedBy(ReferenceShaderOrder(),
                                             {
                                                 Listed("AddListenerChangeImpl", &I::AddListenerChangeImpl),
                                                 Listed("RemoveListenerChangeImpl", &I::RemoveListenerChangeImpl),
                                             })),
              IsEmpty());
}

}  // namespace
