// The light-shader manager's interface keeps the slots of its published
// order, so that a client built against that header calls the function it
// names.

#include <Orvex/Effects/IMgrLightShaders.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, LightShaderManagerKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Release", &IMgrLightShaders::Release),
                  Listed("Shutdown", &IMgrLightShaders::Shutdown),
                  Listed("Init", &IMgrLightShaders::Init),
                  Listed("AddArrayShaderName", &IMgrLightShaders::AddArrayShaderName),
                  Listed("AddReceiverShaderName", &IMgrLightShaders::AddReceiverShaderName),
                  Listed("CreateShader", &IMgrLightShaders::CreateShader),
                  Listed("DestroyShader", &IMgrLightShaders::DestroyShader),
                  Listed("Update", &IMgrLightShaders::Update),
              }),
              IsEmpty());
}

}  // namespace
