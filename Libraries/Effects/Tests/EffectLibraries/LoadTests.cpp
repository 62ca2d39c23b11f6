// The effect libraries loaded as a session loads them: the fifteen standard
// libraries in the render manager's order, then the plug-in's five, through
// the effects manager and the asset manager's search folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <Orvex/Result.h>

#include <Orvex/Effects/IPrototypeInterface.h>

#include "../../../Core/Tests/Support/TempFolder.h"
#include "EffectLibraryFiles.h"
#include "ManagerFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

using LoadLibraries = LibrariesFixture;

const std::vector<std::string> kInterfaces = {
    "IRenderer",     "ISurface",      "IBRDF",       "ITexture",       "ICoordGen",    "ILens",
    "IIntegrator1",  "IIntegrator2",  "IIntegrator3", "IIntegrator6",  "ILightManager", "ILightInstance",
    "ILight",        "ILightDecay",   "ILightFocus", "IEmission",      "IProjectorMap", "IShadow",
    "IAccumulator",  "IAtmosphere",   "IRayProbe",   "IFunctor",       "IRemapFloat",  "IAbsorption",
    "INoiseFunction", "IAABBNode"};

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

INSTANTIATE_TEST_SUITE_P(Modes, LoadLibraries, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
