// The render manager over the effect libraries the build copies into the
// plug-in layout: every standard library loads, in order, without an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Render/MgrRender.h>

#include "../../../Effects/Tests/EffectLibraries/EffectLibraryFiles.h"
#include "../../../Effects/Tests/Support/ConsoleLines.h"

using namespace Orvex;

TEST(ShippedEffects, LoadEffectsLoadsAllFifteenStandardLibraries) {
  QuarvelTestReset();
  for (const std::string& folder : Effects::Testing::kEffectFolders)
    ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(Effects::Testing::kEffectsDir + "/" + folder), IAsset::kTypeText));
  ConsoleLines console;
  Render::MgrRender manager;
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
  console.Clear();
  ASSERT_TRUE(manager.LoadEffects()) << ::testing::PrintToString(console.Lines(IConsole::kError));
  EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{});
  std::vector<std::string> processed;
  for (const std::string& line : console.Lines(IConsole::kVerbose))
    if (line.rfind("  Processing: ", 0) == 0) processed.push_back(line.substr(14, line.size() - 15));
  EXPECT_EQ(processed, Effects::Testing::kStandardLibraries);
  // Classes of the first library and of a later one are there.
  for (const char* name : {"UtilityMath", "LensPerspective"})
    EXPECT_NE(manager.GetMgrEffects()->GetPrototypeShader(name, nullptr), nullptr) << name;
  manager.Shutdown();
}
