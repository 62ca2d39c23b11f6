/*
 * Implements the document: its tables of objects, layers, materials, mappings, lights, block
 * definitions and render contents, the undo and redo stacks, and an iterator over the objects.
 * Edits change a table, mark the document modified and, where they can be undone, hand Record a
 * step before or after telling the watchers. Steps gather between BeginUndoRecord and
 * EndUndoRecord, and Undo and Redo replay them, often through the same public methods that made
 * them. Deleting an object only flags it, so the pointers held by undo steps stay good as long as
 * the document lives.
 */
#include <ulvane/UlvaneDoc.h>

#include <ulvane/MpxObjectData.h>

#include <algorithm>
#include <atomic>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvaneView.h>

namespace {
// The first document gets 1, so a lookup of serial 0 finds nothing unless the counter wraps.
std::atomic<unsigned int> g_nextDocSerial{1};
std::vector<CUlvaneDoc*>& LiveDocs() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* docs = new std::vector<CUlvaneDoc*>();
  return *docs;
}

// The user strings `now` with each key that `from` and `to` differ in set
// as in `to` (removed where `to` has none).
std::map<std::wstring, std::wstring> PutUserStringEdit(std::map<std::wstring, std::wstring> now,
                                                      const std::map<std::wstring, std::wstring>& from,
                                                      const std::map<std::wstring, std::wstring>& to) {
  // With from {A=1, B=2}, to {A=3} and now {A=1, B=2, C=9}, this loop drops B, the next one sets A
  // to 3, and C=9 survives because the edit never touched it.
  for (const auto& entry : from)
    if (!to.count(entry.first)) now.erase(entry.first);
  for (const auto& [key, value] : to) {
    const auto it = from.find(key);
    if (it == from.end() || it->second != value) now[key] = value;
  }
  return now;
}
}  // namespace

// The document starts with one layer at index 0. AddObject relies on it as the fallback for
// objects with an unusable layer index.
CUlvaneDoc::CUlvaneDoc() : m_serial(g_nextDocSerial++), m_renderEngine(UlvaneApp().ApplicationRenderApp()) {
  LiveDocs().push_back(this);
  CUlvaneLayer layer;
  layer.m_uuid = KV_CreateUuid();
  layer.m_name = KV_wString(L"Default");
  m_layers.push_back(layer);
}

// Leaves the live list, so that FromRuntimeSerialNumber cannot return a pointer to a destroyed
// document.
CUlvaneDoc::~CUlvaneDoc() {
  auto& docs = LiveDocs();
  docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
}

// Gives null once the document is gone, so a kept serial can outlive the document where a kept
// pointer cannot.
CUlvaneDoc* CUlvaneDoc::FromRuntimeSerialNumber(unsigned int serial) {
  for (CUlvaneDoc* d : LiveDocs())
    if (d->m_serial == serial) return d;
  return nullptr;
}

void CUlvaneDoc::Changed() { m_modified = true; }

// Stores a step that must work both ways: it is called with true to undo and false to redo.
// Without an open record the edit is made but cannot be undone. While a record is replayed nothing
// is stored, because the steps call public methods that end up here again.
void CUlvaneDoc::Record(std::function<void(bool undo)> step) {
  if (m_replaying || m_recordDepth == 0) return;
  m_recording.steps.push_back(UndoStep{std::move(step), nullptr});
}

// Takes ownership and returns the stored object, or null for null input. The Add functions for
// meshes, lights and instances pass through here, so ids, layers, undo and events are settled in
// one place.
CUlvaneObject* CUlvaneDoc::AddObject(std::unique_ptr<CUlvaneObject> object) {
  if (!object) return nullptr;
  CUlvaneObjectAttributes& a = object->AttributesForChange();
  // An id that a live object already uses is replaced by a new one, so a caller that asks for a
  // certain id must read it back. Ids of deleted objects do not count as used.
  if (KV_UuidIsNil(a.m_uuid) || LookupObject(a.m_uuid)) a.m_uuid = KV_CreateUuid();
  if (a.m_layer_index < 0 || a.m_layer_index >= LayerCount()) a.m_layer_index = 0;
  object->SetDocument(this);
  object->SetDeleted(false);
  CUlvaneObject* raw = object.get();
  m_objects.push_back(std::move(object));
  Changed();
  // Undoing an addition only flags the object as deleted. It stays in m_objects, so raw is still
  // valid when redo brings it back.
  Record([this, raw](bool undo) { undo ? (void)DeleteObject(raw) : (void)UndeleteObject(raw); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnAddObject(*this, *raw); });
  if (CUlvaneLight* light = CUlvaneLight::Cast(raw)) {
    // The new light is already in m_objects, and Lights counts deleted ones too, so the third
    // light ever added gets index 2 even if the first was deleted.
    const int index = static_cast<int>(Lights().size()) - 1;
    light->Light().m_light_index = index;
    light->Light().m_light_id = raw->Id();
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.LightTableEvent(CUlvaneEventWatcher::table_added, *this, index, nullptr); });
  }
  return raw;
}

CUlvaneMeshObject* CUlvaneDoc::AddMeshObject(const KV_Mesh& mesh, const CUlvaneObjectAttributes* attributes) {
  auto o = std::make_unique<CUlvaneMeshObject>(mesh);
  // Copies the caller's id as well; AddObject swaps it for a new one if it is nil or taken.
  if (attributes) o->AttributesForChange() = *attributes;
  return static_cast<CUlvaneMeshObject*>(AddObject(std::move(o)));
}

CUlvaneLight* CUlvaneDoc::AddLight(const KV_Light& light, const CUlvaneObjectAttributes* attributes) {
  auto o = std::make_unique<CUlvaneLight>(light);
  if (attributes) o->AttributesForChange() = *attributes;
  // A name given in the attributes wins over the one stored in the light.
  if (o->Attributes().m_name.IsEmpty()) o->AttributesForChange().m_name = light.m_light_name;
  return static_cast<CUlvaneLight*>(AddObject(std::move(o)));
}

CUlvaneInstanceObject* CUlvaneDoc::AddInstanceObject(int definitionIndex, const KV_Xform& xform, const CUlvaneObjectAttributes* attributes) {
  // An instance needs an existing definition; for an unknown index nothing is added.
  if (!InstanceDefinition(definitionIndex)) return nullptr;
  auto o = std::make_unique<CUlvaneInstanceObject>(definitionIndex, xform);
  if (attributes) o->AttributesForChange() = *attributes;
  return static_cast<CUlvaneInstanceObject*>(AddObject(std::move(o)));
}

// Compares addresses without reading the object, so callers use it to test ownership before they
// touch the pointer. Deleted objects are found as well.
std::unique_ptr<CUlvaneObject>* CUlvaneDoc::Slot(const CUlvaneObject* object) {
  for (auto& o : m_objects)
    if (o.get() == object) return &o;
  return nullptr;
}

// Flags the object and keeps it in m_objects, which lets its undo step and UndeleteObject use the
// same pointer. Returns false for null, for an object of another document and for one already
// deleted.
bool CUlvaneDoc::DeleteObject(CUlvaneObject* object) {
  if (!object || !Slot(object) || object->IsDeleted()) return false;
  object->SetDeleted(true);
  Changed();
  Record([this, object](bool undo) { undo ? (void)UndeleteObject(object) : (void)DeleteObject(object); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnDeleteObject(*this, *object); });
  if (CUlvaneLight* light = CUlvaneLight::Cast(object)) {
    // Watchers get a copy of the light as it was at deletion, along with its unchanged table
    // index.
    const KV_Light old = light->Light();
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) {
      w.LightTableEvent(CUlvaneEventWatcher::table_deleted, *this, old.m_light_index, &old);
    });
  }
  return true;
}

// The mirror of DeleteObject: the two serve as each other's undo, and a light comes back under its
// old index.
bool CUlvaneDoc::UndeleteObject(CUlvaneObject* object) {
  if (!object || !Slot(object) || !object->IsDeleted()) return false;
  object->SetDeleted(false);
  Changed();
  Record([this, object](bool undo) { undo ? (void)DeleteObject(object) : (void)UndeleteObject(object); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnUnDeleteObject(*this, *object); });
  if (CUlvaneLight* light = CUlvaneLight::Cast(object)) {
    const int index = light->Light().m_light_index;
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.LightTableEvent(CUlvaneEventWatcher::table_undeleted, *this, index, nullptr); });
  }
  return true;
}

// Puts a new object in the place of a live one. The new one takes over the attributes, id
// included, and LookupObject then finds it because it skips the flagged original. If the call is
// refused, the replacement is destroyed and null is returned.
CUlvaneObject* CUlvaneDoc::ReplaceObject(CUlvaneObject* object, std::unique_ptr<CUlvaneObject> replacement) {
  if (!object || !replacement || !Slot(object) || object->IsDeleted()) return nullptr;
  replacement->AttributesForChange() = object->Attributes();
  replacement->SetDocument(this);
  CUlvaneObject* fresh = replacement.get();
  // Sent while the original is still live and the replacement is not yet in m_objects; the delete
  // and add events follow once both changes are made.
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnReplaceObject(*this, *object, *fresh); });
  object->SetDeleted(true);
  m_objects.push_back(std::move(replacement));
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnDeleteObject(*this, *object); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnAddObject(*this, *fresh); });
  Changed();
  // Both objects remain in m_objects, so undo and redo merely exchange their deleted flags, and
  // both pointers stay valid however often the step runs.
  Record([this, object, fresh](bool undo) {
    CUlvaneObject* gone = undo ? fresh : object;
    CUlvaneObject* back = undo ? object : fresh;
    // Undo and redo report a replacement too: replace, delete of the one
    // that goes, undelete of the one that comes back.
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnReplaceObject(*this, *gone, *back); });
    gone->SetDeleted(true);
    back->SetDeleted(false);
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnDeleteObject(*this, *gone); });
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnUnDeleteObject(*this, *back); });
  });
  return fresh;
}

// Replaces the attributes as a whole, except for the id. A layer index out of range makes the call
// fail, whereas AddObject would move the object to layer 0.
bool CUlvaneDoc::ModifyObjectAttributes(CUlvaneObject* object, const CUlvaneObjectAttributes& attributes) {
  if (!object || !Slot(object)) return false;
  // Copied before the write, since the watchers and the undo step need the earlier state.
  const CUlvaneObjectAttributes old = object->Attributes();
  CUlvaneObjectAttributes fresh = attributes;
  fresh.m_uuid = old.m_uuid;  // the id never changes
  if (fresh.m_layer_index < 0 || fresh.m_layer_index >= LayerCount()) return false;
  object->AttributesForChange() = fresh;
  Changed();
  // Replay goes back through this method, so watchers hear of undo and redo as ordinary attribute
  // changes, and Record ignores the nested call.
  Record([this, object, old, fresh](bool undo) {
    // User strings are set outside the undo records too (SetObjectUserString):
    // the step puts back the keys it changed, and the others stay as they are.
    CUlvaneObjectAttributes put = undo ? old : fresh;
    const CUlvaneObjectAttributes& from = undo ? fresh : old;
    put.m_user_strings = PutUserStringEdit(object->Attributes().m_user_strings, from.m_user_strings, put.m_user_strings);
    ModifyObjectAttributes(object, put);
  });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnModifyObjectAttributes(*this, *object, old); });
  // This extra event goes out just for edits that UlvaneObjectDataDiffers reports, on top of the
  // general one above.
  if (UlvaneObjectDataDiffers(old, fresh))
    UlMpxNotifySinks([&](CUlMpxEventSinkBase& s) { s.OnCustomEvent(uuidUlMpxObjectDataChangedEvent, object); });
  return true;
}

// Marks the document changed and tells the watchers; it adds no undo step, so the caller has to
// provide one if the mesh edit should be undoable.
void CUlvaneDoc::UpdateObjectMesh(CUlvaneObject* object) {
  if (!object || !Slot(object)) return;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnUpdateObjectMesh(*this, *object); });
}

// Skipping deleted objects matters after ReplaceObject, when two stored objects share an id and
// one of them is live.
CUlvaneObject* CUlvaneDoc::LookupObject(const KV_UUID& id) const {
  for (const auto& o : m_objects)
    if (!o->IsDeleted() && o->Id() == id) return o.get();
  return nullptr;
}

int CUlvaneDoc::ObjectCount() const {
  return static_cast<int>(std::count_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return !o->IsDeleted(); }));
}

// Lights and deleted objects are left out, so with nothing else in the document the box stays as
// it was constructed.
KV_BoundingBox CUlvaneDoc::BoundingBox() const {
  KV_BoundingBox box;
  for (const auto& o : m_objects)
    if (!o->IsDeleted() && o->ObjectType() != UL_light_object) box.Union(o->BoundingBox());
  return box;
}

// Needs a non-empty name that no definition has yet, case ignored, and returns the new index or
// -1. On -1 the objects passed in are destroyed with the argument. No undo step is recorded.
int CUlvaneDoc::AddInstanceDefinition(const wchar_t* name, std::vector<std::unique_ptr<CUlvaneObject>> objects) {
  if (!name || !*name || FindInstanceDefinition(name) >= 0) return -1;
  auto def = std::make_unique<CUlvaneInstanceDefinition>();
  def->m_uuid = KV_CreateUuid();
  def->m_name = KV_wString(name);
  // Taken before the definition is appended, so it equals the coming position: with two
  // definitions present the new one gets 2. FindInstanceDefinition returns this stored number.
  def->m_index = InstanceDefinitionCount();
  for (auto& o : objects) {
    if (!o) continue;
    if (KV_UuidIsNil(o->Id())) o->AttributesForChange().m_uuid = KV_CreateUuid();
    // These objects belong to the definition and never enter m_objects, so LookupObject,
    // ObjectCount and the iterator do not see them.
    o->SetInstanceDefinitionGeometry(true);
    o->SetDocument(this);
    def->m_objects.push_back(std::move(o));
  }
  m_idefs.push_back(std::move(def));
  const int index = InstanceDefinitionCount() - 1;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.InstanceDefinitionTableEvent(CUlvaneEventWatcher::table_added, *this, index, nullptr); });
  return index;
}

const CUlvaneInstanceDefinition* CUlvaneDoc::InstanceDefinition(int index) const {
  return index >= 0 && index < InstanceDefinitionCount() ? m_idefs[static_cast<size_t>(index)].get() : nullptr;
}

int CUlvaneDoc::FindInstanceDefinition(const wchar_t* name) const {
  for (const auto& d : m_idefs)
    if (name && d->m_name.CompareNoCase(name) == 0) return d->m_index;
  return -1;
}

// Returns the new index, or -1 if the name is empty or taken, or if the parent does not exist. A
// parent index of -1 means a layer at the top level. No undo step is recorded.
int CUlvaneDoc::AddLayer(const CUlvaneLayer& layer) {
  if (layer.m_name.IsEmpty() || FindLayer(layer.m_name) >= 0) return -1;
  if (layer.m_parent_index != -1 && !Layer(layer.m_parent_index)) return -1;
  m_layers.push_back(layer);
  if (KV_UuidIsNil(m_layers.back().m_uuid)) m_layers.back().m_uuid = KV_CreateUuid();
  const int index = LayerCount() - 1;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.LayerTableEvent(CUlvaneEventWatcher::table_added, *this, index, nullptr); });
  return index;
}

// Walks up from the new parent and refuses if it meets the layer itself. With layer 1 under layer
// 2, moving 2 under 1 goes from 1 to 2 and stops there. The step limit ends the walk should the
// table already hold a loop.
bool CUlvaneDoc::ModifyLayer(int index, const CUlvaneLayer& layer) {
  if (!Layer(index)) return false;
  // The new parent must exist and must not sit below the layer itself.
  for (int p = layer.m_parent_index, steps = 0; p != -1; p = m_layers[static_cast<size_t>(p)].m_parent_index, ++steps)
    if (p == index || !Layer(p) || steps > LayerCount()) return false;
  const CUlvaneLayer old = m_layers[static_cast<size_t>(index)];
  m_layers[static_cast<size_t>(index)] = layer;
  // A nil id in the argument means keep the present one; another id is taken over.
  if (KV_UuidIsNil(layer.m_uuid)) m_layers[static_cast<size_t>(index)].m_uuid = old.m_uuid;
  Changed();
  Record([this, index, old, layer](bool undo) { ModifyLayer(index, undo ? old : layer); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.LayerTableEvent(CUlvaneEventWatcher::table_modified, *this, index, &old); });
  return true;
}

const CUlvaneLayer* CUlvaneDoc::Layer(int index) const {
  return index >= 0 && index < LayerCount() ? &m_layers[static_cast<size_t>(index)] : nullptr;
}

int CUlvaneDoc::FindLayer(const wchar_t* name) const {
  for (int i = 0; i < LayerCount(); ++i)
    if (name && m_layers[static_cast<size_t>(i)].m_name.CompareNoCase(name) == 0) return i;
  return -1;
}

// Appends without looking for an equal entry, so adding the same material twice gives two indices.
// An id is made only when none is given, and no undo step is recorded.
int CUlvaneDoc::AddMaterial(const KV_Material& material) {
  m_materials.push_back(material);
  KV_Material& m = m_materials.back();
  m.m_material_index = MaterialCount() - 1;
  if (KV_UuidIsNil(m.m_material_id)) m.m_material_id = KV_CreateUuid();
  const int index = m.m_material_index;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.MaterialTableEvent(CUlvaneEventWatcher::table_added, *this, index, nullptr); });
  return index;
}

bool CUlvaneDoc::ModifyMaterial(int index, const KV_Material& material) {
  if (!Material(index)) return false;
  const KV_Material old = m_materials[static_cast<size_t>(index)];
  KV_Material fresh = material;
  // Index and id belong to the table slot; whatever the caller's copy holds in them is ignored.
  fresh.m_material_index = index;
  fresh.m_material_id = old.m_material_id;
  // The step keeps the entries before and after, not the content's values:
  // undo and redo put back what the edit changed, and the content's own
  // edits since (which make no step) stay.
  Record([this, index, old, fresh](bool undo) { PutMaterialEdit(index, undo ? fresh : old, undo ? old : fresh); });
  PutMaterialEdit(index, old, fresh);
  return true;
}

// Applies the change between from and to. ModifyMaterial calls it with the old and new entry, redo
// does the same and undo swaps them, so the three take one path.
void CUlvaneDoc::PutMaterialEdit(int index, const KV_Material& from, const KV_Material& to) {
  KV_Material entry = to;
  // The edit carries onto the basic material that renders the classic one
  // (a content it keeps; a new link is an edit of its own).
  auto* basic = CUlMpxMaterial::Cast(FindContent(from.m_rdk_material_instance_id));
  // Without a basic material under the old link, or when the edit itself changes the link, only
  // the classic entry is written.
  if (!basic || basic->TypeId() != uuidBasicMaterialType || to.m_rdk_material_instance_id != from.m_rdk_material_instance_id)
    basic = nullptr;
  // The entry still in the table is passed in for comparison, so this has to happen before
  // PutMaterial overwrites it.
  if (basic) {
    UlMpxCarryMaterialEdit(*basic, &from, to);
    UlMpxKeepFollowedValues(entry, from, m_materials[static_cast<size_t>(index)]);
  }
  PutMaterial(index, entry);
  if (!basic) return;
  // Sent after the entry is stored, so a sink that reads the material table already finds the
  // edited values.
  UlMpxNotifySinks([&](CUlMpxEventSinkBase& s) { s.OnContentModified(*basic, 0); });
  // Other classic materials that name the same content show the edit too.
  FollowContent(*basic, index);
}

// The plain write with its event. It records no undo step: ModifyMaterial has recorded its own,
// and values that follow a content make none.
void CUlvaneDoc::PutMaterial(int index, const KV_Material& material) {
  const KV_Material old = m_materials[static_cast<size_t>(index)];
  m_materials[static_cast<size_t>(index)] = material;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.MaterialTableEvent(CUlvaneEventWatcher::table_modified, *this, index, &old); });
}

// No material has index -1, so no entry is left out.
void CUlvaneDoc::FollowContent(const CUlMpxContent& content) { FollowContent(content, -1); }

void CUlvaneDoc::FollowContent(const CUlMpxContent& content, int except) {
  const CUlMpxMaterial* basic = CUlMpxMaterial::Cast(&content);
  // Just a basic material without a parent is followed; other contents return at once.
  if (!basic || basic->TypeId() != uuidBasicMaterialType || basic->Parent()) return;
  for (int i = 0; i < MaterialCount(); ++i) {
    const KV_Material& m = m_materials[static_cast<size_t>(i)];
    // The excepted entry is the one PutMaterialEdit has just written, which must not be written
    // over again from the content.
    if (i == except || m.m_rdk_material_instance_id != basic->InstanceId()) continue;
    KV_Material fresh = m;
    UlMpxFollowBasicMaterial(fresh, *basic);
    // Comparing the CRCs keeps watchers from hearing of a modification when following the content
    // changed nothing.
    if (fresh.DataCRC(0) != m.DataCRC(0)) PutMaterial(i, fresh);
  }
}

// Mappings are found by id, so a nil or already listed id is refused with -1.
int CUlvaneDoc::AddTextureMapping(const KV_TextureMapping& mapping) {
  if (KV_UuidIsNil(mapping.m_mapping_id) || FindTextureMapping(mapping.m_mapping_id) >= 0) return -1;
  m_mappings.push_back(mapping);
  Changed();
  const int index = TextureMappingCount() - 1;
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.TextureMappingTableEvent(CUlvaneEventWatcher::table_added, *this, index); });
  return index;
}

const KV_TextureMapping* CUlvaneDoc::TextureMapping(int index) const {
  return index >= 0 && index < TextureMappingCount() ? &m_mappings[static_cast<size_t>(index)] : nullptr;
}

int CUlvaneDoc::FindTextureMapping(const KV_UUID& id) const {
  for (int i = 0; i < TextureMappingCount(); ++i)
    if (m_mappings[static_cast<size_t>(i)].m_mapping_id == id) return i;
  return -1;
}

const KV_Material* CUlvaneDoc::Material(int index) const {
  return index >= 0 && index < MaterialCount() ? &m_materials[static_cast<size_t>(index)] : nullptr;
}

int CUlvaneDoc::FindMaterial(const wchar_t* name) const {
  for (int i = 0; i < MaterialCount(); ++i)
    if (name && m_materials[static_cast<size_t>(i)].m_material_name.CompareNoCase(name) == 0) return i;
  return -1;
}

// A source other than material_from_object means the material of the object's layer. An index of
// -1, or one past the table, yields the default material, so the result is always a usable
// reference; a reference into the table should not be kept across changes to it.
const KV_Material& CUlvaneDoc::ObjectMaterial(const CUlvaneObject& object) const {
  const CUlvaneObjectAttributes& a = object.Attributes();
  int index = a.m_material_index;
  if (a.m_material_source != CUlvaneObjectAttributes::material_from_object) {
    const CUlvaneLayer* layer = Layer(a.m_layer_index);
    index = layer ? layer->m_material_index : -1;
  }
  const KV_Material* m = Material(index);
  return m ? *m : m_defaultMaterial;
}

// Includes deleted lights on purpose of numbering: AddObject derives a light's index from this
// count, and dropping deleted ones would give two lights the same index.
std::vector<CUlvaneLight*> CUlvaneDoc::Lights() const {
  std::vector<CUlvaneLight*> lights;
  for (const auto& o : m_objects)
    if (CUlvaneLight* l = CUlvaneLight::Cast(o.get())) lights.push_back(l);
  return lights;
}

// Index and id are carried over from the old light, so the caller's values for them have no
// effect. Undo and redo come back through here and send the same event.
bool CUlvaneDoc::ModifyLight(CUlvaneLight* light, const KV_Light& newLight) {
  if (!light || !Slot(light) || light->IsDeleted()) return false;
  const KV_Light old = light->Light();
  light->Light() = newLight;
  light->Light().m_light_index = old.m_light_index;
  light->Light().m_light_id = old.m_light_id;
  Changed();
  Record([this, light, old, newLight](bool undo) { ModifyLight(light, undo ? old : newLight); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) {
    w.LightTableEvent(CUlvaneEventWatcher::table_modified, *this, old.m_light_index, &old);
  });
  return true;
}

// Takes top-level contents whose instance id is not yet in the document. A refused content is
// destroyed along with the argument, and null is returned.
CUlMpxContent* CUlvaneDoc::AttachContent(std::unique_ptr<CUlMpxContent> content) {
  if (!content || content->Parent() || FindContent(content->InstanceId())) return nullptr;
  content->SetDocument(this);
  m_contents.push_back(std::move(content));
  Changed();
  return m_contents.back().get();
}

// Destroys the content as it leaves the list, so pointers obtained from FindContent or
// AttachContent must not be used afterwards.
bool CUlvaneDoc::DetachContent(const KV_UUID& id) {
  for (auto it = m_contents.begin(); it != m_contents.end(); ++it)
    if ((*it)->InstanceId() == id) {
      m_contents.erase(it);
      Changed();
      return true;
    }
  return false;
}

// Looks through the attached top-level contents and does not descend into their children.
CUlMpxContent* CUlvaneDoc::FindContent(const KV_UUID& id) const {
  for (const auto& c : m_contents)
    if (c->InstanceId() == id) return c.get();
  return nullptr;
}

// A null kind, or one that was never set, gives the nil id.
KV_UUID CUlvaneDoc::CurrentContentInstanceId(const wchar_t* kind) const {
  auto it = kind ? m_currentContent.find(kind) : m_currentContent.end();
  return it == m_currentContent.end() ? KV_nil_uuid : it->second;
}

void CUlvaneDoc::SetCurrentContentInstanceId(const wchar_t* kind, const KV_UUID& id) {
  if (!kind) return;
  m_currentContent[kind] = id;
  Changed();
  UlMpxNotifySinks([&](CUlMpxEventSinkBase& s) { s.OnCurrentContentChanged(kind); });
}

void CUlvaneDoc::DocumentSettingsChanged(unsigned int flags) {
  Changed();
  UlMpxNotifySinks([&](CUlMpxEventSinkBase& s) { s.OnDocumentSettingsChanged(flags); });
}

void CUlvaneDoc::SetRenderSettings(const KV_3dmRenderSettings& settings) {
  m_properties.SetRenderSettings(settings);
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnDocumentPropertiesChanged(*this); });
}

// Replaces the bytes stored earlier under this id; nothing is appended.
void CUlvaneDoc::SetPlugInData(const KV_UUID& plugInId, const std::vector<uint8_t>& bytes) { m_plugInData[plugInId] = bytes; }

bool CUlvaneDoc::GetPlugInData(const KV_UUID& plugInId, std::vector<uint8_t>& bytes) const {
  auto it = m_plugInData.find(plugInId);
  if (it == m_plugInData.end()) return false;
  bytes = it->second;
  return true;
}

// Calls may nest: the outermost opens the record, and inner ones raise the depth and get the same
// serial, their descriptions being ignored. During a replay it returns 0 and opens nothing.
unsigned int CUlvaneDoc::BeginUndoRecord(const wchar_t* description) {
  if (m_replaying) return 0;
  if (m_recordDepth++ == 0) {
    m_recording = UndoRecord{};
    m_recording.serial = m_nextUndoSerial++;
    m_recording.command = UlvaneApp().ActiveCommand();
    m_recording.description = description ? description : L"";
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.UndoEvent(CUlvaneEventWatcher::begin_recording, m_recording.serial, m_recording.command); });
  }
  return m_recording.serial;
}

// Every begin needs its own end with the same serial. After two begins the first end lowers the
// depth from 2 to 1 and returns true, and the second closes the record. A wrong serial changes
// nothing.
bool CUlvaneDoc::EndUndoRecord(unsigned int serial) {
  if (m_recordDepth == 0 || serial != m_recording.serial) return false;
  if (--m_recordDepth > 0) return true;
  // Kept aside because m_recording is moved from and reset before the watchers are told.
  const unsigned int s = m_recording.serial;
  const CUlvaneCommand* command = m_recording.command;
  // A record without steps is dropped and leaves the redo stack intact; a real edit clears it,
  // since the undone steps no longer fit the changed document.
  if (!m_recording.steps.empty()) {
    m_undo.push_back(std::move(m_recording));
    m_redo.clear();
  }
  m_recording = UndoRecord{};
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.UndoEvent(CUlvaneEventWatcher::end_recording, s, command); });
  return true;
}

// Takes ownership in every case: if no record is open or one is being replayed, the handler is
// deleted before false is returned, and the caller must not use it again.
bool CUlvaneDoc::AddCustomUndoEvent(CUlvaneUndoEventHandler* handler) {
  std::unique_ptr<CUlvaneUndoEventHandler> owned(handler);
  if (!handler || m_recordDepth == 0 || m_replaying) return false;
  m_recording.steps.push_back(UndoStep{nullptr, std::move(owned)});
  return true;
}

// Runs the steps of one record in one direction. While m_replaying is set, Record and
// BeginUndoRecord refuse new entries, so the edits made by the steps do not end up in the undo
// history themselves.
void CUlvaneDoc::RunRecord(UndoRecord& record, bool undo) {
  m_replaying = true;
  const auto event = undo ? CUlvaneEventWatcher::begin_undo : CUlvaneEventWatcher::begin_redo;
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.UndoEvent(event, record.serial, record.command); });
  auto run = [&](UndoStep& step) {
    if (step.custom)
      step.custom->Undo(*this, record.command, undo, record.serial);
    else if (step.apply)
      step.apply(undo);
  };
  // Undo goes backwards: if a record added an object and then modified it, the modification is
  // taken back while the object is still live. Redo goes forwards for the same reason.
  if (undo)
    for (auto it = record.steps.rbegin(); it != record.steps.rend(); ++it) run(*it);
  else
    for (auto& step : record.steps) run(step);
  const auto end = undo ? CUlvaneEventWatcher::end_undo : CUlvaneEventWatcher::end_redo;
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.UndoEvent(end, record.serial, record.command); });
  m_replaying = false;
  Regen();
}

// Refused while a record is open. The record is taken off its stack before it runs and goes to the
// redo stack afterwards, so it is never on both.
bool CUlvaneDoc::Undo() {
  if (m_undo.empty() || m_recordDepth > 0) return false;
  UndoRecord record = std::move(m_undo.back());
  m_undo.pop_back();
  RunRecord(record, true);
  m_redo.push_back(std::move(record));
  return true;
}

bool CUlvaneDoc::Redo() {
  if (m_redo.empty() || m_recordDepth > 0) return false;
  UndoRecord record = std::move(m_redo.back());
  m_redo.pop_back();
  RunRecord(record, false);
  m_undo.push_back(std::move(record));
  return true;
}

std::wstring CUlvaneDoc::UndoDescription() const { return m_undo.empty() ? L"" : m_undo.back().description; }

void CUlvaneDoc::Regen() {
  for (CUlvaneView* v : UlvaneApp().ViewsOf(this)) v->Redraw(0);
}

CUlvaneObjectIterator::CUlvaneObjectIterator(const CUlvaneDoc& doc, int stateFilter, int categoryFilter)
    : m_doc(doc), m_state(stateFilter), m_category(categoryFilter) {}

// Returns one bit to test against the state filter, with hidden winning over locked: a hidden,
// locked object gives 4, not 2. A filter of 5 therefore passes normal and hidden objects.
int CUlvaneObjectIterator::ObjectState(const CUlvaneObject& o) {
  if (!o.IsVisible()) return 4;
  return o.IsLocked() ? 2 : 1;
}

CUlvaneObject* CUlvaneObjectIterator::First() {
  m_next = 0;
  return Next();
}

// Returns the next object that passes the filters, or null at the end. The position is an index
// into the document's list, so objects appended during the walk are still visited, and flagging
// the current one as deleted does not disturb it.
CUlvaneObject* CUlvaneObjectIterator::Next() {
  const auto& all = m_doc.AllObjects();
  while (m_next < all.size()) {
    CUlvaneObject* o = all[m_next++].get();
    if (o->IsDeleted()) continue;
    if (!m_lights && o->ObjectType() == UL_light_object) continue;
    // Bit 2 of the category filter admits page objects and bit 1 the others; 3 admits both.
    if (o->IsPageObject() ? !(m_category & 2) : !(m_category & 1)) continue;
    if (!(m_state & ObjectState(*o))) continue;
    return o;
  }
  return nullptr;
}
