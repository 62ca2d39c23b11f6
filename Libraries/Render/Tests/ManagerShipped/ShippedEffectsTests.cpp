// The render manager over the effect libraries the build copies into the
// plug-in layout: every standard library loads, in order, without an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/View.h>

#include "../../../Effects/Tests/EffectLibraries/EffectLibraryFiles.h"
#include "../../../Core/Tests/Threading/TempFolder.h"
#include "../../../Effects/Tests/Support/ConsoleLines.h"

using namespace Orvex;

namespace {

// The library names the console says LoadEffects processed, in order.
std::vector<std::string> Processed(const ConsoleLines& console) {
  std::vector<std::string> processed;
  for (const std::string& line : console.Lines(IConsole::kVerbose))
    if (line.rfind("  Processing: ", 0) == 0) processed.push_back(line.substr(14, line.size() - 15));
  return processed;
}

}  // namespace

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
  EXPECT_EQ(Processed(console), Effects::Testing::kStandardLibraries);
  // Classes of the first library and of a later one are there.
  for (const char* name : {"UtilityMath", "LensPerspective"})
    EXPECT_NE(manager.GetMgrEffects()->GetPrototypeShader(name, nullptr), nullptr) << name;
  manager.Shutdown();
}

// A new client's road: the search folders of the layout's effect tree, the
// plug-in's five libraries named after the standard fifteen; a library with
// a syntax slip among them stops the load with its file and line, and the
// libraries after it are not processed.
TEST(ShippedEffects, LoadEffectsAddsTheExtraLibrariesInOrderAndStopsAtASlip) {
  QuarvelTestReset();
  for (const std::string& folder : Effects::Testing::kEffectFolders)
    ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(Effects::Testing::kEffectsDir + "/" + folder), IAsset::kTypeText));
  TempFolder slipFolder;
  const std::string slipName = "SlipAfterTwoLines.orfx";
  std::ofstream(slipFolder.Path() / slipName) << "// two lines\n// of comment\nclass Slip { int x }\n";
  ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(slipFolder.Path().string() + "/"), IAsset::kTypeText));

  ConsoleLines console;
  for (bool slip : {false, true}) {
    SCOPED_TRACE(slip ? "with the slip" : "without");
    Render::MgrRender manager;
    ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
    std::vector<std::string> names = Effects::Testing::kPluginLibraries;
    if (slip) names.insert(names.begin() + 2, slipName);
    for (const std::string& name : names) manager.AddEffectLibrary(name);
    console.Clear();
    EXPECT_EQ(manager.LoadEffects(), !slip);
    std::vector<std::string> expected = Effects::Testing::AllLibraries();
    if (slip) {
      // The first two of the plug-in's, then the slip; the rest never start.
      expected.resize(Effects::Testing::kStandardLibraries.size() + 2);
      expected.push_back(slipName);
      const std::vector<std::string> errors = console.Lines(IConsole::kError);
      const std::string where = slipName + "(3) : Syntax Error";
      EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                              [&](const std::string& line) { return line.find(where) != std::string::npos; }))
          << ::testing::PrintToString(errors);
    } else {
      EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{});
      // A class of the last plug-in library is there.
      EXPECT_NE(manager.GetMgrEffects()->GetPrototypeShader("SurfaceKV_MaterialAssembly", nullptr), nullptr);
    }
    EXPECT_EQ(Processed(console), expected);
    manager.Shutdown();
  }
}

namespace {

// Remembers the size its session was prepared for.
class SizeToneMap : public Render::IToneMap {
 public:
  void InitSession(int width, int height) override { sessions.push_back(std::to_string(width) + "x" + std::to_string(height)); }
  void InitPass(int) override {}
  void Shutdown() override {}
  void MapColors(Color4fSSE*, Color4fSSE*) override {}
  std::vector<std::string> sessions;
};

}  // namespace

TEST(ShippedEffects, SessionsMakeTheStandardRenderersWhichPrepareTheToneMapAtEverySize) {
  QuarvelTestReset();
  for (const std::string& folder : Effects::Testing::kEffectFolders)
    ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(Effects::Testing::kEffectsDir + "/" + folder), IAsset::kTypeText));
  ConsoleLines console;
  Render::MgrRender manager;
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
  ASSERT_TRUE(manager.LoadEffects());
  SizeToneMap toneMap;
  console.Clear();
  ASSERT_TRUE(manager.OpenRenderSession(64, 48, Render::IView::kRenderStyle_MultiPass, Render::IView::kAFStyle_NSucceed,
                                        &toneMap))
      << ::testing::PrintToString(console.Lines(IConsole::kError));
  auto* view = static_cast<Render::View*>(manager.GetView());
  ASSERT_NE(view->GetRenderer(), nullptr);
  EXPECT_NE(view->GetRenderer()->GetInterface(Render::IRendererInterfaceMultiPass::kMultiPass), nullptr);
  EXPECT_EQ(view->GetRenderer()->GetToneMap(), &toneMap);
  ASSERT_TRUE(manager.SetRenderResolution(32, 24));
  ASSERT_TRUE(manager.SetRenderStyle(Render::IView::kRenderStyle_TextureBake));
  // Opening, resizing and the new renderer each prepare the tone map.
  EXPECT_EQ(toneMap.sessions, (std::vector<std::string>{"64x48", "32x24", "32x24"}));
  EXPECT_TRUE(manager.CloseRenderSession());
  manager.Shutdown();
}
