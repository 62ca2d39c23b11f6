// Documents: objects, tables, notices to watchers, and undo records.

#include "HostFixture.h"

using Notices = std::vector<std::string>;

namespace {

// A custom undo step that writes a line for each call into a log it does not own. The log has to
// exist for as long as the document may still replay the step, while the step itself belongs to
// the document once it is handed over.
class CountingUndo : public CUlvaneUndoEventHandler {
 public:
  explicit CountingUndo(std::vector<std::string>& log) : m_log(log) {}
  // The command is null when undo or redo is not run from within a command, and the line then
  // leaves that part out: record 3 undone directly gives "custom undo of record 3".
  void Undo(CUlvaneDoc&, const CUlvaneCommand* command, bool bUndo, unsigned int serial) override {
    m_log.push_back(std::string(bUndo ? "custom undo" : "custom redo") + (command ? " in command" : "") + " of record " +
                    std::to_string(serial));
  }

 private:
  std::vector<std::string>& m_log;
};
}  // namespace

class DocumentTest : public HostTest {};

TEST_F(DocumentTest, EditsNotifyWatchersAndUndoReplaysThemBackwards) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  RecordingWatcher watcher;
  const unsigned int record = doc->BeginUndoRecord(L"Make things");
  CUlvaneObjectAttributes a = Named(L"Box");
  CUlvaneMeshObject* box = doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a);
  KV_Light light;
  light.m_light_name = KV_wString(L"Key");
  doc->AddLight(light);
  doc->ModifyObjectAttributes(box, Named(L"Crate"));
  // The step logs into the watcher's own list, so its calls and the document's notices end up in
  // one sequence and their order can be checked together.
  ASSERT_TRUE(doc->AddCustomUndoEvent(new CountingUndo(watcher.notices)));
  ASSERT_TRUE(doc->EndUndoRecord(record));
  // Events 0 and 1 enclose the record. A light gives two notices, one as an object and one for the
  // light table, and adding the custom step gives none.
  EXPECT_EQ(watcher.notices, (Notices{"undo-event 0", "add Box", "add Key", "light 0 0", "attributes Crate was Box", "undo-event 1"}));
  EXPECT_EQ(doc->UndoDescription(), L"Make things");

  watcher.notices.clear();
  ASSERT_TRUE(doc->Undo());
  const std::string custom = " of record " + std::to_string(record);
  // The steps come back last first: the custom step, the attributes, the light, the box. Events 4
  // and 5 enclose an undo, 6 and 7 a redo.
  EXPECT_EQ(watcher.notices, (Notices{"undo-event 4", "custom undo" + custom, "attributes Box was Crate", "delete Key", "light 1 0",
                                      "delete Box", "undo-event 5"}));
  EXPECT_EQ(doc->ObjectCount(), 0);
  EXPECT_EQ(doc->UndoRecordCount(), 0);

  watcher.notices.clear();
  ASSERT_TRUE(doc->Redo());
  EXPECT_EQ(watcher.notices, (Notices{"undo-event 6", "undelete Box", "undelete Key", "light 2 0", "attributes Crate was Box",
                                      "custom redo" + custom, "undo-event 7"}));
  // Undoing the add keeps the deleted object alive, and redo brings back that same object. The
  // pointer from before the undo is valid again, with the later name.
  EXPECT_EQ(doc->LookupObject(box->Id()), box);
  EXPECT_EQ(KV_Narrow(box->Attributes().m_name.Str()), "Crate");
}

TEST_F(DocumentTest, UndoRecordsNestAndRefuseCustomStepsOutsideARecord) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  std::vector<std::string> log;
  EXPECT_FALSE(doc->AddCustomUndoEvent(new CountingUndo(log)));  // deleted, not leaked
  const unsigned int outer = doc->BeginUndoRecord(L"outer");
  const unsigned int inner = doc->BeginUndoRecord(L"inner");
  // A record begun inside an open one joins it and gets the same serial number. Each begin needs
  // its own end, and only the outermost one closes the record.
  EXPECT_EQ(inner, outer);
  KV_Material red;
  red.SetDiffuse(KV_Color(255, 0, 0));
  const int index = doc->AddMaterial(red);
  // The copy starts from the stored material and so carries its id, which is what the id check
  // after the undo relies on.
  KV_Material blue = *doc->Material(index);
  blue.SetDiffuse(KV_Color(0, 0, 255));
  EXPECT_TRUE(doc->ModifyMaterial(index, blue));
  EXPECT_TRUE(doc->EndUndoRecord(inner));
  EXPECT_EQ(doc->UndoRecordCount(), 0);  // still open
  EXPECT_TRUE(doc->EndUndoRecord(outer));
  EXPECT_FALSE(doc->EndUndoRecord(outer));
  ASSERT_EQ(doc->UndoRecordCount(), 1);
  ASSERT_TRUE(doc->Undo());
  // Undo takes back the change of colour but the added material stays in the table, so its index
  // can still be used here.
  EXPECT_EQ(doc->Material(index)->Diffuse(), KV_Color(255, 0, 0));
  EXPECT_EQ(doc->Material(index)->m_material_id, blue.m_material_id);
  EXPECT_FALSE(doc->Undo());
}

// User strings are set outside the undo records too (a renderer's object
// settings): undo and redo of an attribute edit put back what the edit
// changed, its user strings included, and keep the strings set since.
TEST_F(DocumentTest, UndoOfAnAttributeEditKeepsTheUserStringsSetSince) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneObjectAttributes a = Named(L"Box");
  // Each string has one part to play: "edited" is changed by the edit, "removed" is erased by it,
  // and "later" is left alone by it and set afterwards.
  a.m_user_strings = {{L"edited", L"1"}, {L"removed", L"r"}, {L"later", L"1"}};
  CUlvaneMeshObject* box = doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a);
  const unsigned int record = doc->BeginUndoRecord(L"Rename");
  CUlvaneObjectAttributes crate = box->Attributes();
  crate.m_name = KV_wString(L"Crate");
  crate.m_user_strings[L"edited"] = L"2";
  crate.m_user_strings[L"added"] = L"a";
  crate.m_user_strings.erase(L"removed");
  ASSERT_TRUE(doc->ModifyObjectAttributes(box, crate));
  ASSERT_TRUE(doc->EndUndoRecord(record));
  // The record is closed by now, so these two settings are not part of what undo takes back.
  ASSERT_TRUE(doc->SetObjectUserString(box, L"later", L"2"));
  ASSERT_TRUE(doc->SetObjectUserString(box, L"since", L"s"));

  using Strings = std::map<std::wstring, std::wstring>;
  ASSERT_TRUE(doc->Undo());
  EXPECT_EQ(KV_Narrow(box->Attributes().m_name.Str()), "Box");
  // Putting back the whole earlier set would reset "later" to 1 and drop "since". Only the edit's
  // own differences are reversed: "edited" is 1 again, "removed" returns and "added" goes.
  EXPECT_EQ(box->Attributes().m_user_strings, (Strings{{L"edited", L"1"}, {L"removed", L"r"}, {L"later", L"2"}, {L"since", L"s"}}));
  ASSERT_TRUE(doc->Redo());
  EXPECT_EQ(KV_Narrow(box->Attributes().m_name.Str()), "Crate");
  EXPECT_EQ(box->Attributes().m_user_strings, (Strings{{L"edited", L"2"}, {L"added", L"a"}, {L"later", L"2"}, {L"since", L"s"}}));
}

TEST_F(DocumentTest, ObjectMaterialFollowsItsSourceAndReplacementKeepsTheId) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  KV_Material layerMaterial, objectMaterial;
  layerMaterial.m_material_name = KV_wString(L"layer");
  objectMaterial.m_material_name = KV_wString(L"object");
  const int li = doc->AddMaterial(layerMaterial), oi = doc->AddMaterial(objectMaterial);
  CUlvaneLayer layer;
  layer.m_name = KV_wString(L"Props");
  layer.m_material_index = li;
  const int layerIndex = doc->AddLayer(layer);
  EXPECT_EQ(doc->AddLayer(layer), -1);  // the name is taken

  CUlvaneObjectAttributes a = Named(L"Box");
  a.m_layer_index = layerIndex;
  a.m_material_index = oi;
  CUlvaneObject* box = doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a);
  // The object has an index of its own, but its attributes still name the layer as the source, so
  // that index has no effect until the source changes.
  EXPECT_EQ(doc->ObjectMaterial(*box).m_material_name, KV_wString(L"layer"));
  a.m_material_source = CUlvaneObjectAttributes::material_from_object;
  ASSERT_TRUE(doc->ModifyObjectAttributes(box, a));
  EXPECT_EQ(doc->ObjectMaterial(*box).m_material_name, KV_wString(L"object"));
  // There is no layer 99. The edit is refused as a whole instead of leaving the object with a
  // layer that does not exist.
  a.m_layer_index = 99;
  EXPECT_FALSE(doc->ModifyObjectAttributes(box, a));

  // The watcher is made only now, so its list starts empty and holds nothing but the notices of
  // the replacement.
  RecordingWatcher watcher;
  const KV_UUID id = box->Id();
  // The new object is built without attributes; the id and the name Box pass over from the old
  // one, as the notices show. Use the returned pointer from here on, not box.
  CUlvaneObject* fresh = doc->ReplaceObject(box, std::make_unique<CUlvaneMeshObject>(CubeMesh(1, 1, 1, 2)));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Id(), id);
  EXPECT_EQ(doc->LookupObject(id), fresh);
  EXPECT_EQ(watcher.notices, (Notices{"replace Box", "delete Box", "add Box"}));
}

TEST_F(DocumentTest, IteratorSkipsDeletedLightsAndPageObjectsAsAsked) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneObjectAttributes model = Named(L"model"), page = Named(L"page");
  page.m_page_space = true;
  doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &model);
  doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &page);
  CUlvaneObject* gone = doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &model);
  doc->DeleteObject(gone);
  doc->AddLight(KV_Light());
  // Categories 1 and 2 each give one of the two mesh objects and 3, both bits together, gives
  // both. The light comes on top only when asked for, 2 + 1 = 3, and the deleted object is not
  // counted.
  struct Case {
    int category;
    bool lights;
    int expected;
  } cases[] = {{3, false, 2}, {1, false, 1}, {2, false, 1}, {3, true, 3}};
  for (const Case& c : cases) {
    CUlvaneObjectIterator it(*doc, 3, c.category);
    it.IncludeLights(c.lights);
    int n = 0;
    for (CUlvaneObject* o = it.First(); o; o = it.Next()) ++n;
    EXPECT_EQ(n, c.expected) << c.category << " " << c.lights;
  }
}

TEST_F(DocumentTest, InstancesTakeTheirBoundsFromTheDefinition) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  std::vector<std::unique_ptr<CUlvaneObject>> parts;
  parts.push_back(std::make_unique<CUlvaneMeshObject>(CubeMesh(0, 0, 0, 1)));
  const int def = doc->AddInstanceDefinition(L"Unit", std::move(parts));
  ASSERT_EQ(def, 0);
  // Block names are compared without regard to case, so "unit" collides with "Unit" and gives -1.
  EXPECT_EQ(doc->AddInstanceDefinition(L"unit", {}), -1);
  EXPECT_TRUE(doc->InstanceDefinition(def)->m_objects[0]->IsInstanceDefinitionGeometry());
  // The scale on the right applies first. The unit cube becomes 0 to 2 and is then moved to 10 to
  // 12 in x; the other way round it would lie at 20 to 22.
  CUlvaneInstanceObject* inst = doc->AddInstanceObject(def, KV_Xform::Translation({10, 0, 0}) * KV_Xform::Scale(2, 2, 2));
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(doc->AddInstanceObject(5, KV_Xform::Identity()), nullptr);
  const KV_BoundingBox box = inst->BoundingBox();
  EXPECT_DOUBLE_EQ(box.m_min.x, 10);
  EXPECT_DOUBLE_EQ(box.m_max.x, 12);
  EXPECT_DOUBLE_EQ(box.m_max.z, 2);
}
