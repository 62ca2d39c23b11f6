// The integrator interfaces keep the slots of their published order, so
// that a client built against those headers calls the function it names.

#include <Orvex/Render/IImportanceSamplerDirColor.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Render;
using testing::IsEmpty;

namespace {

// Checks that the virtual functions of the manager, integrator and importance sampler interfaces
// sit in the slots that a written list gives them. A test builds a list of named member pointers
// with the destructor at its head and passes it to MisplacedOperations, which must hand back an
// empty result. The position in the list is the expectation, so the entries may not be sorted or
// grouped. The lists for the two integrator interfaces share one base, so a change to that base
// moves the expectations of both tests.
TEST(InterfaceSlotTests, IntegratorManagerKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Init", &IMgrIntegrators::Init),
                  Listed("Shutdown", &IMgrIntegrators::Shutdown),
                  Listed("GetQuarvelContext", &IMgrIntegrators::GetQuarvelContext),
                  Listed("AcquireIntegrator", &IMgrIntegrators::AcquireIntegrator),
                  Listed("ReleaseIntegrator", &IMgrIntegrators::ReleaseIntegrator),
                  Listed("RequestNumSamplesPerPass", &IMgrIntegrators::RequestNumSamplesPerPass),
                  Listed("GetTotalSampleBudget", &IMgrIntegrators::GetTotalSampleBudget),
                  Listed("GetNumSequences", &IMgrIntegrators::GetNumSequences),
                  Listed("GetSequenceBufferLength", &IMgrIntegrators::GetSequenceBufferLength),
                  Listed("GetSequenceFillLength", &IMgrIntegrators::GetSequenceFillLength),
                  Listed("GetSamplingSequence2D", &IMgrIntegrators::GetSamplingSequence2D),
                  Listed("IntegratorInvalidated", &IMgrIntegrators::IntegratorInvalidated),
                  Listed("Update", &IMgrIntegrators::Update),
              }),
              IsEmpty());
}

// Both integrator tests start from this list. An operation inserted here also shifts what is
// appended for the direction integrator: with ten entries in the base, destructor included, the
// appended one is the eleventh.
std::vector<ListedOperation> IntegratorOrder() {
  return {
      Destructor(),
      Listed("IsReusable", &IIntegrator::IsReusable),
      Listed("Init", &IIntegrator::Init),
      Listed("Invalidate", &IIntegrator::Invalidate),
      Listed("Generate", &IIntegrator::Generate),
      Listed("Shutdown", &IIntegrator::Shutdown),
      Listed("DeleteThis", &IIntegrator::DeleteThis),
      Listed("SetName", &IIntegrator::SetName),
      Listed("GetName", &IIntegrator::GetName),
      Listed("GetIntegratorShader", &IIntegrator::GetIntegratorShader),
  };
}

TEST(InterfaceSlotTests, IntegratorKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations(IntegratorOrder()), IsEmpty());
}

// The integrator of directions with colours adds its one operation behind
// an integrator's.
TEST(InterfaceSlotTests, DirectionIntegratorKeepsItsPublishedOrder) {
  // The base list is reused instead of written out again, so the derived interface is held to the
  // inherited order as well as to its own addition.
  EXPECT_THAT(MisplacedOperations(FollowedBy(
                  IntegratorOrder(), {Listed("SetImportanceSampler", &IIntegratorDirColor::SetImportanceSampler)})),
              IsEmpty());
}

// The sampler does not extend the integrator interface, so its list starts afresh with its own
// destructor.
TEST(InterfaceSlotTests, ImportanceSamplerKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("WarpSamples", &IImportanceSamplerDirColor::WarpSamples),
              }),
              IsEmpty());
}

}  // namespace
