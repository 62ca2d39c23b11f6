// A graph's state around compiles: counted attributes and outputs with
// their listeners, structure changes told once per run, value uploads
// relayed only while compiled, applies, and everything given back at
// shutdown.

#include <Orvex/Effects/IReferenceGraph.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/Result.h>

#include <string>
#include <vector>

#include "../Parameters/EffectsFixture.h"
#include "GraphFixture.h"
#include "Support/KnownUniformsProgram.h"
#include "Support/RecordingPrimitive.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

using Lines = std::vector<std::string>;

// Counts what a graph tells its listeners; each answer can be set.
struct GraphEvents {
  // Attribute names in the order they were told, so a repeated or missing call shows up as well as
  // a wrong name.
  std::vector<std::string> added, removed;
  int structures = 0, compiles = 0, deletes = 0, drops = 0;
  std::vector<IGraph::DelegateApply> updates;
  // The answer given for a real upload only; a drop is answered with true whatever this holds.
  bool valueAnswer = true;
  bool graphAliveAtDelete = false;

  // push_back returns nothing, so the comma operator supplies the listener's answer. The handlers
  // below use the same form.
  bool OnAdd(IGraph::Attribute a) { return added.push_back(a.name), true; }
  bool OnRemove(IGraph::Attribute a) { return removed.push_back(a.name), true; }
  bool OnStructure(IGraph*) { return ++structures, true; }
  bool OnCompile(IGraph*) { return ++compiles, true; }
  bool OnDelete(IGraph* graph) {
    // Asks the graph for its root during the call itself, which shows whether listeners are told
    // before the graph lets go of its shader.
    graphAliveAtDelete = graph->GetShader() != nullptr;
    return ++deletes, true;
  }
  bool OnValue(IGraph*, IGraph::DelegateApply& update) {
    // An empty delegate is no upload but the word to drop the queued ones, so it is counted and
    // not stored.
    if (!update) return ++drops, true;
    updates.push_back(update);
    return valueAnswer;
  }

  // The listeners are bound to this object's address, so it must not be copied or moved once
  // Listen has been called.
  IGraph::ListenerAttribute add{this, &GraphEvents::OnAdd};
  IGraph::ListenerAttribute remove{this, &GraphEvents::OnRemove};
  IGraph::Listener structure{this, &GraphEvents::OnStructure};
  IGraph::Listener compile{this, &GraphEvents::OnCompile};
  IGraph::Listener destroy{this, &GraphEvents::OnDelete};
  IGraph::ListenerChangeValue value{this, &GraphEvents::OnValue};

  void Listen(IGraph* graph) {
    graph->AddListenerAddAttribute(add);
    graph->AddListenerRemoveAttribute(remove);
    graph->AddListenerChangeStructure(structure);
    graph->AddListenerCompile(compile);
    graph->AddListenerDelete(destroy);
    graph->AddListenerChangeValue(value);
  }
};

// Apply delegates that record their order and answer as told.
struct Applier {
  // May be null as long as the delegate is only passed on and never run.
  std::vector<int>* order;
  int id;
  bool answer;
  // The id is recorded before answering, so a failing delegate appears in the order too.
  bool Apply(IQVPrimitive*, IQVProgram*) { return order->push_back(id), answer; }
};

}  // namespace

class GraphState : public GraphFixture {
 protected:
  void SetUp() override {
    GraphFixture::SetUp();
    // The events are attached after the graph is initialised, so what happens while the root
    // enters, such as acquiring its class's output, is not counted. A graph made later in a test
    // is not heard by them.
    ASSERT_TRUE(MakeGraph());
    events.Listen(graph.get());
  }
  // Adds the compile log to the failure message and returns the outcome, so that callers can stop
  // with ASSERT_TRUE.
  bool Compile() {
    Result result;
    const bool compiled = graph->Compile(&result);
    EXPECT_TRUE(compiled) << result.ToString();
    return compiled;
  }
  GraphEvents events;
};

TEST_F(GraphState, AttributesAreCountedByName) {
  ASSERT_TRUE(Compile());
  // Releasing what was never acquired changes nothing.
  EXPECT_TRUE(graph->ReleaseAttribute("uv"));
  EXPECT_TRUE(graph->IsCompiled());

  EXPECT_TRUE(graph->AcquireAttribute(kType_Vec2, "uv", kTransformation_Coord));
  EXPECT_FALSE(graph->IsCompiled());
  ASSERT_TRUE(Compile());
  // The transformation differs from the first acquisition and is still accepted; only another type
  // is refused below. The name is now held twice.
  EXPECT_TRUE(graph->AcquireAttribute(kType_Vec2, "uv", kTransformation_Normal));
  EXPECT_TRUE(graph->IsCompiled()) << "a second acquisition changes no code";
  console.Clear();
  EXPECT_FALSE(graph->AcquireAttribute(kType_Vec3, "uv", kTransformation_Coord));
  EXPECT_EQ(console.Lines(IConsole::kDebug), Lines{"Graph::AcquireAttribute Type Collision\n"});
  // The count is of names, not acquisitions: "uv" is held twice here and counts once.
  EXPECT_EQ(graph->GetCountAttributes(), 1);
  EXPECT_EQ(events.added, Lines{"uv"});

  // Goes from two holds to one. The attribute stays and no removal is told, yet the compile is
  // given up; only the second release reaches zero and tells the listener.
  EXPECT_TRUE(graph->ReleaseAttribute("uv"));
  EXPECT_FALSE(graph->IsCompiled());
  EXPECT_EQ(graph->GetCountAttributes(), 1);
  EXPECT_TRUE(events.removed.empty());
  EXPECT_TRUE(graph->ReleaseAttribute("uv"));
  EXPECT_EQ(graph->GetCountAttributes(), 0);
  EXPECT_EQ(events.removed, Lines{"uv"});
  EXPECT_EQ(events.structures, 0) << "attribute changes never tell the structure listeners";
}

TEST_F(GraphState, AttributesAreVisitedInNameOrder) {
  // Acquired in reverse, so that name order cannot be mistaken for the order of acquisition.
  graph->AcquireAttribute(kType_Vec3, "b", kTransformation_Coord);
  graph->AcquireAttribute(kType_Vec2, "a", kTransformation_Coord);
  Lines names;
  struct Visit {
    Lines* names;
    bool answer;
    bool On(IGraph::Attribute a) { return names->push_back(a.name), answer; }
  } all{&names, true}, none{&names, false};
  IGraph::ListenerAttribute visitAll(&all, &Visit::On), visitNone(&none, &Visit::On);
  EXPECT_TRUE(graph->VisitAttributes(visitAll));
  EXPECT_FALSE(graph->VisitAttributes(visitNone));
  // Both visitors append to one list. The second answers false at "a" and is still called for "b",
  // which gives the second pair; its refusal shows only in the visit's result.
  EXPECT_EQ(names, (Lines{"a", "b", "a", "b"})) << "a visit does not stop early";
}

TEST_F(GraphState, OutputsAreCountedHereAndInTheManagerAndAlwaysTellTheStructureListeners) {
  // The root's class acquired its output when it entered the graph.
  EXPECT_EQ(graph->GetCountOutputs(), 1);
  EXPECT_TRUE(manager.HasOutput("o_color"));
  EXPECT_TRUE(graph->AcquireOutput(kType_Vec4, "o_extra"));
  EXPECT_EQ(events.structures, 1) << "told although never compiled";
  EXPECT_TRUE(manager.HasOutput("o_extra"));
  EXPECT_EQ(graph->GetCountOutputs(), 2);
  EXPECT_FALSE(graph->AcquireOutput(kType_Float, "o_extra")) << "type collision";
  // Neither the refused acquisition above nor this compile tells the structure listeners: the 2
  // expected below is one for acquiring "o_extra" and one for releasing it.
  ASSERT_TRUE(Compile());
  EXPECT_TRUE(graph->ReleaseOutput("o_extra"));
  EXPECT_FALSE(graph->IsCompiled());
  EXPECT_FALSE(manager.HasOutput("o_extra"));
  EXPECT_TRUE(graph->GetOutputsUsed().empty()) << "forgotten with the compile";
  EXPECT_EQ(events.structures, 2);
  // A name the graph does not hold leaves the manager's count alone.
  EXPECT_TRUE(manager.AcquireOutput(kType_Vec4, "o_extra"));
  // The manager holds the name once, from the direct call above. Had the graph passed this release
  // on, that count would reach zero and HasOutput would answer false.
  EXPECT_FALSE(graph->ReleaseOutput("o_extra"));
  EXPECT_TRUE(manager.HasOutput("o_extra"));
  EXPECT_TRUE(manager.ReleaseOutput("o_extra"));
}

TEST_F(GraphState, ARunOfStructureChangesIsToldOnceUntilTheNextCompile) {
  Shader* other = Create("Lamp");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<IShader*>(other)));
  EXPECT_EQ(events.structures, 0) << "not compiled: nobody is told";
  ASSERT_TRUE(Compile());
  EXPECT_EQ(events.compiles, 1);
  // This change ends the compiled state and is told. The next one finds the graph already
  // uncompiled and stays silent, so two changes give one event.
  ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<IShader*>(lamp)));
  ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<IShader*>(other)));
  EXPECT_EQ(events.structures, 1);
  EXPECT_FALSE(graph->IsCompiled());
  ASSERT_TRUE(Compile());
  ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<IShader*>(lamp)));
  EXPECT_EQ(events.structures, 2);
}

TEST_F(GraphState, ValueUploadsAreRelayedOnlyWhileCompiled) {
  Applier applier{nullptr, 1, true};
  IGraph::DelegateApply upload(&applier, &Applier::Apply);
  // Answers true although nothing was relayed: without a compile, skipping the upload is no
  // failure.
  EXPECT_TRUE(graph->AddDelegateUpdate(upload));
  EXPECT_TRUE(events.updates.empty());
  ASSERT_TRUE(Compile());
  EXPECT_TRUE(graph->AddDelegateUpdate(upload));
  ASSERT_EQ(events.updates.size(), 1u);
  EXPECT_TRUE(events.updates[0] == upload);
  // The listener's refusal becomes the result of AddDelegateUpdate. The handler stores the upload
  // before answering, so the list is cleared before the tint is tried.
  events.valueAnswer = false;
  EXPECT_FALSE(graph->AddDelegateUpdate(upload));
  // A tint set on the compiled graph arrives as an upload of its record.
  events.valueAnswer = true;
  events.updates.clear();
  ASSERT_TRUE(lamp->SetParameter(nullptr, "tint", Vector3f(0.0f, 1.0f, 0.0f)));
  EXPECT_EQ(events.updates.size(), 1u);
}

TEST_F(GraphState, ApplyRunsTheDelegatesUntilOneFails) {
  std::vector<int> order;
  Applier passing{&order, 1, true}, failing{&order, 2, false};
  IGraph::DelegateApply a(&passing, &Applier::Apply), b(&failing, &Applier::Apply);
  RecordingPrimitive primitive;
  KnownUniformsProgram program;
  // A graph with only these delegates: the records' need a linked program.
  Graph bare;
  bare.AddDelegateApply(a);
  EXPECT_TRUE(bare.Apply(&primitive, &program, nullptr));
  EXPECT_EQ(order, std::vector<int>{1});
  bare.AddDelegateApply(b);
  order.clear();
  EXPECT_FALSE(bare.Apply(&primitive, &program, nullptr));
  ASSERT_FALSE(order.empty());
  // Only the last id is checked, so the test does not fix the order of the delegates: both {1, 2}
  // and {2} would pass.
  EXPECT_EQ(order.back(), 2) << "nothing runs after the first failure";
  EXPECT_FALSE(bare.Apply(nullptr, &program, nullptr)) << "no primitive";
}

TEST_F(GraphState, ShutdownTellsFirstAndGivesEverythingBack) {
  ASSERT_TRUE(Compile());
  PrototypeShader* rootClass = Prototype("Root");
  PrototypeShader* lampClass = Prototype("Lamp");
  // Each class is counted twice for this graph while it is in use, and shutdown must bring both
  // counts to zero.
  EXPECT_EQ(rootClass->GetCountReference(graph.get()), 2u);
  EXPECT_EQ(lampClass->GetCountReference(graph.get()), 2u);
  EXPECT_NE(root->GetReference(graph.get()), nullptr);
  graph->Shutdown();
  EXPECT_EQ(events.deletes, 1);
  EXPECT_TRUE(events.graphAliveAtDelete);
  EXPECT_EQ(events.drops, 1) << "queued uploads of the graph are dropped";
  EXPECT_EQ(rootClass->GetCountReference(graph.get()), 0u);
  EXPECT_EQ(lampClass->GetCountReference(graph.get()), 0u);
  EXPECT_EQ(root->GetReference(graph.get()), nullptr);
  EXPECT_EQ(lamp->GetReference(graph.get()), nullptr);
  EXPECT_EQ(graph->GetShader(), nullptr);
  EXPECT_EQ(graph->GetQVShader(), nullptr);
  EXPECT_FALSE(graph->IsCompiled());
  EXPECT_FALSE(graph->IsComplete());
  EXPECT_FALSE(graph->Compile(nullptr));
  // With its key given back, the graph's name ends in the zero key, while the name itself is kept.
  EXPECT_EQ(graph->GetNameMangled(), "Root_k0");
  // Nothing is told twice.
  graph->Shutdown();
  EXPECT_EQ(events.deletes, 1);
}

TEST_F(GraphState, AClassRecordHeldFromOutsideDoesNotOutliveTheGraph) {
  PrototypeShader* lampClass = Prototype("Lamp");
  // An extra hold that the test never releases: it raises the count from two to three, and the
  // graph must clear it by itself when it goes.
  ASSERT_NE(lampClass->AcquireReference(graph.get()), nullptr);
  EXPECT_EQ(lampClass->GetCountReference(graph.get()), 3u);
  console.Clear();
  // Destroying the graph without an explicit Shutdown still runs the shutdown steps, as the Debug
  // line shows.
  graph.reset();
  EXPECT_EQ(console.Lines(IConsole::kDebug), Lines{"Graph::Shutdown ReferencePrototypeShader Remaining\n"});
  EXPECT_EQ(lampClass->GetCountReference(graph.get()), 0u);
}

TEST_F(GraphState, AGraphNeverInitialisedShutsDownQuietly) {
  Graph bare;
  GraphEvents quiet;
  quiet.Listen(&bare);
  bare.Shutdown();
  EXPECT_EQ(quiet.deletes, 1);
  EXPECT_FALSE(bare.IsComplete());
  EXPECT_FALSE(bare.Compile(nullptr));
  console.Clear();
  // A record the graph does not hold is refused with a Debug line and false. The two calls use
  // different messages, expected below in the order of the calls.
  EXPECT_FALSE(bare.RemoveReferencePrototypeShader(nullptr));
  EXPECT_FALSE(bare.RemoveReferencePrototypeInterface(nullptr));
  EXPECT_EQ(console.Lines(IConsole::kDebug),
            (Lines{"Graph::RemoveReferencePrototypeShader PrototypeShader Not Found\n",
                   "Graph::RemoveReferencePrototypeInterface IPrototypeInterface Not Found\n"}));
}

TEST_F(GraphState, ARootThatCannotEnterAGraphFailsInit) {
  // Catches the assertion that the null root raises, so the test can compare its expression and
  // file name.
  AssertRecorder asserts;
  Graph refused;
  EXPECT_FALSE(refused.Init(&manager, IQVShader::kType_Ray, nullptr, "Null"));
  EXPECT_EQ(asserts.expressions, Lines{"pShader != NULL"});
  EXPECT_EQ(asserts.files, Lines{"Graph"});
  EXPECT_EQ(refused.GetNameMangled(), "Null_k0") << "the key went back";
}

TEST_F(GraphState, ARootDestroyedFirstLeavesTheGraphIncomplete) {
  ASSERT_TRUE(Compile());
  manager.DestroyShader(root);
  // The fixture's pointer would otherwise dangle after the shader is destroyed.
  root = nullptr;
  // Once for the root going, once for its class's output given back.
  EXPECT_EQ(events.structures, 2);
  EXPECT_EQ(graph->GetShader(), nullptr);
  EXPECT_EQ(graph->GetReferenceShader(), nullptr);
  EXPECT_FALSE(graph->IsComplete());
  EXPECT_FALSE(graph->Compile(nullptr));
  // The lamp itself still exists; only the graph's records of its class are gone, because the
  // graph reached it through the root.
  EXPECT_EQ(Prototype("Lamp")->GetCountReference(graph.get()), 0u) << "the records below went with the root";
  graph.reset();
  EXPECT_EQ(events.deletes, 1);
}

TEST_F(GraphState, AReferenceGraphRelaysTheGraphsEventsUntilTheGraphGoes) {
  struct Relayed {
    int compiles = 0, structures = 0, values = 0, drops = 0;
    bool OnCompile(IReferenceGraph*) { return ++compiles, true; }
    bool OnStructure(IReferenceGraph*) { return ++structures, true; }
    bool OnValue(IReferenceGraph*, IReferenceGraph::DelegateApply& update) {
      // The conditional is evaluated first and the comma then yields true, so exactly one counter
      // moves per call and the answer is the same for both.
      return update ? ++values : ++drops, true;
    }
  } relayed;
  // These are attached to the reference graph and not to the graph, so the counters move only when
  // the reference passes an event on.
  IReferenceGraph::Listener compile(&relayed, &Relayed::OnCompile), structure(&relayed, &Relayed::OnStructure);
  IReferenceGraph::ListenerChangeValue value(&relayed, &Relayed::OnValue);
  IReferenceGraph* reference = graph->CreateReference(nullptr);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetGraph(), graph.get());
  reference->AddListenerCompile(compile);
  reference->AddListenerChangeStructure(structure);
  reference->AddListenerChangeValue(value);
  ASSERT_TRUE(Compile());
  // Must come before the light is replaced: that change ends the compiled state, and uploads are
  // relayed only while compiled.
  ASSERT_TRUE(lamp->SetParameter(nullptr, "tint", Vector3f(0.0f, 1.0f, 0.0f)));
  Shader* other = Create("Lamp");
  ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<IShader*>(other)));
  EXPECT_EQ(relayed.compiles, 1);
  EXPECT_EQ(relayed.values, 1);
  EXPECT_EQ(relayed.structures, 1);
  graph.reset();
  EXPECT_EQ(relayed.drops, 1) << "the graph's uploads are dropped through its reference";

  // A reference graph destroyed by its graph stops relaying.
  ASSERT_TRUE(MakeGraph());
  // Belongs to a new graph but uses the same listener, so a compile relayed through it would raise
  // the count from the first graph.
  IReferenceGraph* second = graph->CreateReference(nullptr);
  second->AddListenerCompile(compile);
  EXPECT_TRUE(graph->DestroyReference(second));
  // Destroying it again answers false, as the graph no longer holds that reference.
  EXPECT_FALSE(graph->DestroyReference(second));
  ASSERT_TRUE(Compile());
  // Still the single compile of the first graph.
  EXPECT_EQ(relayed.compiles, 1);
}
