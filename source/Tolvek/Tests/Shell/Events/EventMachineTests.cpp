// The event machine's fan-out: every event reaches every receiver in
// registration order; receivers added or removed inside a dispatch; the
// switch; the lifetime registration of CTolvekEventSink.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/NamedTestCommand.h"
#include "Base/TolvekEventMachine.h"
#include "Shell/TolvekPlugIn.h"

namespace {

using Log = std::vector<std::string>;

// Writes "<name>:<event>" for the events a dispatch test sends, and runs an
// action (once) when it receives one.
class Receiver : public CTolvekEventSinkBase {
 public:
  // The receivers of a test share one log by reference, so it shows the order of calls across
  // receivers and not just within one.
  Receiver(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
  void OnRestartRequested() override { Heard("restart"); }
  void OnEndFrame() override { Heard("endframe"); }
  std::function<void()> action;

 private:
  void Heard(const char* event) {
    // The entry is written before the action runs, so whatever a nested dispatch logs comes after
    // it.
    m_log.push_back(m_name + ":" + event);
    // The exchange empties the member before the call. If the action dispatches an event that
    // reaches this receiver again, it finds no action and cannot recurse.
    if (action) std::exchange(action, nullptr)();
  }
  std::string m_name;
  Log& m_log;
};

// One way to set the machine up, with the exact log of two events sent one after the other. Two
// are needed because a change made inside the first event may only show its full effect in the
// second.
struct DispatchCase {
  const char* name;
  // Sets the machine and its receivers up (a, b and c exist; only those the
  // case adds are registered) and may give them actions.
  std::function<void(CTolvekEventMachine&, Receiver& a, Receiver& b, Receiver& c)> arrange;
  Log heardFirst;   // by the first event (restart)
  Log heardSecond;  // by the second event (end of frame)
  // Counted after both events, so entries of removed receivers must be gone by then and do not
  // count.
  size_t sinksAfter;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, CallsReceiversInOrderAndCompacts) {
  Log log;
  CTolvekEventMachine machine;
  Receiver a("a", log), b("b", log), c("c", log);
  GetParam().arrange(machine, a, b, c);
  // Actions given by the case run inside this first event. They are used up by then, so the second
  // event shows the plain state they leave behind.
  machine.OnRestartRequested();
  EXPECT_EQ(log, GetParam().heardFirst);
  // A receiver removed during the dispatch may leave a null entry while the loop runs, but none
  // may be left once the outermost dispatch has returned.
  for (CTolvekEventSinkBase* sink : machine.Sinks()) EXPECT_NE(sink, nullptr);
  log.clear();
  machine.OnEndFrame();
  EXPECT_EQ(log, GetParam().heardSecond);
  EXPECT_EQ(machine.Sinks().Count(), static_cast<int>(GetParam().sinksAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    ::testing::Values(
        DispatchCase{"NoReceivers", [](CTolvekEventMachine&, Receiver&, Receiver&, Receiver&) {}, {}, {}, 0},
        DispatchCase{"RegistrationOrder",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver& b, Receiver& c) {
                       // The order c, a, b differs from both the names and the order of
                       // declaration, so a machine that sorted its receivers would fail.
                       m.AddSink(&c), m.AddSink(&a), m.AddSink(&b);
                     },
                     {"c:restart", "a:restart", "b:restart"},
                     {"c:endframe", "a:endframe", "b:endframe"},
                     3},
        DispatchCase{"AddedTwiceHeardOnce",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver&, Receiver&) { m.AddSink(&a), m.AddSink(&a); },
                     {"a:restart"},
                     {"a:endframe"},
                     1},
        DispatchCase{"RemovedBeforeKeepsTheOrderOfTheRest",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver& b, Receiver& c) {
                       // The second removal of b finds nothing to remove, and must neither fail
                       // nor take out one of the others.
                       m.AddSink(&a), m.AddSink(&b), m.AddSink(&c), m.RemoveSink(&b), m.RemoveSink(&b);
                     },
                     {"a:restart", "c:restart"},
                     {"a:endframe", "c:endframe"},
                     2},
        DispatchCase{"RemovesItselfInsideItsEvent",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver& b, Receiver&) {
                       m.AddSink(&a), m.AddSink(&b);
                       // The receiver leaves while its own call is still running. If the list
                       // closed up at once, b would move into a's place and the loop would step
                       // past it, but b:restart is expected.
                       a.action = [&m, &a] { m.RemoveSink(&a); };
                     },
                     {"a:restart", "b:restart"},
                     {"b:endframe"},
                     1},
        DispatchCase{"RemovesALaterOneInsideItsEvent",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver& b, Receiver& c) {
                       m.AddSink(&a), m.AddSink(&b), m.AddSink(&c);
                       // b is taken out before its turn comes, so it misses even the event already
                       // under way, while c behind it is still called.
                       a.action = [&m, &b] { m.RemoveSink(&b); };
                     },
                     {"a:restart", "c:restart"},
                     {"a:endframe", "c:endframe"},
                     2},
        DispatchCase{"RemovesItselfAndDispatchesAnotherEventInsideItsEvent",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver& b, Receiver& c) {
                       m.AddSink(&a), m.AddSink(&b), m.AddSink(&c);
                       // The nested end of frame runs to its end inside a's call, so b and c hear
                       // it before they hear the restart. Compacting must wait for the outer
                       // dispatch: if the nested one dropped a's empty slot, b would move from
                       // index 1 to 0 and the outer loop, going on at 1, would skip it.
                       a.action = [&m, &a] {
                         m.RemoveSink(&a);
                         m.OnEndFrame();
                       };
                     },
                     {"a:restart", "b:endframe", "c:endframe", "b:restart", "c:restart"},
                     {"b:endframe", "c:endframe"},
                     2},
        DispatchCase{"AddedInsideAnEventHearsIt",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver&, Receiver& c) {
                       m.AddSink(&a);
                       // The list grows while it is being walked. c hears the same restart, so the
                       // loop must not stop at the count it started with.
                       a.action = [&m, &c] { m.AddSink(&c); };
                     },
                     {"a:restart", "c:restart"},
                     {"a:endframe", "c:endframe"},
                     2},
        DispatchCase{"DisabledCallsNobodyButCompacts",
                     [](CTolvekEventMachine& m, Receiver& a, Receiver& b, Receiver&) {
                       // a is removed before the machine is switched off. Neither event reaches b,
                       // yet the count drops to 1, so a dispatch tidies the list even when it
                       // calls nobody.
                       m.AddSink(&a), m.AddSink(&b), m.RemoveSink(&a), m.Enable(false);
                     },
                     {},
                     {},
                     1}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// Records the name of every event it receives.
class AllEvents : public CTolvekEventSinkBase {
 public:
  // One entry for each call, in order of arrival. Where an argument is easy to turn into text it
  // is appended, so a wrong or swapped argument shows up as well as a wrong event.
  Log heard;
  void OnObjectAdded(CUlvaneDoc&, CUlvaneObject&) override { heard.push_back("ObjectAdded"); }
  void OnObjectDeleted(CUlvaneDoc&, CUlvaneObject&) override { heard.push_back("ObjectDeleted"); }
  void OnObjectModified(CUlvaneDoc&, CUlvaneObject&) override { heard.push_back("ObjectModified"); }
  void OnLightAdded(CUlvaneDoc&, const CUlvaneLight&, bool fromObject) override {
    // The digit tells where the light notice came from, 1 for the object and 0 otherwise.
    heard.push_back(std::string("LightAdded") + (fromObject ? "1" : "0"));
  }
  void OnLightDeleted(CUlvaneDoc&, const CUlvaneLight&, bool fromObject) override {
    heard.push_back(std::string("LightDeleted") + (fromObject ? "1" : "0"));
  }
  void OnLightModified(CUlvaneDoc&, const CUlvaneLight&) override { heard.push_back("LightModified"); }
  void OnSunChanged(CUlvaneDoc&) override { heard.push_back("SunChanged"); }
  void OnMaterialsChanged(CUlvaneDoc&, CTolvekMaterialIndexMap& changed) override {
    // The number of entries in the map is appended, not the indices it holds.
    heard.push_back("MaterialsChanged" + std::to_string(changed.GetCount()));
  }
  void OnTextureMappingModified(const KV_TextureMapping&) override { heard.push_back("TextureMappingModified"); }
  void OnGroundPlaneChanged(CUlvaneDoc&, const CUlMpxGroundPlane&) override { heard.push_back("GroundPlaneChanged"); }
  void OnEnvironmentChanged(CUlvaneDoc&, const KV_UUID& id) override {
    heard.push_back("EnvironmentChanged" + KV_UuidToString(id));
  }
  void OnObjectAttributesChanged(CUlvaneDoc&, CUlvaneObject&, const CUlvaneObjectAttributes&) override {
    heard.push_back("ObjectAttributesChanged");
  }
  void OnInstanceDefinitionModified(CUlvaneDoc&, const CUlvaneInstanceDefinition*, const KV_InstanceDefinition* old) override {
    // The suffix appears only when the old definition arrives as a non-null pointer.
    heard.push_back(std::string("InstanceDefinitionModified") + (old ? "old" : ""));
  }
  void OnInstanceDefinitionDeleted(CUlvaneDoc&, const CUlvaneInstanceDefinition*) override {
    heard.push_back("InstanceDefinitionDeleted");
  }
  void OnRestartRequested() override { heard.push_back("RestartRequested"); }
  void OnEndFrame() override { heard.push_back("EndFrame"); }
  void OnCommandEnded(const CUlvaneCommand&) override { heard.push_back("CommandEnded"); }
  void OnContentChanged(const CUlMpxContent&, int context) override {
    heard.push_back("ContentChanged" + std::to_string(context));
  }
  // A null command is a valid argument here and gets a name of its own, so the test can tell that
  // null was passed through.
  void OnUndo(const CUlvaneCommand* command) override { heard.push_back(command ? "Undo" : "UndoNull"); }
  void OnPalvio2DocumentChanged() override { heard.push_back("Palvio2DocumentChanged"); }
  void OnPalvio2ViewChanged(const KV_Viewport*) override { heard.push_back("Palvio2ViewChanged"); }
  void OnPalvio2LightDomeChanged(const CUlvaneObject&) override { heard.push_back("Palvio2LightDomeChanged"); }
  // std::to_string writes six decimals, so 2.2 becomes 2.200000. The expected list makes its text
  // with the same call.
  void OnLinearWorkflowChanged(double gamma) override { heard.push_back("LinearWorkflowChanged" + std::to_string(gamma)); }
  void OnSkylightChanged() override { heard.push_back("SkylightChanged"); }
};

// (The change of the document's settings is left out: its settings object
// comes with the document data.)
TEST(EventMachine, EveryEventReachesItsOwnOperationWithItsArguments) {
  // This machine stands alone, without a plug-in, so nothing but the calls below can add to the
  // log.
  CTolvekEventMachine machine;
  AllEvents sink;
  machine.AddSink(&sink);
  CUlvaneDoc& doc = *UlvaneApp().NewDocument();
  CUlvaneMeshObject object;
  CUlvaneLight light;
  CUlvaneObjectAttributes attributes;
  CUlvaneInstanceDefinition definition;
  KV_InstanceDefinition oldDefinition;
  KV_TextureMapping mapping;
  CUlMpxGroundPlane groundPlane(nullptr);
  CTolvekMaterialIndexMap materials;
  // Two different indices, so the map holds two entries and the log must read MaterialsChanged2.
  materials.SetAt(3, 1);
  materials.SetAt(7, 1);
  CUlMpxBasicMaterial content;
  NamedTestCommand command(L"TestEventMachineCommand");
  KV_Viewport viewport;
  const KV_UUID environment = KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000020");

  machine.OnObjectModified(doc, object);
  machine.OnObjectAdded(doc, object);
  machine.OnObjectDeleted(doc, object);
  // The flag is true here and false in the next call, so an event that passed on a fixed value
  // would fail in one of them.
  machine.OnLightAdded(doc, light, true);
  machine.OnLightDeleted(doc, light, false);
  machine.OnLightModified(doc, light);
  machine.OnSunChanged(doc);
  machine.OnMaterialsChanged(doc, materials);
  machine.OnTextureMappingModified(mapping);
  machine.OnInstanceDefinitionModified(doc, &definition, &oldDefinition);
  machine.OnInstanceDefinitionDeleted(doc, &definition);
  machine.OnRestartRequested();
  machine.OnGroundPlaneChanged(doc, groundPlane);
  machine.OnEnvironmentChanged(doc, environment);
  machine.OnObjectAttributesChanged(doc, object, attributes);
  machine.OnCommandEnded(command);
  machine.OnContentChanged(content, 2);
  machine.OnEndFrame();
  machine.OnUndo(nullptr);
  machine.OnPalvio2DocumentChanged();
  machine.OnPalvio2ViewChanged(&viewport);
  machine.OnPalvio2LightDomeChanged(object);
  machine.OnLinearWorkflowChanged(2.2);
  machine.OnSkylightChanged();

  // The entries stand in the order of the calls above, so a new event needs its call and its entry
  // at the same position. Comparing the whole log finds an event sent to the wrong operation, sent
  // twice or not sent at all.
  const Log expected = {"ObjectModified", "ObjectAdded", "ObjectDeleted", "LightAdded1", "LightDeleted0", "LightModified",
                        "SunChanged", "MaterialsChanged2", "TextureMappingModified", "InstanceDefinitionModifiedold",
                        "InstanceDefinitionDeleted", "RestartRequested", "GroundPlaneChanged",
                        "EnvironmentChanged0A0B0C0D-0000-4000-8000-000000000020", "ObjectAttributesChanged", "CommandEnded",
                        "ContentChanged2", "EndFrame", "UndoNull", "Palvio2DocumentChanged",
                        "Palvio2ViewChanged", "Palvio2LightDomeChanged", "LinearWorkflowChanged" + std::to_string(2.2),
                        "SkylightChanged"};
  EXPECT_EQ(sink.heard, expected);
  // The document came from the application object, which outlives this test, so it is reset here
  // to keep the document from later tests.
  UlvaneApp().Reset();
}

// It never calls AddSink: the base class enters it in the machine when it is created and takes it
// out when it is destroyed.
class Registered : public CTolvekEventSink {
 public:
  int restarts = 0;
  void OnRestartRequested() override { ++restarts; }
};

TEST(EventSink, IsRegisteredWithThePlugInsMachineForItsLifetime) {
  // The plug-in has to exist before the sink is created, because the sink finds its machine
  // through the current plug-in.
  CTolvekPlugIn plugIn;
  ASSERT_EQ(TolvekPlugIn(), &plugIn);
  CTolvekEventMachine* machine = plugIn.EventMachine();
  ASSERT_TRUE(machine->IsEnabled());
  EXPECT_EQ(plugIn.EventMachine(), machine);  // made once
  // Held by pointer so that the test can end the sink's life while the machine is still there to
  // be examined.
  auto sink = std::make_unique<Registered>();
  machine->OnRestartRequested();
  EXPECT_EQ(sink->restarts, 1);
  sink.reset();
  EXPECT_EQ(machine->Sinks().Count(), 1);  // a null entry until the next event
  // This dispatch has to step over the null entry without calling it, and then drop it, which
  // takes the count from 1 to 0.
  machine->OnRestartRequested();
  EXPECT_EQ(machine->Sinks().Count(), 0);
}

}  // namespace
