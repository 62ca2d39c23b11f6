// The render manager's life cycle and its effect libraries, over a private
// folder of small fixture libraries that carry the standard libraries' names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/MgrRender.h>

#include "../../../Core/Tests/Threading/TempFolder.h"
#include "../../../Effects/Tests/Support/ConsoleLines.h"
#include "Support/AssertMessages.h"

using namespace Orvex;
using namespace Orvex::Render;

namespace {

// The position in this list matters as much as the name: it numbers the fixture class in each
// file, and the tests below refer to libraries by it, such as 6 for the lights and 14 for the last
// standard one. Inserting or moving an entry means adjusting those numbers.
const std::vector<std::string> kExpectedOrder = {
    "StdEffectUtilities.orfx",          "StdEffectInterfaces.orfx",          "StdEffectClasses_Accumulators.orfx",
    "StdEffectClasses_Environs.orfx",   "StdEffectClasses_Integrators.orfx", "StdEffectClasses_Lenses.orfx",
    "StdEffectClasses_Lights.orfx",     "StdEffectClasses_Renderers.orfx",   "StdEffectClasses_Shadows.orfx",
    "StdEffectClasses_Surfaces.orfx",   "StdEffectClasses_Textures.orfx",    "StdEffectClasses_DisplayModes.orfx",
    "StdEffectInterfacesArray.orfx",    "StdEffectClasses_LightsArray.orfx", "StdEffectClasses_ShadowsArray.orfx"};
// These take positions 15 and 16. Their files exist in every test, but a manager is only told of
// them through AddEffectLibrary.
const std::vector<std::string> kExtras = {"ExtraFirst.orfx", "ExtraSecond.orfx"};

// The class the fixture library of position i (standard ones first, then
// the extras) declares.
std::string ClassOf(size_t i) { return "Fixture" + std::to_string(i); }

// Gives each test a fresh folder with all 17 libraries, a console capture and a manager that is
// not yet initialised. Tests call Init themselves, because several of them check what happens
// without it or when it fails.
class MgrRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    // Earlier tests' folders are gone, so these files are the ones found.
    ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(folder.Path().string()), IAsset::kTypeText));
    std::vector<std::string> names = kExpectedOrder;
    names.insert(names.end(), kExtras.begin(), kExtras.end());
    for (size_t i = 0; i < names.size(); ++i)
      Write(names[i], "class " + ClassOf(i) + " { static input int m_i = " + std::to_string(i) + "; }\n");
  }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it. Opening also truncates, which lets a test replace a library that SetUp wrote.
    std::ofstream(folder.Path() / name, std::ios::binary) << text;
  }
  // Goes through the effects manager without a null check, so call it only between a successful
  // Init and Shutdown.
  bool Loaded(size_t i) { return manager.GetMgrEffects()->GetPrototypeShader(ClassOf(i), nullptr) != nullptr; }

  // Members are destroyed in reverse order: the manager goes first, while the console capture and
  // the folder still exist.
  TempFolder folder;
  ConsoleLines console;
  MgrRender manager;
};

TEST_F(MgrRenderTest, InitCreatesTheContextTheEffectsAndTheIntegratorsAndShutdownReleasesThemAgain) {
  // Key and value pairs closed by a 0 key: here 2 with 1, then 6 with 1.
  const int64_t attributes[] = {2, 1, 6, 1, 0};
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, attributes));
  ASSERT_NE(manager.GetQuarvelContext(), nullptr);
  EXPECT_EQ(GetMgrQuarvel()->GetActiveContext(), manager.GetQuarvelContext());
  EXPECT_NE(manager.GetMgrEffects(), nullptr);
  EXPECT_NE(manager.GetMgrIntegrators(), nullptr);
  // The limit comes from the context rather than a constant, so the test holds on whatever maximum
  // it reports. One above it is refused and the earlier value stays.
  const int maximum = manager.GetQuarvelContext()->GetMaxRayDepthLimit();
  EXPECT_TRUE(manager.SetRayDepthLimit(maximum));
  EXPECT_EQ(manager.GetRayDepthLimit(), maximum);
  EXPECT_FALSE(manager.SetRayDepthLimit(maximum + 1));
  EXPECT_EQ(manager.GetRayDepthLimit(), maximum);

  manager.Shutdown();
  EXPECT_EQ(manager.GetQuarvelContext(), nullptr);
  EXPECT_EQ(manager.GetMgrEffects(), nullptr);
  EXPECT_EQ(manager.GetMgrIntegrators(), nullptr);
  EXPECT_EQ(GetMgrQuarvel()->GetActiveContext(), nullptr);
  // With the context gone, even a small depth is refused.
  EXPECT_FALSE(manager.SetRayDepthLimit(1));
  manager.Shutdown();  // a second time finds nothing
  // Shutdown must also cope with a manager that never saw Init.
  MgrRender never;
  never.Shutdown();
  EXPECT_EQ(never.GetQuarvelContext(), nullptr);
}

TEST_F(MgrRenderTest, InitWithoutAConsoleAssertsAndCreatesNothing) {
  AssertMessages asserts;
  EXPECT_FALSE(manager.Init(nullptr, true, false, nullptr));
  EXPECT_EQ(asserts.texts, std::vector<std::string>{"pConsole != NULL: IMgrConsole pointer is NULL in MgrRender::Init()"});
  EXPECT_EQ(manager.GetQuarvelContext(), nullptr);
  EXPECT_EQ(manager.GetMgrEffects(), nullptr);
  EXPECT_EQ(manager.GetMgrIntegrators(), nullptr);
}

// Without a context the integrator manager is never initialised, so no
// client gets it.
TEST_F(MgrRenderTest, InitWithoutAContextLeavesNoIntegrators) {
  // A list without its closing 0 key within the pairs the API reads.
  std::vector<int64_t> unterminated(2 * 257, 99);
  // The 0 follows 257 pairs, at index 514. It comes too late to close the list for the API, but a
  // reader that ran on would still find an end inside the vector.
  unterminated.push_back(0);
  EXPECT_FALSE(manager.Init(GetMgrConsole(), true, false, unterminated.data()));
  EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{"Failed to create QuarvelContext\n"});
  EXPECT_EQ(manager.GetQuarvelContext(), nullptr);
  EXPECT_EQ(manager.GetMgrEffects(), nullptr);
  EXPECT_EQ(manager.GetMgrIntegrators(), nullptr);
}

TEST_F(MgrRenderTest, ASecondInitStartsFromNothing) {
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
  ASSERT_TRUE(manager.LoadEffects());
  ASSERT_TRUE(Loaded(0));
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
  // A new, empty effects manager on the new context, which is the active one.
  EXPECT_FALSE(Loaded(0));
  // The effects manager has no context until LoadEffects runs; the same getter returns the
  // manager's context after the load below.
  EXPECT_EQ(manager.GetMgrEffects()->GetQuarvelContext(), nullptr);
  EXPECT_EQ(GetMgrQuarvel()->GetActiveContext(), manager.GetQuarvelContext());
  ASSERT_TRUE(manager.LoadEffects());
  EXPECT_TRUE(Loaded(14));
  EXPECT_EQ(manager.GetMgrEffects()->GetQuarvelContext(), manager.GetQuarvelContext());
}

TEST_F(MgrRenderTest, LoadEffectsBeforeInitIsRefused) {
  AssertMessages asserts;
  EXPECT_FALSE(manager.LoadEffects());
  // No console is known yet, so the refusal can only show up as an assert, whose message part is
  // empty.
  EXPECT_EQ(asserts.texts, std::vector<std::string>{"_pConsole != NULL: "});
  // Once a console is known (here after a shut-down manager) it says why.
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
  // Shutdown drops the effects manager but keeps the console pointer, so the next LoadEffects
  // passes the console check and reaches the one for the effects manager.
  manager.Shutdown();
  // Drops what Init and Shutdown printed, so the exact comparison sees LoadEffects alone.
  console.Clear();
  EXPECT_FALSE(manager.LoadEffects());
  EXPECT_EQ(console.Lines(IConsole::kError),
            std::vector<std::string>{"MgrRender error: MgrEffects pointer is NULL, Init() must be called first\n"});
}

TEST_F(MgrRenderTest, LoadEffectsAddsTheStandardLibrariesInOrderThenTheExtras) {
  EXPECT_EQ(MgrRender::GetStandardEffectLibraries(), kExpectedOrder);
  // The extras are registered before Init, which therefore has to keep the list.
  for (const std::string& extra : kExtras) manager.AddEffectLibrary(extra);
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
  console.Clear();
  ASSERT_TRUE(manager.LoadEffects());
  for (size_t i = 0; i < kExpectedOrder.size() + kExtras.size(); ++i) EXPECT_TRUE(Loaded(i)) << i;
  std::vector<std::string> expected = {"Processing Orvex Effects Class files\n"};
  for (const std::string& name : kExpectedOrder) expected.push_back("  Processing: " + name + "\n");
  for (const std::string& name : kExtras) expected.push_back("  Processing: " + name + "\n");
  std::vector<std::string> lines;
  // Other output is ignored, but a repeated, absent or reordered Processing line makes the
  // comparison fail.
  for (const std::string& line : console.Lines())
    if (line.find("Processing") != std::string::npos) lines.push_back(line);
  EXPECT_EQ(lines, expected);
  // A second run empties the manager first and loads the same again.
  ASSERT_TRUE(manager.LoadEffects());
  // 16 is the last extra, so finding it shows that the second run got to the end.
  EXPECT_TRUE(Loaded(16));
}

// A library that cannot be read or parsed stops the run: the ones before it
// stay, none after it (standard or extra) is tried.
struct FailingLibrary {
  // Counts through the standard libraries and then the extras, so 15 is the first extra.
  size_t index;
  bool missing;  // else present with a syntax error
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* label;
};

// Takes the parameter through WithParamInterface because MgrRenderTest already brings in
// ::testing::Test; TestWithParam would add that base a second time.
class MgrRenderFailingLibrary : public MgrRenderTest, public ::testing::WithParamInterface<FailingLibrary> {};

TEST_P(MgrRenderFailingLibrary, StopsTheRestAndKeepsWhatCameBefore) {
  std::vector<std::string> names = kExpectedOrder;
  names.insert(names.end(), kExtras.begin(), kExtras.end());
  const FailingLibrary failing = GetParam();
  // SetUp has already written every library intact, so exactly one is spoiled here, before
  // LoadEffects reads the folder.
  if (failing.missing)
    std::filesystem::remove(folder.Path() / names[failing.index]);
  else
    Write(names[failing.index], "class Broken { static input int ; }\n");
  for (const std::string& extra : kExtras) manager.AddEffectLibrary(extra);
  ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
  console.Clear();
  EXPECT_FALSE(manager.LoadEffects());
  // For index 6, classes 0 to 5 must be present and 6 to 16 absent; for index 0 nothing may be
  // loaded.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Loaded(i), i < failing.index) << names[i];
  const std::vector<std::string> lines = console.Lines();
  const std::string tried = "  Processing: " + names[failing.index] + "\n";
  ASSERT_FALSE(lines.empty());
  // The failing library is announced too, which shows that the run reached it rather than stopping
  // earlier.
  EXPECT_NE(std::find(lines.begin(), lines.end(), tried), lines.end());
  // Keeps the lookup inside names if a case for the last library, 16, is added.
  if (failing.index + 1 < names.size()) {
    const std::string untried = "  Processing: " + names[failing.index + 1] + "\n";
    EXPECT_EQ(std::find(lines.begin(), lines.end(), untried), lines.end());
  }
  // Asks only for some error, since missing and malformed files share this check.
  EXPECT_FALSE(console.Lines(IConsole::kError).empty());
}

// The cases cover both kinds of failure and both sides of the border between the lists: 14 must
// keep the extras from starting, while 15 must leave all the standard libraries loaded.
INSTANTIATE_TEST_SUITE_P(Libraries, MgrRenderFailingLibrary,
                         ::testing::Values(FailingLibrary{0, true, "FirstMissing"},
                                           FailingLibrary{6, false, "LightsBroken"},
                                           FailingLibrary{14, true, "LastStandardMissing"},
                                           FailingLibrary{15, false, "FirstExtraBroken"}),
                         [](const ::testing::TestParamInfo<FailingLibrary>& info) { return info.param.label; });

}  // namespace
