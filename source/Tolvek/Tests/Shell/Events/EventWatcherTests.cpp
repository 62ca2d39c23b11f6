// The host event watcher: host edits and notices as the receivers of scene
// events hear them. Replacements fold into one modification, transforms
// report after they finish, showing and hiding objects and layers, tables,
// commands that pause the rendering view, the render kit's notices, and what
// the watcher forgets when a document closes or it is switched on.

#include <functional>
#include <set>

#include "../Support/RecordingSink.h"
#include "Base/NamedTestCommand.h"
#include "Base/TolvekUuid.h"
#include "Shell/TolvekEventWatcher.h"
#include "Shell/TolvekPalvioClient.h"

namespace {

// Edits of a document with a quad "box", a lamp "lamp" and another quad
// "other"; the log is cleared after the set-up.
struct EditCase {
  // One edit made through the host's document, and the exact entries it must cause, in order. An
  // entry too many fails just like a missing one.
  const char* name;
  std::function<void(CUlvaneDoc&, CUlvaneObject& box, CUlvaneLight& lamp)> edit;
  EventLog heard;
};

class Edits : public WatcherTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, ReachTheReceiversAs) {
  CUlvaneObject* box = AddQuad("box");
  CUlvaneLight* lamp = AddLamp("lamp");
  // No case touches this quad, so an entry naming it would mean that an edit was reported for
  // objects it does not concern.
  AddQuad("other");
  // Adding the three objects has been logged too, and must not count as part of the edit.
  log.clear();
  GetParam().edit(*doc, *box, *lamp);
  EXPECT_EQ(log, GetParam().heard);
}

// Changes a copy of the attributes and leaves the object alone, so the host still has the old
// state to compare with when the copy is handed to ModifyObjectAttributes.
CUlvaneObjectAttributes With(const CUlvaneObject& o, const std::function<void(CUlvaneObjectAttributes&)>& change) {
  CUlvaneObjectAttributes a = o.Attributes();
  change(a);
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    HostEdits, Edits,
    ::testing::Values(
        EditCase{"AddedObject",
                 [](CUlvaneDoc& d, CUlvaneObject&, CUlvaneLight&) {
                   CUlvaneObjectAttributes a;
                   a.m_name = L"new";
                   d.AddMeshObject(UnitQuad(), &a);
                 },
                 {"added:new"}},
        EditCase{"DeletedObject", [](CUlvaneDoc& d, CUlvaneObject& box, CUlvaneLight&) { d.DeleteObject(&box); },
                 {"deleted:box"}},
        EditCase{"Replacement",
                 [](CUlvaneDoc& d, CUlvaneObject& box, CUlvaneLight&) { d.ReplaceObject(&box, box.Duplicate()); },
                 {"modified:box"}},
        EditCase{"ReplacementUndoneArrivesAsUndelete",
                 [](CUlvaneDoc& d, CUlvaneObject& box, CUlvaneLight&) {
                   // The record encloses just the replacement, so Undo reverses exactly that step.
                   // The way back must again be heard as one modification, with no deletion or
                   // addition of box around it.
                   const unsigned int record = d.BeginUndoRecord(L"replace");
                   d.ReplaceObject(&box, box.Duplicate());
                   d.EndUndoRecord(record);
                   d.Undo();
                 },
                 {"modified:box", "undo", "modified:box"}},
        EditCase{"HiddenObject",
                 [](CUlvaneDoc& d, CUlvaneObject& box, CUlvaneLight&) {
                   // The object stays in the document, but for the receivers a hidden object is a
                   // deleted one. The change of attributes is reported as well, after the
                   // deletion.
                   d.ModifyObjectAttributes(&box, With(box, [](CUlvaneObjectAttributes& a) { a.m_visible = false; }));
                 },
                 {"deleted:box", "attributes:box"}},
        EditCase{"HiddenLightObject",
                 [](CUlvaneDoc& d, CUlvaneObject&, CUlvaneLight& lamp) {
                   // Hiding a light goes through its object and is logged with the suffix object.
                   // Deleting it, two cases further on, is logged with the suffix table.
                   d.ModifyObjectAttributes(&lamp, With(lamp, [](CUlvaneObjectAttributes& a) { a.m_visible = false; }));
                 },
                 {"light-deleted:lamp:object", "attributes:lamp"}},
        EditCase{"ShownAgainLightObject",
                 [](CUlvaneDoc& d, CUlvaneObject&, CUlvaneLight& lamp) {
                   d.ModifyObjectAttributes(&lamp, With(lamp, [](CUlvaneObjectAttributes& a) { a.m_visible = false; }));
                   // The attributes are read afresh from the lamp, which is hidden by now, so
                   // visibility is the one thing that changes back.
                   d.ModifyObjectAttributes(&lamp, With(lamp, [](CUlvaneObjectAttributes& a) { a.m_visible = true; }));
                 },
                 {"light-deleted:lamp:object", "attributes:lamp", "light-added:lamp:object", "attributes:lamp"}},
        EditCase{"LightDeletedFromTheTable", [](CUlvaneDoc& d, CUlvaneObject&, CUlvaneLight& lamp) { d.DeleteObject(&lamp); },
                 {"deleted:lamp", "light-deleted:lamp:table"}},
        EditCase{"LightModified",
                 [](CUlvaneDoc& d, CUlvaneObject&, CUlvaneLight& lamp) {
                   // The light is changed in a copy, so ModifyLight gets a new state that differs
                   // from the stored one.
                   KV_Light changed = lamp.Light();
                   changed.m_bOn = false;
                   d.ModifyLight(&lamp, changed);
                 },
                 {"light-modified:lamp"}},
        EditCase{"MovedToAHiddenLayer",
                 [](CUlvaneDoc& d, CUlvaneObject& box, CUlvaneLight&) {
                   CUlvaneLayer hidden;
                   hidden.m_name = L"hidden";
                   hidden.m_visible = false;
                   // The layer is hidden from the start and empty, so adding it logs nothing.
                   // Moving box there makes it disappear although its own m_visible stays true,
                   // and this must be heard as if box had been hidden itself.
                   const int layer = d.AddLayer(hidden);
                   d.ModifyObjectAttributes(&box, With(box, [&](CUlvaneObjectAttributes& a) { a.m_layer_index = layer; }));
                 },
                 {"deleted:box", "attributes:box"}},
        EditCase{"NewMaterialAlsoChangesTheRenderKitsObjectData",
                 [](CUlvaneDoc& d, CUlvaneObject& box, CUlvaneLight&) {
                   const int material = d.AddMaterial(KV_Material());
                   // box stays visible, so it is neither deleted nor added. The change of
                   // attributes comes first and the modification follows from the changed
                   // material.
                   d.ModifyObjectAttributes(&box, With(box, [&](CUlvaneObjectAttributes& a) {
                                              a.m_material_index = material;
                                              a.m_material_source = CUlvaneObjectAttributes::material_from_object;
                                            }));
                 },
                 {"attributes:box", "modified:box"}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Plug-in data on a light; copies of the light copy it.
class LampData : public KV_UserData {
 public:
  LampData() {
    m_userdata_uuid = Class().Uuid();
    // The tests depend on copies of the light taking this data along, and the copy count is set
    // for that.
    m_userdata_copycount = 1;
  }
  static const KV_ClassId& Class() {
    // Built once, on first use, and shared from then on. The first lambda creates an instance and
    // so calls Class() again, but it only runs later, when the id is complete. The copy function
    // has nothing to copy, as the class has no fields of its own, and just reports success.
    static const KV_ClassId id(
        "WatcherTestLampData", "KV_UserData", [] { return static_cast<KV_UserData*>(new LampData()); },
        [](const KV_UserData*, KV_UserData*) { return true; }, "0A0B0C0D-0000-4000-8000-000000000052");
    return id;
  }
};

// Counts the plug-in data the modified light carries while it is reported.
class LightDataSink : public CTolvekEventSinkBase {
 public:
  // Counted during the call, because the data is on the light only while the event is being
  // delivered.
  void OnLightModified(CUlvaneDoc&, const CUlvaneLight& light) override { seen.push_back(light.Light().UserDataList().Count()); }
  std::vector<int> seen;
};

struct GripLightCase {
  const char* name;
  bool gripsSelected;
  // The number of data items the receiver must find on the light during the report.
  int seen;
};

class LightWithoutItsData : public WatcherTest, public ::testing::WithParamInterface<GripLightCase> {};

// While its grips are dragged the host modifies a light without its plug-in
// data; the receivers see the data of the light before, and afterwards the
// light carries none again.
TEST_P(LightWithoutItsData, IsReportedWithTheDataItHadWhileItsGripsAreDragged) {
  CUlvaneLight* lamp = AddLamp("lamp");
  ASSERT_TRUE(lamp->Light().AttachUserData(new LampData()));
  lamp->TurnGripsOn({KV_3dPoint(0, 0, 0)});
  lamp->SetGripsSelected(GetParam().gripsSelected);
  LightDataSink receiver;
  plugIn->EventMachine()->AddSink(&receiver);
  KV_Light moved = lamp->Light();
  // The copy above has brought the data along, so it must be removed to imitate a light that the
  // host hands over without it.
  moved.PurgeUserData();
  moved.m_location = KV_3dPoint(1, 2, 3);
  ASSERT_TRUE(doc->ModifyLight(lamp, moved));
  // A vector with one element checks two things: the light was reported exactly once, and it
  // carried 1 item with the grips selected or 0 without.
  EXPECT_EQ(receiver.seen, std::vector<int>{GetParam().seen});
  EXPECT_EQ(lamp->Light().UserDataList().Count(), 0);
  // The receiver is a local object known to the machine by its address, so it must be taken out
  // before it is destroyed.
  plugIn->EventMachine()->RemoveSink(&receiver);
}

INSTANTIATE_TEST_SUITE_P(GripDrag, LightWithoutItsData,
                         ::testing::Values(GripLightCase{"GripsSelected", true, 1}, GripLightCase{"GripsNotSelected", false, 0}),
                         [](const ::testing::TestParamInfo<GripLightCase>& info) { return std::string(info.param.name); });

// Quads "a", "b" and "c" moved by one transform; a host watcher registered
// before the plug-in's marks the end of the transform in the log (and may
// delete one of them there).
class MarkAfterTransform : public CUlvaneEventWatcherEx {
 public:
  // The watcher takes part from construction on. When it is created therefore decides its place
  // among the host's watchers, and with it whether its mark comes before the plug-in's reports.
  MarkAfterTransform(Kind kind, EventLog& log, std::function<void()> action)
      : CUlvaneEventWatcherEx(kind), m_log(log), m_action(std::move(action)) {
    Register();
    Enable(true);
  }
  void Notify(const CUlvaneTransformObjectsParams&) override {
    m_log.push_back("transformed");
    if (m_action) m_action();
  }

 private:
  EventLog& m_log;
  std::function<void()> m_action;
};

struct TransformCase {
  const char* name;
  bool deleteOneMeanwhile;
  // A set, because the order in which the moved objects are reported is left open.
  std::set<std::string> reported;
};

class Transform : public WatcherTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(Transform, ReportsEachObjectThatStillExistsOnceAfterwards) {
  CUlvaneObject* a = AddQuad("a");
  CUlvaneObject* b = AddQuad("b");
  CUlvaneObject* c = AddQuad("c");
  // Re-registered behind the marks, so the marks come first.
  plugIn->HostEventWatcher().SwitchOff();
  // Deleted between the transform's two notices, after the plug-in's
  // watcher noted it.
  MarkAfterTransform after(CUlvaneEventWatcherEx::after_transform_objects, log, [&] {
    // The object is looked up by id, since the one the document holds after the transform need not
    // be the one c pointed to before it.
    if (GetParam().deleteOneMeanwhile) doc->DeleteObject(doc->LookupObject(c->Id()));
  });
  // Switching on comes after the marker has registered, which puts the plug-in's watcher behind
  // it.
  plugIn->HostEventWatcher().SwitchOn();
  log.clear();

  doc->TransformObjects({a, b, c}, KV_Xform::Translation(KV_3dVector(1, 2, 3)));

  ASSERT_FALSE(log.empty());
  // Nothing may be reported before the transform has ended, so the mark must be the first entry.
  EXPECT_EQ(log.front(), "transformed");
  // When c is deleted meanwhile it leaves no entry at all, neither a modification nor a deletion.
  EXPECT_EQ(std::set<std::string>(log.begin() + 1, log.end()), GetParam().reported);
  // The set above hides duplicates, so the length is checked too: with three objects the log has 4
  // entries, and a second report of a would make it 5.
  EXPECT_EQ(log.size(), GetParam().reported.size() + 1);
  // The list of noted objects must be empty again, or the next transform would report these a
  // second time.
  EXPECT_EQ(plugIn->HostEventWatcher().TransformedObjectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ThreeObjects, Transform,
                         ::testing::Values(TransformCase{"AllMove", false, {"modified:a", "modified:b", "modified:c"}},
                                           TransformCase{"OneDeletedMeanwhile", true, {"modified:a", "modified:b"}}),
                         [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

// Layers: "parent" with "child" below it, and "other". Quads "box" on
// parent and "ball" on child, "far" on other, a lamp on parent, a block
// instance "inst" (on other) of a definition whose nested instance holds a
// quad on child, and an instance "plain" of a definition on other.
struct LayerCase {
  // One change to the parent layer, with the events heard at once and the material indices left
  // marked for later.
  const char* name;
  std::function<void(CUlvaneLayer&)> change;
  EventLog heard;
  std::vector<unsigned int> changedMaterials;
};

class LayerChange : public WatcherTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerChange, ReachesTheObjectsOfTheLayerAndItsSubLayers) {
  CUlvaneLayer layer;
  layer.m_name = L"parent";
  const int parent = doc->AddLayer(layer);
  layer.m_name = L"child";
  // The same layer object is used for all three layers, so the parent index set here has to go
  // back to -1 before other is added.
  layer.m_parent_index = parent;
  const int child = doc->AddLayer(layer);
  layer.m_name = L"other";
  layer.m_parent_index = -1;
  const int other = doc->AddLayer(layer);

  AddQuad("box", parent);
  AddQuad("ball", child);
  AddQuad("far", other);
  AddLamp("lamp", parent);
  std::vector<std::unique_ptr<CUlvaneObject>> inner;
  inner.push_back(DefinitionQuad("deep", child));
  const int innerDefinition = doc->AddInstanceDefinition(L"inner", std::move(inner));
  std::vector<std::unique_ptr<CUlvaneObject>> outer;
  outer.push_back(std::make_unique<CUlvaneInstanceObject>(innerDefinition, KV_Xform::Identity()));
  // The nested instance lies on other as well. The only link between inst and the changed layer is
  // therefore the quad deep, two definitions down on the child layer.
  outer.back()->AttributesForChange().m_layer_index = other;
  const int outerDefinition = doc->AddInstanceDefinition(L"outer", std::move(outer));
  std::vector<std::unique_ptr<CUlvaneObject>> unrelated;
  unrelated.push_back(DefinitionQuad("flat", other));
  const int unrelatedDefinition = doc->AddInstanceDefinition(L"unrelated", std::move(unrelated));
  CUlvaneObjectAttributes a;
  a.m_name = L"inst";
  a.m_layer_index = other;
  // The watcher must follow inst to outer, from there to the nested instance of inner, and on to
  // deep to find that the layer matters to it.
  doc->AddInstanceObject(outerDefinition, KV_Xform::Identity(), &a);
  a.m_name = L"plain";
  // The counterpart to inst: plain and the quad in its definition both lie on other, so it must
  // stay out of the log.
  doc->AddInstanceObject(unrelatedDefinition, KV_Xform::Identity(), &a);
  log.clear();
  // Marks from the set-up are removed too, so that what is found below comes from the layer change
  // alone.
  plugIn->ChangedMaterialIndices().RemoveAll();

  // Starts from the layer as the document holds it, so the case's change is the only difference.
  CUlvaneLayer changed = *doc->Layer(parent);
  GetParam().change(changed);
  ASSERT_TRUE(doc->ModifyLayer(parent, changed));

  EXPECT_EQ(log, GetParam().heard);
  std::vector<unsigned int> materials;
  plugIn->ChangedMaterialIndices().ForEach([&](unsigned int index, unsigned int) { materials.push_back(index); });
  EXPECT_EQ(materials, GetParam().changedMaterials);
}

// box lies on the parent and ball on its sub-layer, so both vanish. inst remains visible but has
// lost a part, so it is taken out and put back. The lamp, far and plain add no entry.
const EventLog kHidden{"deleted:box", "deleted:ball", "deleted:inst", "added:inst"};

INSTANTIATE_TEST_SUITE_P(
    ParentLayer, LayerChange,
    ::testing::Values(LayerCase{"Hidden", [](CUlvaneLayer& l) { l.m_visible = false; }, kHidden, {}},
                      LayerCase{"HiddenAndRecoloured",
                                [](CUlvaneLayer& l) {
                                  // A new colour together with hiding must add nothing, so the
                                  // expected entries are those of hiding alone.
                                  l.m_visible = false;
                                  l.m_color = KV_Color(200, 10, 10);
                                },
                                kHidden,
                                {}},
                      LayerCase{"RecolouredOnly", [](CUlvaneLayer& l) { l.m_color = KV_Color(200, 10, 10); }, {}, {}},
                      LayerCase{"RenderMaterialAndColour",
                                [](CUlvaneLayer& l) {
                                  // A material on a layer reaches the receivers later: the log
                                  // stays empty and index 4 is only marked. The colour changed
                                  // along with it leaves no mark of its own.
                                  l.m_material_index = 4;
                                  l.m_color = KV_Color(1, 2, 3);
                                },
                                {},
                                {4}},
                      LayerCase{"RenamedOnly", [](CUlvaneLayer& l) { l.m_name = L"renamed"; }, {}, {}}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST_F(WatcherTest, ShowingALayerAgainAddsItsObjects) {
  CUlvaneLayer layer;
  layer.m_name = L"hidden";
  layer.m_visible = false;
  const int index = doc->AddLayer(layer);
  AddQuad("box", index);
  log.clear();
  // The local copy still matches the stored layer, so visibility is the only difference when it is
  // handed back.
  layer.m_visible = true;
  ASSERT_TRUE(doc->ModifyLayer(index, layer));
  EXPECT_EQ(log, EventLog{"added:box"});
}

// A view that renders, as the plug-in's client stack sees it: pauses and
// resumes go to the log.
class RenderingView : public ITolvekPalvioClient {
 public:
  explicit RenderingView(EventLog& log) : m_log(log) {}
  void OnRendererTaken() override {}
  void OnRendererGiven() override {}
  // Each call is logged, even one that repeats the current state, so an unneeded pause or resume
  // would show up.
  void SetPaused(bool on) override {
    m_paused = on;
    m_log.push_back(on ? "paused" : "resumed");
  }
  void SetLocked(bool) override {}
  bool IsPaused() const override { return m_paused; }
  // The view never counts as locked, which leaves pausing as the only state the commands can
  // change.
  bool IsLocked() const override { return false; }

 private:
  EventLog& m_log;
  bool m_paused = false;
};

struct CommandCase {
  const char* name;
  const wchar_t* command;
  // The view is already paused before the command starts, as if the user had done it.
  bool pausedByUser;
  EventLog heard;
  bool pausedAfter;
};

class Commands : public WatcherTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, PauseTheRenderingViewWhileTheyRun) {
  // Gives the last case a command of its own that is not on the list of pausing commands.
  NamedTestCommand other(L"WatcherTestCommand");
  RenderingView view(log);
  plugIn->AcquireRenderer(&view);
  // Paused before the log is cleared, so this entry is not taken for one made by the command. The
  // watcher must then leave the view alone: no pause, no resume, and still paused at the end.
  if (GetParam().pausedByUser) view.SetPaused(true);
  log.clear();
  UlvaneApp().RunCommand(GetParam().command);
  EXPECT_EQ(log, GetParam().heard);
  EXPECT_EQ(view.IsPaused(), GetParam().pausedAfter);
  // The view is a local object that the plug-in knows by address, so it is taken out before it
  // goes.
  plugIn->RemoveClient(&view);
}

INSTANTIATE_TEST_SUITE_P(
    RenderCommands, Commands,
    ::testing::Values(CommandCase{"Render", L"Render", false, {"paused", "resumed", "command-ended:Render"}, false},
                      CommandCase{"RenderUserPaused", L"Render", true, {"command-ended:Render"}, true},
                      CommandCase{"ReduceMesh", L"ReduceMesh", false, {"paused", "resumed", "command-ended:ReduceMesh"}, false},
                      CommandCase{"OtherCommand", L"WatcherTestCommand", false, {"command-ended:WatcherTestCommand"}, false}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(PausingCommands, AreSortedAndMatchedExactly) {
  const std::vector<std::wstring>& names = CTolvekEventWatcher::PausingCommandNames();
  // The order is a rule of the list, so a new name has to go in at its sorted place.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Together with the five names below this fixes the whole list, so adding a command means
  // changing both.
  EXPECT_EQ(names.size(), 5u);
  for (const wchar_t* name : {L"Render", L"RenderPreview", L"RenderInWindow", L"RenderWindow", L"ReduceMesh"})
    EXPECT_TRUE(CTolvekEventWatcher::IsPausingCommand(name)) << KV_Narrow(name);
  // Another case, a name cut short, a name with something added, an empty name and null must all
  // be refused. The cast gives the null the same type as the others, as the list needs one common
  // type.
  for (const wchar_t* name : {L"render", L"Rende", L"RenderX", L"", static_cast<const wchar_t*>(nullptr)})
    EXPECT_FALSE(CTolvekEventWatcher::IsPausingCommand(name));
}

// Render-kit notices, with the active document's sun and ground plane.
struct RenderKitCase {
  const char* name;
  std::function<void(CUlvaneDoc&)> notice;
  EventLog heard;
};

class RenderKitNotices : public WatcherTest, public ::testing::WithParamInterface<RenderKitCase> {};

TEST_P(RenderKitNotices, BecomeSceneEvents) {
  log.clear();
  GetParam().notice(*doc);
  EXPECT_EQ(log, GetParam().heard);
}

// The cases also fix how notices combine. The sun alone gives a sun and a skylight event, but
// together with the ground plane it gives only the ground plane event. The kind of content is
// compared exactly, so environment is reported and Environment is not.
INSTANTIATE_TEST_SUITE_P(
    Notices, RenderKitNotices,
    ::testing::Values(
        RenderKitCase{"Sun", [](CUlvaneDoc& d) { d.DocumentSettingsChanged(UL_mpx_settings_sun); }, {"sun", "skylight"}},
        RenderKitCase{"GroundPlane", [](CUlvaneDoc& d) { d.DocumentSettingsChanged(UL_mpx_settings_ground_plane); },
                      {"ground-plane"}},
        RenderKitCase{"SunWithGroundPlane",
                      [](CUlvaneDoc& d) { d.DocumentSettingsChanged(UL_mpx_settings_sun | UL_mpx_settings_ground_plane); },
                      {"ground-plane"}},
        RenderKitCase{"OtherSettings", [](CUlvaneDoc& d) { d.DocumentSettingsChanged(1); }, {}},
        RenderKitCase{"Restart", [](CUlvaneDoc& d) { d.RequestRestart(); }, {"restart"}},
        RenderKitCase{"CurrentEnvironment",
                      [](CUlvaneDoc& d) { d.SetCurrentContentInstanceId(L"environment", KV_CreateUuid()); },
                      {"environment"}},
        RenderKitCase{"CurrentOtherKind", [](CUlvaneDoc& d) { d.SetCurrentContentInstanceId(L"Environment", KV_CreateUuid()); },
                      {}},
        RenderKitCase{"MaterialContentEdited",
                      [](CUlvaneDoc& d) {
                        // Attaching the content leaves no entry, so the single one expected comes
                        // from the change, with its context 2 passed on.
                        CUlMpxContent* material = d.AttachContent(std::make_unique<CUlMpxBasicMaterial>());
                        material->Changed(2);
                      },
                      {"content:2"}},
        RenderKitCase{"ContentEditedInContextThree",
                      [](CUlvaneDoc& d) {
                        CUlMpxContent* material = d.AttachContent(std::make_unique<CUlMpxBasicMaterial>());
                        // The same edit as above in context 3 is held back, so the context alone
                        // decides whether the receivers hear of it.
                        material->Changed(3);
                      },
                      {}}),
    [](const ::testing::TestParamInfo<RenderKitCase>& info) { return std::string(info.param.name); });

TEST_F(WatcherTest, AnEditedMaterialContentIsMarkedForTheNextFrame) {
  CUlMpxContent* material = doc->AttachContent(std::make_unique<CUlMpxBasicMaterial>());
  material->Changed(1);
  unsigned int unused = 0;
  // The content is found under its instance id. Only its presence matters, and the value is
  // fetched because Lookup needs somewhere to put it.
  EXPECT_TRUE(plugIn->ChangedRenderContents().Lookup(TolvekUuid(material->InstanceId()), unused));
}

// Table notices that do not reach the receivers at once.
TEST_F(WatcherTest, MaterialTableChangesWaitForTheNextFrame) {
  const int first = doc->AddMaterial(KV_Material());
  const int second = doc->AddMaterial(KV_Material());
  log.clear();
  // Only the second material is modified. The first was merely added, so its absence from the
  // marks below shows that adding does not mark a material.
  doc->ModifyMaterial(second, KV_Material());
  EXPECT_EQ(log, EventLog{});
  unsigned int unused = 0;
  EXPECT_TRUE(plugIn->ChangedMaterialIndices().Lookup(static_cast<unsigned int>(second), unused));
  EXPECT_FALSE(plugIn->ChangedMaterialIndices().Lookup(static_cast<unsigned int>(first), unused));
}

// What earlier notices leave behind: a replacement whose add never came, or
// a transform whose end never came.
struct LeftoverCase {
  // Names one kind of leftover and one way of clearing it. The four cases cover every combination
  // of the two.
  const char* name;
  bool pendingReplacement;
  bool closeDocument;  // else: the watcher is switched off and on again
};

class Leftovers : public WatcherTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftovers, AreForgotten) {
  CTolvekEventWatcher& watcher = plugIn->HostEventWatcher();
  CUlvaneDoc* second = UlvaneApp().NewDocument();
  CUlvaneObject* box = AddQuad("box");
  if (GetParam().pendingReplacement) {
    // The notice is sent straight to the watcher, because a real replacement would be followed by
    // the add that completes it. The same object can stand for old and new, as only the pending
    // state is looked at.
    watcher.OnReplaceObject(*doc, *box, *box);
    ASSERT_EQ(watcher.PendingReplacedObject(), box);
  } else {
    CUlvaneObject* objects[] = {box};
    CUlvaneTransformObjectsParams params;
    params.m_doc = doc;
    params.m_objectCount = 1;
    params.m_objects = objects;
    // Only the notice before a transform is sent, with one object, so the watcher notes it and
    // waits for an end that does not come. The cast selects the base whose Notify takes that
    // notice.
    static_cast<CTolvekBeforeTransformWatcher&>(watcher).Notify(params);
    ASSERT_EQ(watcher.TransformedObjectCount(), 1u);
  }
  if (GetParam().closeDocument) {
    UlvaneApp().CloseDocument(second);  // another document keeps them
    if (GetParam().pendingReplacement) {
      EXPECT_EQ(watcher.PendingReplacedObject(), box);
    } else {
      EXPECT_EQ(watcher.TransformedObjectCount(), 1u);
    }
    UlvaneApp().CloseDocument(doc);
    // The fixture's pointer has to lead to an open document again, since AddQuad works on it
    // below. box went with the closed document and is not used after this point.
    doc = UlvaneApp().NewDocument();
  } else {
    watcher.SwitchOff();
    watcher.SwitchOn();
  }
  // Both are checked in all four cases, whichever of them was left behind.
  EXPECT_EQ(watcher.PendingReplacedObject(), nullptr);
  EXPECT_EQ(watcher.TransformedObjectCount(), 0u);
  // What comes next is reported for what it is.
  log.clear();
  // A replacement still pending would fold this add into a modification, so added:next shows that
  // nothing is left of it.
  AddQuad("next");
  EXPECT_EQ(log, EventLog{"added:next"});
}

INSTANTIATE_TEST_SUITE_P(
    Watcher, Leftovers,
    ::testing::Values(LeftoverCase{"ReplacementAtClose", true, true}, LeftoverCase{"TransformAtClose", false, true},
                      LeftoverCase{"ReplacementAtSwitchOn", true, false}, LeftoverCase{"TransformAtSwitchOn", false, false}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

TEST_F(WatcherTest, SwitchedOffItHearsNothing) {
  plugIn->HostEventWatcher().SwitchOff();
  AddQuad("box");
  // An edit of an object and a notice from the render kit come by different ways, and both must
  // stay unheard.
  doc->DocumentSettingsChanged(UL_mpx_settings_sun);
  EXPECT_EQ(log, EventLog{});
  EXPECT_FALSE(plugIn->HostEventWatcher().IsOn());
}

}  // namespace
