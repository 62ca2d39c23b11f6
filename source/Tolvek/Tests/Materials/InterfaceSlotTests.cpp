// A material component keeps the slots of its published order, so that a
// material built against that header calls the function it names; each
// family adds its own operations after these.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Materials/ITolvekMaterialComponent.h"

#include "../../../../Libraries/Core/Tests/Support/VirtualSlot.h"

using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, MaterialComponentKeepsItsPublishedOrder) {
  using C = ITolvekMaterialComponent;
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetShader", &C::GetShader),
                  Listed("Create", &C::Create),
                  Listed("Update", &C::Update),
                  Listed("ApplyRenderSettings", &C::ApplyRenderSettings),
              }),
              IsEmpty());
}

}  // namespace
