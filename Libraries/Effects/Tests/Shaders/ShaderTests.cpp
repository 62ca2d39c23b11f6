// Shader instances through the manager: keys and names, the generated
// static, template and instance code, incomplete classes, coordinate
// systems, visits and the end of a prototype with live instances.

#include <Orvex/Effects/ParameterCoord.h>

#include <string>
#include <vector>

#include "../Support/RecordingGraph.h"
#include "ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Loads a small set of classes, makes shaders from them through the manager, and compares the
// generated code as printed text. Code is split in two: static methods and a constructor named
// after the class belong to the prototype, while other methods carry the key of their instance.
// Expected texts therefore hold placeholders that are replaced by the real keys. The other tests
// follow the life of these objects: binding coordinates and static inputs, listeners and visitors,
// references counted for a graph, and shutdown with shaders still alive. The classes call one
// another, so changing one here can alter the expected text of several tests.
const char* const kCode =
    "interface IShape { float Area(); }\n"
    "class Square : IShape { float Area() { return 1.0; } }\n"
    "class N { static float m(float x) { return x + 1.0; } }\n"
    "class C {\n"
    "  coord vec3 P;\n"
    "  static float m(float x) { return N.m(x) * 2.0; }\n"
    "  float Shade(float y) { return m(y) + Twice(y); }\n"
    "  vec3 Where() { return P; }\n"
    "  float Twice(float y) { return y * 2.0; }\n"
    "}\n"
    "class O { }\n"
    "class U { float f() { return O.k(1.0); } }\n"
    "class Open { static input IShape s_shape; float Area() { return s_shape.Area(); } }\n"
    "class Counted { input float f; input float g[2]; float m; coord vec3 P; normal vec3 N; }\n";

using Lines = std::vector<std::string>;

// One receiver for listeners and visitors. Its methods record the call first and then return
// answer through the comma operator, so a test can set answer to false and see whether the caller
// goes on or stops.
struct Counter {
  int calls = 0;
  bool answer = true;
  std::vector<std::string> names;
  bool OnPrototype(PrototypeShader*) { return ++calls, answer; }
  bool OnShader(IShader*) { return ++calls, answer; }
  bool OnParameter(const std::string& name, IParameter*) { return names.push_back(name), answer; }
};

}  // namespace

class Shaders : public ShaderFixture {
 protected:
  // Class U is broken on purpose, yet the tests still create the other classes from this same
  // text: a failing class does not take its library with it.
  void SetUp() override {
    ShaderFixture::SetUp();
    Add("code", kCode);
  }
};

// Two shaders of one class share the prototype but no generated names. An instance name is class,
// underscore, method and key, so with a key of 7 Shade would be C_Shade7 and the constructor
// __ctor_7.
TEST_F(Shaders, TwoInstancesOfAClassHaveTheirOwnKeysAndNames) {
  Shader* first = Create("C");
  Shader* second = Create("C");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetName(), "C");
  EXPECT_EQ(first->GetClassName(), "C");
  EXPECT_EQ(first->GetShaderType(), IShader::kShaderType_Instance);
  EXPECT_EQ(first->GetPrototype(), manager.GetPrototypeShader("C", nullptr));
  EXPECT_NE(first->GetKeyString(), second->GetKeyString());
  EXPECT_NE(first->GetMethodMangled("Shade"), second->GetMethodMangled("Shade"));
  EXPECT_NE(first->GetConstructor(), second->GetConstructor());
  EXPECT_EQ(first->GetMethodMangled("Shade"), "C_Shade" + first->GetKeyString());
  EXPECT_EQ(first->GetConstructor(), "__ctor_" + first->GetKeyString());
  // m is static and belongs to the class, so an instance does not find it. The answer is a fixed
  // text rather than an empty string, and HasMethod is the direct way to ask.
  EXPECT_EQ(first->GetMethodMangled("m"), "MethodNotFound");
  EXPECT_TRUE(first->HasMethod("Twice"));
  EXPECT_FALSE(first->HasMethod("m"));

  // The count of live shaders is read from the concrete class. The prototype is still used after
  // both instances are gone, so destroying the last one must not destroy it.
  auto* prototype = static_cast<PrototypeShader*>(first->GetPrototype());
  EXPECT_EQ(prototype->GetCountShaders(), 2);
  manager.DestroyShader(first);
  EXPECT_EQ(prototype->GetCountShaders(), 1);
  manager.DestroyShader(second);
  // Destroying null is accepted and leaves the count alone.
  manager.DestroyShader(nullptr);
  EXPECT_EQ(prototype->GetCountShaders(), 0);
}

// Static code exists once for a class, so its names carry no key. The call N.m(x) in the source
// becomes N_m(x) in the module.
TEST_F(Shaders, TheStaticModuleHasTheConstructorAndTheRewrittenStaticMethods) {
  PrototypeShader* prototype = Prototype("C");
  ASSERT_NE(prototype, nullptr);
  // The comparison is exact, blank lines included. The printer puts binary expressions in brackets
  // and drops the spaces around the operator, so "N.m(x) * 2.0" is printed as "(N_m(x)*2.0)".
  EXPECT_EQ(Printed(prototype->GetStaticModule()),
            "\n\n\n"
            "void __ctor_C()\n"
            "{\n"
            "}\n\n"
            "float C_m(float x)\n"
            "{\n"
            "\treturn (N_m(x)*2.0);\n"
            "}\n\n");
  EXPECT_EQ(Printed(Prototype("N")->GetStaticModule()),
            "\n\n\n"
            "void __ctor_N()\n"
            "{\n"
            "}\n\n"
            "float N_m(float x)\n"
            "{\n"
            "\treturn (x+1.0);\n"
            "}\n\n");
  // N is referenced by C's static code.
  std::vector<IPrototypeShader*> referenced;
  // The module of C calls N_m without containing it, so whoever assembles the code has to learn of
  // N through this visit.
  struct Collect {
    std::vector<IPrototypeShader*>* out;
    bool On(IPrototypeShader* p) { return out->push_back(p), true; }
  } collect{&referenced};
  PrototypeShader::VisitorPrototypeShader visit(&collect, &Collect::On);
  prototype->VisitPrototypeShadersStatic(visit);
  EXPECT_EQ(referenced, std::vector<IPrototypeShader*>{Prototype("N")});
}

// Both kinds of call appear in Shade: the static m turns into C_m, and Twice, a method of the same
// instance, gets the key. Methods are printed in name order, so Twice precedes Where although it
// is declared after it.
TEST_F(Shaders, TheInstanceModuleRenamesMethodsAndOwnCalls) {
  Shader* shader = Create("C");
  ASSERT_NE(shader, nullptr);
  // Where returns the coordinate P, and the name bound here is what its generated body returns.
  ASSERT_TRUE(shader->SetCoord(nullptr, "P", "Pworld"));
  EXPECT_EQ(Printed(shader->GetModule()), WithKey("\n\n\n"
                                                  "float C_Shade$k(float y)\n"
                                                  "{\n"
                                                  "\treturn (C_m(y)+C_Twice$k(y));\n"
                                                  "}\n\n"
                                                  "float C_Twice$k(float y)\n"
                                                  "{\n"
                                                  "\treturn (y*2.0);\n"
                                                  "}\n\n"
                                                  "vec3 C_Where$k()\n"
                                                  "{\n"
                                                  "\treturn Pworld;\n"
                                                  "}\n\n"
                                                  "void __ctor_$k()\n"
                                                  "{\n"
                                                  "}\n\n",
                                                  shader->GetKeyString()));
}

// Class O exists but has no methods, so the call O.k cannot be resolved. The error appears when
// the prototype of U is asked for, before any shader is made.
TEST_F(Shaders, ACallOfAMissingStaticMethodFailsTheClassWithItsLocation) {
  Result result;
  EXPECT_EQ(Prototype("U", &result), nullptr);
  ASSERT_FALSE(result.Empty());
  const std::string line = result.GetLine(0);
  const std::string message = ": Class \"O\" has no static method named \"k\".";
  // Guards the subtraction below: sizes are unsigned, so a line shorter than the message would
  // wrap round to a huge offset.
  ASSERT_GT(line.size(), message.size());
  EXPECT_EQ(line.substr(line.size() - message.size()), message);
  // The line must start with the name under which the source was added. What stands between that
  // name and the message is left unchecked.
  EXPECT_EQ(line.rfind("code", 0), 0u) << line;
}

// A static input belongs to the class, so binding it once on the prototype completes the class for
// later instances.
TEST_F(Shaders, AnIncompleteClassMakesNoShaderUntilItsStaticInputIsBound) {
  Result result;
  EXPECT_EQ(Create("Open", &result), nullptr);
  // The cause comes first and the failed creation second. These lines have no newline at the end,
  // unlike the parameter errors of the SetParameter tests.
  EXPECT_EQ(result.GetLines(), (Lines{"Class \"Open\" is incomplete: static input \"s_shape\" is not bound",
                                      "Could not create shader named \"Open\""}));
  // An incomplete class still has a prototype; it has to, because the missing input is bound
  // through it.
  PrototypeShader* prototype = Prototype("Open");
  ASSERT_NE(prototype, nullptr);
  Counter counter;
  PrototypeShader::ListenerChangeStructure listener(&counter, &Counter::OnPrototype);
  prototype->AddListenerChangeStructure(listener);

  Shader* square = Create("Square");
  ASSERT_NE(square, nullptr);
  EXPECT_TRUE(prototype->SetParameter("s_shape", static_cast<IShader*>(square)));
  EXPECT_EQ(counter.calls, 1);
  ASSERT_NE(prototype->GetTemplate(), nullptr);
  // Once bound, the class constructor calls the constructor of the square, named by the square's
  // own key.
  EXPECT_EQ(Printed(prototype->GetStaticModule()), WithKey("\n\n\n"
                                                           "void __ctor_Open()\n"
                                                           "{\n"
                                                           "\t__ctor_$k();\n"
                                                           "}\n\n",
                                                           square->GetKeyString()));

  Shader* open = Create("Open");
  ASSERT_NE(open, nullptr);
  // Two keys meet in this text: $o is the new shader and $k the bound square. The call through
  // s_shape is resolved to the square's method by name. The instance constructor stays empty
  // because the square is already set up in the static one.
  EXPECT_EQ(Printed(open->GetModule()), WithKey(Replace("\n\n\n"
                                                        "float Open_Area$o()\n"
                                                        "{\n"
                                                        "\treturn Square_Area$k();\n"
                                                        "}\n\n"
                                                        "void __ctor_$o()\n"
                                                        "{\n"
                                                        "}\n\n",
                                                        "$o", open->GetKeyString()),
                                                square->GetKeyString()));
  prototype->RemoveListenerChangeStructure(listener);
}

// Binding a coordinate changes generated code, so the module is built again and listeners hear of
// it once.
TEST_F(Shaders, SetCoordRebuildsTheModuleAndTellsTheListeners) {
  Shader* shader = Create("C");
  ASSERT_NE(shader, nullptr);
  Counter counter;
  IShader::Listener listener(&counter, &Counter::OnShader);
  shader->AddListenerChangeStructure(listener);
  Result result;
  EXPECT_TRUE(shader->SetCoord(&result, "P", "Pworld"));
  EXPECT_EQ(counter.calls, 1);
  EXPECT_NE(Printed(shader->GetModule()).find("return Pworld;"), std::string::npos) << Printed(shader->GetModule());
  // An unknown coordinate is reported by the return value alone; the Result stays empty.
  EXPECT_FALSE(shader->SetCoord(&result, "Q", "Pworld"));
  EXPECT_TRUE(result.Empty());
}

// The two visits treat a false answer differently. VisitParameters goes on through f and g and
// still returns false, whereas VisitCoords stops at the first name.
TEST_F(Shaders, ParametersAreVisitedAllAndCoordsUntilTheFirstFalse) {
  Shader* shader = Create("Counted");
  ASSERT_NE(shader, nullptr);
  Counter counter;
  counter.answer = false;
  IShader::VisitorParameter visit(&counter, &Counter::OnParameter);
  EXPECT_FALSE(shader->VisitParameters(visit));
  EXPECT_EQ(counter.names, (Lines{"f", "g"}));
  counter.names.clear();
  EXPECT_FALSE(shader->VisitCoords(visit));
  // Coordinates come in name order, so N is first although P is declared before it. The input
  // marked normal is visited along with the coord one.
  EXPECT_EQ(counter.names, Lines{"N"});
  counter.answer = true;
  counter.names.clear();
  EXPECT_TRUE(shader->VisitCoords(visit));
  EXPECT_EQ(counter.names, (Lines{"N", "P"}));
  EXPECT_NE(shader->GetCoord("P"), nullptr);
  // The groups do not overlap here: a coordinate is not found as a parameter, and the plain field
  // m is a member.
  EXPECT_EQ(shader->GetParameter("P"), nullptr);
  EXPECT_NE(shader->GetMember("m"), nullptr);
}

// Acquiring again for the same graph returns the same reference and raises its count. The count
// runs 1, 2, 1, 0 through this test, and the reference disappears with the last release.
TEST_F(Shaders, ReferencesAreCountedPerGraph) {
  Shader* shader = Create("O");
  ASSERT_NE(shader, nullptr);
  Testing::RecordingGraph graph(&manager);
  IReferenceShader* reference = shader->AcquireReference(&graph);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(shader->AcquireReference(&graph), reference);
  EXPECT_EQ(shader->GetReference(&graph), reference);
  EXPECT_EQ(shader->GetCountReference(&graph), 2u);
  EXPECT_TRUE(shader->ReleaseReference(reference));
  EXPECT_EQ(shader->GetReference(&graph), reference);
  EXPECT_TRUE(shader->ReleaseReference(reference));
  EXPECT_EQ(shader->GetReference(&graph), nullptr);
  // Makes the debug list below hold just the line caused by releasing null.
  console.Clear();
  EXPECT_FALSE(shader->ReleaseReference(nullptr));
  EXPECT_EQ(console.Lines(IConsole::kDebug), Lines{"Shader::ReleaseReference Reference Not Found\n"});
}

// Both shaders are deleted by the shutdown, so the two pointers must not be used after it.
TEST_F(Shaders, APrototypeShutDownWithLiveInstancesDeletesThem) {
  Shader* first = Create("C");
  Shader* second = Create("C");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Counter counter;
  IShader::Listener listener(&counter, &Counter::OnShader);
  first->AddListenerDelete(listener);
  second->AddListenerDelete(listener);
  console.Clear();
  Prototype("C")->Shutdown();
  // One listener serves both shaders, so two calls mean one deletion notice from each.
  EXPECT_EQ(counter.calls, 2);
  EXPECT_EQ(console.Lines(IConsole::kDebug), Lines{"C shut down with 2 remaining shader(s)\n"});
}

TEST_F(Shaders, DefaultShadersOfInputsGoWithTheManagerWhicheverClassGoesFirst) {
  // Classes are shut down in name order: the default's class goes before
  // (Alpha) or after (Zeta) the class whose input holds it.
  Add("defaults",
      "class Alpha : IShape { float Area() { return 2.0; } }\n"
      "class Zeta : IShape { float Area() { return 3.0; } }\n"
      "class Holder { input IShape early = Alpha(); input IShape late = Zeta(); }\n");
  // The new classes implement IShape from the library loaded in SetUp, so this test depends on
  // that text too. By name the shutdown order is Alpha, Holder, Zeta, which covers both cases at
  // once.
  Result result;
  Shader* holder = Create("Holder", &result);
  ASSERT_NE(holder, nullptr) << result.ToString();
  IShader* early = nullptr;
  IShader* late = nullptr;
  // Reading the inputs back shows that the defaults are real shaders of the two classes; otherwise
  // the shutdown would have nothing to prove.
  ASSERT_TRUE(holder->GetParameter("early")->Get(early));
  ASSERT_TRUE(holder->GetParameter("late")->Get(late));
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->GetClassName(), "Alpha");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->GetClassName(), "Zeta");
  // No check follows: the test passes if the shutdown runs to its end with the defaults still
  // held.
  manager.Shutdown();
}
