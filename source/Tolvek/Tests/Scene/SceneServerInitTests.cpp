// The scene server's life: what Init makes, what a failing step leaves,
// that Shutdown gives everything back (and may run twice), and that the
// content manager serves one scene at a time.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/MgrIntegrators.h>

#include "Materials/ContentManager.h"
#include "Scene/TolvekWorldStorage.h"
#include "Shell/TolvekPalvio.h"
#include "TranslationFixture.h"

namespace {

using Orvex::QuarvelContextImp;
using Orvex::Render::IMgrIntegrators;

// Everything a scene can hold on to in the session: live shaders, every
// kind of context object and the GI integrator's users.
std::vector<int> Holdings(CTolvekPalvio& session) {
  std::vector<int> counts{CountLive(session).shaders};
  auto* context = dynamic_cast<QuarvelContextImp*>(session.GetQuarvelContext());
  for (int kind = 0; kind < QuarvelContextImp::kNumCounts; ++kind)
    counts.push_back(context ? context->GetLiveCount(static_cast<QuarvelContextImp::CountKind>(kind)) : -1);
  auto* integrators = dynamic_cast<Orvex::Render::MgrIntegrators*>(session.GetMgrIntegrators());
  counts.push_back(integrators ? integrators->GetUseCount(IMgrIntegrators::kIntegrator_CosineLobe) : -1);
  return counts;
}

class SceneServerLife : public TranslationTest {
 protected:
  // What the session holds once a first scene has made what the effect
  // library keeps for every later one.
  std::vector<int> HoldingsAfterAFirstScene() {
    EXPECT_TRUE(Server().Init());
    Server().Shutdown();
    return Holdings(*Session());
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
  EXPECT_NE(Holdings(*Session()), before);

  Server().Shutdown();
  EXPECT_EQ(Holdings(*Session()), before);
  EXPECT_EQ(Server().GetWorldStorage(), nullptr);
  EXPECT_EQ(ContentManager::GetInstance().GetWorldStorage(), nullptr);
  EXPECT_EQ(Server().GetDefaultPrimitive(), nullptr);
  EXPECT_EQ(Server().GetLightManager(), nullptr);
  EXPECT_EQ(Server().GetGIIntegrator(), nullptr);
  Server().Shutdown();
  EXPECT_EQ(Holdings(*Session()), before);
}

TEST_F(SceneServerLife, AFailingEnvironmentStepStopsBeforeTheLightManager) {
  const std::vector<int> before = HoldingsAfterAFirstScene();
  Server().SetQueueEnvironmentResult(false);
  EXPECT_FALSE(Server().Init());
  EXPECT_EQ(Server().GetLightManager(), nullptr);
  EXPECT_EQ(Server().Atmosphere(), nullptr);
  EXPECT_NE(Server().GetDefaultPrimitive(), nullptr);  // earlier steps stay until Shutdown
  Server().Shutdown();
  EXPECT_EQ(Holdings(*Session()), before);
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
