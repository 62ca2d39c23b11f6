/*
 * Checks the record that an interface parameter makes for one graph. A test binds shaders to the
 * fixture's parameters, and a record made from a parameter then takes the references that those
 * shaders hold for the graph. Later calls go to the parameter or to a fake reference, and the
 * record has to follow by itself through its listeners. The tests read the outcome from the
 * acquire counts of the shaders, the listener lists of the references and the structure counter,
 * so a step that forgets to release or to stop listening shows up there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/ParameterInterfaceSingle.h>
#include <Orvex/Effects/ReferenceParameterInterfaceArray.h>
#include <Orvex/Effects/ReferenceParameterInterfaceSingle.h>
#include <Orvex/Effects/SyntaxTree.h>

#include "ClassMembers.h"
#include "InterfaceShaders.h"
#include "StandInFixture.h"
#include "Support/RecordingGraph.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Testing::FakeReferenceShader;
using Lines = std::vector<std::string>;
using References = std::vector<IReferenceShader*>;

namespace {

const char kLibrary[] =
    "class C {\n"
    "  input ISurface r;\n"
    "  input ILight f[3];\n"
    "}\n";

// A shader with its reference in one graph.
struct Bound {
  // The shader is declared before the reference, so it already exists when its address is passed
  // on. The entry written in the body is what makes the shader known in this graph; the orphan
  // shaders below lack it.
  Bound(const char* className, const char* interfaceName, IGraph* graph)
      : shader(className, interfaceName, "_k5"), reference({}, &shader, graph) {
    shader.references[graph] = &reference;
  }
  // Uses find so that asking about a graph adds no entry; a graph without an entry counts as 0.
  int Held(IGraph* graph) const {
    auto found = shader.counts.find(graph);
    return found != shader.counts.end() ? found->second : 0;
  }
  bool Listened() const { return !reference.deleteListeners.Empty(); }
  // Fires the event without destroying anything, so the counts and listener lists can still be
  // read afterwards.
  void Delete() { reference.deleteListeners.Fire(static_cast<IReferenceShader*>(&reference)); }

  NamedShader shader;
  FakeReferenceShader reference;
};

class InterfaceRecord : public StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    // The keys are handed out in order: single takes 1f and array takes 20. The uniform name with
    // k20 below depends on this order of the two Init calls.
    shaders.nextKey = 0x1f;
    ASSERT_TRUE(single.Init(&shaders, members.Member("r"), "_k3", nullptr));
    ASSERT_TRUE(array.Init(&shaders, members.Member("f"), static_cast<const InterfaceDefinition*>(nullptr), "f", "_k3", 3, nullptr));
  }

  // Members are destroyed in reverse order, so both parameters go before the shaders bound to them
  // and before the manager.
  ShaderMgrEffects shaders;
  ClassMembers members{kLibrary};
  Testing::RecordingGraph graph{&shaders};
  Bound foo{"SurfaceFoo", "ISurface", &graph};
  Bound bar{"SurfaceBar", "ISurface", &graph};
  Bound lightA{"LightA", "ILight", &graph};
  Bound lightB{"LightB", "ILight", &graph};
  // Shaders without a reference in the graph.
  NamedShader orphanSurface{"SurfaceFoo", "ISurface", "_k9"};
  NamedShader orphanLight{"LightC", "ILight", "_k9"};
  ParameterInterfaceSingle single;
  ParameterInterfaceArray array;
  StructureCounter<IReferenceParameter> structure;
};

// The structure count runs 0, 1 on the first bind, 3 after the replacement, still 3 after the
// deletion and the null, then 4 on binding again.
TEST_F(InterfaceRecord, SingleFiresOnceOnBindTwiceOnReplaceAndClearsSilentlyOnDelete) {
  IReferenceParameter* made = single.CreateReference(&graph);
  ASSERT_NE(nullptr, made);
  auto* record = static_cast<ReferenceParameterInterfaceSingle*>(made);
  record->AddListenerChangeStructure(structure.delegate);
  StructureCounter<IReferenceParameter> values;
  record->AddListenerChangeValue(values.delegate);
  EXPECT_EQ(nullptr, record->GetReferenceShader());
  EXPECT_FALSE(record->IsComplete());
  EXPECT_TRUE(record->Apply(nullptr, nullptr));
  EXPECT_EQ(nullptr, record->AcquireLocal(nullptr));
  EXPECT_EQ(&single, record->GetParameter());
  EXPECT_EQ(&graph, record->GetGraph());

  // The test tells only the parameter; the record hears of it through its listener and acquires
  // the reference itself.
  ASSERT_TRUE(single.Set(&foo.shader));
  EXPECT_EQ(1, structure.count);
  EXPECT_EQ(&foo.reference, record->GetReferenceShader());
  EXPECT_EQ(1, foo.Held(&graph));
  EXPECT_TRUE(record->IsComplete());
  // Completeness is asked of the reference at the time of the call, so this change shows without
  // an event.
  foo.reference.complete = false;
  EXPECT_FALSE(record->IsComplete());
  foo.reference.valueListeners.Fire(static_cast<IReferenceShader*>(&foo.reference));
  EXPECT_EQ(1, values.count);

  ASSERT_TRUE(single.Set(&bar.shader));
  EXPECT_EQ(3, structure.count);
  EXPECT_EQ(0, foo.Held(&graph));
  EXPECT_TRUE(foo.reference.deleteListeners.Empty());
  EXPECT_TRUE(foo.reference.valueListeners.Empty());
  EXPECT_EQ(1, bar.Held(&graph));

  bar.Delete();
  EXPECT_EQ(3, structure.count);
  EXPECT_EQ(nullptr, record->GetReferenceShader());
  EXPECT_EQ(nullptr, record->GetShader());
  EXPECT_FALSE(record->IsComplete());

  // The record was emptied by the deletion already, so clearing the parameter too changes nothing
  // for it and fires nothing.
  ASSERT_TRUE(single.Set(static_cast<IShader*>(nullptr)));
  EXPECT_EQ(3, structure.count);
  ASSERT_TRUE(single.Set(&foo.shader));
  EXPECT_EQ(4, structure.count);
  EXPECT_TRUE(single.DestroyReference(record));
  EXPECT_EQ(0, foo.Held(&graph));
  EXPECT_TRUE(foo.reference.deleteListeners.Empty());
  EXPECT_TRUE(single.DestroyReference(nullptr));
}

TEST_F(InterfaceRecord, SingleWithoutReferenceInTheGraphIsNotMade) {
  // Binding needs no graph, so it succeeds; the lack of a reference comes out when the record is
  // made.
  ASSERT_TRUE(single.Set(&orphanSurface));
  EXPECT_EQ(nullptr, single.CreateReference(&graph));
  // The failed record no longer listens: rebinding reaches nobody dead.
  EXPECT_TRUE(single.Set(&foo.shader));
  EXPECT_EQ(0, foo.Held(&graph));
}

TEST_F(InterfaceRecord, ArrayListFollowsStructureAndDeletion) {
  // The same shader stands in two entries and is acquired once for each, hence the count of 2. The
  // null keeps its place in the list and makes the record incomplete.
  IShader* three[] = {&lightA.shader, nullptr, &lightA.shader};
  ASSERT_TRUE(array.Set(three, 3));
  IReferenceParameter* made = array.CreateReference(&graph);
  ASSERT_NE(nullptr, made);
  auto* record = static_cast<ReferenceParameterInterfaceArray*>(made);
  record->AddListenerChangeStructure(structure.delegate);
  EXPECT_EQ((References{&lightA.reference, nullptr, &lightA.reference}), record->GetReferences());
  EXPECT_EQ(2, lightA.Held(&graph));
  EXPECT_FALSE(record->IsComplete());

  // The 1 is an index here, not a count: the null in the middle is filled and both neighbours stay
  // acquired.
  ASSERT_TRUE(array.Set(&lightB.shader, 1));
  EXPECT_EQ(1, structure.count);
  EXPECT_EQ((References{&lightA.reference, &lightB.reference, &lightA.reference}), record->GetReferences());
  EXPECT_EQ(2, lightA.Held(&graph));
  EXPECT_TRUE(record->IsComplete());

  // Every entry of a deleted reference leaves the list.
  lightA.Delete();
  EXPECT_EQ(References{&lightB.reference}, record->GetReferences());
  EXPECT_EQ(1, structure.count);

  array.DestroyReference(record);
  EXPECT_EQ(0, lightB.Held(&graph));
  EXPECT_FALSE(lightB.Listened());
}

TEST_F(InterfaceRecord, ArrayInitFailureReleasesWhatItAcquired) {
  // The good shader comes first, so one reference is already held when the second entry fails and
  // has to be given back.
  IShader* two[] = {&lightA.shader, &orphanLight};
  ASSERT_TRUE(array.Set(two, 2));
  EXPECT_EQ(nullptr, array.CreateReference(&graph));
  EXPECT_EQ(0, lightA.Held(&graph));
  EXPECT_FALSE(lightA.Listened());
  EXPECT_TRUE(array.Set(&lightB.shader, 2));
  EXPECT_EQ(0, lightB.Held(&graph));
}

TEST_F(InterfaceRecord, ArrayAppliesTheListSizeAsTheCountUniform) {
  std::unique_ptr<Module> module(Module::Create());
  // Must come before linking, because the text below uses the count uniform without declaring it.
  ASSERT_TRUE(array.CollectShader(module.get()));
  IQVProgram* program =
      Link(module.get(), "void main() { ray_color = vec3(float(ParameterInterfaceArray_k20_Count)); }\n");
  ASSERT_NE(nullptr, program);
  const int location = program->GetUniformLocation("ParameterInterfaceArray_k20_Count");
  ASSERT_GE(location, 0);
  IQVPrimitive* primitive = NewPrimitive(program);

  IShader* three[] = {&lightA.shader, &lightB.shader, &lightA.shader};
  ASSERT_TRUE(array.Set(three, 3));
  std::unique_ptr<IReferenceParameter> record(array.CreateReference(&graph));
  ASSERT_NE(nullptr, record);
  EXPECT_TRUE(record->Apply(primitive, program));
  EXPECT_EQ(3, Uniform<int>(primitive, location));

  // The record's list shrinks from 3 to 2 while the parameter keeps its length of 3; the uniform
  // follows the list.
  lightB.Delete();
  EXPECT_TRUE(record->Apply(primitive, program));
  EXPECT_EQ(2, Uniform<int>(primitive, location));
  EXPECT_EQ(3, array.GetLength());
}

TEST_F(InterfaceRecord, ArrayWithoutCountUniformFailsWithItsMessage) {
  std::unique_ptr<Module> module(Module::Create());
  // CollectShader is left out here, so the program has no count uniform to find.
  IQVProgram* program = Link(module.get(), "void main() { ray_color = vec3(0.0); }\n");
  ASSERT_NE(nullptr, program);
  IQVPrimitive* primitive = NewPrimitive(program);
  std::unique_ptr<IReferenceParameter> record(array.CreateReference(&graph));
  ASSERT_NE(nullptr, record);
  lines.Clear();
  EXPECT_FALSE(record->Apply(primitive, program));
  EXPECT_EQ(Lines{"ReferenceParameterInterfaceArray::Apply Count LocationUniform\n"}, lines.Lines(IConsole::kDebug));
}

}  // namespace
