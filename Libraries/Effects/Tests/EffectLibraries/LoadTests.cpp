// The effect libraries loaded as a session loads them: the fifteen standard
// libraries in the render manager's order, then the plug-in's five, through
// the effects manager and the asset manager's search folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <quarvel/quarvel.h>

#include <Orvex/IAsset.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Path.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>

#include "../../../Core/Tests/Support/TempFolder.h"
#include "EffectLibraryFiles.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

const std::vector<std::string> kInterfaces = {
    "IRenderer",     "ISurface",      "IBRDF",       "ITexture",       "ICoordGen",    "ILens",
    "IIntegrator1",  "IIntegrator2",  "IIntegrator3", "IIntegrator6",  "ILightManager", "ILightInstance",
    "ILight",        "ILightDecay",   "ILightFocus", "IEmission",      "IProjectorMap", "IShadow",
    "IAccumulator",  "IAtmosphere",   "IRayProbe",   "IFunctor",       "IRemapFloat",  "IAbsorption",
    "INoiseFunction", "IAABBNode"};

class LoadLibraries : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const int64_t without[] = {QV_CONTEXT_NO_DIFFERENTIALS, 1, 0};
    context = GetMgrQuarvel()->CreateContext(GetMgrConsole(), true, false, GetParam() ? nullptr : without);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(context));
    ASSERT_TRUE(manager.Init(GetMgrConsole(), context, nullptr));
    ASSERT_EQ(manager.GetImplementation()->HasDifferentialSupport(), GetParam());
  }
  void TearDown() override {
    manager.Shutdown();
    if (context != nullptr) GetMgrQuarvel()->DestroyContext(context);
  }
  // The plug-in's search folders over a tree of effect libraries.
  static void AddSearchFolders(const std::string& root) {
    for (const std::string& folder : kEffectFolders)
      ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(root + "/" + folder), IAsset::kTypeText)) << folder;
  }
  // Adds the libraries in order and stops at the first that fails, as the
  // render manager and the plug-in do; answers how many were added.
  size_t LoadInOrder(const std::vector<std::string>& names, Result& result) {
    for (size_t i = 0; i < names.size(); ++i)
      if (!manager.AddLibrary(names[i], &result)) return i;
    return names.size();
  }

  IQuarvelContext* context = nullptr;
  MgrEffects manager;
};

TEST_P(LoadLibraries, StandardThenPluginLibrariesLoadAndDefineEveryInterface) {
  AddSearchFolders(kEffectsDir);
  Result result;
  EXPECT_EQ(LoadInOrder(kStandardLibraries, result), kStandardLibraries.size()) << result.ToString();
  EXPECT_EQ(LoadInOrder(kPluginLibraries, result), kPluginLibraries.size()) << result.ToString();
  EXPECT_TRUE(result.Empty()) << result.ToString();
  for (const std::string& name : kInterfaces) EXPECT_NE(manager.GetPrototypeInterface(name), nullptr) << name;
  IPrototypeInterface* surface = manager.GetPrototypeInterface("ISurface");
  ASSERT_NE(surface, nullptr);
  for (const char* method : {"Init", "GetRayCount", "Shade", "ShadeWeighted", "EvalDiffuse", "Transmittance"})
    EXPECT_TRUE(surface->HasMethod(method)) << method;
}

// A slip in one library of a copy of the tree: the load stops there, and the
// Result names the file and the line.
TEST_P(LoadLibraries, ASyntaxSlipIsReportedWithFileAndLineAndStopsTheLoad) {
  TempFolder copy;
  ASSERT_TRUE(copy.Ok());
  std::filesystem::copy(kEffectsDir, copy.Path(), std::filesystem::copy_options::recursive);
  const std::string slipped = copy.Path() + "/Classes/StdEffectClasses_Lights.orfx";
  std::string text;
  ASSERT_TRUE(ReadWholeFile(slipped, text));
  // Line 3 of the file becomes a declaration without its semicolon.
  const size_t third = text.find('\n', text.find('\n') + 1) + 1;
  text.insert(third, "class Broken { float m_f }\n");
  std::ofstream(slipped, std::ios::binary | std::ios::trunc) << text;

  // The copy is loaded by full paths, so no other tree on the search path
  // can stand in for it; includes find the copy's constants first.
  AddSearchFolders(copy.Path());
  std::vector<std::string> paths;
  for (const std::string& name : AllLibraries()) paths.push_back(FindEffectFile(name, copy.Path()));
  Result result;
  const size_t lights = 6;  // StdEffectClasses_Lights.orfx is the seventh library
  ASSERT_EQ(kStandardLibraries[lights], "StdEffectClasses_Lights.orfx");
  EXPECT_EQ(LoadInOrder(paths, result), lights);
  ASSERT_GE(result.GetNumLines(), 2u);
  EXPECT_NE(result.ToString().find(slipped + "(3) : Syntax Error"), std::string::npos) << result.ToString();
  EXPECT_EQ(result.GetLine(result.GetNumLines() - 1),
            "Effects Manager: Failed to initialize Shader Library '" + slipped + "'\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, LoadLibraries, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithDifferentials" : "WithoutDifferentials";
});

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
