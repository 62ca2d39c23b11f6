// Building prototypes: interface checks, failures that are reported again,
// the order in which libraries and own definitions are searched, and the
// per-graph record counts.

#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/PrototypeParameterInterfaceSingle.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>

#include <string>
#include <vector>

#include "../Support/RecordingGraph.h"
#include "PrototypeFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Square and StaticSquare fulfil IShape, the latter with two static methods. The others each hold
// one obstacle, apart from Empty: HalfShape has an Edge that takes float instead of int, Lost
// names an undeclared interface, Open has a static interface input with nothing bound, and the
// last two use an undeclared type.
const char* const kShapes =
    "interface IShape { float Area(); float Edge(int i); vec3 Center(); }\n"
    "class Square : IShape {\n"
    "  float Area() { return 1.0; }\n"
    "  float Edge(int i) { return 1.0; }\n"
    "  vec3 Center() { return vec3(0.5); }\n"
    "}\n"
    "class StaticSquare : IShape {\n"
    "  static float Area() { return 1.0; }\n"
    "  float Edge(int i) { return 1.0; }\n"
    "  static vec3 Center() { return vec3(0.5); }\n"
    "}\n"
    "class HalfShape : IShape { float Edge(float i) { return i; } }\n"
    "class Lost : INowhere { }\n"
    "class Open { static input IShape s_shape; input IShape shape; }\n"
    "class Empty { }\n"
    "class Interfaced { input Unknown u; }\n"
    "class StaticInterfaced { static input Unknown u; }\n";

using Lines = std::vector<std::string>;

}  // namespace

class PrototypeLookup : public PrototypeFixture {
 protected:
  void SetUp() override {
    PrototypeFixture::SetUp();
    Add("shapes", kShapes);
  }
};

TEST_F(PrototypeLookup, AClassImplementingItsInterfaceIsBuiltOnceAndComplete) {
  // The three names cover ordinary methods, static methods that also satisfy an interface, and a
  // class with no interface at all.
  for (const char* name : {"Square", "StaticSquare", "Empty"}) {
    Result result;
    PrototypeShader* prototype = Prototype(name, &result);
    ASSERT_NE(prototype, nullptr) << name << result.ToString();
    EXPECT_TRUE(result.Empty()) << name;
    EXPECT_TRUE(prototype->IsComplete()) << name;
    // Asking again must return the same pointer, so the prototype is kept and not built a second
    // time.
    EXPECT_EQ(Prototype(name), prototype) << name;
  }
}

// Edge is listed as missing although HalfShape has a method of that name, because the parameter
// types must match too. The order is that of the interface's declarations.
TEST_F(PrototypeLookup, MissingMethodsAreReportedInInterfaceOrderEveryTimeTheClassIsAskedFor) {
  const Lines expected = {
      "Class \"HalfShape\" is missing implementation of method \"Area\" from interface \"IShape\"\n",
      "Class \"HalfShape\" is missing implementation of method \"Edge\" from interface \"IShape\"\n",
      "Class \"HalfShape\" is missing implementation of method \"Center\" from interface \"IShape\"\n"};
  Result result;
  EXPECT_EQ(Prototype("HalfShape", &result), nullptr);
  EXPECT_EQ(result.GetLines(), expected);
  // Without this the second request would add to the first three lines, and the comparison could
  // not show that the failure is reported in full again.
  result.Clear();
  EXPECT_EQ(Prototype("HalfShape", &result), nullptr);
  EXPECT_EQ(result.GetLines(), expected);
  EXPECT_EQ(manager.CreateShader("HalfShape", nullptr), nullptr);
}

TEST_F(PrototypeLookup, AnUnknownInterfaceFailsWithItsMessage) {
  // The message is read from the console because no result is passed in; clearing first leaves
  // only the lines of this lookup.
  console.Clear();
  EXPECT_EQ(Prototype("Lost"), nullptr);
  EXPECT_EQ(console.Lines(IConsole::kDebug),
            Lines{"Failed to find interface INowhere while initializing PrototypeShader Lost.\n"});
}

TEST_F(PrototypeLookup, InputsOfUnknownTypesFail) {
  const struct {
    const char* name;
    // A null line means that nothing is expected on the debug console. The plain input fails
    // without a message there, while the static one logs a line.
    const char* line;
  } cases[] = {{"Interfaced", nullptr}, {"StaticInterfaced", "PrototypeShader::_InitParameters Prototype Not Found\n"}};
  for (const auto& c : cases) {
    console.Clear();
    EXPECT_EQ(Prototype(c.name), nullptr) << c.name;
    EXPECT_EQ(console.Lines(IConsole::kDebug), c.line != nullptr ? Lines{c.line} : Lines{}) << c.name;
  }
}

// Being incomplete is not a failure: the prototype exists and both inputs can be found, but it has
// no template. The plain input shape is only a prototype to be filled in by an instance, unlike
// s_shape, which belongs to the class itself.
TEST_F(PrototypeLookup, AnUnboundStaticInterfaceInputLeavesTheClassIncomplete) {
  PrototypeShader* prototype = Prototype("Open");
  ASSERT_NE(prototype, nullptr);
  EXPECT_FALSE(prototype->IsComplete());
  EXPECT_EQ(prototype->GetTemplate(), nullptr);
  EXPECT_NE(prototype->GetParameter("s_shape"), nullptr);
  EXPECT_NE(prototype->GetPrototypeParameter("shape"), nullptr);
}

TEST_F(PrototypeLookup, InterfacesAndClassesAreSeparateNamespaces) {
  EXPECT_EQ(manager.GetPrototypeShader("IShape", nullptr), nullptr);
  EXPECT_EQ(manager.GetPrototypeInterface("Square"), nullptr);
  EXPECT_EQ(manager.GetPrototypeShader("Nobody", nullptr), nullptr);
}

// The counts run as follows. The first graph goes to 2, then 1, then 0. The second starts at 1,
// goes to 2 when it is acquired again, and drops to 0 after two releases.
TEST_F(PrototypeLookup, RecordsAreCountedPerGraph) {
  PrototypeShader* prototype = Prototype("Square");
  ASSERT_NE(prototype, nullptr);
  Testing::RecordingGraph first(&manager), second(&manager);
  ReferencePrototypeShader* record = prototype->AcquireReference(&first);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetGraph(), &first);
  EXPECT_EQ(record->GetPrototypeShader(), prototype);
  // A second request for the same graph returns the same record and raises its count, so two
  // releases are needed to end it.
  EXPECT_EQ(prototype->AcquireReference(&first), record);
  ReferencePrototypeShader* other = prototype->AcquireReference(&second);
  EXPECT_NE(other, record);

  console.Clear();
  // Releasing through the prototype and through the record itself lowers the same count, here from
  // 2 to 1.
  EXPECT_TRUE(prototype->ReleaseReference(record));
  EXPECT_TRUE(record->Release());  // the second count: the record goes
  EXPECT_FALSE(prototype->ReleaseReference(nullptr));
  EXPECT_EQ(console.Lines(IConsole::kDebug), Lines{"PrototypeShader::ReleaseReference Reference Not Found\n"});
  // The other graph's record has survived the end of the first one, which shows that the counts
  // are separate.
  EXPECT_EQ(prototype->AcquireReference(&second), other);
  EXPECT_EQ(prototype->GetCountReference(&second), 2u);
  EXPECT_TRUE(other->Release());
  EXPECT_TRUE(other->Release());
  EXPECT_EQ(prototype->GetCountReference(&second), 0u);
  EXPECT_TRUE(first.Unregistered());
  EXPECT_TRUE(second.Unregistered());
}

TEST(PrototypeLibraries, TheLibraryWhosePathSortsFirstWinsAndOwnDefinitionsWinInside) {
  // A fixture of its own: the libraries are added in the opposite order.
  class Fixture : public PrototypeFixture {
    // The base class leaves TestBody abstract, so it must be defined before an object can be made.
    // The real work is in Run, which calls SetUp and TearDown itself because the test framework
    // does not drive this object.
    void TestBody() override {}

   public:
    void Run() {
      SetUp();
      // Adding b before a tells the two possible rules apart: if the order of adding decided, Twin
      // would come from b.
      Add("lib/b.orfx",
          "class Twin { static input float s_b = 2.0; }\n"
          "class Part { float f; }\n"
          "class UserB { input Part part; }\n");
      Add("lib/a.orfx",
          "class Twin { static input float s_a = 1.0; }\n"
          "class Part { int i; }\n");
      PrototypeShader* twin = Prototype("Twin");
      ASSERT_NE(twin, nullptr);
      EXPECT_EQ(twin->GetLibrary()->GetName(), "lib/a.orfx");
      EXPECT_NE(twin->GetParameter("s_a"), nullptr);

      // Inside b, "Part" is b's own class, although a sorts first.
      PrototypeShader* user = Prototype("UserB");
      ASSERT_NE(user, nullptr);
      auto* part = static_cast<PrototypeParameterInterfaceSingle*>(user->GetPrototypeParameter("part"));
      ASSERT_NE(part, nullptr);
      auto* type = static_cast<PrototypeShader*>(part->GetTypeClass());
      ASSERT_NE(type, nullptr);
      EXPECT_EQ(type->GetLibrary()->GetName(), "lib/b.orfx");
      // The member f exists only in b's Part, since a's has i, so this confirms the choice by
      // content as well as by library name.
      EXPECT_NE(type->GetPrototypeMember("f"), nullptr);
      TearDown();
    }
  } fixture;
  fixture.Run();
}

// Building Chain needs the prototype of its input's type, which is Chain again. The lookup must
// notice this and answer null instead of recursing until the stack runs out.
TEST_F(PrototypeLookup, AClassWhoseInputNamesItselfIsNotBuiltForever) {
  Add("self", "class Chain { input Chain next; }\n");
  EXPECT_EQ(Prototype("Chain"), nullptr);
}

TEST(PrototypeLibrary, LookupsAfterAFailedInitOrShutdownAnswerNull) {
  Library failed;
  // The source breaks off after the opening brace and gives no class name, so parsing fails. The
  // calls that follow must cope with a library that never became usable, including a null passed
  // to DestroyShader.
  EXPECT_FALSE(failed.Init(nullptr, "bad", "class {", nullptr, 0));
  EXPECT_EQ(failed.GetPrototypeShader("C", nullptr), nullptr);
  EXPECT_EQ(failed.CreateShader("C", nullptr), nullptr);
  failed.DestroyShader(nullptr);

  Library library;
  ASSERT_TRUE(library.Init(nullptr, "lib", "class C { }\n", nullptr, 0));
  // The successful lookup before Shutdown matters: it shows that the null afterwards comes from
  // shutting down and not from a class that was never found.
  EXPECT_NE(library.GetPrototypeShader("C", nullptr), nullptr);
  library.Shutdown();
  EXPECT_EQ(library.GetPrototypeShader("C", nullptr), nullptr);
}
