// Document edits beyond adding and removing objects: the render engine,
// document properties, transforms of several objects, selection, the light
// table, block definitions, texture mappings and deleting layers.

#include <ulvane/UlvaneDoc.h>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneEvents.h>

void CUlvaneDoc::SetRenderEngine(const KV_UUID& plugInId) {
  // Setting the engine already in use ends here, so it neither marks the document changed nor
  // notifies the sinks.
  if (plugInId == m_renderEngine) return;
  m_renderEngine = plugInId;
  Changed();
  // The member is set before the sinks are called, so a sink that asks the document for its engine
  // gets the new one.
  UlMpxNotifySinks([](CUlMpxEventSinkBase& s) { s.OnRenderPlugInChanged(); });
}

void CUlvaneDoc::SetModelUnits(UlvaneUnitSystem units) {
  if (units == m_properties.m_model_units) return;
  m_properties.m_model_units = units;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnDocumentPropertiesChanged(*this); });
}

void CUlvaneDoc::SetLinearWorkflow(bool on, float gamma) {
  // The negated test refuses NaN as well as zero and negative gammas, because any comparison with
  // NaN is false. A refused gamma also leaves the on/off switch as it was.
  if (!(gamma > 0.0f) || (on == m_properties.m_linear_workflow && gamma == m_properties.m_linear_workflow_gamma)) return;
  m_properties.m_linear_workflow = on;
  m_properties.m_linear_workflow_gamma = gamma;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnDocumentPropertiesChanged(*this); });
}

// Returns how many objects were replaced. Each object is duplicated, the copy is transformed and
// then takes the original's place, so callers must go on with the replacements and not with the
// pointers they passed in.
int CUlvaneDoc::TransformObjects(const std::vector<CUlvaneObject*>& objects, const KV_Xform& xform) {
  std::vector<CUlvaneObject*> moving;
  for (CUlvaneObject* o : objects)
    if (o && Slot(o) && !o->IsDeleted()) moving.push_back(o);
  // Leaving before the first notification means watchers see either both events or neither. If
  // every transform fails, the second event still comes, with a count of 0.
  if (moving.empty()) return 0;
  CUlvaneTransformObjectsParams params;
  params.m_doc = this;
  params.m_objectCount = static_cast<int>(moving.size());
  params.m_objects = moving.data();
  params.m_xform = xform;
  UlvaneNotifyWatchersEx(CUlvaneEventWatcherEx::before_transform_objects, params);
  std::vector<CUlvaneObject*> moved;
  for (CUlvaneObject* o : moving) {
    std::unique_ptr<CUlvaneObject> copy = o->Duplicate();
    // Only the copy has been touched at this point, so an object that cannot take the transform
    // stays in the document as it was.
    if (!copy->Transform(xform)) continue;
    if (CUlvaneObject* fresh = ReplaceObject(o, std::move(copy))) moved.push_back(fresh);
  }
  // The same params now describe the replacements. The arrays belong to local vectors, so a
  // watcher must not keep the pointers after its call returns.
  params.m_objectCount = static_cast<int>(moved.size());
  params.m_objects = moved.data();
  UlvaneNotifyWatchersEx(CUlvaneEventWatcherEx::after_transform_objects, params);
  Regen();
  return static_cast<int>(moved.size());
}

std::vector<CUlvaneObject*> CUlvaneDoc::SelectedObjects() const {
  std::vector<CUlvaneObject*> selected;
  for (const auto& o : m_objects)
    if (!o->IsDeleted() && o->IsSelected()) selected.push_back(o.get());
  return selected;
}

namespace {
// An empty value removes the key.
void SetOrErase(std::map<std::wstring, std::wstring>& strings, const wchar_t* key, const wchar_t* value) {
  if (!value || !*value)
    strings.erase(key);
  else
    strings[key] = value;
}
}  // namespace

bool CUlvaneDoc::SetDocumentUserString(const wchar_t* key, const wchar_t* value) {
  if (!key || !*key) return false;
  SetOrErase(m_userStrings, key, value);
  Changed();
  // The null object tells watchers that the string belongs to the document itself;
  // SetObjectUserString passes the object here.
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnUserStringChanged(*this, nullptr, key); });
  return true;
}

bool CUlvaneDoc::GetDocumentUserString(const wchar_t* key, std::wstring& value) const {
  auto it = key ? m_userStrings.find(key) : m_userStrings.end();
  // A null key ends up here as well, and `value` keeps its old content when the result is false.
  if (it == m_userStrings.end()) return false;
  value = it->second;
  return true;
}

bool CUlvaneDoc::SetObjectUserString(CUlvaneObject* object, const wchar_t* key, const wchar_t* value) {
  if (!object || !Slot(object) || object->IsDeleted() || !key || !*key) return false;
  SetOrErase(object->AttributesForChange().m_user_strings, key, value);
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnUserStringChanged(*this, object, key); });
  return true;
}

void CUlvaneDoc::RequestRestart() {
  UlMpxNotifySinks([](CUlMpxEventSinkBase& s) { s.OnRestartRequested(); });
}

bool CUlvaneDoc::SetCustomRenderMeshes(const KV_UUID& objectId, const KV_UUID& plugInId, std::vector<KV_Mesh> meshes) {
  if (!LookupObject(objectId)) return false;
  // Meshes are kept per pair of object and plug-in. An empty list removes that pair's entry, so
  // the lookup falls back to the entry with the nil plug-in id, if there is one.
  if (meshes.empty()) m_customMeshes.erase({objectId, plugInId});
  else m_customMeshes[{objectId, plugInId}] = std::move(meshes);
  Changed();
  RequestRestart();
  return true;
}

const std::vector<KV_Mesh>* CUlvaneDoc::CustomRenderMeshes(const KV_UUID& objectId, const KV_UUID& plugInId) const {
  auto it = m_customMeshes.find({objectId, plugInId});
  // A plug-in without meshes of its own gets those stored under the nil plug-in id. The pointer
  // returned refers into the map, so it ends with the entry.
  if (it == m_customMeshes.end()) it = m_customMeshes.find({objectId, KV_UUID()});
  return it == m_customMeshes.end() ? nullptr : &it->second;
}

int CUlvaneLightTable::LightCount() const { return static_cast<int>(m_doc.Lights().size()); }

CUlvaneLight* CUlvaneLightTable::Light(int index) const {
  // The index is the one the light itself carries, not its position in the list, hence the search.
  for (CUlvaneLight* l : m_doc.Lights())
    if (l->LightIndex() == index) return l;
  return nullptr;
}

bool CUlvaneLightTable::ModifyLight(const KV_Light& light, int index, bool quiet, unsigned int undoSerial) {
  // Serial 0 skips the check; any other value must match the undo record now being recorded.
  if (undoSerial != 0 && undoSerial != m_doc.RecordingUndoSerial()) return false;
  CUlvaneLight* target = Light(index);
  if (!target || !m_doc.ModifyLight(target, light)) return false;
  if (!quiet) m_doc.Regen();
  return true;
}

KV_InstanceDefinition CUlvaneDoc::DefinitionRecord(const CUlvaneInstanceDefinition& d) {
  KV_InstanceDefinition record;
  record.m_name = d.m_name;
  record.m_uuid = d.m_uuid;
  for (const auto& o : d.m_objects) record.m_object_uuid.Append(o->Id());
  return record;
}

bool CUlvaneDoc::ModifyInstanceDefinition(int index, const wchar_t* name) {
  if (!InstanceDefinition(index) || !name || !*name) return false;
  CUlvaneInstanceDefinition& d = *m_idefs[static_cast<size_t>(index)];
  // A name held by another definition is refused, while giving a definition its own present name
  // passes.
  const int other = FindInstanceDefinition(name);
  if (d.m_deleted || (other >= 0 && other != index)) return false;
  // The old record must be taken before the name is overwritten: both the undo step and the
  // watchers need it. The new name is copied too, since the undo step may run when the caller's
  // text is gone.
  const KV_InstanceDefinition old = DefinitionRecord(d);
  const std::wstring fresh = name;
  d.m_name = KV_wString(fresh);
  Changed();
  Record([this, index, old, fresh](bool undo) { ModifyInstanceDefinition(index, undo ? old.m_name.Array() : fresh.c_str()); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.InstanceDefinitionTableEvent(CUlvaneEventWatcher::table_modified, *this, index, &old); });
  return true;
}

bool CUlvaneDoc::DeleteInstanceDefinition(int index) {
  if (!InstanceDefinition(index) || m_idefs[static_cast<size_t>(index)]->m_deleted) return false;
  for (const auto& o : m_objects) {
    const CUlvaneInstanceObject* inst = CUlvaneInstanceObject::Cast(o.get());
    if (inst && !inst->IsDeleted() && inst->DefinitionIndex() == index) return false;
  }
  CUlvaneInstanceDefinition& d = *m_idefs[static_cast<size_t>(index)];
  const KV_InstanceDefinition old = DefinitionRecord(d);
  // The definition is only marked, not erased, so the indices of the definitions after it stay
  // valid. The loop above has made sure that no live instance still uses it.
  d.m_deleted = true;
  Changed();
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.InstanceDefinitionTableEvent(CUlvaneEventWatcher::table_deleted, *this, index, &old); });
  return true;
}

bool CUlvaneDoc::ModifyTextureMapping(int index, const KV_TextureMapping& mapping) {
  if (!TextureMapping(index)) return false;
  KV_TextureMapping& slot = m_mappings[static_cast<size_t>(index)];
  const KV_TextureMapping old = slot;
  slot = mapping;
  slot.m_mapping_id = old.m_mapping_id;  // the id never changes
  Changed();
  Record([this, index, old, mapping](bool undo) { ModifyTextureMapping(index, undo ? old : mapping); });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.TextureMappingTableEvent(CUlvaneEventWatcher::table_modified, *this, index); });
  return true;
}

bool CUlvaneDoc::DeleteLayer(int index) {
  // Layer 0 can never be deleted, and neither can a layer that still holds a live object.
  if (index <= 0 || !Layer(index) || m_layers[static_cast<size_t>(index)].m_deleted) return false;
  for (const auto& o : m_objects)
    if (!o->IsDeleted() && o->Attributes().m_layer_index == index) return false;
  // Children move to the root rather than keep the index of a deleted layer.
  for (int i = 0; i < LayerCount(); ++i) {
    if (m_layers[static_cast<size_t>(i)].m_parent_index != index) continue;
    CUlvaneLayer child = m_layers[static_cast<size_t>(i)];
    child.m_parent_index = -1;
    // Going through ModifyLayer treats the move as an ordinary layer edit. It comes before the
    // deletion, so no child points at a deleted layer in between.
    ModifyLayer(i, child);
  }
  CUlvaneLayer gone = m_layers[static_cast<size_t>(index)];
  const CUlvaneLayer old = gone;
  gone.m_deleted = true;
  m_layers[static_cast<size_t>(index)] = gone;
  Changed();
  Record([this, index, old, gone](bool undo) { m_layers[static_cast<size_t>(index)] = undo ? old : gone; });
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.LayerTableEvent(CUlvaneEventWatcher::table_deleted, *this, index, &old); });
  return true;
}
