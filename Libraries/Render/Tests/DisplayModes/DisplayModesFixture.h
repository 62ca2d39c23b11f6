#pragma once
// The display modes over a render manager with a session of fake renderers
// (so there is a render lock), fixture display-mode, accumulator and
// integrator classes, and a world storage of two primitive instances with two
// partitions each, whose own materials record whether their updates are held.
//
// The fixture display classes declare their inputs without the manager's
// defaults, so every value read back was sent by the manager.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include <Orvex/Result.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>
#include <Orvex/Entities/WorldStorageBase.h>
#include <Orvex/Render/MgrDisplayModes.h>

#include "../../../Entities/Tests/Support/MaterialDouble.h"
#include "Session/SessionFixture.h"

namespace Orvex::Render::Testing {

// The occlusion inputs the three occlusion modes share.
inline const char kOcclusionInputs[] =
    "  input int m_iMaxAORays;\n"
    "  input bool m_bLimitRadius;\n"
    "  input float m_fRadius;\n"
    "  input primitive m_hAccumulator;\n"
    "  input IIntegrator3 m_rAOIntegrator = Integrator3Null();\n"
    "  input IAccumulator m_rTransparencyAccumulator = AccumulatorNull();\n"
    "  output vec3 o_color;\n"
    "  void Shade() { accumulate(o_color, vec3(m_fRadius)); }\n";

inline std::string FixtureDisplayModeClasses() {
  return std::string(
             "interface IIntegrator3 { vec3 Sample(int iSequence, int iIndex); }\n"
             "interface IAccumulator { void Add(vec3 vRadiance); }\n"
             "class UtilityIntegrators {\n"
             "  static input int m_iTotalBudget = 1;\n"
             "  static input int m_iSequenceLength = 1;\n"
             "  static input int m_iNumSequences = 1;\n"
             "}\n"
             "class IntegratorCosineLobe : IIntegrator3 {\n"
             "  static input vec3 m_aSamples[];\n"
             "  vec3 Sample(int iSequence, int iIndex) { return m_aSamples[iIndex]; }\n"
             "}\n"
             "class Integrator3Null : IIntegrator3 { vec3 Sample(int iSequence, int iIndex) { return vec3(0.0); } }\n"
             "class AccumulatorNull : IAccumulator { void Add(vec3 vRadiance) { } }\n"
             "class AccumulatorFixture : IAccumulator { void Add(vec3 vRadiance) { } }\n"
             "class SurfaceAccumulator {\n"
             "  output vec3 o_color;\n"
             "  void Shade() { accumulate(o_color, color); }\n"
             "}\n"
             "class SurfaceDisplayMode_AO {\n"
             "  input bool m_bShowReversedNormals;\n") +
         kOcclusionInputs +
         "}\n"
         "class SurfaceDisplayMode_AO_Gooch {\n"
         "  input vec3 m_vColor1;\n"
         "  input vec3 m_vColor2;\n"
         "  input vec3 m_vAlignment;\n" +
         kOcclusionInputs +
         "}\n"
         "class SurfaceDisplayMode_FastIBL {\n"
         "  input sampler2D m_sBitmap;\n" +
         kOcclusionInputs +
         "}\n"
         // No transparency accumulator: the third shader refuses it.
         "class SurfaceDisplayMode_SimpleLighting {\n"
         "  input vec3 m_vLightDirection;\n"
         "  input vec3 m_vLightColor;\n"
         "  input vec3 m_vAmbientLight;\n"
         "  input bool m_bShadowOn;\n"
         "  input float m_fShadowIntens;\n"
         "  input bool m_bLimitRadius;\n"
         "  input float m_fRadius;\n"
         "  input vec3 m_vDiffuseColor;\n"
         "  input bool m_bSpecularOn;\n"
         "  input float m_fSpecularGloss;\n"
         "  input bool m_bReflectOn;\n"
         "  input vec3 m_vReflectFilterColor;\n"
         "  input primitive m_hAccumulator;\n"
         "  output vec3 o_color;\n"
         "  void Shade() { accumulate(o_color, m_vDiffuseColor); }\n"
         "}\n";
}

// An instance's own material: records whether its updates are held, and
// runs a hook (if any) each time it is told.
class OwnMaterial : public Entities::Testing::MaterialDouble {
 public:
  void SetStopUpdate(bool stop) override {
    stopped = stop;
    ++stopCalls;
    if (onStop) onStop();
  }
  bool stopped = false;
  int stopCalls = 0;
  std::function<void()> onStop;
};

class DisplayModesTest : public SessionTest {
 protected:
  static constexpr int kInstances = 2;
  static constexpr int kPartitions = 2;

  void SetUp() override {
    SessionTest::SetUp();
    Result result;
    ASSERT_TRUE(manager.GetMgrEffects()->AddLibrary("DisplayModes.orfx", FixtureDisplayModeClasses(), &result))
        << result.ToString();
    ASSERT_TRUE(Open());
    for (int i = 0; i < kInstances; ++i) AddInstance();
  }
  void TearDown() override {
    manager.ShutdownDisplayModes();
    storage.DestroyPrimitiveInstances();
    SessionTest::TearDown();
  }

  // A new instance of two partitions, each with its own recording material.
  Entities::PrimitiveInstance* AddInstance() { return AddInstance(storage); }
  Entities::PrimitiveInstance* AddInstance(Entities::WorldStorageBase& to) {
    auto* instance = new Entities::PrimitiveInstance();
    EXPECT_TRUE(instance->Init(manager.GetQuarvelContext(), new Entities::PrimitiveInstanceServerBase(), true,
                               kPartitions));
    for (int p = 0; p < kPartitions; ++p) {
      own.emplace_back(std::make_unique<OwnMaterial>());
      EXPECT_TRUE(instance->AssignMaterial(own.back().get(), p));
    }
    EXPECT_TRUE(to.AddPrimitiveInstance(instance));
    return instance;
  }

  bool InitDisplayModes() { return manager.InitDisplayModes(storage.GetIteratorPrimInstance()); }
  MgrDisplayModes* Modes() { return static_cast<MgrDisplayModes*>(manager.GetMgrDisplayModes()); }
  Effects::IShader* Shader(int mode) { return Modes()->GetDisplayShader(IMgrDisplayModes::DisplayMode(mode)); }
  Entities::MaterialEffect* Material(int mode) {
    return Modes()->GetDisplayMaterial(IMgrDisplayModes::DisplayMode(mode));
  }

  // A value of a display shader's parameter; fails the test when it cannot
  // be read.
  template <typename T>
  T Value(int mode, const char* name) {
    T value{};
    Effects::IParameter* parameter = Shader(mode) != nullptr ? Shader(mode)->GetParameter(name) : nullptr;
    EXPECT_TRUE(parameter != nullptr && parameter->Get(value)) << "mode " << mode << " " << name;
    return value;
  }

  // The partitions (instance slot x partitions + partition) a display
  // material serves, in order.
  std::vector<int> ServedBy(Entities::MaterialEffect* material) {
    Pairs pairs;
    Entities::IMaterial::VisitorReference visit(&pairs, &Pairs::Add);
    material->VisitPrimInstanceReferences(visit);
    std::vector<int> served;
    for (int i = 0; i < storage.GetPrimitiveInstanceCount(); ++i)
      for (int p = 0; p < kPartitions; ++p)
        if (pairs.all.count({storage.GetPrimitiveInstanceByIndex(i), p}) != 0) served.push_back(i * kPartitions + p);
    EXPECT_EQ(served.size(), pairs.all.size()) << "references outside the storage";
    return served;
  }
  std::vector<bool> OwnStopped() const {
    std::vector<bool> stopped;
    for (const auto& material : own) stopped.push_back(material->stopped);
    return stopped;
  }
  int OwnStopCalls() const {
    int calls = 0;
    for (const auto& material : own) calls += material->stopCalls;
    return calls;
  }
  // Whether another thread could take the render lock at once.
  bool RenderLockFree() {
    bool taken = false;
    std::thread other([&] {
      taken = manager.AcquireRenderLock(0);
      if (taken) manager.ReleaseRenderLock();
    });
    other.join();
    return taken;
  }

  std::vector<std::unique_ptr<OwnMaterial>> own;
  Entities::WorldStorageBase storage;

 private:
  struct Pairs {
    std::set<std::pair<Entities::IPrimitiveInstance*, int>> all;
    bool Add(Entities::IPrimitiveInstance* instance, int partition) {
      all.insert({instance, partition});
      return true;
    }
  };
};

}  // namespace Orvex::Render::Testing
