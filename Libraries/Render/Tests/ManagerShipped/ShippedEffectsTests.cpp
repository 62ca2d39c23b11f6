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
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/View.h>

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
