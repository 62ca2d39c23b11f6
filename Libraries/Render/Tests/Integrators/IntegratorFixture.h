/*
 * Builds the surroundings of an integrator manager afresh for each test and takes them down again.
 * SetUp creates and activates the context, starts the effects manager on it and compiles the
 * fixture classes, but leaves the integrator manager uninitialised. A test or derived fixture
 * first writes a sample file and then calls Init, directly or through InitWith. The lookup helpers
 * go through the effects manager to the static inputs of the classes, which is how tests see what
 * the integrator manager uploaded.
 */
#pragma once
// An integrator manager over an effects manager on a stand-in context, with a
// fixture integrator library and sample files written by the test into one
// private folder on the asset search path of sample data.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Render/MgrIntegrators.h>

#include "../../../Effects/Tests/Support/ConsoleLines.h"
#include "Support/AssertMessages.h"
#include "Support/SampleFiles.h"

// The classes and inputs the integrators and the manager fill.
inline const char* const kFixtureIntegrators =
    "class UtilityIntegrators {\n"
    "  static input int m_iTotalBudget = 1;\n"
    "  static input int m_iSequenceLength = 1;\n"
    "  static input int m_iNumSequences = 1;\n"
    "}\n"
    "class IntegratorLinear { static input float m_aSamples[]; }\n"
    "class IntegratorRect { static input vec2 m_aSamples[]; }\n"
    "class IntegratorDisc { static input vec2 m_aSamples[]; }\n"
    "class IntegratorCube { static input vec3 m_aSamples[]; }\n"
    "class IntegratorSphere { static input vec3 m_aSamples[]; }\n"
    "class IntegratorHemisphere { static input vec3 m_aSamples[]; }\n"
    "class IntegratorCosineLobe { static input vec3 m_aSamples[]; }\n"
    "class IntegratorVariableAngle { static input vec3 m_aSamples[]; }\n"
    "class IntegratorDirColor {\n"
    "  input vec3 m_aSamplesA[];\n"
    "  input vec3 m_aSamplesB[];\n"
    "}\n";

class IntegratorFixture : public ::testing::Test {
 protected:
  using Lines = std::vector<std::string>;

  // A failed ASSERT returns from here and skips the test body, but TearDown still runs, so it has
  // to cope with a context that was never created.
  void SetUp() override {
    QuarvelTestReset();
    _context = Orvex::GetMgrQuarvel()->CreateContext(Orvex::GetMgrConsole(), true, true, nullptr);
    ASSERT_NE(_context, nullptr);
    ASSERT_TRUE(Orvex::GetMgrQuarvel()->SetActiveContext(_context));
    ASSERT_TRUE(effects.Init(Orvex::GetMgrConsole(), _context, nullptr));
    Orvex::Result result;
    ASSERT_TRUE(effects.AddLibrary("integrators", kFixtureIntegrators, &result)) << result.ToString();
    // Having no old sample file to remove is the normal case, so the error is dropped. Removing it
    // keeps one test from reading the samples of another.
    std::error_code ignored;
    std::filesystem::remove(SamplesPath(), ignored);
  }
  void TearDown() override {
    // Reverse order of SetUp: the integrators use shaders of the effects manager, which in turn
    // uses the context.
    integrators.Shutdown();
    effects.Shutdown();
    if (_context != nullptr) Orvex::GetMgrQuarvel()->DestroyContext(_context);
  }

  static std::string SamplesPath() { return Orvex::Render::Testing::SamplesPath(); }
  static void WriteSamples(int version, int headerCount, int length, const std::vector<Orvex::Vector2f>& samples,
                           int extraBytes = 0) {
    Orvex::Render::Testing::WriteSamples(version, headerCount, length, samples, extraBytes);
  }
  static std::vector<Orvex::Vector2f> Ramp(int count) { return Orvex::Render::Testing::Ramp(count); }
  // A version-2 file of n sequences of one sample each, then Init.
  void InitWith(const std::vector<Orvex::Vector2f>& samples) {
    WriteSamples(2, static_cast<int>(samples.size()), 1, samples);
    // A failure returns from this helper alone; the caller goes on unless it checks for it.
    ASSERT_TRUE(integrators.Init(_context, &effects));
  }
  Orvex::Effects::IPrototypeShader* Class(const std::string& name) { return effects.GetPrototypeShader(name, nullptr); }
  // Gives null for an unknown class, so callers test a single pointer for both a missing class and
  // a missing input.
  Orvex::Effects::IParameter* StaticInput(const std::string& className, const std::string& name) {
    Orvex::Effects::IPrototypeShader* prototype = Class(className);
    return prototype != nullptr ? prototype->GetParameter(name) : nullptr;
  }
  // The first count elements of an array parameter, read back from its buffer.
  template <class T>
  static std::vector<T> Elements(Orvex::Effects::IParameter* parameter, int count) {
    std::vector<T> values(static_cast<size_t>(count));
    // A missing parameter or a failed read is reported with its index, and the result still has
    // count elements.
    for (int i = 0; i < count; ++i) EXPECT_TRUE(parameter != nullptr && parameter->Get(values[i], i)) << i;
    return values;
  }
  int StaticInt(const std::string& name) {
    // Starts at -1 so that a failed read does not pass for a default of 1. EXPECT is used because
    // ASSERT cannot return from a function with a value.
    int value = -1;
    Orvex::Effects::IParameter* parameter = StaticInput("UtilityIntegrators", name);
    EXPECT_TRUE(parameter != nullptr && parameter->Get(value)) << name;
    return value;
  }
  Orvex::IQuarvelContext* Context() const { return _context; }

  ConsoleLines console;
  Orvex::Effects::MgrEffects effects;
  // Declared after effects and so destroyed before it.
  Orvex::Render::MgrIntegrators integrators;

 private:
  // Owned by the fixture: created in SetUp and destroyed in TearDown.
  Orvex::IQuarvelContext* _context = nullptr;
};
