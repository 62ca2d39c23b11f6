/*
 * Drives a MgrEffects through its life on a real Quarvel context: ray attributes, outputs and
 * their listeners, keys, shader creation, result messages, and libraries parsed from text or from
 * files. ManagerTest creates and activates a context and initialises the manager before each test,
 * then shuts the manager down before it destroys the contexts. ManagerLibraryTest adds a temporary
 * folder to the asset search path, so that bare file names resolve there. Messages are checked in
 * two places, the Result passed to a call and the lines ConsoleLines collects, since the
 * operations differ in which of them they use.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <quarvel/quarvel.h>

#include <Orvex/IAsset.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Effects/Profiler.h>

#include "../../../Core/Tests/Support/ScopedEnvironment.h"
#include "../../../Core/Tests/Support/TempFolder.h"
#include "../Support/ConsoleLines.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Entries = std::vector<std::pair<TypeSpecifier, std::string>>;

namespace {

// Records (type, name) pairs from visits and listeners, answering a
// settable value.
struct Recorder {
  Entries entries;
  std::vector<std::string> removed;
  int indexChanges = 0;
  bool answer = true;
  // Serves both as a visitor and as a listener for added outputs, since both take a type and a
  // name. The delegates hold the recorder's address, so it has to outlive their use.
  bool OnEntry(TypeSpecifier type, const std::string& name) {
    entries.emplace_back(type, name);
    return answer;
  }
  bool OnRemoved(const std::string& name) {
    removed.push_back(name);
    return answer;
  }
  bool OnIndices() {
    ++indexChanges;
    return answer;
  }
};

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitWith(true)); }
  // The manager goes first because it works on the last of these contexts. Tests that have already
  // shut it down reach this call too, so a repeated Shutdown has to be harmless.
  void TearDown() override {
    manager.Shutdown();
    for (IQuarvelContext* context : contexts) GetMgrQuarvel()->DestroyContext(context);
  }
  // Initialises the manager with a new context that offers ray differentials
  // or not.
  bool InitWith(bool differentials) {
    // SetUp gets here before any Init, so Shutdown also has to accept a manager that was never
    // initialised. Later calls use it to leave the previous context before a new one is made
    // active.
    manager.Shutdown();
    const int64_t without[] = {QV_CONTEXT_NO_DIFFERENTIALS, 1, 0};
    IQuarvelContext* context =
        GetMgrQuarvel()->CreateContext(GetMgrConsole(), true, false, differentials ? nullptr : without);
    if (context == nullptr || !GetMgrQuarvel()->SetActiveContext(context)) return false;
    // Contexts pile up here until TearDown, so a test may initialise several times;
    // contexts.back() is the one in use.
    contexts.push_back(context);
    return manager.Init(GetMgrConsole(), context, nullptr);
  }
  Entries RayAttributes() {
    Recorder recorder;
    IMgrEffects::DelegateTypeName visit(&recorder, &Recorder::OnEntry);
    manager.VisitRayAttributes(visit);
    return recorder.entries;
  }

  ConsoleLines console;
  MgrEffects manager;
  std::vector<IQuarvelContext*> contexts;
};

// The tests compare whole vectors, so the order of these six entries is checked along with their
// types and names.
const Entries kCommonRayAttributes = {{kType_Int, "depthInfo"},
                                      {kType_Int, "samplingState"},
                                      {kType_Int, "auxInfo"},
                                      {kType_Vec3, "prefixPrimitiveAuxColor"},
                                      {kType_Float, "prefixPrimitiveAuxFloat"},
                                      {kType_Vec3, "color"}};

// Each case sets the variable, initialises anew and compares the complete attribute list. Leading
// digits count, so "2x" gives 2, while an empty, negative or non-numeric text gives 0. The limit
// is 64: "64" passes silently, "65" is cut to 64 with a warning, and a number too large for any
// integer type ends at 64 as well.
TEST_F(ManagerTest, RayAttributesFollowTheContextAndThePadSetting) {
  struct Case {
    bool differentials;
    const char* pad;  // null: unset
    int padInts;
    bool cut;  // more than the limit asked for: warned
  } cases[] = {{true, nullptr, 0, false}, {false, nullptr, 0, false}, {true, "3", 3, false},
               {false, "2x", 2, false},   {true, "0", 0, false},      {true, "-2", 0, false},
               {true, "", 0, false},      {true, "abc", 0, false},    {true, "64", 64, false},
               {true, "65", 64, true},    {false, "1000", 64, true},  {true, "99999999999999999999", 64, true}};
  const std::vector<std::string> warned = {
      "Effects Manager: KRM_RAY_ATTRIBUTE_PAD_INTS asks for more than 64 int ray attributes; 64 used\n"};
  ScopedEnvironment pad("KRM_RAY_ATTRIBUTE_PAD_INTS", nullptr);
  for (const Case& c : cases) {
    pad.Set(c.pad);
    // Cleared so that only warnings from this case's initialisation are compared.
    console.Clear();
    ASSERT_TRUE(InitWith(c.differentials));
    EXPECT_EQ(console.Lines(IConsole::kWarning), c.cut ? warned : std::vector<std::string>{})
        << (c.pad ? c.pad : "unset");
    Entries expected = kCommonRayAttributes;
    // The two float attributes stand between the common ones and the padding. The case {false,
    // "2x"} therefore expects 6 + 2 + 2 = 10 entries, the last being rayPad1.
    if (!c.differentials) expected.insert(expected.end(), {{kType_Float, "dP"}, {kType_Float, "dPdT"}});
    for (int i = 0; i < c.padInts; ++i) expected.emplace_back(kType_Int, "rayPad" + std::to_string(i));
    EXPECT_EQ(RayAttributes(), expected) << c.differentials << " " << (c.pad ? c.pad : "unset");
  }
}

// A false answer does not end a visit: the remaining entries are still delivered, and the false
// shows up only in the visit's own return value.
TEST_F(ManagerTest, VisitsSeeEveryEntryAfterAFalseAnswer) {
  Recorder recorder;
  recorder.answer = false;
  IMgrEffects::DelegateTypeName visit(&recorder, &Recorder::OnEntry);
  EXPECT_FALSE(manager.VisitRayAttributes(visit));
  // Holds only while KRM_RAY_ATTRIBUTE_PAD_INTS is unset or zero in the environment running the
  // tests, as padding would add entries.
  EXPECT_EQ(recorder.entries, kCommonRayAttributes);
  recorder.entries.clear();
  EXPECT_FALSE(manager.VisitVariablesGlobal(visit));
  EXPECT_EQ(recorder.entries, (Entries{{kType_Float, "g_rayMinContrib"},
                                       {kType_IVec4, "g_rayDepthMax"},
                                       {kType_Int, "g_rayDepthMaxTotal"},
                                       {kType_Int, "g_rayDepthMaxDummy"}}));
}

TEST_F(ManagerTest, ReinitialisingGivesTheSameListsAndOneColourOutput) {
  const Entries first = RayAttributes();
  manager.Shutdown();
  EXPECT_EQ(manager.GetProfiler(), nullptr);
  EXPECT_EQ(manager.GetConsole(), nullptr);
  EXPECT_FALSE(manager.HasOutput("o_color"));
  // Shutdown leaves the context alone, as it belongs to the fixture, so the same one can be used
  // again.
  ASSERT_TRUE(manager.Init(GetMgrConsole(), contexts.back(), nullptr));
  EXPECT_EQ(RayAttributes(), first);
  // Init acquires o_color itself. Shutdown must have given up the earlier hold, otherwise outputs
  // or attributes would build up with each round.
  EXPECT_EQ(manager.GetCountOutputs(), 1);
  EXPECT_TRUE(manager.HasOutput("o_color"));
  EXPECT_EQ(manager.GetQuarvelContext(), contexts.back());
  EXPECT_NE(manager.GetProfiler(), nullptr);
  // The implementation answers the same call with itself, so code holding either object reaches
  // the same place.
  EXPECT_EQ(manager.GetImplementation()->GetImplementation(), manager.GetImplementation());
}

TEST_F(ManagerTest, OutputListenersHearEverythingButTheColourOutput) {
  Recorder recorder;
  IMgrEffects::DelegateTypeName added(&recorder, &Recorder::OnEntry);
  IMgrEffects::DelegateName removed(&recorder, &Recorder::OnRemoved);
  IMgrEffects::DelegateChange indices(&recorder, &Recorder::OnIndices);
  EXPECT_TRUE(manager.AddListenerAddOutput(added));
  // Adding the same delegate again succeeds but does not register it twice: o_depth is heard once
  // below.
  EXPECT_TRUE(manager.AddListenerAddOutput(added));
  EXPECT_TRUE(manager.AddListenerRemoveOutput(removed));
  EXPECT_TRUE(manager.AddListenerChangeOutputIndices(indices));

  EXPECT_TRUE(manager.AcquireOutput(kType_Float, "o_depth"));
  // The manager already holds o_color as a vec3, so this only adds a reference and no listener is
  // called. The same name with another type is refused.
  EXPECT_TRUE(manager.AcquireOutput(kType_Vec3, "o_color"));
  EXPECT_FALSE(manager.AcquireOutput(kType_Float, "o_color"));
  EXPECT_EQ(recorder.entries, (Entries{{kType_Float, "o_depth"}}));
  EXPECT_TRUE(manager.ReleaseOutput("o_depth"));
  EXPECT_EQ(recorder.removed, std::vector<std::string>{"o_depth"});

  recorder.answer = false;  // the answers of index listeners are ignored
  EXPECT_TRUE(manager.SetOutputAttachmentIndex("o_color", 3));
  int index = 0;
  EXPECT_TRUE(manager.GetOutputAttachmentIndex(index, "o_color"));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(manager.ClearOutputAttachmentIndex("o_color"));
  EXPECT_FALSE(manager.ClearOutputAttachmentIndex("o_color"));
  // One change from Set and one from the successful Clear; the Clear that found nothing to remove
  // reports no change.
  EXPECT_EQ(recorder.indexChanges, 2);

  EXPECT_TRUE(manager.RemoveListenerAddOutput(added));
  // Removing a delegate that is no longer registered still answers true. One removal was enough
  // despite the two additions, as o_alpha goes unheard.
  EXPECT_TRUE(manager.RemoveListenerAddOutput(added));
  manager.AcquireOutput(kType_Float, "o_alpha");
  EXPECT_EQ(recorder.entries.size(), 1u);
  // Shutdown releases the colour output without telling anyone.
  manager.Shutdown();
  EXPECT_EQ(recorder.removed, std::vector<std::string>{"o_depth"});
}

TEST_F(ManagerTest, KeysStartAtOneAndStartAgainAfterReinitialising) {
  EXPECT_EQ(manager.CreateKey(), Key(1));
  Key second = manager.CreateKey();
  EXPECT_EQ(second, Key(2));
  manager.DestroyKey(second);
  // DestroyKey leaves the caller's variable as it was, so it still reads 2 although that number is
  // free and is handed out again by the next call.
  EXPECT_EQ(second, Key(2));
  EXPECT_EQ(manager.CreateKey(), Key(2));
  manager.Shutdown();
  ASSERT_TRUE(manager.Init(GetMgrConsole(), contexts.back(), nullptr));
  EXPECT_EQ(manager.CreateKey(), Key(1));
}

TEST_F(ManagerTest, UnknownClassAndEmptyUpdates) {
  Result result;
  // Lines are appended to what the Result already holds, which is why the new message is expected
  // at index 1.
  result.Add("earlier");
  EXPECT_EQ(manager.CreateShader("Foo", &result), nullptr);
  ASSERT_EQ(result.GetNumLines(), 2u);
  EXPECT_EQ(result.GetLine(1), "Could not create shader named \"Foo\"");

  console.Clear();
  // Without a Result the message goes to the console at error level, with a line break added.
  EXPECT_EQ(manager.CreateShader("Bar"), nullptr);
  EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{"Could not create shader named \"Bar\"\n"});
  // Two CreateShader calls leave three durations, so this count is not the number of calls made by
  // the client.
  EXPECT_EQ(manager.GetProfiler()->GetTimes().at("CreateShader").size(), 3u);

  EXPECT_TRUE(manager.Update());
  EXPECT_TRUE(manager.Update(&result));
  // An empty delegate is enough here because there is no effect to visit. The same kind of visit
  // answers false once the manager has been shut down.
  IMgrEffects::DelegateEffect none;
  EXPECT_TRUE(manager.VisitEffectsSurface(none));
  manager.DestroyShader(nullptr);
  manager.DestroyEffectSurface(nullptr);
  manager.DestroyEffectRenderer(nullptr);
  manager.DestroyEffectPrefix(nullptr);
  manager.Shutdown();
  EXPECT_FALSE(manager.VisitEffectsRenderer(none));
}

// These operations accept their arguments and report success without storing anything: creation
// yields the null key, the count stays 0, and destroying key 5 leaves the variable at 5.
TEST_F(ManagerTest, StopCompileOperationsKeepNothing) {
  IMgrEffects::DelegateStopCompile listener;
  Key key(5);
  EXPECT_EQ(manager.CreateStopCompile("x"), Key::Null());
  EXPECT_EQ(manager.GetCountStopsCompile(), 0);
  EXPECT_TRUE(manager.AddListenerCreateStopCompile(listener));
  EXPECT_TRUE(manager.RemoveListenerCreateStopCompile(listener));
  EXPECT_TRUE(manager.AddListenerDestroyStopCompile(listener));
  EXPECT_TRUE(manager.RemoveListenerDestroyStopCompile(listener));
  EXPECT_TRUE(manager.DestroyStopCompile(key));
  EXPECT_TRUE(manager.VisitStopsCompile(listener));
  EXPECT_EQ(key, Key(5));
}

TEST_F(ManagerTest, InstalledResultCollectsMessagesFromBelow) {
  MgrEffectsImpl* impl = manager.GetImplementation();
  // With no Result installed, messages are discarded; the same goes for the one after
  // SetResult(nullptr), which has to come before the installed Result goes out of scope.
  impl->AddResultMessage("dropped %d", 1);
  Result installed, other;
  other.Add("from the vertex program");
  impl->SetResult(&installed);
  impl->AddResultMessage("Parameter %s", "m_color");
  impl->AddResult(other);
  impl->SetResult(nullptr);
  impl->AddResultMessage("dropped %d", 2);
  EXPECT_EQ(installed.GetLines(), (std::vector<std::string>{"Parameter m_color", "from the vertex program"}));
  // A collected message is echoed at debug level. It is still the last such line, so neither the
  // lines taken over by AddResult nor the dropped message was echoed after it.
  EXPECT_EQ(console.Lines(IConsole::kDebug).back(), "Parameter m_color");
}

TEST(PrintResult, PrintsTheLinesLastFirstAtLevelError) {
  ConsoleLines console;
  Result result;
  PrintResult(result, GetMgrConsole());
  EXPECT_TRUE(console.Lines().empty());
  result.Add("A");
  result.Add("B");
  // The stored text contains a percent sign and must come out literally. Using it as a format
  // string would make the printer look for an argument that does not exist.
  result.Add("%s", "C %d");
  PrintResult(result, GetMgrConsole());
  EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{"C %d: B: A\n"});
}

class ManagerLibraryTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    ASSERT_TRUE(folder.Ok());
    ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(folder.Path() + "/"), IAsset::kTypeText));
  }
  TempFolder folder;
};

// The name alone decides whether a library is present, so a second source under it succeeds
// without effect, even one that could not be parsed.
TEST_F(ManagerLibraryTest, LibrariesFromSourceTextAreKeptByName) {
  Result result;
  ASSERT_TRUE(manager.AddLibrary("lib", "interface ILight { vec3 Shade(in vec3 p); }\nclass Light { }\n", &result));
  // A second library of that name is not even parsed.
  EXPECT_TRUE(manager.AddLibrary("lib", "class {", &result));
  EXPECT_TRUE(result.Empty());
  IPrototypeInterface* light = manager.GetPrototypeInterface("ILight");
  ASSERT_NE(light, nullptr);
  // Repeated lookups give the same object, so callers may compare prototypes by address.
  EXPECT_EQ(manager.GetPrototypeInterface("ILight"), light);
  EXPECT_TRUE(light->HasMethod("Shade"));
  EXPECT_FALSE(light->HasMethod("Init"));
  // Mangling is plain name building and does not ask whether the interface has the method: Init is
  // missing above and still gets a name.
  EXPECT_EQ(light->GetMethodNameMangled("Init"), "_ILight__Init");
  EXPECT_EQ(light->GetMgrEffects(), &manager);
  // Light exists, but as a class; interface lookup does not find classes.
  EXPECT_EQ(manager.GetPrototypeInterface("Light"), nullptr);
  // Both AddLibrary calls were timed, including the one that parsed nothing.
  EXPECT_EQ(manager.GetProfiler()->GetTimes().at("Add Library").size(), 2u);
}

TEST_F(ManagerLibraryTest, LiveShadersAreCountedOverEveryLibraryDefaultsIncluded) {
  Result result;
  ASSERT_TRUE(manager.AddLibrary("a", "interface ITex { vec4 Color(); }\nclass White : ITex { vec4 Color() { return vec4(1.0); } }\n", &result));
  ASSERT_TRUE(manager.AddLibrary("b", "class Holder : ITex { input ITex m_rIn = White(); vec4 Color() { return m_rIn.Color(); } }\n", &result));
  MgrEffectsImpl& impl = *manager.GetImplementation();
  EXPECT_EQ(impl.GetCountShaders(), 0);
  IShader* holder = manager.CreateShader("Holder", &result);
  ASSERT_NE(holder, nullptr);
  // Holder lives in library "b" and its default White in "a", so the count has to be summed over
  // both.
  EXPECT_EQ(impl.GetCountShaders(), 2);  // with the default its input holds
  IShader* white = manager.CreateShader("White", &result);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(impl.GetCountShaders(), 3);
  manager.DestroyShader(holder);
  // Destroying the holder takes its default White along, 3 - 2 = 1, while the separately created
  // one stays.
  EXPECT_EQ(impl.GetCountShaders(), 1);
  manager.DestroyShader(white);
  EXPECT_EQ(impl.GetCountShaders(), 0);
}

TEST_F(ManagerLibraryTest, ParseErrorsComeLastFirstThenTheManagersLine) {
  Result result;
  EXPECT_FALSE(manager.AddLibrary("broken", "void f() {\n  x = ;\n  y = 1 + ;\n}", &result));
  ASSERT_EQ(result.GetNumLines(), 4u);
  EXPECT_NE(result.GetLine(0).find("(4) : Parse Failure"), std::string::npos) << result.GetLine(0);
  EXPECT_NE(result.GetLine(2).find("(2) : Syntax Error"), std::string::npos) << result.GetLine(2);
  EXPECT_EQ(result.GetLine(3), "Effects Manager: Failed to initialize Shader Library 'broken'\n");
  // Nothing was kept: a good source under that name is parsed now.
  EXPECT_TRUE(manager.AddLibrary("broken", "interface I { void Init(); }", &result));
  EXPECT_NE(manager.GetPrototypeInterface("I"), nullptr);
}

TEST_F(ManagerLibraryTest, SourcesAreReadPreprocessedAndNamedByTheirPath) {
  folder.Write("common.orfx", "#define COLOR_TYPE vec3\n\n\n");
  folder.Write("top.orfx", "#include \"common.orfx\"\ninterface I { COLOR_TYPE Shade(); }\nclass A { ] }\n");
  folder.Write("good.orfx", "#include \"common.orfx\"\ninterface I { COLOR_TYPE Shade(); }\n");
  Result result;
  EXPECT_FALSE(manager.AddLibrary("top.orfx", &result));
  // The include's three lines replace one: the error on the top file's third
  // line is reported there.
  ASSERT_EQ(result.GetNumLines(), 2u);
  EXPECT_NE(result.GetLine(0).find(folder.Path() + "/top.orfx(3) : Syntax Error"), std::string::npos)
      << result.GetLine(0);
  EXPECT_EQ(result.GetLine(1), "Effects Manager: Failed to initialize Shader Library '" + folder.Path() + "/top.orfx'\n");
  // The offset has to be back at zero, or line numbers in the next source would be shifted by this
  // one's include.
  EXPECT_EQ(manager.GetImplementation()->GetLineOffset(), 0);
  // The interface before the error was well formed, but a library that fails leaves none of its
  // parts behind.
  EXPECT_EQ(manager.GetPrototypeInterface("I"), nullptr);

  EXPECT_TRUE(manager.AddLibrary("good.orfx", &result));
  EXPECT_EQ(result.GetNumLines(), 2u);
  ASSERT_NE(manager.GetPrototypeInterface("I"), nullptr);
  EXPECT_TRUE(manager.GetPrototypeInterface("I")->HasMethod("Shade"));
  // Asked for again under its resolved path, the library is present already.
  EXPECT_TRUE(manager.AddLibrary(folder.Path() + "/good.orfx", "class {", &result));
  EXPECT_EQ(result.GetNumLines(), 2u);
  const auto debug = console.Lines(IConsole::kDebug);
  EXPECT_NE(std::find(debug.begin(), debug.end(),
                      "Acquired shader source asset successfully: '" + folder.Path() + "/top.orfx'\n"),
            debug.end());
}

TEST_F(ManagerLibraryTest, UnreadableSourcesAndImportsFail) {
  Result result;
  EXPECT_FALSE(manager.AddLibrary("missing.orfx", &result));
  // A file that cannot be found is reported on the console only, so callers cannot rely on the
  // Result to explain this failure.
  EXPECT_TRUE(result.Empty());
  EXPECT_EQ(console.Lines(IConsole::kError),
            std::vector<std::string>{"Failed to read shader source file 'missing.orfx' (Not found on Search Path)\n"});

  folder.Write("base.orfx", "interface IBase { void Init(); }\n");
  folder.Write("uses.orfx", "#import \"base.orfx\"\ninterface IUses { void Init(); }\n");
  folder.Write("empty.orfx", "");
  // Only uses.orfx is added by name; its import brings in IBase as well.
  EXPECT_TRUE(manager.AddLibrary("uses.orfx", &result));
  EXPECT_NE(manager.GetPrototypeInterface("IBase"), nullptr);
  EXPECT_NE(manager.GetPrototypeInterface("IUses"), nullptr);
  // An empty file can be read but still counts as a failure.
  EXPECT_FALSE(manager.AddLibrary("empty.orfx", &result));
}

}  // namespace

// A second Init without Shutdown starts again from nothing: the colour
// output is held once, the libraries are gone.
TEST_F(ManagerLibraryTest, ASecondInitWithoutShutdownStartsAgain) {
  Result result;
  ASSERT_TRUE(manager.AddLibrary("lib", "class Light { }\n", &result));
  ASSERT_TRUE(manager.Init(GetMgrConsole(), contexts.back(), nullptr));
  EXPECT_EQ(manager.GetPrototypeShader("Light", nullptr), nullptr);
  EXPECT_EQ(manager.GetCountOutputs(), 1);
  // Init acquired the output again, so a leftover hold from the first round would keep it alive
  // after this single release.
  EXPECT_TRUE(manager.ReleaseOutput("o_color"));
  EXPECT_FALSE(manager.HasOutput("o_color")) << "acquired once";
}

// A class no library knows is named in the Result, so a misspelt class name
// in a library reaches the user; a known class adds nothing.
TEST_F(ManagerLibraryTest, AnUnknownClassIsNamedInTheResult) {
  Result result;
  ASSERT_TRUE(manager.AddLibrary("lib", "class Light { }\n", &result));
  EXPECT_NE(manager.GetPrototypeShader("Light", &result), nullptr);
  EXPECT_TRUE(result.Empty()) << result.ToString();
  EXPECT_EQ(manager.GetPrototypeShader("Lihgt", &result), nullptr);
  EXPECT_EQ(result.GetLines(), std::vector<std::string>{"Class \"Lihgt\" is not in any effect library\n"});
  // The Result is optional: a null one is accepted and the lookup still just answers null.
  EXPECT_EQ(manager.GetPrototypeShader("Lihgt", nullptr), nullptr);
}
