// The SDK session against the built SDK, over a private copy of the plug-in's
// layout (its sample file and effect libraries) in a temporary folder.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <quarvel/quarvel.h>
#include <quarvel/quarvel_test.h>
#include <ui/Messages.h>
#include <ui/TestControl.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MgrAssets.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/MgrRender.h>

#include "../../../../../Libraries/Core/Tests/Support/ScopedEnvironment.h"
#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "../../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekTestFlags.h"

namespace fs = std::filesystem;

namespace {

// The built layout is only a source here: each test links or copies from it into its own folder,
// so a test that deletes a library never touches the build.
const fs::path kLayout = TOLVEK_LAYOUT_DIR;
// The order is part of what is tested. One test compares the libraries read with this list entry
// by entry, and another removes the one at index 3 and expects indices 0 to 2 to have been read
// before the start failed.
const std::vector<std::string> kPlugInLibraries = {"Tolvek_Shaders.orfx", "Tolvek_Procedurals.orfx",
                                                   "Tolvek_ProceduralNoise.orfx", "Tolvek_Utilities.orfx",
                                                   "Tolvek_OrvexBased.orfx"};

// The console log of every session of this process goes to one private folder.
const TempFolder& LogFolder() {
  // Created at the first call and kept until the process ends, so every test sees the same path
  // and the log folder outlives each test's own plug-in folder.
  static TempFolder folder;
  return folder;
}

// Gives each test a fresh plug-in folder and a console recorder. Both members exist before SetUp
// runs and go after TearDown, while a session is a local of the test body and so is destroyed
// before TearDown resets the switches. The helpers turn recorded console lines into library names
// and errors, which lets the tests check the order of loading and the failures from outside the
// session.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Replaces a value that is already set and comes before any session of the test, since the log
    // folder is taken from this variable.
    setenv("VAXIL_LOG_DIR", LogFolder().Path().c_str(), 1);
    QuarvelTestReset();
    // The switches are process-wide, not part of a session. They are cleared here and again in
    // TearDown, so a test that stops at a failed ASSERT does not pass its setting on.
    TolvekSetForceCpu(false);
    TolvekSetDifferentialsOff(false);
    fs::create_directories(plugIn.Path() / "Resources");
    // The sample file can be a link because no test changes it, but the effect folder below must
    // be a real copy because some tests delete libraries from it. The two target folders differ
    // only in case.
    fs::create_symlink(kLayout / "Resources" / "Samples.dat", plugIn.Path() / "Resources" / "Samples.dat");
    fs::copy(kLayout / "resources", plugIn.Path() / "resources", fs::copy_options::recursive);
  }
  void TearDown() override {
    TolvekSetForceCpu(false);
    TolvekSetDifferentialsOff(false);
    QuarvelTestReset();
  }

  // The trailing '/' lets relative names be appended directly, as in Folder() + "Resources".
  std::string Folder() const { return plugIn.Path().string() + "/"; }
  const std::vector<Orvex::Path>& SearchPaths(int type) const {
    // The search paths are on the concrete manager, not the interface. Casting to a reference
    // throws if the manager is of another type, so the test fails there instead of using a null
    // pointer.
    return dynamic_cast<Orvex::MgrAssets&>(*Orvex::GetMgrAssets()).SearchPaths(type);
  }
  // The effect libraries read during the session, in order, by file name.
  std::vector<std::string> LibrariesRead() const {
    const std::string prefix = "Acquired shader source asset successfully: '";
    std::vector<std::string> names;
    // rfind with position 0 asks whether the line starts with the prefix. The path runs from the
    // end of the prefix to the last quote in the line, so for a line ending in
    // '/tmp/a/Tolvek_Shaders.orfx' the name kept is Tolvek_Shaders.orfx.
    for (const std::string& line : console.Lines())
      if (line.rfind(prefix, 0) == 0) names.push_back(fs::path(line.substr(prefix.size(), line.rfind('\'') - prefix.size())).filename());
    return names;
  }
  std::vector<std::string> Errors() const { return console.Lines(Orvex::IConsole::kError); }

  TempFolder plugIn;
  ConsoleLines console;
};

// The session's attribute list: the plain list of a progressive view
// (progressive frames, threads shared with the host's pool, float
// attachments), then the two attributes that bring a view's first pass
// sooner (programs prepared on the worker pool as they are linked, quick
// code before the optimised code), then the test switches only when asked,
// each pair set to 1 and the list ended by 0. The cases name each attribute
// by what it is for, so a list that drops the first-pass pair, moves a test
// switch before it or asks for a switch nobody set fails here.
TEST(SessionAttributes, ThePlainListThenTheFirstPassAttributesThenTheAskedSwitches) {
  const std::vector<int64_t> plain = {QV_CONTEXT_PROGRESSIVE, QV_CONTEXT_SHARED_THREADS, QV_CONTEXT_FLOAT_ATTACHMENTS};
  const std::vector<int64_t> firstPass = {QV_CONTEXT_PREPARE_PROGRAMS, QV_CONTEXT_QUICK_FIRST_CODE};
  const struct {
    bool forceCpu, differentialsOff;
    std::vector<int64_t> switches;
  } cases[] = {{false, false, {}},
               {true, false, {QV_CONTEXT_CPU_ONLY}},
               {false, true, {QV_CONTEXT_NO_DIFFERENTIALS}},
               {true, true, {QV_CONTEXT_CPU_ONLY, QV_CONTEXT_NO_DIFFERENTIALS}}};
  for (const auto& c : cases) {
    const std::vector<int64_t> list = TolvekContextAttributes(c.forceCpu, c.differentialsOff);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), 0) << "the list ends with 0";
    // The closing 0 makes the size odd: with no switch there are 5 pairs and 11 entries, with both
    // switches 7 pairs and 15 entries.
    ASSERT_EQ(list.size() % 2, 1u) << "pairs of attribute and value";
    std::vector<int64_t> names;
    // The bound i + 1 < size leaves out the closing 0: with 11 entries, i stops at 8.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      names.push_back(list[i]);
      EXPECT_EQ(list[i + 1], 1) << "attribute " << list[i] << " is switched on";
    }
    std::vector<int64_t> expected = plain;
    expected.insert(expected.end(), firstPass.begin(), firstPass.end());
    expected.insert(expected.end(), c.switches.begin(), c.switches.end());
    // Comparing whole vectors checks the order and the count as well, so an extra or repeated
    // attribute also fails.
    EXPECT_EQ(names, expected) << c.forceCpu << c.differentialsOff;
  }
}

TEST(SessionLog, GoesToTheChosenFolderElseToAPrivateOne) {
  ScopedEnvironment logs("VAXIL_LOG_DIR", "/some/chosen/folder");
  EXPECT_EQ(TolvekLogFolder(), "/some/chosen/folder");
  logs.Set(nullptr);
  const std::string folder = TolvekLogFolder();
  ASSERT_FALSE(folder.empty());
  // The name carries the user id, so user 1000 gets orvex-1000 and two users do not share a
  // folder.
  EXPECT_EQ(fs::path(folder).filename().string(), "orvex-" + std::to_string(getuid()));
  EXPECT_TRUE(fs::is_directory(folder));
  // The mask keeps only the group and others bits. Mode 0700 gives none, while 0750 would leave
  // two group bits and fail.
  EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(SessionTest, InitBringsUpTheSdkWithTheFoldersAndAllLibraries) {
  CTolvekPalvio session(Folder());
  ASSERT_TRUE(session.Init()) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  ASSERT_NE(session.GetMgrRender(), nullptr);
  EXPECT_EQ(session.GetConsole(), Orvex::GetMgrConsole());
  EXPECT_EQ(session.GetThreadId(), GetCurrentThreadId());
  // The session's accessors must hand out the render manager's own objects, not a second set.
  EXPECT_EQ(session.GetQuarvelContext(), session.GetMgrRender()->GetQuarvelContext());
  EXPECT_EQ(session.GetMgrEffects(), session.GetMgrRender()->GetMgrEffects());
  EXPECT_EQ(session.GetMgrIntegrators(), session.GetMgrRender()->GetMgrIntegrators());
  EXPECT_EQ(session.GetMgrIntegrators()->GetNumSequences(), 128);  // the sample file was found

  // Folders are kept in their normal form, without the trailing '/'.
  const std::string effects = Folder() + "resources/effects";
  const std::vector<std::string> expected = {effects, effects + "/Constants", effects + "/Interfaces",
                                             effects + "/Utilities", effects + "/Classes"};
  const std::vector<Orvex::Path>& text = SearchPaths(Orvex::IAsset::kTypeText);
  // Must hold before the loop below, because the unsigned subtraction would wrap if there were
  // fewer paths than expected.
  ASSERT_GE(text.size(), expected.size());
  std::vector<std::string> added;
  // Only the tail is compared, since other folders may come first: with 7 paths and 5 expected,
  // the loop starts at index 2.
  for (size_t i = text.size() - expected.size(); i < text.size(); ++i) added.push_back(text[i].AsString());
  EXPECT_EQ(added, expected);
  EXPECT_EQ(SearchPaths(Orvex::IAsset::kTypeSamples).back().AsString(), Folder() + "Resources");

  // After the standard libraries, the plug-in's five in their order.
  std::vector<std::string> read = LibrariesRead();
  // If the first plug-in library was never read, this is the end iterator; own then stays empty
  // and the comparison below reports it.
  const auto firstOwn = std::find(read.begin(), read.end(), kPlugInLibraries.front());
  for (auto it = read.begin(); it != firstOwn; ++it) EXPECT_EQ(it->rfind("Tolvek_", 0), std::string::npos) << *it;
  std::vector<std::string> own;
  // Libraries of other names read in between are skipped, but a plug-in library read twice or out
  // of order still shows.
  std::copy_if(firstOwn, read.end(), std::back_inserter(own),
               [](const std::string& name) { return name.rfind("Tolvek_", 0) == 0; });
  EXPECT_EQ(own, kPlugInLibraries);
  EXPECT_TRUE(session.Shutdown());
}

TEST_F(SessionTest, TheTestFlagsReachTheContext) {
  // One accelerator is set up so that the passes without forceCpu can expect hardware acceleration
  // whatever the machine has.
  QuarvelTestSetHardwareAcceleratorCount(1);
  for (const bool forceCpu : {false, true})
    for (const bool differentialsOff : {false, true}) {
      // Both switches are set before Init, which brings up the context they are meant to reach.
      TolvekSetForceCpu(forceCpu);
      TolvekSetDifferentialsOff(differentialsOff);
      CTolvekPalvio session(Folder());
      ASSERT_TRUE(session.Init());
      EXPECT_EQ(session.GetQuarvelContext()->IsHardwareAccelerated(), !forceCpu) << forceCpu << differentialsOff;
      EXPECT_EQ(session.GetQuarvelContext()->QueryStateFlag(), !differentialsOff) << forceCpu << differentialsOff;
    }
}

TEST_F(SessionTest, AMissingFourthLibraryStopsTheRest) {
  fs::remove(plugIn.Path() / "resources/effects/Utilities/Tolvek_Utilities.orfx");
  CTolvekPalvio session(Folder());
  EXPECT_FALSE(session.Init());
  const std::vector<std::string> read = LibrariesRead();
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NE(std::find(read.begin(), read.end(), kPlugInLibraries[i]), read.end()) << kPlugInLibraries[i];
  EXPECT_EQ(std::find(read.begin(), read.end(), "Tolvek_OrvexBased.orfx"), read.end());
  const std::vector<std::string> errors = Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Error - adding library Tolvek_Utilities.orfx");
  // Stricter than the check of the libraries read: no line of any kind may name the fifth library,
  // so not even an attempt to load it is logged.
  for (const std::string& line : console.Lines()) EXPECT_EQ(line.find("Tolvek_OrvexBased"), std::string::npos) << line;
  EXPECT_EQ(session.GetThreadId(), 0u);  // no Init completed
  // What the failed Init set stays until Shutdown.
  EXPECT_NE(session.GetMgrRender(), nullptr);
  EXPECT_TRUE(session.Shutdown());
  EXPECT_EQ(session.GetMgrRender(), nullptr);
  EXPECT_EQ(session.GetConsole(), nullptr);
}

TEST_F(SessionTest, ShutdownIsHarmlessRepeatedOrWithoutInit) {
  CTolvekPalvio never(Folder());
  EXPECT_TRUE(never.Shutdown());
  EXPECT_TRUE(never.Shutdown());
  CTolvekPalvio session(Folder());
  ASSERT_TRUE(session.Init());
  EXPECT_TRUE(session.Shutdown());
  EXPECT_TRUE(session.Shutdown());
  EXPECT_EQ(session.GetMgrRender(), nullptr);
  EXPECT_EQ(session.GetConsole(), nullptr);
}

TEST_F(SessionTest, PrintNeverUsesTheTextAsAFormat) {
  // As a format this text would read arguments that were not passed, and %n would write through
  // one. Even "% d" in "100% done" is a valid conversion.
  const wchar_t* text = L"100% done, %s %d %n";
  CTolvekPalvio session(Folder());
  ASSERT_TRUE(session.Init());
  console.Clear();
  session.Print(text);
  EXPECT_EQ(Errors(), std::vector<std::string>{"100% done, %s %d %n"});
  // The console log is in the folder the environment names.
  EXPECT_TRUE(fs::is_regular_file(LogFolder().Path() / "Vaxil_console.log"));
  ASSERT_TRUE(session.Shutdown());
  // Without a console it goes to a message box over the host's window.
  const size_t before = ui::test::MessageBoxes().size();
  session.Print(text);
  const std::vector<ui::test::RecordedMessageBox> boxes = ui::test::MessageBoxes();
  // The recorded boxes add up over the process, so the count is taken relative to the one before
  // Print.
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().text, "100% done, %s %d %n");
  EXPECT_EQ(boxes.back().caption, "Vaxil");
  EXPECT_EQ(boxes.back().type, 0u);
}

TEST_F(SessionTest, TheCreatorThreadIsTheOneOfTheLastInit) {
  CTolvekPalvio session(Folder());
  ASSERT_TRUE(session.Init());
  EXPECT_EQ(session.GetThreadId(), GetCurrentThreadId());
  ASSERT_TRUE(session.Shutdown());
  DWORD other = 0;
  bool initialised = false;
  std::thread([&] {
    initialised = session.Init();
    other = GetCurrentThreadId();
    session.Shutdown();
    // Read after Shutdown on purpose: the thread id survives it, and is checked again below once
    // the thread has ended.
    initialised = initialised && session.GetThreadId() == other;
  }).join();
  EXPECT_TRUE(initialised);
  EXPECT_NE(other, GetCurrentThreadId());
  EXPECT_EQ(session.GetThreadId(), other);
}

// With errors raised as assertions through the window assert handler and no
// one to answer its dialog, a failing start goes on (the site is ignored from
// then on) instead of waiting or stopping the process.
TEST_F(SessionTest, AnErrorWhileStartingDoesNotBlock) {
  Orvex::IAssertHandler* previous = Orvex::GetActiveAssertHandler();
  ASSERT_TRUE(Orvex::SetActiveAssertHandler(Orvex::kAssertHandler_AdvancedWin, nullptr));
  Orvex::GetMgrConsole()->SetAssertOnError(true);
  fs::remove(plugIn.Path() / "resources/effects/Classes/Tolvek_Shaders.orfx");
  const size_t before = ui::test::Dialogs().size();
  CTolvekPalvio session(Folder());
  // The result is only stored, so that the process-wide assert settings are restored before any
  // check can leave the test.
  const bool started = session.Init();
  Orvex::GetMgrConsole()->SetAssertOnError(false);
  Orvex::SetActiveAssertHandler(previous);
  EXPECT_FALSE(started);
  const std::vector<ui::test::RecordedDialog> dialogs = ui::test::Dialogs();
  ASSERT_GT(dialogs.size(), before);
  for (size_t i = before; i < dialogs.size(); ++i) EXPECT_EQ(dialogs[i].result, Orvex::IAssertHandler::kIgnoreAlways);
  EXPECT_EQ(Errors().back(), "Error - adding library Tolvek_Shaders.orfx");
}

TEST_F(SessionTest, ShadersByNameThroughTheSessionsEffectsManager) {
  CTolvekPalvio session(Folder());
  ASSERT_TRUE(session.Init());
  console.Clear();
  Orvex::Effects::IShader* shader = nullptr;
  ASSERT_TRUE(SetToShader(&session, shader, L"TextureWhite"));
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetClassName(), "TextureWhite");
  Orvex::Effects::IShader* const first = shader;
  // Asking for the class already held keeps the same object.
  EXPECT_TRUE(SetToShader(&session, shader, L"TextureWhite"));
  EXPECT_EQ(shader, first);
  EXPECT_TRUE(SetToShader(&session, shader, L"LensFrustumBased"));
  EXPECT_EQ(shader->GetClassName(), "LensFrustumBased");
  EXPECT_EQ(Errors(), std::vector<std::string>{});

  EXPECT_FALSE(SetToShader(&session, shader, L"NoSuchShaderClass"));
  // A failed request does not leave the earlier shader in the pointer.
  EXPECT_EQ(shader, nullptr);
  const std::vector<std::string> errors = Errors();
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& line) { return line.find("SetToShader:") != std::string::npos; }),
            1);
  EXPECT_EQ(errors.back().rfind("SetToShader: Could not create a shader by name:NoSuchShaderClass", 0), 0u);

  ASSERT_TRUE(SetToShader(&session, shader, L"TextureWhite"));
  // The shader is released while the session still has its effects manager, so before Shutdown.
  TolvekReleaseShader(&session, shader);
  EXPECT_EQ(shader, nullptr);
  EXPECT_TRUE(session.Shutdown());
}

TEST_F(SessionTest, ConsoleLinesOnlyFromTheCreatorThread) {
  CTolvekPalvio session(Folder());
  ASSERT_TRUE(session.Init());
  console.Clear();
  TolvekPrintOnMainThread(&session, L"from the UI thread, 100% %s");
  std::thread([&] { TolvekPrintOnMainThread(&session, L"from the render thread"); }).join();
  EXPECT_EQ(console.Lines(Orvex::IConsole::kVerbose), std::vector<std::string>{"from the UI thread, 100% %s"});
  // Counts lines of every level, so the other thread's text cannot have gone out at a different
  // one.
  EXPECT_EQ(console.Lines().size(), 1u);
  EXPECT_TRUE(session.Shutdown());
}

}  // namespace
