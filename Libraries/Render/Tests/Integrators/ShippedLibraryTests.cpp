// The integrators over the shipped integrator library and the sample file
// the build generates, loaded as the render manager loads them.

#include <filesystem>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IIntegrator.h>

#include "../../../Effects/Tests/EffectLibraries/EffectLibraryFiles.h"
#include "IntegratorFixture.h"

using namespace Orvex;
using namespace Orvex::Render;

// Runs the real effect libraries and the generated sample file through the manager, from loading
// to release. Search paths come first, then the libraries in their listed order, then the sample
// file, and only then Init, which needs all of them. After a request and two updates, the test
// reads the sizes and samples back from the shader parameters.
TEST_F(IntegratorFixture, ShippedClassesTakeEveryKindsArraysAndTheBudget) {
  for (const std::string& folder : Effects::Testing::kEffectFolders)
    ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(Effects::Testing::kEffectsDir + "/" + folder), IAsset::kTypeText));
  // An effects manager of its own, without the fixture library, holding the
  // standard libraries up to and including the integrators.
  Effects::MgrEffects shipped;
  ASSERT_TRUE(shipped.Init(GetMgrConsole(), Context(), nullptr));
  // The manager belongs to the fixture and would outlive the local effects manager. This guard is
  // declared after that one and so is destroyed before it, which shuts the integrators down first
  // even when an assertion leaves the test early.
  struct ShutdownFirst {
    MgrIntegrators& manager;
    ~ShutdownFirst() { manager.Shutdown(); }
  } shutdownFirst{integrators};
  Result result;
  for (const std::string& name : Effects::Testing::kStandardLibraries) {
    ASSERT_TRUE(shipped.AddLibrary(name, &result)) << name << ": " << result.ToString();
    if (name == "StdEffectClasses_Integrators.orfx") break;
  }
  std::filesystem::copy_file(ORVEX_SAMPLES_FILE, SamplesPath(), std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(integrators.Init(Context(), &shipped));
  ASSERT_EQ(integrators.GetNumSequences(), 128);
  ASSERT_EQ(integrators.GetSequenceLength(), 4096);

  std::vector<IIntegrator*> handles;
  // The handles are later indexed by enum value, which works because the loop starts at the first
  // kind and goes up by one.
  for (int type = IMgrIntegrators::kIntegrator_Linear; type <= IMgrIntegrators::kIntegrator_DirColor; ++type) {
    handles.push_back(integrators.AcquireIntegrator(static_cast<IMgrIntegrators::IntegratorType>(type)));
    ASSERT_NE(handles.back(), nullptr) << type;
  }
  integrators.RequestNumSamplesPerPass(handles[IMgrIntegrators::kIntegrator_Rect], 4);
  ASSERT_TRUE(integrators.Update(0, 16, 1));
  ASSERT_TRUE(integrators.Update(1, 16, 1));
  // Four samples per pass times 16 passes gives 64.
  EXPECT_EQ(integrators.GetSequenceFillLength(), 64);
  Effects::IPrototypeShader* utility = shipped.GetPrototypeShader("UtilityIntegrators", nullptr);
  ASSERT_NE(utility, nullptr);
  const struct {
    const char* name;
    int expected;
  } statics[] = {{"m_iTotalBudget", 4}, {"m_iSequenceLength", 64}, {"m_iNumSequences", 128}};
  for (const auto& s : statics) {
    // Starting at -1 keeps a Get that writes nothing from passing by chance.
    int value = -1;
    EXPECT_TRUE(utility->GetParameter(s.name)->Get(value)) << s.name;
    EXPECT_EQ(value, s.expected) << s.name;
  }
  Effects::IParameter* rect =
      handles[IMgrIntegrators::kIntegrator_Rect]->GetIntegratorShader()->GetPrototype()->GetParameter("m_aSamples");
  ASSERT_NE(rect, nullptr);
  // Room for 64 samples of each of the 128 sequences, 8192 elements in all.
  EXPECT_EQ(rect->GetLength(), 64 * 128);
  const std::vector<Vector2f> written = Elements<Vector2f>(rect, 3);
  for (int i = 0; i < 3; ++i) {
    // Rect hands samples on unwarped, so they can be compared exactly.
    EXPECT_EQ(written[i].x, integrators.GetSamplingSequence2D()[i].x) << i;
    EXPECT_EQ(written[i].y, integrators.GetSamplingSequence2D()[i].y) << i;
  }
  for (IIntegrator* handle : handles) EXPECT_TRUE(integrators.ReleaseIntegrator(handle));
  integrators.Shutdown();
  shipped.Shutdown();
}
