/*
 * Tests a coordinate parameter, whose value is one piece of text naming a coordinate system.
 * Setting that text drives two paths: class code that reads the parameter is rewritten with it,
 * and a reference made on a graph swaps the attribute it holds for one of the new name. The
 * counting graph records both halves of that swap, so tests can check that acquisitions and
 * releases balance. The fixture's parameter starts as an untitled vec3 with a normal
 * transformation.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <Orvex/Effects/GraphTextKey.h>
#include <Orvex/Effects/IParameterWrapper.h>
#include <Orvex/Effects/ParameterCoord.h>
#include <Orvex/Effects/ReferenceParameterCoord.h>

#include "ClassCode.h"
#include "EffectsFixture.h"
#include "EventCounter.h"
#include "Support/RecordingGraph.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

// The parameter's name uv is also the start of uvw, so a rewrite that matched plain text instead
// of whole identifiers would damage the second operand.
const char kReads[] = "vec3 Read() { return uv + uvw; }\n";

// A recording graph that also counts every acquisition and release by name.
class CountingGraph : public Testing::RecordingGraph {
 public:
  using RecordingGraph::RecordingGraph;
  // Counts before it forwards, so an acquisition the base graph refuses is counted as well.
  bool AcquireAttribute(TypeSpecifier type, const std::string& name, TransformationCoord transformation) override {
    ++acquired[name];
    return RecordingGraph::AcquireAttribute(type, name, transformation);
  }
  bool ReleaseAttribute(const std::string& name) override {
    ++released[name];
    return RecordingGraph::ReleaseAttribute(name);
  }
  // Reading a name with [] inserts a zero entry, which would upset a comparison of the whole map;
  // count leaves the map alone.
  std::map<std::string, int> acquired;
  std::map<std::string, int> released;
};

class CoordParameterTest : public EffectsFixture {
 protected:
  // The base set-up runs first because it puts the context into the manager that Init receives.
  void SetUp() override {
    EffectsFixture::SetUp();
    ASSERT_TRUE(parameter.Init(&manager, kType_Vec3, "uv", kTransformation_Normal));
  }
  // The class code rewritten by the parameter, printed.
  std::string Rewritten() {
    // Each call parses a fresh module, since a rewritten one no longer holds the name uv to
    // replace.
    std::unique_ptr<Module> module(Module::Create());
    ParseClassCode(module.get(), kReads);
    ApplyToModule apply(module.get());
    EXPECT_TRUE(parameter.VisitTransformations(apply.delegate));
    return PrintedModule(module.get());
  }
  // The caller owns the record and ends it by deleting it or through DestroyReference. A refused
  // creation gives null, which the cast passes on.
  ReferenceParameterCoord* NewRecord() { return static_cast<ReferenceParameterCoord*>(parameter.CreateReference(&graph)); }

  ParameterCoord parameter;
  CountingGraph graph{&manager};
};

struct InitCase {
  const char* name;
  TypeSpecifier type;
  TransformationCoord transformation;
  bool ok;
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class CoordParameterInit : public EffectsFixture, public ::testing::WithParamInterface<InitCase> {};

TEST_P(CoordParameterInit, TransformedCoordinatesMustBeVec3) {
  const InitCase& c = GetParam();
  ParameterCoord coord;
  lines.Clear();
  EXPECT_EQ(c.ok, coord.Init(&manager, c.type, "uv", c.transformation));
  EXPECT_EQ(c.ok ? Lines{} : Lines{"ParameterCoord::Init Transformed Coords must be declared vec3\n"},
            lines.Lines(IConsole::kDebug));
  std::string name = "untouched";
  EXPECT_EQ(c.ok, coord.Get(name));
  EXPECT_EQ(c.ok ? "" : "untouched", name);
  EXPECT_EQ(c.ok, coord.Set(std::string("Coord")));
}

// The vec3 rule depends on the transformation: vec2 passes with kTransformation_Coord but fails
// with kTransformation_Normal, and vec4 fails with kTransformation_Tangent.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordParameterInit,
    ::testing::Values(InitCase{"Vec2Normal", kType_Vec2, kTransformation_Normal, false},
                      InitCase{"Vec4Tangent", kType_Vec4, kTransformation_Tangent, false},
                      InitCase{"Vec2Untransformed", kType_Vec2, kTransformation_Coord, true},
                      InitCase{"Vec3Tangent", kType_Vec3, kTransformation_Tangent, true}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

TEST_F(CoordParameterTest, IsOneFixedTextElementWithoutTypedValues) {
  EXPECT_EQ(IParameter::kClass_Coord, parameter.GetClass());
  EXPECT_EQ("vec3", parameter.GetType());
  EXPECT_EQ(kType_Vec3, parameter.GetTypeSpecifier());
  EXPECT_EQ("uv", parameter.GetName());
  EXPECT_EQ(kTransformation_Normal, parameter.GetTransformation());
  EXPECT_FALSE(parameter.IsArray());
  EXPECT_EQ(1, parameter.GetLength());
  EXPECT_FALSE(parameter.SetLength(1));
  EXPECT_FALSE(parameter.IsResizable());
  EXPECT_FALSE(parameter.IsDefault());
  EXPECT_TRUE(parameter.IsComplete());
  EXPECT_FALSE(parameter.Set(1.0f));
  std::unique_ptr<Module> module(Module::Create());
  EXPECT_TRUE(parameter.CollectShader(module.get()));
  EXPECT_EQ(0, module->GetCountFunctionDefinitions());

  ASSERT_TRUE(parameter.Set(std::string("Coord")));
  std::string text;
  EXPECT_TRUE(parameter.GetAsString(text));
  EXPECT_EQ("Coord", text);
  lines.Clear();
  EXPECT_FALSE(parameter.GetAsString(text, 1));
  EXPECT_EQ(Lines{"Value<T>::GetValueAsString Index Out of Bounds\n"}, lines.Lines(IConsole::kDebug));
}

// An equal name is no change, so setting Coord twice fires once. Clearing it to an empty string is
// a change, which makes two, and once the listener is removed Other leaves the count at two. Value
// listeners stay silent throughout.
TEST_F(CoordParameterTest, OnlyANewNameFiresTheStructureListeners) {
  EventCounter<IParameter> structure;
  EventCounter<IParameter> value;
  EXPECT_TRUE(parameter.AddListenerChangeStructure(structure.delegate));
  EXPECT_TRUE(parameter.AddListenerChangeValue(value.delegate));
  EXPECT_TRUE(parameter.Set(std::string("Coord")));
  EXPECT_TRUE(parameter.Set(std::string("Coord")));
  EXPECT_EQ(1, structure.count);
  EXPECT_TRUE(parameter.Set(std::string()));
  EXPECT_EQ(2, structure.count);
  EXPECT_EQ(0, value.count);
  EXPECT_TRUE(parameter.RemoveListenerChangeStructure(structure.delegate));
  EXPECT_TRUE(parameter.Set(std::string("Other")));
  EXPECT_EQ(2, structure.count);
}

TEST_F(CoordParameterTest, ClassCodeReadsTheCurrentCoordinateSystem) {
  ASSERT_TRUE(parameter.Set(std::string("Coord")));
  std::string rewritten = Rewritten();
  EXPECT_NE(std::string::npos, rewritten.find("return (Coord+uvw);")) << rewritten;

  ASSERT_TRUE(parameter.Set(std::string()));
  rewritten = Rewritten();
  EXPECT_NE(std::string::npos, rewritten.find("return (+uvw);")) << rewritten;
}

// The record starts out holding nothing because the parameter has no name yet. Later calls of Set
// reach it through the parameter: A is acquired, B takes its place, the empty name gives B up, and
// A is acquired again before Shutdown releases it. That makes two acquisitions of A and one of B,
// with as many releases.
TEST_F(CoordParameterTest, RecordFollowsTheNameWithOneAttributeAtATime) {
  std::unique_ptr<ReferenceParameterCoord> record(NewRecord());
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(&parameter, record->GetParameter());
  EXPECT_EQ(&graph, record->GetGraph());
  EXPECT_FALSE(record->IsComplete());
  EXPECT_TRUE(graph.attributes.empty());

  ASSERT_TRUE(parameter.Set(std::string("A")));
  EXPECT_TRUE(record->IsComplete());
  // This has to stop the test on failure: indexing the map below would otherwise insert a default
  // entry for A.
  ASSERT_EQ(1u, graph.attributes.count("A"));
  EXPECT_EQ(kType_Vec3, graph.attributes["A"].type);
  EXPECT_EQ(kTransformation_Normal, graph.attributes["A"].transformation);

  ASSERT_TRUE(parameter.Set(std::string("B")));
  EXPECT_TRUE(record->IsComplete());
  EXPECT_EQ((std::vector<std::string>{"B"}), [&] {
    std::vector<std::string> names;
    for (const auto& entry : graph.attributes) names.push_back(entry.first);
    return names;
  }());

  ASSERT_TRUE(parameter.Set(std::string()));
  EXPECT_FALSE(record->IsComplete());
  EXPECT_TRUE(graph.attributes.empty());

  ASSERT_TRUE(parameter.Set(std::string("A")));
  // Shutdown already releases A and drops the parameter, so the destructor that follows must not
  // release it a second time.
  record->Shutdown();
  EXPECT_FALSE(record->IsComplete());
  EXPECT_EQ(nullptr, record->GetParameter());
  record.reset();
  EXPECT_EQ((std::map<std::string, int>{{"A", 2}, {"B", 1}}), graph.acquired);
  EXPECT_EQ(graph.acquired, graph.released);
  EXPECT_TRUE(graph.attributes.empty());
  // The parameter no longer calls the destroyed record.
  EXPECT_TRUE(parameter.Set(std::string("C")));
  EXPECT_TRUE(graph.acquired.count("C") == 0);
}

// A record made after the name is set acquires at once, without waiting for a change. It is held
// by a raw pointer because DestroyReference takes it over; a unique_ptr would delete it again.
TEST_F(CoordParameterTest, RecordTakesTheNameSetBeforeItAndGivesItBackWhenDestroyed) {
  ASSERT_TRUE(parameter.Set(std::string("Coord")));
  ReferenceParameterCoord* record = NewRecord();
  ASSERT_NE(nullptr, record);
  EXPECT_TRUE(record->IsComplete());
  EXPECT_EQ(1, graph.acquired["Coord"]);
  EventCounter<IReferenceParameter> value;
  EXPECT_TRUE(record->AddListenerChangeValue(value.delegate));
  EXPECT_TRUE(record->Apply(nullptr, nullptr));
  EXPECT_EQ(nullptr, record->AcquireLocal(nullptr));
  EXPECT_TRUE(parameter.DestroyReference(record));
  EXPECT_EQ(1, graph.released["Coord"]);
  EXPECT_EQ(0, value.count);
  EXPECT_TRUE(parameter.DestroyReference(nullptr));
}

// A refusal can come at two moments. During creation it yields no record, as does a null graph. On
// a live record Set returns false: A has been released by then and B was not acquired, so the
// record holds nothing and its destructor has nothing to give back.
TEST_F(CoordParameterTest, ARefusedAttributeLeavesTheRecordIncompleteAndUnmade) {
  ASSERT_TRUE(parameter.Set(std::string("A")));
  graph.attributeAnswer = false;
  EXPECT_EQ(nullptr, parameter.CreateReference(&graph));
  EXPECT_EQ(nullptr, parameter.CreateReference(nullptr));

  graph.attributeAnswer = true;
  std::unique_ptr<ReferenceParameterCoord> record(NewRecord());
  ASSERT_NE(nullptr, record);
  graph.attributeAnswer = false;
  EXPECT_FALSE(parameter.Set(std::string("B")));
  EXPECT_FALSE(record->IsComplete());
  record.reset();
  // A was released once when the name changed; B was never held.
  EXPECT_EQ((std::map<std::string, int>{{"A", 1}}), graph.released);
}

// A wrapper that supplies only the two text forms every wrapper must.
class PlainWrapper : public IParameterWrapper {
 public:
  using IParameterWrapper::IParameterWrapper;
  bool GetAsString(std::string& text, int index) const override { return _pParameter->GetAsString(text, index); }
  bool GetAsString(std::string& text) const override { return _pParameter->GetAsString(text); }
};

// A graph over a wrapped input keys its kept text as it would the input's.
TEST_F(CoordParameterTest, AWrapperWritesTheWrappedParametersCodeKey) {
  ASSERT_TRUE(parameter.Set(std::string("Coord")));
  GraphTextKey own;
  ASSERT_TRUE(parameter.AddCodeKey(own));
  PlainWrapper wrapper(&parameter);
  GraphTextKey wrapped;
  // PlainWrapper doesn't override AddCodeKey, so this runs the inherited one; the two keys are
  // compared through their text.
  EXPECT_TRUE(wrapper.AddCodeKey(wrapped));
  EXPECT_EQ(own.GetText(), wrapped.GetText());
}

}  // namespace
