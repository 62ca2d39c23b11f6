// The multiplied texture keeps the slots of its published order: its three
// operations first, with no destructor in its table (its owners delete it
// as itself), so that a material built against that header calls the
// function it names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Textures/TolvekMultipliedTexture.h"

#include "../../../../Libraries/Core/Tests/Support/VirtualSlot.h"

using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, MultipliedTextureKeepsItsPublishedOrder) {
  using M = CTolvekMultipliedTexture;
  EXPECT_THAT(MisplacedOperations({
                  Listed("GetRootShader", &M::GetRootShader),
                  Listed("Create", &M::Create),
                  Listed("SetInputs", &M::SetInputs),
              }),
              IsEmpty());
}

}  // namespace
