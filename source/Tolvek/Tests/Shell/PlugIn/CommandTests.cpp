// The plug-in's commands run from host scripts.

#include <ulvane/UlvaneDoc.h>

#include <Orvex/IQuarvelContext.h>

#include "Base/TolvekPalvio.h"
#include "PlugInFixture.h"
#include "Shell/TolvekCommands.h"

namespace {

// Runs the plug-in's commands through the host's script runner and checks the success flag, the
// command-line text and the state each command leaves behind. The fixture opens a document and
// holds the command objects, so both are there while a script runs. Tests of settings and of the
// render control work without a loaded plug-in, on the shared settings or on the client stack
// alone. Tests that look at the session call Load first, then compare the session or its context
// before and after a command has restarted it.
class CommandTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    UlvaneApp().NewDocument();
  }
  // Runs one script line; the command line's text it printed.
  std::wstring Run(const wchar_t* script, bool* succeeded = nullptr) {
    // Cleared first, so that the text returned at the end comes from this script alone and a test
    // can run several scripts in a row.
    UlvaneApp().ClearCommandLine();
    const bool ok = UlvaneApp().RunScript(script);
    if (succeeded) *succeeded = ok;
    return CommandLine();
  }

  // Apart from the name check on renderControl, no test touches these objects directly: the
  // scripts reach the commands by their names.
  CCommandTolvekControls renderControl;
  CCommandTolvekRestart restart;
  CUseBuiltInShaderCmd builtInShader;
  CDifferentialsCmd differentials;
  CForceCPUCmd forceCpu;
  CAllowGUIConsole guiConsole;
  CTestUseProjectionFuzzCmd projectionFuzz;
  CTestAllowShadowBiasControlCmd shadowBiasControl;
  CForceShadowBiasToValueCmd forceShadowBias;
  FakeClient client;
};

// No client has acquired the renderer, so there is no top client to control. The script is
// complete and would otherwise be applied, and ok starts as true, so the false answer has to come
// from the run itself.
TEST_F(CommandTest, RenderControlWithoutAViewSaysSo) {
  EXPECT_EQ(renderControl.EnglishCommandName(), std::wstring(L"VaxilRenderControl"));
  bool ok = true;
  EXPECT_EQ(Run(L"VaxilRenderControl _Render _No _Enter", &ok), L"Vaxil is not active\n");
  EXPECT_FALSE(ok);
}

// One script with the client's state before and after it; applied is the success that the script
// run must report.
struct RenderControlCase {
  const char* name;
  bool paused, locked;  // before
  const wchar_t* script;
  bool applied;
  bool pausedAfter, lockedAfter;
};

class RenderControl : public CommandTest, public ::testing::WithParamInterface<RenderControlCase> {};

TEST_P(RenderControl, SetsTheTopClientFromTheAnswers) {
  const RenderControlCase& c = GetParam();
  plugIn->AcquireRenderer(&client);  // the plug-in is not loaded: no session, still the top client
  // Set directly on the client before the script runs, because the command takes its starting
  // answers from the top client: a plain Enter must leave both values as they are.
  client.paused = c.paused, client.locked = c.locked;
  bool ok = false;
  Run(c.script, &ok);
  EXPECT_EQ(ok, c.applied);
  EXPECT_EQ(client.paused, c.pausedAfter);
  EXPECT_EQ(client.locked, c.lockedAfter);
}

// The Render option is the opposite of paused: answering No to a running client sets paused to
// true. An option without an answer flips its value. In OptionAloneToggles the client starts
// running and locked, so Locked turns locked to false and Render turns paused to true. In the
// Escape case the No was already given, yet paused stays false, so answers reach the client only
// when the command is finished with Enter.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RenderControl,
    ::testing::Values(RenderControlCase{"EnterKeepsPausedAndLocked", true, true, L"VaxilRenderControl _Enter", true, true, true},
                      RenderControlCase{"EnterKeepsRunning", false, false, L"VaxilRenderControl _Enter", true, false, false},
                      RenderControlCase{"RenderNoPauses", false, false, L"VaxilRenderControl _Render _No _Enter", true, true, false},
                      RenderControlCase{"RenderYesResumes", true, false, L"VaxilRenderControl _Render _Yes _Enter", true, false, false},
                      RenderControlCase{"LockedYesLocks", false, false, L"VaxilRenderControl _Locked _Yes _Enter", true, false, true},
                      RenderControlCase{"OptionAloneToggles", false, true, L"VaxilRenderControl _Locked _Render _Enter", true, true, false},
                      RenderControlCase{"EscapeChangesNothing", false, false, L"VaxilRenderControl _Render _No _Escape", false, false, false}),
    [](const ::testing::TestParamInfo<RenderControlCase>& info) { return std::string(info.param.name); });

struct FlagCommandCase {
  const char* name;
  const wchar_t* command;
  bool (*flag)();
  const wchar_t* onText;
  const wchar_t* offText;
};

class FlagCommand : public CommandTest, public ::testing::WithParamInterface<FlagCommandCase> {};

// Two runs of the same command: the first must switch the setting on, the second off again. This
// needs the setting to be off at the start, and it leaves it off for the tests that follow.
TEST_P(FlagCommand, FlipsItsSettingAndPrintsItsText) {
  const FlagCommandCase& c = GetParam();
  const std::wstring script = c.command;
  bool ok = false;
  EXPECT_EQ(Run(script.c_str(), &ok), c.onText);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(c.flag());
  EXPECT_EQ(Run(script.c_str(), &ok), c.offText);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(c.flag());
}

// The texts are compared exactly, and only some of them end with a line break. The Differentials
// flag is true while differentials are off, so its first text says disabled.
INSTANTIATE_TEST_SUITE_P(
    Settings, FlagCommand,
    ::testing::Values(
        FlagCommandCase{"BuiltInShader", L"TestUseBuiltInShader", &TolvekUseBuiltInShader, L"Using built in shader\n",
                        L"Using custom shader\n"},
        FlagCommandCase{"Differentials", L"TestVaxilDifferentials", &TolvekDifferentialsOff,
                        L"Vaxil will run with differentials disabled.", L"Vaxil will run with differentials enabled."},
        FlagCommandCase{"ForceCPU", L"TestVaxilForceCPU", &TolvekForceCpu, L"Vaxil will use CPU only.",
                        L"Vaxil will use hardware acceleration if available."},
        FlagCommandCase{"GUIConsole", L"TestAllowGUIConsole", &TolvekAllowGUIConsole, L"GUI console enabled\n",
                        L"GUI console disabled\n"},
        FlagCommandCase{"ShadowBiasControl", L"TestAllowShadowBiasControl", &TolvekShadowBiasControl,
                        L"Shadow bias control enabled\n", L"Shadow bias control disabled\n"}),
    [](const ::testing::TestParamInfo<FlagCommandCase>& info) { return std::string(info.param.name); });

// The session that the restart builds takes the new attribute list.
TEST_F(CommandTest, ForceCPUAndDifferentialsRestartWithTheNewAttributes) {
  // Set before Load, because the session built there must get a hardware accelerated context for
  // the later switch to CPU to show.
  QuarvelTestSetHardwareAcceleratorCount(1);
  ASSERT_TRUE(Load());
  plugIn->AcquireRenderer(&client);
  Orvex::IQuarvelContext* context = plugIn->Session()->GetQuarvelContext();
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->IsHardwareAccelerated());
  EXPECT_TRUE(context->QueryStateFlag());

  Run(L"TestVaxilForceCPU");
  Run(L"TestVaxilDifferentials");
  // Each of the two commands restarts the session once, and each restart tells the top client
  // taken and then given, which makes two pairs.
  EXPECT_EQ(client.events, (std::vector<std::string>{"taken", "given", "taken", "given"}));
  // Fetched again after the restarts, since the earlier pointer belongs to the session state that
  // was torn down.
  context = plugIn->Session()->GetQuarvelContext();
  EXPECT_FALSE(context->IsHardwareAccelerated());
  EXPECT_FALSE(context->QueryStateFlag());

  // The same commands flip both settings back. This shows the way back to acceleration and also
  // leaves the shared settings off for later tests.
  Run(L"TestVaxilForceCPU");
  Run(L"TestVaxilDifferentials");
  context = plugIn->Session()->GetQuarvelContext();
  EXPECT_TRUE(context->IsHardwareAccelerated());
  EXPECT_TRUE(context->QueryStateFlag());
}

TEST_F(CommandTest, RestartAnswersTheRestartsResult) {
  ASSERT_TRUE(Load());
  bool ok = false;
  Run(L"VaxilRestart", &ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(plugIn->Session(), nullptr);
  // With this library gone the next restart cannot build a session. The command then reports
  // failure, and the plug-in is left with no session at all.
  RemoveEffectLibrary("Classes/Tolvek_Procedurals.orfx");
  EXPECT_EQ(Run(L"VaxilRestart", &ok), L"Failed to initialize Vaxil for Ulvane\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(plugIn->Session(), nullptr);
}

TEST_F(CommandTest, ProjectionFuzzTakesItsOptionsUntilCancelled) {
  // A reference to the shared settings, so the checks below see what the command wrote. They are
  // reset here and again at the end, because they outlive the test.
  TolvekProjectionFuzzSettings& fuzz = TolvekProjectionFuzz();
  fuzz = TolvekProjectionFuzzSettings();
  bool ok = true;
  // Enable flips at each mention and prints its text without a line break: off to on, on to off,
  // off to on gives the three joined texts. The two number options print nothing.
  EXPECT_EQ(Run(L"TestUseProjectionFuzz _Enable _DistanceError 0.25 _AngleErrorDegrees 4 _Enable _Enable", &ok),
            L"Using projection fuzzNot using projection fuzzUsing projection fuzz");
  EXPECT_FALSE(ok);  // it always ends cancelled
  EXPECT_TRUE(fuzz.Enable);
  EXPECT_EQ(fuzz.DistanceError, 0.25);
  EXPECT_EQ(fuzz.AngleErrorDegrees, 4.0);
  // Numbers below 0 are refused.
  Run(L"TestUseProjectionFuzz _DistanceError -1");
  // Still the value from the first run: a refused number leaves the stored one alone.
  EXPECT_EQ(fuzz.DistanceError, 0.25);
  fuzz = TolvekProjectionFuzzSettings();
}

}  // namespace

namespace {

struct ShadowBiasCase {
  const char* name;
  const wchar_t* script;
  float bias;
};

class ForceShadowBias : public CommandTest, public ::testing::WithParamInterface<ShadowBiasCase> {};

// A number answer is the bias; Enter, other words or no answer set 0.01.
TEST_P(ForceShadowBias, StoresTheAnswerOrTheDefault) {
  const ShadowBiasCase& c = GetParam();
  // A value that no case expects, so a command that stored nothing would fail every case.
  TolvekSetForcedShadowBias(0.5f);
  bool ok = false;
  Run(c.script, &ok);
  // The command succeeds even when its answer is Escape or missing, unlike the render control
  // command.
  EXPECT_TRUE(ok);
  EXPECT_FLOAT_EQ(TolvekForcedShadowBias(), c.bias);
}

// The Zero case shows that 0 counts as a real answer and is not replaced by the default 0.01.
INSTANTIATE_TEST_SUITE_P(
    Answers, ForceShadowBias,
    ::testing::Values(ShadowBiasCase{"Number", L"ForceShadowBiasToValue 0.25", 0.25f},
                      ShadowBiasCase{"Zero", L"ForceShadowBiasToValue 0", 0.0f},
                      ShadowBiasCase{"Enter", L"ForceShadowBiasToValue _Enter", 0.01f},
                      ShadowBiasCase{"Word", L"ForceShadowBiasToValue _Escape", 0.01f},
                      ShadowBiasCase{"NoAnswer", L"ForceShadowBiasToValue", 0.01f}),
    [](const ::testing::TestParamInfo<ShadowBiasCase>& info) { return std::string(info.param.name); });

}  // namespace
