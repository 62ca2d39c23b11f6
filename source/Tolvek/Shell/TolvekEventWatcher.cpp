/*
 * Turns host notices about objects, tables, document properties, commands and render contents into
 * calls on the plug-in's event machine, or into marks for changed materials that the plug-in
 * object collects. Object notices are condensed on the way: a replacement is held in
 * m_pPendingReplaced and leaves as one modification, and objects being transformed are held in
 * m_transformed until the transform ends. This state spans several notices, so their order
 * matters. Closing a document drops what belongs to it, and switching the watcher on again drops
 * everything held.
 */
#include "Shell/TolvekEventWatcher.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekEventMachine.h"
#include "Base/TolvekLinearWorkflow.h"
#include "Base/TolvekUuid.h"
#include "Shell/TolvekPalvioClient.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekRenderSettingsCRC.h"
#include "Utilities/QFTServices.h"

namespace {

// True while the top client is paused because OnBeginCommand did it. It keeps OnEndCommand from
// resuming a client that was paused before the command.
bool g_pausedByCommand = false;

// Null without a plug-in object, so callers test the result before they send an event.
CTolvekEventMachine* Machine() {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  return plugIn != nullptr ? plugIn->EventMachine() : nullptr;
}

const wchar_t kEnvironment[] = L"environment";

// Compares the pointer's value with the open documents and never follows it, so it may be asked
// about a document that is already gone.
bool IsLiveDocument(const CUlvaneDoc* doc) {
  const std::vector<CUlvaneDoc*> docs = UlvaneApp().Documents();
  return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

// The layer and every layer below it in the layer tree.
void MarkLayerAndDescendants(const CUlvaneDoc& doc, int layerIndex, CTolvekHashMap<unsigned int, unsigned int>& marked) {
  // The map serves as a set; the stored 0 has no meaning.
  marked.SetAt(static_cast<unsigned int>(layerIndex), 0);
  // Climbs from every layer towards the root and marks it on meeting layerIndex. If layer 2 lies
  // in 1 and 1 lies in 0, then for layerIndex 0 the walk from 2 sees parent 1, moves to layer 1,
  // sees parent 0 and marks 2.
  for (int i = 0; i < doc.LayerCount(); ++i) {
    // Each walk up the parent chain stops after as many steps as there are
    // layers, so a damaged tree with a cycle cannot hold it.
    int steps = 0;
    for (const CUlvaneLayer* layer = doc.Layer(i); layer != nullptr && steps < doc.LayerCount(); ++steps) {
      if (layer->m_parent_index == layerIndex) {
        marked.SetAt(static_cast<unsigned int>(i), 0);
        break;
      }
      layer = doc.Layer(layer->m_parent_index);
    }
  }
}

bool OnMarkedLayer(const CUlvaneObject& object, const CTolvekHashMap<unsigned int, unsigned int>& marked) {
  unsigned int unused = 0;
  return marked.Lookup(static_cast<unsigned int>(object.Attributes().m_layer_index), unused);
}

// Whether the instance, or any object of its definition at any depth, lies
// on a marked layer. Definitions that use themselves end the walk.
bool InstanceUsesMarkedLayer(const CUlvaneObject* instance, const CTolvekHashMap<unsigned int, unsigned int>& marked,
                             int depth = 0) {
  const CUlvaneInstanceObject* reference = CUlvaneInstanceObject::Cast(instance);
  if (reference == nullptr) return false;
  if (OnMarkedLayer(*reference, marked)) return true;
  const CUlvaneInstanceDefinition* definition = reference->InstanceDefinition();
  if (definition == nullptr || depth > 64) return false;
  for (const auto& object : definition->m_objects) {
    if (object->ObjectType() == UL_instance_reference && InstanceUsesMarkedLayer(object.get(), marked, depth + 1))
      return true;
    if (OnMarkedLayer(*object, marked)) return true;
  }
  return false;
}

// Only notes the index with the plug-in object; no event is sent from here.
void MarkMaterialChanged(int materialIndex) {
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->ChangedMaterialIndices().SetAt(static_cast<unsigned int>(materialIndex), 0);
}

}  // namespace

CTolvekEventWatcher::~CTolvekEventWatcher() { m_transformed.RemoveAll(); }

// Registers the three host watchers. The render-kit sink has no part in this and is switched in
// Enable alone.
void CTolvekEventWatcher::Register() {
  CUlvaneEventWatcher::Register();
  CTolvekBeforeTransformWatcher::Register();
  CTolvekAfterTransformWatcher::Register();
}

void CTolvekEventWatcher::Unregister() {
  CUlvaneEventWatcher::UnRegister();
  CTolvekBeforeTransformWatcher::UnRegister();
  CTolvekAfterTransformWatcher::UnRegister();
}

void CTolvekEventWatcher::Enable(bool on) {
  // Notices missed while off may have left a replacement pending or a
  // transform unfinished; their pointers may be gone by now.
  if (on && !IsEnabled()) Forget();
  // Comes after the IsEnabled test above, which needs the state from before this call.
  CUlvaneEventWatcher::Enable(on);
  CTolvekBeforeTransformWatcher::Enable(on);
  CTolvekAfterTransformWatcher::Enable(on);
  CUlMpxEventSink::Enable(on);
}

void CTolvekEventWatcher::SwitchOn() {
  Register();
  Enable(true);
}

// The reverse of SwitchOn: notices are turned off before the watchers are unregistered.
void CTolvekEventWatcher::SwitchOff() {
  Enable(false);
  Unregister();
}

// Drops the pointers without following them, as the objects and documents may no longer exist.
void CTolvekEventWatcher::Forget() {
  m_pPendingReplaced = nullptr;
  m_pPendingDoc = nullptr;
  m_transformed.RemoveAll();
}

// The host commands that render or reduce meshes themselves.
const std::vector<std::wstring>& CTolvekEventWatcher::PausingCommandNames() {
  static const std::vector<std::wstring> names = [] {
    std::vector<std::wstring> list{L"Render", L"RenderPreview", L"RenderInWindow", L"RenderWindow", L"ReduceMesh"};
    // IsPausingCommand searches with std::binary_search, which needs sorted names. Because of this
    // sort, a new name can be put anywhere in the list above.
    std::sort(list.begin(), list.end());
    return list;
  }();
  return names;
}

// The match is exact and respects case: "Render" pauses, "render" does not. A null name matches
// nothing.
bool CTolvekEventWatcher::IsPausingCommand(const wchar_t* englishName) {
  if (englishName == nullptr) return false;
  const std::vector<std::wstring>& names = PausingCommandNames();
  return std::binary_search(names.begin(), names.end(), std::wstring(englishName));
}

bool CTolvekEventWatcher::InTransformMap(const CUlvaneObject& object) const {
  CUlvaneDoc* unused = nullptr;
  return m_transformed.Lookup(TolvekUuid(object.Id()), unused);
}

// Object notices

void CTolvekEventWatcher::OnAddObject(CUlvaneDoc& doc, CUlvaneObject& object) {
  // Adds for an object under transform are kept quiet, because OnAfterTransform reports that
  // object once as modified.
  if (InTransformMap(object) || object.IsInstanceDefinitionGeometry() || object.IsPageObject()) return;
  if (m_pPendingReplaced != nullptr) {
    // Emptied before the event goes out, so that an add caused by a receiver is not taken for the
    // end of this replacement.
    CUlvaneObject* pending = std::exchange(m_pPendingReplaced, nullptr);
    m_pPendingDoc = nullptr;
    OnObjectReplaced(doc, *pending, object);
    return;
  }
  if (CTolvekEventMachine* machine = Machine()) machine->OnObjectAdded(doc, object);
}

void CTolvekEventWatcher::OnUnDeleteObject(CUlvaneDoc& doc, CUlvaneObject& object) {
  // A replacement can also be completed by an undelete. It is then reported as a modification, as
  // in OnAddObject.
  if (m_pPendingReplaced != nullptr) {
    CUlvaneObject* pending = std::exchange(m_pPendingReplaced, nullptr);
    m_pPendingDoc = nullptr;
    OnObjectReplaced(doc, *pending, object);
    return;
  }
  if (object.IsInstanceDefinitionGeometry() || object.IsPageObject()) return;
  if (CTolvekEventMachine* machine = Machine()) machine->OnObjectAdded(doc, object);
}

void CTolvekEventWatcher::OnDeleteObject(CUlvaneDoc& doc, CUlvaneObject& object) {
  // While a replacement is pending, deletes are not passed on, since the add or undelete that
  // follows reports the change as a modification.
  if (InTransformMap(object) || m_pPendingReplaced != nullptr) return;
  if (CTolvekEventMachine* machine = Machine()) machine->OnObjectDeleted(doc, object);
}

// Only remembers the old object. The notices replace(A, B), delete(A), add(B) therefore reach the
// receivers as a single OnObjectModified for B. For an object under transform nothing is
// remembered, as OnAfterTransform covers it.
void CTolvekEventWatcher::OnReplaceObject(CUlvaneDoc& doc, CUlvaneObject& oldObject, CUlvaneObject& newObject) {
  (void)newObject;
  if (InTransformMap(oldObject)) return;
  m_pPendingReplaced = &oldObject;
  m_pPendingDoc = &doc;
}

void CTolvekEventWatcher::OnObjectReplaced(CUlvaneDoc& doc, CUlvaneObject& oldObject, CUlvaneObject& newObject) {
  (void)oldObject;
  if (CTolvekEventMachine* machine = Machine()) machine->OnObjectModified(doc, newObject);
}

void CTolvekEventWatcher::OnTransformNotice(CUlvaneEventWatcherEx::Kind kind, const CUlvaneTransformObjectsParams& params) {
  // Any kind other than before_transform_objects is handled as the end of a transform.
  if (kind == CUlvaneEventWatcherEx::before_transform_objects)
    OnBeforeTransform(params);
  else
    OnAfterTransform();
}

void CTolvekEventWatcher::OnBeforeTransform(const CUlvaneTransformObjectsParams& params) {
  if (params.m_objects == nullptr || params.m_objectCount < 1) return;
  for (int i = 0; i < params.m_objectCount; ++i) {
    const CUlvaneObject* object = params.m_objects[i];
    // Keeps the id and the document rather than the object pointer, so OnAfterTransform can look
    // up the object that carries the id once the transform is over.
    if (object != nullptr) m_transformed.SetAt(TolvekUuid(object->Id()), object->Document());
  }
}

void CTolvekEventWatcher::OnAfterTransform() {
  // Collected first: a receiver may start another transform.
  std::vector<std::pair<CUlvaneDoc*, KV_UUID>> moved;
  m_transformed.ForEach([&](const UUID& id, CUlvaneDoc* doc) {
    if (doc != nullptr) moved.emplace_back(doc, TolvekKvUuid(id));
  });
  // Emptied before the events are sent; otherwise notices about these objects raised by a receiver
  // would be swallowed by InTransformMap.
  m_transformed.RemoveAll();
  CTolvekEventMachine* machine = Machine();
  for (const auto& [doc, id] : moved) {
    // A document closed meanwhile is not followed.
    if (!IsLiveDocument(doc)) continue;
    // Null when the id no longer leads to an object; such an entry is skipped without an event.
    CUlvaneObject* object = doc->LookupObject(id);
    if (object != nullptr && !object->IsInstanceDefinitionGeometry() && machine != nullptr)
      machine->OnObjectModified(*doc, *object);
  }
}

void CTolvekEventWatcher::OnCloseDocument(CUlvaneDoc& doc) {
  // The pending object belongs to the closing document, so its pointer must not survive until the
  // next add.
  if (m_pPendingDoc == &doc) {
    m_pPendingReplaced = nullptr;
    m_pPendingDoc = nullptr;
  }
  // The ids are gathered first, so the map is not changed while ForEach walks it.
  std::vector<UUID> gone;
  m_transformed.ForEach([&](const UUID& id, CUlvaneDoc* owner) {
    if (owner == &doc) gone.push_back(id);
  });
  for (const UUID& id : gone) m_transformed.RemoveKey(id);
}

// Receivers know no separate show and hide events: showing is sent as an add and hiding as a
// delete. For lights the final true tells them that the event came from an object and not from the
// light table.
void CTolvekEventWatcher::ShownOrHidden(CUlvaneDoc& doc, CUlvaneObject& object, bool visible) {
  CTolvekEventMachine* machine = Machine();
  if (machine == nullptr) return;
  if (object.ObjectType() == UL_light_object) {
    if (const CUlvaneLight* light = CUlvaneLight::Cast(&object)) {
      if (visible)
        machine->OnLightAdded(doc, *light, true);
      else
        machine->OnLightDeleted(doc, *light, true);
    }
    // A light object ends here even when the cast fails, so it is never announced as an ordinary
    // object.
    return;
  }
  if (visible)
    machine->OnObjectAdded(doc, object);
  else
    machine->OnObjectDeleted(doc, object);
}

void CTolvekEventWatcher::OnModifyObjectAttributes(CUlvaneDoc& doc, CUlvaneObject& object,
                                                   const CUlvaneObjectAttributes& oldAttributes) {
  const CUlvaneObjectAttributes& now = object.Attributes();
  // The index now in use is marked, not the former one. A changed source marks it as well, even if
  // the index itself stayed the same.
  if (oldAttributes.m_material_index != now.m_material_index) MarkMaterialChanged(now.m_material_index);
  if (oldAttributes.m_material_source != now.m_material_source) MarkMaterialChanged(now.m_material_index);
  if (oldAttributes.m_visible != now.m_visible) ShownOrHidden(doc, object, now.m_visible);
  // Moving to another layer matters for visibility only when the two layers differ in it. A move
  // from a visible to a hidden layer is sent as hidden; a move between two visible layers sends no
  // such event.
  if (oldAttributes.m_layer_index != now.m_layer_index) {
    const CUlvaneLayer* before = doc.Layer(oldAttributes.m_layer_index);
    const CUlvaneLayer* after = doc.Layer(now.m_layer_index);
    if (before != nullptr && after != nullptr && before->m_visible != after->m_visible)
      ShownOrHidden(doc, object, after->m_visible);
  }
  // Sent for every attribute change, after any add or delete above, with the old attributes for
  // receivers that compare on their own.
  if (CTolvekEventMachine* machine = Machine()) machine->OnObjectAttributesChanged(doc, object, oldAttributes);
}

void CTolvekEventWatcher::OnUpdateObjectMesh(CUlvaneDoc&, CUlvaneObject&) {}

// Tables

void CTolvekEventWatcher::LayerTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const CUlvaneLayer* oldLayer) {
  // Without the former layer there is nothing to compare, so such a notice is ignored.
  if (event != table_modified || oldLayer == nullptr) return;
  const CUlvaneLayer* layer = doc.Layer(index);
  if (layer == nullptr) return;
  // The colour does not show in the rendering; a change of it alone does
  // nothing, and does not hide a visibility or material change made with it.
  if (layer->m_visible != oldLayer->m_visible)
    LayerVisibilityChanged(doc, index, layer->m_visible);
  else if (layer->m_material_index != oldLayer->m_material_index)
    MarkMaterialChanged(layer->m_material_index);
}

void CTolvekEventWatcher::LayerVisibilityChanged(CUlvaneDoc& doc, int layerIndex, bool visible) {
  CTolvekHashMap<unsigned int, unsigned int> marked;
  // Sublayers are included, so objects on them are announced as well when a parent layer is
  // switched.
  MarkLayerAndDescendants(doc, layerIndex, marked);
  // Collected first: the events below may change the document.
  std::vector<CUlvaneObject*> objects;
  CUlvaneObjectIterator it(doc, 7, 3);
  it.IncludeLights(true);
  for (CUlvaneObject* object = it.First(); object != nullptr; object = it.Next()) objects.push_back(object);
  for (CUlvaneObject* object : objects) {
    if (object->ObjectType() == UL_light_object) continue;
    // An instance can have parts on both marked and unmarked layers, so it is neither simply shown
    // nor hidden. Sending a delete and then an add makes receivers take it in afresh. Going
    // through the notice methods applies their transform and replacement checks too.
    if (object->ObjectType() == UL_instance_reference && InstanceUsesMarkedLayer(object, marked)) {
      OnDeleteObject(doc, *object);
      OnAddObject(doc, *object);
    } else if (OnMarkedLayer(*object, marked)) {
      ShownOrHidden(doc, *object, visible);
    }
  }
}

void CTolvekEventWatcher::InstanceDefinitionTableEvent(TableEvent event, CUlvaneDoc& doc, int index,
                                                       const KV_InstanceDefinition* oldDefinition) {
  CTolvekEventMachine* machine = Machine();
  if (machine == nullptr) return;
  const CUlvaneInstanceDefinition* definition = doc.InstanceDefinition(index);
  // Deleted and modified definitions are passed on; other table events are ignored.
  if (event == table_deleted)
    machine->OnInstanceDefinitionDeleted(doc, definition);
  else if (event == table_modified)
    machine->OnInstanceDefinitionModified(doc, definition, oldDefinition);
}

void CTolvekEventWatcher::LightTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const KV_Light* oldLight) {
  CTolvekEventMachine* machine = Machine();
  CUlvaneLight* light = doc.LightTable().Light(index);
  if (machine == nullptr || light == nullptr) return;
  switch (event) {
    case table_added:
    // Bringing a light back counts as adding it. The final false marks the event as coming from
    // the light table, unlike those from ShownOrHidden.
    case table_undeleted:
      machine->OnLightAdded(doc, *light, false);
      return;
    case table_deleted:
      machine->OnLightDeleted(doc, *light, false);
      return;
    case table_modified:
      break;
    default:
      return;
  }
  // While its grips are dragged the host modifies the light without its
  // plug-in data; the receivers see it with the data of the light before.
  const bool lend = oldLight != nullptr && light->GripsOn() > 0 && light->GripsSelected() &&
                    oldLight->UserDataList().Count() > 0 && light->Light().UserDataList().Count() == 0;
  if (!lend) {
    machine->OnLightModified(doc, *light);
    return;
  }
  // The old light is const, so the data is taken from a copy and moved through the holder into the
  // current light.
  KV_Light copy = *oldLight;
  KV_Object holder;
  holder.MoveUserData(copy);
  light->Light().MoveUserData(holder);
  machine->OnLightModified(doc, *light);
  // The light had no data of its own, which was a condition for lending, so purging returns it to
  // the state before the event. It must follow the event, or the receivers would not see the data.
  light->Light().PurgeUserData();
}

void CTolvekEventWatcher::MaterialTableEvent(TableEvent event, CUlvaneDoc&, int index, const KV_Material*) {
  // Other table events leave the set of changed materials as it is.
  if (event == table_modified) MarkMaterialChanged(index);
}

void CTolvekEventWatcher::TextureMappingTableEvent(TableEvent event, CUlvaneDoc& doc, int index) {
  if (event != table_modified) return;
  const KV_TextureMapping* mapping = doc.TextureMapping(index);
  CTolvekEventMachine* machine = Machine();
  if (mapping != nullptr && machine != nullptr) machine->OnTextureMappingModified(*mapping);
}

void CTolvekEventWatcher::UndoEvent(UndoEventKind event, unsigned int, const CUlvaneCommand* command) {
  // Receivers hear of an undo or redo when it begins; the other kinds of undo event are ignored.
  if (event != begin_undo && event != begin_redo) return;
  if (CTolvekEventMachine* machine = Machine()) machine->OnUndo(command);
}

// Document properties and commands

void CTolvekEventWatcher::OnDocumentPropertiesChanged(CUlvaneDoc& doc) {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  if (plugIn == nullptr) return;
  const uint32_t crc = TolvekRenderSettingsCRC(doc.Properties().RenderSettings());
  if (crc != plugIn->RenderSettingsCRC()) {
    // Stored before the event, so that a further notice with the same settings does not announce
    // the environment again.
    plugIn->SetRenderSettingsCRC(crc);
    plugIn->EventMachine()->OnEnvironmentChanged(doc, doc.CurrentContentInstanceId(kEnvironment));
  }
  bool on = false;
  double gamma = 1.0;
  TolvekLinearWorkflowInfo(on, gamma);
  // Compared with a tolerance, so rounding noise in the gamma does not count as a change. While
  // the workflow is on, going from 2.2 to 1.8 restarts the rendering; while it is off, receivers
  // only get OnLinearWorkflowChanged(1.8).
  if (!QFTIsFuzzyEqual(gamma, plugIn->LinearWorkflowGamma(), 3)) {
    plugIn->SetLinearWorkflowOn(on);
    plugIn->SetLinearWorkflowGamma(gamma);
    if (on)
      plugIn->Restart(&doc);
    else
      plugIn->EventMachine()->OnLinearWorkflowChanged(gamma);
  } else if (on != plugIn->LinearWorkflowOn()) {
    // Reached when the gamma is the same and just the switch differs, which restarts the rendering
    // in both directions.
    plugIn->SetLinearWorkflowOn(on);
    plugIn->SetLinearWorkflowGamma(gamma);
    plugIn->Restart(&doc);
  }
}

void CTolvekEventWatcher::OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext&) {
  if (!IsPausingCommand(command.EnglishCommandName())) return;
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  ITolvekPalvioClient* top = plugIn != nullptr ? plugIn->TopClient() : nullptr;
  // A client that is already paused is left alone and the flag stays unset, so the end of the
  // command will not resume it.
  if (top != nullptr && !top->IsPaused()) {
    top->SetPaused(true);
    g_pausedByCommand = true;
  }
}

void CTolvekEventWatcher::OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext&, int) {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  if (IsPausingCommand(command.EnglishCommandName())) {
    ITolvekPalvioClient* top = plugIn != nullptr ? plugIn->TopClient() : nullptr;
    // Resumes only what OnBeginCommand paused. The flag is cleared in any case, so it cannot carry
    // over to the next command.
    if (top != nullptr && top->IsPaused() && g_pausedByCommand) top->SetPaused(false);
    g_pausedByCommand = false;
  }
  // Sent for every command, pausing or not, and after the client has been resumed.
  if (plugIn != nullptr) plugIn->EventMachine()->OnCommandEnded(command);
}

// Render-kit notices

void CTolvekEventWatcher::OnDocumentSettingsChanged(unsigned int flags) {
  CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  CTolvekEventMachine* machine = Machine();
  if (doc == nullptr || machine == nullptr) return;
  if (flags == UL_mpx_settings_sun) {
    machine->OnSunChanged(*doc);
    // Receivers get a skylight event along with the sun event, so those listening for just one of
    // them are reached too.
    machine->OnSkylightChanged();
  } else if ((flags & UL_mpx_settings_ground_plane) != 0) {
    machine->OnGroundPlaneChanged(*doc, CUlMpxGroundPlane());
  }
}

void CTolvekEventWatcher::OnContentModified(CUlMpxContent& content, int changeContext) {
  CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  CTolvekEventMachine* machine = Machine();
  if (changeContext == 3 || doc == nullptr || machine == nullptr) return;
  // A change in a nested content counts for the content at the top of its tree, because documents
  // refer to that one by id. A content without a parent stands for itself.
  const CUlMpxContent* top = content.TopLevelParent();
  if (top == nullptr) top = &content;
  const KV_UUID& id = top->InstanceId();
  if (top->IsKind(kEnvironment)) {
    const CUlMpxDocSun& sun = doc->Sun();
    // An environment matters when it is the current one or the custom environment of the skylight;
    // edits to others do not raise the environment event.
    if (id == doc->CurrentContentInstanceId(kEnvironment) ||
        (sun.UseCustomSkylightEnvironment() && sun.CustomSkylightEnvironmentId() == id))
      machine->OnEnvironmentChanged(*doc, id);
  } else if (top->IsKind(L"material")) {
    const CUlMpxGroundPlane& ground = doc->GroundPlane();
    // The ground plane can use this material without any object doing so, hence its own event. The
    // id is noted in either case.
    if (ground.MaterialInstanceId() == id) machine->OnGroundPlaneChanged(*doc, ground);
    if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->ChangedRenderContents().SetAt(TolvekUuid(id), 0);
  }
  // Sent for every kind of content, after the more specific events above.
  machine->OnContentChanged(content, changeContext);
}

void CTolvekEventWatcher::OnCurrentContentChanged(const wchar_t* kind) {
  CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  CTolvekEventMachine* machine = Machine();
  // Changes of the current content of any kind but the environment are ignored here.
  if (doc == nullptr || machine == nullptr || kind == nullptr || std::wstring(kind) != kEnvironment) return;
  machine->OnEnvironmentChanged(*doc, doc->CurrentContentInstanceId(kEnvironment));
}

void CTolvekEventWatcher::OnRenderPlugInChanged() {
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->RefreshRenderEngine(true, UlvaneApp().ActiveDoc());
}

void CTolvekEventWatcher::OnRestartRequested() {
  if (CTolvekEventMachine* machine = Machine()) machine->OnRestartRequested();
}

void CTolvekEventWatcher::OnCustomEvent(const KV_UUID& eventId, void* data) {
  // The id must be tested before the cast: data is taken as an object pointer for this one event
  // only.
  if (eventId != uuidUlMpxObjectDataChangedEvent || data == nullptr) return;
  CUlvaneObject* object = static_cast<CUlvaneObject*>(data);
  CTolvekEventMachine* machine = Machine();
  // An object that belongs to no document is not reported, since receivers are handed the document
  // by reference.
  if (object->Document() != nullptr && machine != nullptr) machine->OnObjectModified(*object->Document(), *object);
}
