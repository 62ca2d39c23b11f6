// Per-graph records of classes and shaders in a recording graph: counts,
// the static code collected once, unsupported inputs, incomplete shaders,
// relayed changes and everything given back.

#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/ReferencePrototypeInterface.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/Effects/ReferenceShader.h>

#include <string>
#include <vector>

#include "../Shaders/ShaderFixture.h"
#include "../Support/KnownUniformsProgram.h"
#include "../Support/ModulePtr.h"
#include "../Support/RecordingGraph.h"
#include "../Support/RecordingPrimitive.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Each class serves one kind of test. Square has a static input, an instance input and a coord, so
// shared and per-instance parts can be counted apart. Flat has an input type that graphs refuse.
// Open has an interface input that is left unbound. Ordered has one static and one instance input
// to apply, while s_m is static but no input and so must not show up among the applied values.
const char* const kCode =
    "interface IShape { float Area(); }\n"
    "class Square : IShape {\n"
    "  static input float s_scale = 1.0;\n"
    "  input float side = 1.0;\n"
    "  coord vec3 P;\n"
    "  float Area() { return side * side * s_scale; }\n"
    "}\n"
    "class Flat { input samplerCube m; float F() { return 1.0; } }\n"
    "class Open { input IShape s; float Area() { return s.Area(); } }\n"
    "class Ordered { static input float s_a = 1.0; static float s_m; input float z = 2.0;\n"
    "  float F() { return z + s_a + s_m; } }\n";

using Lines = std::vector<std::string>;

// Receives the notices of a reference. The flag starts false, so it can become true only through a
// delete notice that still finds the shader.
struct Counter {
  int deletes = 0;
  int values = 0;
  int structures = 0;
  bool shaderAliveAtDelete = false;
  bool OnDelete(IReferenceShader* reference) {
    ++deletes;
    shaderAliveAtDelete = reference->GetShader() != nullptr;
    return true;
  }
  // The comma drops the count and returns true, whatever the count is.
  bool OnValue(IReferenceShader*) { return ++values, true; }
  bool OnStructure(IReferenceShader*) { return ++structures, true; }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

class References : public ShaderFixture {
 protected:
  void SetUp() override {
    ShaderFixture::SetUp();
    Add("code", kCode);
  }
  // Being a member of the derived fixture, the graph is built after the manager it points to and
  // destroyed before it.
  Testing::RecordingGraph graph{&manager};
};

TEST_F(References, TwoInstancesInOneGraphHoldFourCountsAndTheStaticCodeIsCollectedOnce) {
  Shader* first = Create("Square");
  Shader* second = Create("Square");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(first->SetCoord(nullptr, "P", "Pobject"));
  ASSERT_TRUE(second->SetCoord(nullptr, "P", "Pobject"));
  IReferenceShader* a = first->AcquireReference(&graph);
  IReferenceShader* b = second->AcquireReference(&graph);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  PrototypeShader* prototype = Prototype("Square");
  // Each acquired shader reference adds two to the class's count for this graph, so two instances
  // make four. The releases below step it down to 2 and then 0.
  EXPECT_EQ(prototype->GetCountReference(&graph), 4u);
  ReferencePrototypeShader* record = a->GetReferencePrototype();
  ASSERT_NE(record, nullptr);
  // Both instances must share one class record in a graph, since that is what lets the static code
  // be collected once.
  EXPECT_EQ(record, b->GetReferencePrototype());
  EXPECT_EQ(record->GetCountReferenceShader(), 2);
  // Only side is counted: s_scale is static and belongs to the class record.
  EXPECT_EQ(a->GetCountParameters(), 1);
  EXPECT_EQ(a->GetCountCoords(), 1);
  EXPECT_EQ(graph.classRecords.size(), 1u);
  // The class lists itself with its interface's record of the graph.
  ReferencePrototypeInterface* listing = manager.GetPrototypeInterface("IShape")->GetReference(&graph);
  EXPECT_EQ(listing->GetReferencePrototypeShaders(), std::vector<ReferencePrototypeShader*>{record});

  ModulePtr module(Module::Create());
  EXPECT_TRUE(graph.RunCollects(module.get()));
  const std::string text = Printed(module.get());
  // The static constructor must appear once for two instances, while the method appears once for
  // each. The second search stops before the end of the function name, so it matches both
  // instances' functions.
  EXPECT_EQ(Count(text, "void __ctor_Square()"), 1) << text;
  EXPECT_EQ(Count(text, "float Square_Area"), 2) << text;

  EXPECT_TRUE(a->Release());
  EXPECT_EQ(prototype->GetCountReference(&graph), 2u);
  EXPECT_TRUE(b->Release());
  EXPECT_EQ(prototype->GetCountReference(&graph), 0u);
  // The interface's record is still read after the class has left the graph, and it must no longer
  // list the class.
  EXPECT_TRUE(listing->GetReferencePrototypeShaders().empty());
  EXPECT_TRUE(graph.Unregistered());
}

TEST_F(References, AnUnsupportedInputKeepsTheClassOutOfGraphsAndSaysWhy) {
  Shader* flat = Create("Flat");
  ASSERT_NE(flat, nullptr);
  Result result;
  // AcquireReference takes no result, so the manager's implementation is given one to collect the
  // messages. It is taken away again right after the call, because result is a local variable and
  // the pointer must not outlast it.
  manager.GetImplementation()->SetResult(&result);
  EXPECT_EQ(flat->AcquireReference(&graph), nullptr);
  manager.GetImplementation()->SetResult(nullptr);
  EXPECT_EQ(result.GetLines(), Lines{"Class \"Flat\": input \"m\" of type samplerCube cannot be used in a graph\n"});
  // The console must receive the same single line as the result.
  EXPECT_EQ(console.Lines(IConsole::kError), result.GetLines());
  // Nothing is remembered or left registered.
  EXPECT_EQ(flat->GetCountReference(&graph), 0u);
  EXPECT_EQ(Prototype("Flat")->GetCountReference(&graph), 0u);
  EXPECT_TRUE(graph.Unregistered());
}

TEST_F(References, AnIncompleteShaderLeavesOneErrorInTheModule) {
  Shader* open = Create("Open");
  ASSERT_NE(open, nullptr);
  // A missing binding does not stop a reference from being made. The error comes later, when the
  // code is collected.
  IReferenceShader* reference = open->AcquireReference(&graph);
  ASSERT_NE(reference, nullptr);
  EXPECT_FALSE(reference->IsComplete());
  // Drops what earlier steps printed, so that the console line compared below can only come from
  // CollectShader.
  console.Clear();
  ModulePtr module(Module::Create());
  EXPECT_FALSE(reference->CollectShader(module.get()));
  EXPECT_EQ(module->ErrorMessages(), Lines{"Shader 'Open' is incomplete."});
  EXPECT_EQ(console.Lines(IConsole::kError), Lines{"ReferenceShaderNode::CollectShader Shader Incomplete\n"});
  EXPECT_TRUE(reference->Release());
  EXPECT_TRUE(graph.Unregistered());
}

TEST_F(References, ACoordinateChangeIsAStructureChangeAndDeletesAreToldFirst) {
  Shader* square = Create("Square");
  ASSERT_NE(square, nullptr);
  IReferenceShader* reference = square->AcquireReference(&graph);
  ASSERT_NE(reference, nullptr);
  Counter counter;
  // The listeners point at the local counter, so the reference has to be released before the
  // counter goes out of scope.
  IReferenceShader::Listener onDelete(&counter, &Counter::OnDelete);
  IReferenceShader::Listener onValue(&counter, &Counter::OnValue);
  IReferenceShader::Listener onStructure(&counter, &Counter::OnStructure);
  reference->AddListenerDelete(onDelete);
  reference->AddListenerChangeValue(onValue);
  reference->AddListenerChangeStructure(onStructure);
  EXPECT_TRUE(square->SetCoord(nullptr, "P", "Pworld"));
  // The number of structure notices is left open, but there must be at least one and no value
  // notice.
  EXPECT_GE(counter.structures, 1);
  EXPECT_EQ(counter.values, 0);
  // This gives back the only reference, which is what sends the delete notice. The notice must
  // come while GetShader still returns the shader.
  EXPECT_TRUE(reference->Release());
  EXPECT_EQ(counter.deletes, 1);
  EXPECT_TRUE(counter.shaderAliveAtDelete);
  EXPECT_TRUE(graph.Unregistered());
}

TEST_F(References, AShaderGoingAwayGivesBackWhatItsReferencesHeld) {
  Shader* square = Create("Square");
  ASSERT_NE(square, nullptr);
  // The references are deliberately not kept, since destroying the shader has to give both back
  // without a Release.
  ASSERT_NE(square->AcquireReference(&graph), nullptr);
  ASSERT_NE(square->AcquireReference(&graph), nullptr);
  EXPECT_EQ(square->GetCountReference(&graph), 2u);
  manager.DestroyShader(square);
  // The class is looked up by name again, because square must not be used after DestroyShader.
  EXPECT_EQ(Prototype("Square")->GetCountReference(&graph), 0u);
  EXPECT_TRUE(graph.Unregistered());
}

TEST_F(References, TheClassAppliesStaticsThenInstancesAndStopsAtTheFirstFailure) {
  Shader* first = Create("Ordered");
  Shader* second = Create("Ordered");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  IReferenceShader* a = first->AcquireReference(&graph);
  IReferenceShader* b = second->AcquireReference(&graph);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ReferencePrototypeShader* record = a->GetReferencePrototype();
  // Uniforms are known to the program by mangled name. The two instances need different names for
  // z, or their calls could not be told apart.
  const std::string statics = static_cast<ParameterValue*>(Prototype("Ordered")->GetParameter("s_a"))->GetNameMangled();
  const std::string firstZ = static_cast<ParameterValue*>(first->GetParameter("z"))->GetNameMangled();
  const std::string secondZ = static_cast<ParameterValue*>(second->GetParameter("z"))->GetNameMangled();

  KnownUniformsProgram program;
  // The names are listed in the order in which they should be applied, and the recorded calls show
  // locations 9, 10 and 11 to match.
  program.known = {statics, firstZ, secondZ};
  RecordingPrimitive primitive;
  EXPECT_TRUE(record->Apply(&primitive, &program));
  ASSERT_EQ(primitive.calls.size(), 3u);
  // Searching backwards from position 0 tests whether the call starts with this text. The space
  // after the number keeps "@9" from also matching "@90", and the value behind it is not compared.
  EXPECT_EQ(primitive.calls[0].rfind(statics + "@9 ", 0), 0u) << primitive.calls[0];
  EXPECT_EQ(primitive.calls[1].rfind(firstZ + "@10 ", 0), 0u) << primitive.calls[1];
  EXPECT_EQ(primitive.calls[2].rfind(secondZ + "@11 ", 0), 0u) << primitive.calls[2];

  // Without the first instance's uniform the second is never reached.
  program.known = {statics, secondZ};
  primitive.calls.clear();
  EXPECT_FALSE(record->Apply(&primitive, &program));
  // The static value was applied before the failure and stays recorded. The second instance's
  // uniform is known to the program, yet it gets no call.
  EXPECT_EQ(primitive.calls.size(), 1u);
  // Without the static one nothing is applied.
  program.known = {firstZ, secondZ};
  primitive.calls.clear();
  EXPECT_FALSE(record->Apply(&primitive, &program));
  EXPECT_TRUE(primitive.calls.empty());
  EXPECT_TRUE(a->Release());
  EXPECT_TRUE(b->Release());
}
