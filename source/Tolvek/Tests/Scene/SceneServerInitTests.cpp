// The scene server's life: what Init makes, what a failing step leaves,
// that Shutdown gives everything back (and may run twice), and that the
// content manager serves one scene at a time.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Render/IIntegrator.h>

#include "Materials/ContentManager.h"
#include "Scene/TolvekWorldStorage.h"
#include "Base/TolvekPalvio.h"
#include "DocumentSceneFixture.h"
#include "TranslationFixture.h"

namespace {

class SceneServerLife : public TranslationTest {
 protected:
  // What the session holds once a first scene has made what the effect
  // library keeps for every later one.
  std::vector<int> HoldingsAfterAFirstScene() {
    EXPECT_TRUE(Server().Init());
    Server().Shutdown();
    return SessionHoldings(*Session());
  }
};

TEST_F(SceneServerLife, InitMakesTheSceneAndShutdownGivesItBack) {
  const std::vector<int> before = HoldingsAfterAFirstScene();
  ASSERT_TRUE(Server().Init());
  ASSERT_NE(Server().GetGIIntegrator(), nullptr);
  EXPECT_EQ(Server().GetGIIntegrator()->GetName().rfind("GI integrator", 0), 0u) << Server().GetGIIntegrator()->GetName();
  ASSERT_NE(Server().GetDefaultPrimitive(), nullptr);
  ASSERT_NE(Server().GetDefaultPrimitive()->GetShader(), nullptr);
  EXPECT_EQ(Server().GetDefaultPrimitive()->GetShader()->GetClassName(), "SurfaceAccumulator");
  EXPECT_NE(Server().GetDefaultPrimitive()->GetPrimitiveHandle(), 0u);
  ASSERT_NE(Server().GetLightManager(), nullptr);
  EXPECT_EQ(Server().GetLightManager()->GetClassName(), "LightManager");
  ASSERT_NE(Server().Atmosphere(), nullptr);
  EXPECT_EQ(Server().Atmosphere()->GetClassName(), "AtmosphereNull");
  ASSERT_NE(Server().GetWorldStorage(), nullptr);
  EXPECT_EQ(ContentManager::GetInstance().GetWorldStorage(), Server().GetWorldStorage());
  EXPECT_NE(SessionHoldings(*Session()), before);

  Server().Shutdown();
  EXPECT_EQ(SessionHoldings(*Session()), before);
  EXPECT_EQ(Server().GetWorldStorage(), nullptr);
  EXPECT_EQ(ContentManager::GetInstance().GetWorldStorage(), nullptr);
  EXPECT_EQ(Server().GetDefaultPrimitive(), nullptr);
  EXPECT_EQ(Server().GetLightManager(), nullptr);
  EXPECT_EQ(Server().GetGIIntegrator(), nullptr);
  Server().Shutdown();
  EXPECT_EQ(SessionHoldings(*Session()), before);
}

TEST_F(SceneServerLife, AFailingEnvironmentStepStopsBeforeTheLightManager) {
  const std::vector<int> before = HoldingsAfterAFirstScene();
  Server().SetQueueEnvironmentResult(false);
  EXPECT_FALSE(Server().Init());
  EXPECT_EQ(Server().GetLightManager(), nullptr);
  EXPECT_EQ(Server().Atmosphere(), nullptr);
  EXPECT_NE(Server().GetDefaultPrimitive(), nullptr);  // earlier steps stay until Shutdown
  Server().Shutdown();
  EXPECT_EQ(SessionHoldings(*Session()), before);
}

TEST_F(SceneServerLife, OneSceneAtATime) {
  ContentManager& content = ContentManager::GetInstance();
  ASSERT_EQ(content.GetSceneServer(), &Server());
  {
    CTolvekTestSceneServer second(Session());
    EXPECT_EQ(content.GetSceneServer(), &Server());
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ContentManager::SetSceneServer"), std::string::npos);
    EXPECT_FALSE(second.Init());
    EXPECT_EQ(second.GetWorldStorage(), nullptr);
    ASSERT_TRUE(Server().Init());
    // The refused server goes without taking the registration along.
  }
  EXPECT_EQ(content.GetSceneServer(), &Server());
  EXPECT_EQ(content.GetWorldStorage(), Server().GetWorldStorage());
}

}  // namespace
