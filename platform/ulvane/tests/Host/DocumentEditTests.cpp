// Document edits that renderers follow: the render engine, properties,
// transforms of several objects, table notices with old records, undo steps
// inside commands, iterator filters and layer parents.

#include "HostFixture.h"

#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvanePlugIn.h>

using Notices = std::vector<std::string>;

namespace {
// Has nothing but an identity and denies all features, so the tests using it are about
// registration and lookup, not rendering.
class RenderPlugIn : public CUlMpxRenderPlugIn {
 public:
  explicit RenderPlugIn(const char* id) : m_id(KV_UuidFromString(id)) {}
  KV_UUID PlugInId() const override { return m_id; }
  bool SupportsFeature(const KV_UUID&) const override { return false; }

 private:
  KV_UUID m_id;
};

class EngineSink : public CUlMpxEventSink {
 public:
  // Enabled from construction on, so a test has to create the sink before the change it wants
  // counted.
  EngineSink() { Enable(true); }
  void OnRenderPlugInChanged() override { ++changes; }
  int changes = 0;
};

// One class serves both kinds of notice. Two watchers can share a log, which shows the order
// between them; the log is held by reference and must outlive them.
class TransformWatcher : public CUlvaneEventWatcherEx {
 public:
  TransformWatcher(Kind kind, Notices& log) : CUlvaneEventWatcherEx(kind), m_log(log) {
    Register();
    Enable(true);
  }
  void Notify(const CUlvaneTransformObjectsParams& p) override {
    std::string names;
    // Each name gets a blank in front, so three objects A, B and C give "before A B C" with no
    // separator left at the end.
    for (int i = 0; i < p.m_objectCount; ++i) names += " " + KV_Narrow(p.m_objects[i]->Attributes().m_name.Str());
    m_log.push_back((WatcherKind() == before_transform_objects ? "before" : "after") + names);
  }

 private:
  Notices& m_log;
};

// Adds table events to the notices that RecordingWatcher already collects, so object and table
// events appear in one sequence.
class TableWatcher : public RecordingWatcher {
 public:
  void LightTableEvent(TableEvent e, CUlvaneDoc& doc, int index, const KV_Light* old) override {
    // Reads the light from the table during the event. The expected text has the new value here,
    // so the table is already changed when the notice arrives, and the old value can be had from
    // the parameter alone.
    const CUlvaneLight* now = doc.LightTable().Light(index);
    notices.push_back("light " + std::to_string(e) + " was " + (old ? std::to_string(old->m_intensity) : "-") + " now " +
                      (now ? std::to_string(now->Light().m_intensity) : "-"));
  }
  void InstanceDefinitionTableEvent(TableEvent e, CUlvaneDoc&, int, const KV_InstanceDefinition* old) override {
    // The old record still lists the ids of its objects, and the count is written down so that a
    // test can see this, for a deleted block too.
    notices.push_back("block " + std::to_string(e) + " was " + (old ? KV_Narrow(old->m_name.Str()) : "-") + " with " +
                      (old ? std::to_string(old->m_object_uuid.Count()) : "-"));
  }
  void TextureMappingTableEvent(TableEvent e, CUlvaneDoc&, int index) override {
    notices.push_back("mapping " + std::to_string(e) + " " + std::to_string(index));
  }
  void OnDocumentPropertiesChanged(CUlvaneDoc&) override { notices.push_back("properties"); }
};


// Records an undo step with a custom handler and what InCommand answers.
class RecordingCommand : public CUlvaneTestCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString("0A0B0C0D-0002-4000-8000-000000000002"); }
  const wchar_t* EnglishCommandName() const override { return L"TestRecordStep"; }
  // Notes the InCommand answers while the command is running, then records one undo step. The
  // serial is kept so that the test can compare it with the one handed to the step later.
  result RunCommand(const CUlvaneCommandContext& context) override {
    inCommand = UlvaneApp().InCommand(0);
    inCommandIgnoringScripts = UlvaneApp().InCommand(1);
    CUlvaneDoc* doc = context.Document();
    serial = doc->BeginUndoRecord(L"step");
    // The step is added between BeginUndoRecord and EndUndoRecord so that it belongs to this
    // record. It refers back to the command, so the command has to exist as long as the step may
    // be undone or redone.
    doc->AddCustomUndoEvent(new Step(*this));
    doc->EndUndoRecord(serial);
    return success;
  }
  struct Step : CUlvaneUndoEventHandler {
    explicit Step(RecordingCommand& owner) : m_owner(owner) {}
    // Called for redo as well as undo, with bUndo telling which. The parameter serial is the one
    // passed in by the document, not the member of the command.
    void Undo(CUlvaneDoc&, const CUlvaneCommand* command, bool bUndo, unsigned int serial) override {
      m_owner.calls.push_back({command, bUndo, serial});
    }
    RecordingCommand& m_owner;
  };
  struct Call {
    // Kept for comparing addresses: the step must get the very command object that recorded it.
    const CUlvaneCommand* command;
    bool undo;
    unsigned int serial;
  };
  // Both start as the opposite of what a scripted run must give, so a command that never ran
  // cannot pass.
  bool inCommand = false, inCommandIgnoringScripts = true;
  unsigned int serial = 0;
  std::vector<Call> calls;
};
}  // namespace

class DocumentEditTest : public HostTest {};

TEST_F(DocumentEditTest, RenderEngineSwitchFindsThePlugInAndTellsTheSinks) {
  RenderPlugIn mine("11111111-2222-4333-8444-555555555555"), other("66666666-7777-4888-8999-AAAAAAAAAAAA");
  // The plug-ins are locals registered by address, which is why the test unregisters both before
  // it ends.
  ASSERT_TRUE(UlMpxRegisterRenderPlugIn(&mine));
  ASSERT_TRUE(UlMpxRegisterRenderPlugIn(&other));
  EXPECT_FALSE(UlMpxRegisterRenderPlugIn(&mine));
  EngineSink sink;
  CUlvaneDoc* active = UlvaneApp().NewDocument();
  CUlvaneDoc* second = UlvaneApp().NewDocument();
  // Registering a plug-in does not select it, so there is no current one yet.
  EXPECT_EQ(FindCurrentRenderPlugIn(), nullptr);

  // Setting the application's default goes to the active document, the first one created. Making a
  // second document did not change which is active.
  UlvaneApp().SetDefaultRenderApp(mine.PlugInId());
  EXPECT_EQ(active->RenderEngine(), mine.PlugInId());
  EXPECT_EQ(UlvaneApp().GetDefaultRenderApp(), mine.PlugInId());
  EXPECT_EQ(FindCurrentRenderPlugIn(), &mine);
  EXPECT_EQ(sink.changes, 1);
  active->SetRenderEngine(mine.PlugInId());  // no change, no notice
  EXPECT_EQ(sink.changes, 1);

  second->SetRenderEngine(other.PlugInId());
  // A change in a document that is not active is still announced to the sinks, although the
  // current plug-in stays the same.
  EXPECT_EQ(sink.changes, 2);
  EXPECT_EQ(FindCurrentRenderPlugIn(), &mine);  // the active document decides
  UlvaneApp().SetActiveDoc(second);
  EXPECT_EQ(FindCurrentRenderPlugIn(), &other);
  UlMpxUnregisterRenderPlugIn(&other);
  // The second document still asks for this engine, but the lookup goes through the registered
  // plug-ins and finds none.
  EXPECT_EQ(FindCurrentRenderPlugIn(), nullptr);
  UlMpxUnregisterRenderPlugIn(&mine);

  // Asking for a plug-in by id loads nothing.
  EXPECT_FALSE(CUlvanePlugInManager::LoadPlugIn(mine.PlugInId(), true, false));
}

TEST_F(DocumentEditTest, TransformingThreeObjectsGivesOneNoticeBeforeAndOneAfter) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  Notices log;
  // Both watchers write to one log, so the test also proves that the first notice precedes the
  // second.
  TransformWatcher before(CUlvaneEventWatcherEx::before_transform_objects, log);
  TransformWatcher after(CUlvaneEventWatcherEx::after_transform_objects, log);
  CUlvaneObjectAttributes a = Named(L"A"), b = Named(L"B"), c = Named(L"C");
  KV_Light light;
  light.m_location = {1, 1, 1};
  std::vector<CUlvaneObject*> objects{doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a), doc->AddLight(light, &b),
                                      doc->AddMeshObject(CubeMesh(5, 0, 0, 1), &c)};
  // The objects are looked up by id afterwards, so the checks do not depend on TransformObjects
  // keeping the same object addresses.
  const KV_UUID boxId = objects[0]->Id(), lightId = objects[1]->Id();
  EXPECT_EQ(doc->TransformObjects(objects, KV_Xform::Translation({0, 0, 10})), 3);
  EXPECT_EQ(log, (Notices{"before A B C", "after A B C"}));
  EXPECT_EQ(doc->LookupObject(boxId)->BoundingBox().m_min, KV_3dPoint(0, 0, 10));
  // A light has no mesh to move, so its location is checked: (1,1,1) plus (0,0,10) is (1,1,11).
  EXPECT_EQ(CUlvaneLight::Cast(doc->LookupObject(lightId))->Light().m_location, KV_3dPoint(1, 1, 11));
  // Still three, so no untransformed originals are left beside the moved objects.
  EXPECT_EQ(doc->ObjectCount(), 3);

  log.clear();
  after.Enable(false);
  // The other watcher stays enabled, so the empty log does show that no notice was sent. The null
  // entry is skipped and not counted.
  EXPECT_EQ(doc->TransformObjects({nullptr}, KV_Xform::Identity()), 0);  // nothing to move, no notice
  EXPECT_TRUE(log.empty());
}

TEST_F(DocumentEditTest, TableNoticesCarryTheOldRecords) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  KV_Light light;
  light.m_intensity = 1;
  const int index = doc->AddLight(light)->LightIndex();
  std::vector<std::unique_ptr<CUlvaneObject>> geometry;
  geometry.push_back(std::make_unique<CUlvaneMeshObject>(CubeMesh(0, 0, 0, 1)));
  geometry.push_back(std::make_unique<CUlvaneMeshObject>(CubeMesh(2, 0, 0, 1)));
  const int block = doc->AddInstanceDefinition(L"Chair", std::move(geometry));
  KV_TextureMapping mapping;
  mapping.m_mapping_id = KV_CreateUuid();
  const int mappingIndex = doc->AddTextureMapping(mapping);
  ASSERT_GE(mappingIndex, 0);

  // Created after the light, the block and the mapping were added, so the notices start with the
  // first modification.
  TableWatcher watcher;
  KV_Light brighter = doc->LightTable().Light(index)->Light();
  brighter.m_intensity = 2;
  // The last argument names an undo record. 0 is accepted without one, while 99 below matches none
  // and is refused.
  EXPECT_TRUE(doc->LightTable().ModifyLight(brighter, index, true, 0));
  EXPECT_FALSE(doc->LightTable().ModifyLight(brighter, index + 5, true, 0));
  EXPECT_FALSE(doc->LightTable().ModifyLight(brighter, index, true, 99));  // no such undo record
  EXPECT_TRUE(doc->ModifyInstanceDefinition(block, L"Stool"));
  EXPECT_FALSE(doc->ModifyInstanceDefinition(block, L""));
  mapping.m_type = KV_TextureMapping::box_mapping;
  EXPECT_TRUE(doc->ModifyTextureMapping(mappingIndex, mapping));
  ASSERT_NE(doc->AddInstanceObject(block, KV_Xform::Identity()), nullptr);
  EXPECT_FALSE(doc->DeleteInstanceDefinition(block));  // an instance still uses it
  // The instance was added last, so it is at the back of the list. Once it is deleted, nothing
  // uses the block and the block can go too.
  doc->DeleteObject(doc->AllObjects().back().get());
  EXPECT_TRUE(doc->DeleteInstanceDefinition(block));
  // The refused calls leave no entry. "add " and "delete " come from the instance, which has no
  // name. The block is reported as Chair when renamed and as Stool when deleted, in both cases the
  // name it had before the event's change.
  EXPECT_EQ(watcher.notices, (Notices{"light 3 was 1.000000 now 2.000000", "block 3 was Chair with 2", "mapping 3 0",
                                      "add ", "delete ", "block 1 was Stool with 2"}));
  EXPECT_EQ(doc->TextureMapping(mappingIndex)->m_type, KV_TextureMapping::box_mapping);
}

TEST_F(DocumentEditTest, CustomUndoStepsGetTheirCommandAndSerialAndCommandsKnowTheyRun) {
  RecordingCommand command;
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  EXPECT_FALSE(UlvaneApp().InCommand(0));
  ASSERT_TRUE(UlvaneApp().RunScript(L"TestRecordStep"));
  EXPECT_TRUE(command.inCommand);
  EXPECT_FALSE(command.inCommandIgnoringScripts);  // the script ran it
  EXPECT_FALSE(UlvaneApp().InCommand(0));
  ASSERT_NE(command.serial, 0u);
  ASSERT_TRUE(doc->Undo());
  ASSERT_TRUE(doc->Redo());
  ASSERT_EQ(command.calls.size(), 2u);
  // The first call must come from Undo and the second from Redo, both with the same command and
  // the serial returned when the record was begun.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(command.calls[i].command, &command);
    EXPECT_EQ(command.calls[i].serial, command.serial);
    EXPECT_EQ(command.calls[i].undo, i == 0);
  }
  // Set to the wrong value again, because this time the command is started directly and the answer
  // must be true.
  command.inCommandIgnoringScripts = false;
  ASSERT_EQ(UlvaneApp().RunCommand(L"TestRecordStep"), CUlvaneCommand::success);
  EXPECT_TRUE(command.inCommandIgnoringScripts);
}

TEST_F(DocumentEditTest, IteratorStateFilters) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneObjectAttributes normal = Named(L"normal"), locked = Named(L"locked"), hidden = Named(L"hidden");
  locked.m_locked = true;
  hidden.m_visible = false;
  for (const CUlvaneObjectAttributes* a : {&normal, &locked, &hidden}) doc->AddMeshObject(CubeMesh(0, 0, 0, 1), a);
  // The filter is a sum of bits: 1 for normal, 2 for locked, 4 for hidden. So 3 gives normal and
  // locked, 7 gives all three and 0 gives nothing. The names keep the order in which the objects
  // were added.
  const struct {
    int filter;
    std::string names;
  } cases[] = {{1, "normal "}, {2, "locked "}, {4, "hidden "}, {3, "normal locked "}, {7, "normal locked hidden "}, {0, ""}};
  for (const auto& c : cases) {
    CUlvaneObjectIterator it(*doc, c.filter, 3);
    std::string names;
    for (CUlvaneObject* o = it.First(); o; o = it.Next()) names += KV_Narrow(o->Attributes().m_name.Str()) + " ";
    EXPECT_EQ(names, c.names) << c.filter;
  }
}

TEST_F(DocumentEditTest, PropertiesSelectionSettingsAndLayerParents) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  TableWatcher watcher;
  doc->SetModelUnits(UL_millimeters);
  doc->SetModelUnits(UL_millimeters);
  doc->SetLinearWorkflow(true, 2.2f);
  doc->SetLinearWorkflow(true, -1.0f);  // refused
  // Four calls give two notices: setting the same units again changes nothing, and the negative
  // gamma is refused.
  EXPECT_EQ(watcher.notices, (Notices{"properties", "properties"}));
  EXPECT_EQ(doc->Properties().ModelUnits(), UL_millimeters);
  EXPECT_TRUE(doc->Properties().m_linear_workflow);

  CUlvaneObjectAttributes a = Named(L"A");
  CUlvaneObject* first = doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a);
  doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a);
  first->Select(true);
  // Both objects carry the same name, so the result is compared by address.
  EXPECT_EQ(doc->SelectedObjects(), std::vector<CUlvaneObject*>{first});

  CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(1, 2, 3));
  EXPECT_EQ(CUlvaneAppSettings::ViewportBackgroundColor(), KV_Color(1, 2, 3));
  EXPECT_EQ(CUlvaneAppSettings::DefaultLight().m_style, KV_Light::camera_directional_light);

  CUlvaneLayer parent, child, grandchild;
  parent.m_name = KV_wString(L"Parent");
  const int p = doc->AddLayer(parent);
  child.m_name = KV_wString(L"Child");
  child.m_parent_index = p;
  const int c = doc->AddLayer(child);
  grandchild.m_name = KV_wString(L"Grandchild");
  grandchild.m_parent_index = c;
  const int g = doc->AddLayer(grandchild);
  ASSERT_GE(g, 0);
  CUlvaneLayer loop = *doc->Layer(p);
  // The grandchild's parents lead back to this layer, so taking it as parent would close the ring
  // Parent, Child, Grandchild.
  loop.m_parent_index = g;  // would make a cycle
  EXPECT_FALSE(doc->ModifyLayer(p, loop));
  CUlvaneLayer orphan = child;
  // Given a name of its own, so that it does not repeat Child's and the missing parent 40 is what
  // remains to be refused.
  orphan.m_name = KV_wString(L"Orphan");
  orphan.m_parent_index = 40;
  EXPECT_LT(doc->AddLayer(orphan), 0);

  EXPECT_TRUE(doc->DeleteLayer(p));
  // A deleted layer keeps its place in the table and is only marked, so the indices of the other
  // layers stay valid.
  EXPECT_TRUE(doc->Layer(p)->m_deleted);
  EXPECT_EQ(doc->Layer(c)->m_parent_index, -1);  // moved to the root
  // Only direct children are moved: the grandchild stays below Child.
  EXPECT_EQ(doc->Layer(g)->m_parent_index, c);
  EXPECT_FALSE(doc->DeleteLayer(0));
  // Layer 0 cannot be deleted, and a layer already marked as deleted cannot be deleted again.
  EXPECT_FALSE(doc->DeleteLayer(p));
}

TEST_F(DocumentEditTest, ChangeMaterialTypeGivesTheMaterialANewContentOfTheTypeUndoably) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  KV_Material clay;
  clay.m_material_name = KV_wString(L"Clay");
  CUlMpxContent* basic = doc->AttachContent(std::unique_ptr<CUlMpxContent>(UlMpxNewBasicMaterial(clay)));
  ASSERT_NE(basic, nullptr);
  const KV_UUID basicId = basic->InstanceId();
  // The id ties the material to its content. It is set before AddMaterial, so the material is
  // linked from the start.
  clay.m_rdk_material_instance_id = basicId;
  const int index = doc->AddMaterial(clay);
  const size_t contents = doc->Contents().size();

  // Refused without a change: an unknown material, an unknown type, a type of another kind.
  RecordingWatcher refusals;
  for (const wchar_t* script : {L"ChangeMaterialType Stone blend-material", L"ChangeMaterialType Clay no-such-type",
                                L"ChangeMaterialType Clay wood-texture", L"ChangeMaterialType Clay"})
    EXPECT_FALSE(UlvaneApp().RunScript(script)) << KV_Narrow(script);
  EXPECT_EQ(doc->Contents().size(), contents);
  EXPECT_EQ(doc->Material(index)->m_rdk_material_instance_id, basicId);
  // rfind with position 0 can match at the start only, so this tests for a prefix. Other notices,
  // such as those for the command itself, are allowed.
  for (const std::string& notice : refusals.notices) EXPECT_EQ(notice.rfind("material", 0), std::string::npos) << notice;

  RecordingWatcher watcher;
  ASSERT_TRUE(UlvaneApp().RunScript(L"ChangeMaterialType Clay blend-material"));
  // Changing the type gives the material the id of a new content. The old content is not altered,
  // which is why a comparison of ids shows the change.
  const KV_UUID newId = doc->Material(index)->m_rdk_material_instance_id;
  const CUlMpxContent* blend = doc->FindContent(newId);
  ASSERT_NE(blend, nullptr);
  EXPECT_NE(newId, basicId);
  EXPECT_EQ(blend->TypeName(), L"blend-material");
  // The new content takes over the name Clay, so the user still finds it under the name of the
  // material.
  EXPECT_EQ(blend->InstanceName(), L"Clay");
  EXPECT_EQ(doc->FindContent(basicId), basic);  // kept for undo and other users
  // One undo record around the material's change.
  EXPECT_EQ(watcher.notices, (Notices{"begin ChangeMaterialType (active)", "undo-event 0",
                                      "material " + std::to_string(CUlvaneEventWatcher::table_modified) + " " +
                                          std::to_string(index),
                                      "undo-event 1", "end ChangeMaterialType 0"}));
  ASSERT_TRUE(doc->Undo());
  // Undo puts the old id back, and it leads to a real content because the basic one was never
  // removed.
  EXPECT_EQ(doc->Material(index)->m_rdk_material_instance_id, basicId);
  EXPECT_EQ(doc->Material(index)->m_material_name, KV_wString(L"Clay"));
}
