// The document scene server's objects, meshes and instances: every host
// object becomes one pending mesh list (its render meshes, or a render
// plug-in's custom meshes) and one pending instance per mesh of every place
// it is seen, directly or through nested block instances. A record per
// object remembers what later attribute edits compare against. All of it
// runs on the UI thread and only records in the change queue.

#include <memory>
#include <vector>

#include <Orvex/Entities/IMeshPrimitive.h>
#include <Orvex/Entities/IPrimitiveInstance.h>
#include <Orvex/IMgrConsole.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxCustomRenderMeshes.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekTextureBaking.h"
#include "Base/TolvekUuid.h"
#include "Scene/TolvekDisplayModeMaterial.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekObjectAttributes.h"
#include "Scene/TolvekPlanePrimitiveMesh.h"
#include "Scene/TolvekSpecialBlocks.h"
#include "Scene/TolvekWorldStorage.h"

namespace {

// True when the object's material source is its parent; for an object inside a block,
// GetMaterialSourceObject then climbs the instance path to find whose material counts.
bool MaterialFromParent(const CUlvaneObject& object) {
  return object.Attributes().m_material_source == CUlvaneObjectAttributes::material_from_parent;
}

// The first mapping channel of the object's rendering attributes, 1 when it
// uses none.
int FirstMappingChannel(const CUlvaneObject& object) {
  // Channels {3, 5} give 3; an empty list gives 1, so the baking call gets a channel number either
  // way.
  const std::vector<int> channels = CUlMpxObjectDataAccess(&object).GetUsedMappingChannels();
  return channels.empty() ? 1 : channels.front();
}

// The paths of the plug-in's instances that draw a primitive, and how many
// other instances draw it.
class InstancePathCollector {
 public:
  // An instance of another class has no path to give, so it is only counted; the count tells the
  // caller that the paths do not cover every instance drawing the primitive.
  bool Visit(Orvex::Entities::IPrimitiveInstance* instance) {
    if (auto* mesh = dynamic_cast<CTolvekMeshPrimitiveInstance*>(instance))
      paths.push_back(mesh->GetPath());
    else
      ++foreign;
    return true;
  }
  std::vector<CTolvekInstancePath> paths;
  int foreign = 0;
};

}  // namespace

// An object is shown when it is visible itself and its layer and the layers above it are visible
// too, so one hidden parent layer hides everything below it. Without a document there are no
// layers to ask and the object's own flag decides.
bool CTolvekDocumentSceneServer::IsShown(const CUlvaneDoc* document, const CUlvaneObject& object) {
  if (!object.IsVisible()) return false;
  if (!document) return true;
  // The walk up the parent chain stops after as many steps as there are
  // layers, so a damaged tree with a cycle cannot hold it.
  int steps = 0;
  for (const CUlvaneLayer* layer = document->Layer(object.Attributes().m_layer_index);
       layer != nullptr && steps < document->LayerCount(); ++steps) {
    if (!layer->m_visible) return false;
    layer = document->Layer(layer->m_parent_index);
  }
  return true;
}

// The queue's lock is held over the whole walk, so the render thread, which applies the queue
// under the same lock, cannot apply a half-filled one. Without a document no objects are added,
// but the ground plane is still asked for and the result is still true.
bool CTolvekDocumentSceneServer::AddAllObjects() {
  CTolvekScopedLock lock(m_changeQueue);
  if (m_pDocument) {
    CUlvaneObjectIterator it(*m_pDocument, 3, 3);
    for (CUlvaneObject* object = it.First(); object; object = it.Next()) AddObject(*object);
  }
  // As a ground-plane event: only an engine with the feature shows one.
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  if (plugIn && plugIn->RenderEngineSupportsFeature(uuidFeatureGroundPlane)) m_changeQueue.SetGroundPlane();
  return true;
}

void CTolvekDocumentSceneServer::AddObject(CUlvaneObject& object) {
  if (object.IsPageObject() || !IsShown(m_pDocument, object)) return;
  CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(&object);
  if (!instance) {
    // A plain object gets its meshes and, through the true argument, one instance per mesh at the
    // identity.
    AddObjectMeshes(object, true);
    return;
  }
  const TolvekBlockKind kind = TolvekBlockKindOf(object);
  if (kind == TolvekBlockKind::kLightDome)
    OnLightDomeObjectChanged(object);
  else if (TolvekIsPlanePrimitive(kind))
    AddPlanePrimitive(*instance);
  else {
    // The instances inside see with the block's visibility: its record
    // holds what the block's attribute edits compare with.
    CacheObjectAttributes(object);
    // The path starts empty because AddBlockInstance appends the block's own id; the transform
    // passed already includes the block's own placement.
    AddBlockInstance(*instance, CTolvekInstancePath(), instance->InstanceXform());
  }
}

// Mirrors AddObject's branches by kind, but does not ask IsShown: an object hidden since it was
// added must still be removable.
void CTolvekDocumentSceneServer::RemoveObject(CUlvaneObject& object) {
  if (object.IsPageObject()) return;
  const UUID uuid = TolvekUuid(object.Id());
  CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(&object);
  if (!instance) {
    ForgetObjectAttributes(object);
    m_changeQueue.SetMeshDeleted(uuid);
    return;
  }
  const TolvekBlockKind kind = TolvekBlockKindOf(object);
  if (kind == TolvekBlockKind::kLightDome) {
    // A light dome lights the scene only under the document's lights.
    if (m_pDisplayAttributes && m_pDisplayAttributes->m_LightingScheme != CDisplayPipelineAttributes::ls_document) return;
    // Reached also without display attributes, where the document's lights count as the ones in
    // use.
    RunChanges(kCommandAwareRun, false,
               [&] { m_changeQueue.SetLightChange(uuid, CTolvekChangeQueue::kLightDeleted, nullptr); });
  } else if (TolvekIsPlanePrimitive(kind)) {
    RemovePlanePrimitive(*instance);
  } else {
    ForgetObjectAttributes(object);
    // Only the instances are deleted here. The meshes belong to the definition's objects, and
    // other instances of the same block may still draw them.
    QueueInstanceDeletions(*instance, CTolvekInstancePath());
  }
}

// Requeues an object and every top-level object that shows it. Mesh 0 in the world storage stands
// for the whole mesh list: when it is missing, nothing has been applied yet and a plain add is
// enough.
void CTolvekDocumentSceneServer::RefreshObject(const UUID& uuid) {
  CTolvekScopedLock lock(m_changeQueue);
  CUlvaneObject* object = m_pDocument ? m_pDocument->LookupObject(TolvekKvUuid(uuid)) : nullptr;
  CTolvekWorldStorage* storage = GetWorldStorage();
  Orvex::Entities::IMeshPrimitive* primitive = storage ? storage->GetMeshPrimitive(uuid, 0) : nullptr;
  if (!primitive) {
    if (object) AddObject(*object);
    return;
  }
  std::vector<CTolvekInstancePath> paths;
  InstancePathsOf(primitive, paths);
  if (object) RemoveObject(*object);
  // The first id of a path is the object itself when it is seen directly, or the outermost block
  // when it is nested, so adding that object again also queues the nested instances.
  for (const CTolvekInstancePath& path : paths)
    if (CUlvaneObject* topObject = m_pDocument->LookupObject(TolvekKvUuid(path.GetFirst()))) AddObject(*topObject);
}

// Replaces whatever paths held before. A null primitive leaves it empty and returns 0; otherwise
// the result is the number of instances that have no path.
int CTolvekDocumentSceneServer::InstancePathsOf(Orvex::Entities::IMeshPrimitive* primitive,
                                                std::vector<CTolvekInstancePath>& paths) {
  InstancePathCollector collector;
  Orvex::Entities::IMeshPrimitive::InstanceVisitor visitor(&collector, &InstancePathCollector::Visit);
  if (primitive) primitive->VisitPrimitiveInstanceReferences(visitor);
  paths = std::move(collector.paths);
  return collector.foreign;
}

// Queues the object's mesh list and returns its length; 0 means nothing was queued.
// AddMeshInstance calls it with addInstance false because it goes on to queue the instances
// itself.
int CTolvekDocumentSceneServer::AddObjectMeshes(CUlvaneObject& object, bool addInstance) {
  const UUID uuid = TolvekUuid(object.Id());
  // This deletes the object's earlier record, so the lookup must come after it; a pointer fetched
  // before would dangle.
  CacheObjectAttributes(object);
  CTolvekObjectAttributes* record = GetObjectAttributes(uuid);

  // Copies, so that texture coordinates can be cached on them.
  std::vector<KV_Mesh> meshes;
  meshes.reserve(10);
  CUlMpxCustomRenderMeshes custom;
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  const KV_UUID plugInId = plugIn ? plugIn->PlugInID() : KV_UUID();
  // Custom meshes replace the object's own ones entirely; the two are not mixed.
  if (UlMpxCustomRenderMeshManager().GetCustomMeshes(m_view, object, plugInId, custom)) {
    if (record) record->m_bHasCustomMeshes = true;
    for (int i = 0; i < custom.Count(); ++i) meshes.push_back(*custom.Mesh(i));
  } else {
    std::vector<const KV_Mesh*> own;
    object.GetMeshes(own);
    // Render meshes are created only when the object has none yet, and then fetched again because
    // the first call found nothing.
    if (own.empty() && object.IsMeshableForRendering() && object.CreateRenderMeshes()) object.GetMeshes(own);
    for (const KV_Mesh* mesh : own)
      if (mesh) meshes.push_back(*mesh);
  }
  // The object's record stays even though no mesh is queued.
  if (meshes.empty()) return 0;

  // Baked textures are laid out over the surface parameters, which the
  // queue gives the copies; the mapping's coordinates would replace them.
  const bool needsBaking = TolvekObjectNeedsTextureBaking(&object, nullptr);
  if (record) record->m_bNeedsBaking = needsBaking;
  // Stays empty when textures are baked or no mapping is found, and goes to the queue that way.
  UUID mapping{};
  KV_TextureMapping textureMapping;
  KV_Xform channelXform;
  const std::vector<int> channels = CUlMpxObjectDataAccess(&object).GetUsedMappingChannels();
  // Only the first used channel shapes the coordinates, whereas CacheObjectAttributes registers
  // the mappings of all used channels.
  if (!needsBaking && !channels.empty() &&
      CUlMpxObjectDataAccess(&object).Mapping(channels.front(), textureMapping, channelXform)) {
    mapping = TolvekUuid(textureMapping.m_mapping_id);
    for (KV_Mesh& mesh : meshes) mesh.SetTextureCoordinates(textureMapping, &channelXform, true);
  }
  // The list points into the vector, so it is built once the vector is complete: a later push_back
  // could move the meshes and leave the pointers dangling.
  KV_SimpleArray<const KV_Mesh*> list;
  for (const KV_Mesh& mesh : meshes) list.Append(&mesh);
  m_changeQueue.SetMeshAdded(uuid, list, mapping, needsBaking);
  // Must follow SetMeshAdded: AddMeshInstance takes its count from the pending list, and on
  // finding no meshes it would call back into this method.
  if (addInstance) AddMeshInstance(object, CTolvekInstancePath(), KV_Xform::Identity(), false);
  return static_cast<int>(meshes.size());
}

// Walks the block's definition depth first. The path comes in without this instance's id, while
// the transform already includes its placement. A hidden block ends its whole branch, and one
// without a definition adds nothing.
void CTolvekDocumentSceneServer::AddBlockInstance(const CUlvaneInstanceObject& instance, const CTolvekInstancePath& path,
                                                  const KV_Xform& xform) {
  if (!IsShown(m_pDocument, instance)) return;
  CTolvekInstancePath extended = path;
  extended.Append(TolvekUuid(instance.Id()));
  const CUlvaneInstanceDefinition* definition = instance.InstanceDefinition();
  if (!definition) return;
  for (const std::unique_ptr<CUlvaneObject>& object : definition->m_objects) {
    // Block A holding block B holding object O calls this again with path A and transform A * B,
    // and O is then queued under path A, B, O with that same product.
    if (const CUlvaneInstanceObject* nested = CUlvaneInstanceObject::Cast(object.get()))
      AddBlockInstance(*nested, extended, xform * nested->InstanceXform());
    else
      AddMeshInstance(*object, extended, xform, false);
  }
}

// Queues one instance per mesh of the object. The path comes in without the object's own id, which
// is appended here, so an object seen directly gets a path of one id.
void CTolvekDocumentSceneServer::AddMeshInstance(CUlvaneObject& object, const CTolvekInstancePath& path,
                                                 const KV_Xform& xform, bool meshesMustExist) {
  const UUID uuid = TolvekUuid(object.Id());
  CTolvekInstancePath extended = path;
  extended.Append(uuid);
  if (!IsShown(m_pDocument, object)) return;

  // Pending meshes are asked first because they are newer than those the world storage already
  // holds.
  int count = m_changeQueue.GetPendingMeshCount(uuid);
  if (count == 0 && GetWorldStorage()) count = GetWorldStorage()->GetMeshPrimitiveCount(uuid);
  if (count == 0) {
    if (meshesMustExist) {
      if (GetSession() && GetSession()->GetConsole())
        GetSession()->GetConsole()->Warning("AddMeshInstance: Trying to add an instance of unknown object");
      return;
    }
    // Meshes are built when the first instance needs them: a definition object with meshes that is
    // used by five blocks is meshed once and then instanced five times.
    count = AddObjectMeshes(object, false);
  }

  const bool fromParent = MaterialFromParent(object);
  for (int i = 0; i < count; ++i) {
    extended.SetMeshIndex(i);
    // The path decides the material, so the same definition object can look different in two
    // blocks. When the climb finds no object, the object's own material is used.
    const CUlvaneObject* materialObject = fromParent ? GetMaterialSourceObject(*m_pDocument, uuid, extended) : &object;
    if (!materialObject) materialObject = &object;
    const CUlMpxContent* content = TolvekRenderKitMaterialOf(*materialObject);

    // The display mode's material takes precedence and rules out baking; next comes a baked copy,
    // then the plain material.
    std::unique_ptr<CUlMpxContent> displayMaterial(GetDisplayModeMaterial(*materialObject, content));
    // A separate flag records success, so no checksum value has to stand for "not cached". A bake
    // that returns null leaves it false and falls through to the plain material.
    bool cached = false;
    uint32_t crc = 0;
    if (!displayMaterial && TolvekObjectNeedsTextureBaking(&object, fromParent ? content : nullptr)) {
      TolvekPrintOnMainThread(GetSession(), CQFTString("Baking textures...\n"));
      std::unique_ptr<CUlMpxContent> baked(MakeBakedMaterial(object, *materialObject, content, xform));
      if (baked) crc = m_changeQueue.CacheMaterial(*baked), cached = true;
    }
    if (!cached) crc = CacheObjectMaterial(*materialObject, displayMaterial ? displayMaterial.get() : content);

    // Shadow and visibility flags come from the outermost object, so a block's attributes govern
    // everything nested in it. The bounds likewise grow by the whole top object's box.
    CUlvaneObject* top = m_pDocument->LookupObject(TolvekKvUuid(extended.GetFirst()));
    if (!top) top = &object;
    UpdateBoundsAndSun(top->BoundingBox());
    CTolvekObjectAttributes seen;
    seen.ReadVisibility(*top);
    m_changeQueue.SetMeshInstanceAdded(extended, crc, xform, seen.m_bCastsShadows, seen.m_bReceivesShadows,
                                       seen.m_bVisiblePrimary, seen.m_bVisibleIndirect, seen.m_bVisibleReflect,
                                       seen.m_bVisibleRefract);
  }
}

// Builds the same paths as AddBlockInstance and AddMeshInstance, since a deletion has to name the
// path its instance was added under. Visibility is not asked, so parts hidden since then are
// deleted as well.
void CTolvekDocumentSceneServer::QueueInstanceDeletions(const CUlvaneInstanceObject& instance,
                                                        const CTolvekInstancePath& path) {
  CTolvekInstancePath extended = path;
  extended.Append(TolvekUuid(instance.Id()));
  const CUlvaneInstanceDefinition* definition = instance.InstanceDefinition();
  if (!definition) return;
  for (const std::unique_ptr<CUlvaneObject>& object : definition->m_objects) {
    if (const CUlvaneInstanceObject* nested = CUlvaneInstanceObject::Cast(object.get())) {
      QueueInstanceDeletions(*nested, extended);
      continue;
    }
    std::vector<const KV_Mesh*> meshes;
    object->GetMeshes(meshes);
    CTolvekInstancePath objectPath = extended;
    objectPath.Append(TolvekUuid(object->Id()));
    // The mesh index is part of the path: an object with two meshes needs deletions for index 0
    // and index 1.
    for (int i = 0; i < static_cast<int>(meshes.size()); ++i) {
      objectPath.SetMeshIndex(i);
      m_changeQueue.SetMeshInstanceDeleted(objectPath);
    }
  }
}

// Climbs the path to the nearest enclosing block that has a material of its own. For path A, B, O
// with O taking its parent's material, the result is B; if B does the same, it is A. An empty
// parent id ends the climb at the object just reached, and an id that cannot be found gives null.
const CUlvaneObject* CTolvekDocumentSceneServer::GetMaterialSourceObject(const CUlvaneDoc& document, const UUID& object,
                                                                         const CTolvekInstancePath& path) {
  const UUID parent = path.GetParentOf(object);
  if (QFTUuidIsEqual(parent, UUID{})) return FindObject(document, object);
  const CUlvaneObject* instance = FindObject(document, parent);
  if (instance && MaterialFromParent(*instance)) return GetMaterialSourceObject(document, parent, path);
  return instance;
}

// The live lookup goes first because the fallback scans the objects of every definition. The
// result stays owned by the document or the definition.
const CUlvaneObject* CTolvekDocumentSceneServer::FindObject(const CUlvaneDoc& document, const UUID& uuid) {
  const KV_UUID id = TolvekKvUuid(uuid);
  if (const CUlvaneObject* live = document.LookupObject(id)) return live;
  // Objects inside block definitions are no live objects of their own.
  for (int i = 0; i < document.InstanceDefinitionCount(); ++i) {
    const CUlvaneInstanceDefinition* definition = document.InstanceDefinition(i);
    if (!definition) continue;
    for (const std::unique_ptr<CUlvaneObject>& object : definition->m_objects)
      if (object->Id() == id) return object.get();
  }
  return nullptr;
}

// The caller owns the result. Baking changes the material it is given, so it works on a copy of
// the content, or on a new basic material made from the document's when there is no content.
CUlMpxContent* CTolvekDocumentSceneServer::MakeBakedMaterial(const CUlvaneObject& object,
                                                             const CUlvaneObject& materialObject,
                                                             const CUlMpxContent* content, const KV_Xform& xform) {
  CUlMpxContent* baked =
      content ? content->MakeCopy() : UlMpxNewBasicMaterial(m_pDocument->ObjectMaterial(materialObject));
  if (!baked) return nullptr;
  const CUlMpxMaterial* parentMaterial = MaterialFromParent(object) ? CUlMpxMaterial::Cast(content) : nullptr;
  TolvekBakeMaterialTextures(&object, baked, FirstMappingChannel(object), parentMaterial, xform);
  return baked;
}

// The caller owns the result; null means that the display mode puts no material in place of the
// object's.
CUlMpxContent* CTolvekDocumentSceneServer::GetDisplayModeMaterial(const CUlvaneObject& object,
                                                                  const CUlMpxContent* content) {
  return TolvekMakeDisplayModeMaterial(m_pDisplayAttributes.get(), object, content);
}

void CTolvekDocumentSceneServer::CacheObjectAttributes(const CUlvaneObject& object) {
  auto record = std::make_unique<CTolvekObjectAttributes>();
  record->Read(object);
  const CUlMpxObjectDataAccess access(&object);
  for (int channel : access.GetUsedMappingChannels()) {
    KV_TextureMapping mapping;
    KV_Xform channelXform;
    // Leads from a mapping back to the object that uses it.
    if (access.Mapping(channel, mapping, channelXform))
      m_mapMappingObjects.SetAt(TolvekUuid(mapping.m_model_object_id), record->m_uuid);
  }
  ReplaceObjectAttributes(std::move(record));
}

// The map holds raw pointers it owns: the previous record is deleted here and its slot overwritten
// at once. The id is copied first because the record is given up in the last call.
void CTolvekDocumentSceneServer::ReplaceObjectAttributes(std::unique_ptr<CTolvekObjectAttributes> record) {
  const UUID uuid = record->m_uuid;
  CTolvekObjectAttributes* previous = nullptr;
  if (m_mapObjectAttributes.Lookup(uuid, previous)) delete previous;
  m_mapObjectAttributes.SetAt(uuid, record.release());
}

// Without render content the document's own material for the object is cached instead; the
// checksum returned is what mesh instances refer to.
uint32_t CTolvekDocumentSceneServer::CacheObjectMaterial(const CUlvaneObject& materialObject, const CUlMpxContent* content) {
  return content ? m_changeQueue.CacheMaterial(*content) : m_changeQueue.CacheMaterial(m_pDocument->ObjectMaterial(materialObject));
}

// Undoes CacheObjectAttributes. An object without a record is no error, and its mapping entries
// are removed all the same.
void CTolvekDocumentSceneServer::ForgetObjectAttributes(const CUlvaneObject& object) {
  const UUID uuid = TolvekUuid(object.Id());
  CTolvekObjectAttributes* record = nullptr;
  if (m_mapObjectAttributes.Lookup(uuid, record)) {
    delete record;
    m_mapObjectAttributes.RemoveKey(uuid);
  }
  const CUlMpxObjectDataAccess access(&object);
  for (int channel : access.GetUsedMappingChannels()) {
    KV_TextureMapping mapping;
    KV_Xform channelXform;
    if (access.Mapping(channel, mapping, channelXform)) m_mapMappingObjects.RemoveKey(TolvekUuid(mapping.m_model_object_id));
  }
}

// The record still belongs to the map; the pointer holds only until the record is replaced or
// forgotten. Null when the object has none.
CTolvekObjectAttributes* CTolvekDocumentSceneServer::GetObjectAttributes(const UUID& uuid) {
  CTolvekObjectAttributes* record = nullptr;
  return m_mapObjectAttributes.Lookup(uuid, record) ? record : nullptr;
}

// The records are deleted before the map is emptied, as RemoveAll would only drop the raw
// pointers. No deletions are queued here.
void CTolvekDocumentSceneServer::ForgetAllObjects() {
  m_mapObjectAttributes.ForEach([](const UUID&, CTolvekObjectAttributes* record) { delete record; });
  m_mapObjectAttributes.RemoveAll();
  m_mapMappingObjects.RemoveAll();
  m_mapPlanePrimitives.RemoveAll();
}
