// The document scene server's object edits, materials and custom meshes:
// edits that neither add nor delete objects. Each decides from the object's
// record and a few CRCs whether the object is translated again or only the
// material of its instances changes. UI thread only; every change is
// recorded inside a run of changes, so the renderer restarts after it.

#include <memory>
#include <vector>

#include <Orvex/Entities/IMeshPrimitive.h>
#include <Orvex/IMgrConsole.h>
#include <ulvane/KvInstanceDefinition.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxCustomRenderMeshes.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekSceneCRC.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekTextureBaking.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekObjectAttributes.h"
#include "Scene/TolvekPalvioLightDome.h"
#include "Scene/TolvekSpecialBlocks.h"
#include "Scene/TolvekWorldStorage.h"
#include "Utilities/QFTString.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

bool MaterialFromParent(const CUlvaneObject& object) {
  return object.Attributes().m_material_source == CUlvaneObjectAttributes::material_from_parent;
}

// A side of the display mode that shows the object's draw colour.
bool SideTakesObjectColor(const CDisplayAttributeMaterial& side) {
  return !side.m_bUseObjectMaterial && !side.m_bKeepColor;
}

bool SameVisibility(const CTolvekObjectAttributes& a, const CTolvekObjectAttributes& b) {
  return a.m_bCastsShadows == b.m_bCastsShadows && a.m_bReceivesShadows == b.m_bReceivesShadows &&
         a.m_bVisiblePrimary == b.m_bVisiblePrimary && a.m_bVisibleIndirect == b.m_bVisibleIndirect &&
         a.m_bVisibleReflect == b.m_bVisibleReflect && a.m_bVisibleRefract == b.m_bVisibleRefract;
}

// A uuid row of the settings; nil when the older renderer left it empty.
KV_UUID UuidRow(const CTolvekPelkDocumentData& data, Row row) {
  return data.Value(row).IsNull() ? KV_UUID() : data.Value(row).AsUuid();
}

}  // namespace

unsigned int CTolvekDocumentSceneServer::MaterialIndexOf(const CUlvaneObject& object) const {
  return static_cast<unsigned int>(m_pDocument ? m_pDocument->ObjectMaterial(object).m_material_index : -1);
}

void CTolvekDocumentSceneServer::OnObjectAttributesChanged(CUlvaneDoc& doc, CUlvaneObject& object,
                                                           const CUlvaneObjectAttributes& before) {
  (void)before;
  if (&doc != m_pDocument) return;
  if (TolvekBlockKindOf(object) == TolvekBlockKind::kLightDome) {
    OnPalvio2LightDomeChanged(object);
    return;
  }
  const UUID uuid = TolvekUuid(object.Id());
  if (!GetObjectAttributes(uuid)) CacheObjectAttributes(object);
  CTolvekObjectAttributes* record = GetObjectAttributes(uuid);
  if (!record) {
    if (GetSession() && GetSession()->GetConsole())
      GetSession()->GetConsole()->Error("OnModifyObjectAttributes: Failed to populate extra attributes\n");
    return;
  }

  CTolvekObjectAttributes seen;
  seen.ReadVisibility(object);
  if (!SameVisibility(seen, *record)) {
    RunChanges(kCommandAwareRun, false, [&] {
      // The record takes the new values also where the refresh keeps it (a
      // block instance), so the next edit compares with these.
      record->CopyVisibility(seen);
      RefreshObject(uuid);
    });
  }

  // A refresh replaces the record; it already holds the new CRCs then.
  record = GetObjectAttributes(uuid);
  if (!record) return;
  const uint32_t decals = TolvekDecalCRC(&object);
  if (decals != record->m_nDecalCRC) {
    const bool appearedOrWent = (decals == 0) != (record->m_nDecalCRC == 0);
    record->m_nDecalCRC = decals;
    if (appearedOrWent) {
      // In a run like every other refresh, so the renderer restarts.
      RunChanges(kCommandAwareRun, false, [&] { RefreshObject(uuid); });
    } else {
      CTolvekMaterialIndexMap indexes;
      indexes.SetAt(MaterialIndexOf(object), 0);
      OnMaterialsChanged(doc, indexes);
    }
  }

  record = GetObjectAttributes(uuid);
  if (!record) return;
  if (TolvekMappingCRC(&object) != record->m_nMappingCRC)
    RunChanges(kCommandAwareRun, false, [&] { RefreshObject(uuid); });

  // The object's colour shows through the display mode: its material is
  // queued again when the next frame has been drawn.
  const CDisplayPipelineAttributes* attributes = m_pDisplayAttributes.get();
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  if (attributes && plugIn &&
      (SideTakesObjectColor(attributes->m_FrontMaterial) ||
       (attributes->m_bUseSeparateBack && SideTakesObjectColor(attributes->m_BackMaterial))))
    plugIn->ChangedMaterialIndices().SetAt(MaterialIndexOf(object), 0);
}

void CTolvekDocumentSceneServer::OnTextureMappingModified(const KV_TextureMapping& mapping) {
  UUID uuid{};
  if (!m_pDocument || !m_mapMappingObjects.Lookup(TolvekUuid(mapping.m_model_object_id), uuid)) return;
  const CTolvekObjectAttributes* record = GetObjectAttributes(uuid);
  const CUlvaneObject* object = m_pDocument->LookupObject(TolvekKvUuid(uuid));
  if (!record || !object || TolvekMappingCRC(object) == record->m_nMappingCRC) return;
  RunChanges(kCommandAwareRun, false, [&] { RefreshObject(uuid); });
}

void CTolvekDocumentSceneServer::CollectInstanceLeafUuids(const CUlvaneObject& object, CTolvekObjectUuidSet& leaves) {
  const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(&object);
  if (!instance) {
    leaves.SetAt(TolvekUuid(object.Id()), 0);
    return;
  }
  if (const CUlvaneInstanceDefinition* definition = instance->InstanceDefinition())
    for (const std::unique_ptr<CUlvaneObject>& child : definition->m_objects) CollectInstanceLeafUuids(*child, leaves);
}

void CTolvekDocumentSceneServer::OnInstanceDefinitionModified(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition,
                                                              const KV_InstanceDefinition* oldDefinition) {
  if (&doc != m_pDocument) return;
  // The objects the definition holds now and held before the edit.
  std::vector<UUID> listed;
  if (definition)
    for (const std::unique_ptr<CUlvaneObject>& object : definition->m_objects) listed.push_back(TolvekUuid(object->Id()));
  if (oldDefinition)
    for (int i = 0; i < oldDefinition->m_object_uuid.Count(); ++i) listed.push_back(TolvekUuid(oldDefinition->m_object_uuid[i]));

  CTolvekObjectUuidSet leaves;
  for (const UUID& uuid : listed)
    if (const CUlvaneObject* object = FindObject(doc, uuid)) CollectInstanceLeafUuids(*object, leaves);

  RunChanges(kCommandAwareRun, false, [&] {
    CTolvekObjectUuidSet tops;
    CTolvekWorldStorage* storage = GetWorldStorage();
    leaves.ForEach([&](const UUID& leaf, uint32_t) {
      for (int mesh = 0; storage && storage->GetMeshPrimitive(leaf, mesh); ++mesh) {
        std::vector<CTolvekInstancePath> paths;
        const int foreign = InstancePathsOf(storage->GetMeshPrimitive(leaf, mesh), paths);
        for (const CTolvekInstancePath& path : paths) {
          m_changeQueue.SetMeshInstanceDeleted(path);
          tops.SetAt(path.GetFirst(), 0);
        }
        for (int i = 0; i < foreign && GetSession() && GetSession()->GetConsole(); ++i)
          GetSession()->GetConsole()->Error("OnInstanceDefinitionModified Dynamic cast failed\n");
      }
    });
    tops.ForEach([&](const UUID& top, uint32_t) {
      if (CUlvaneObject* object = m_pDocument->LookupObject(TolvekKvUuid(top))) AddObject(*object);
    });
  });
}

void CTolvekDocumentSceneServer::OnContentChanged(const CUlMpxContent& content, int changeContext) {
  (void)changeContext;
  if (!m_pDocument) return;
  const CUlMpxContent* top = content.TopLevelParent();
  if (!top) top = &content;
  const KV_UUID& id = top->InstanceId();

  // The rows are copied under the settings' lock, which is left before
  // the handlers below take the queue's lock (taken first everywhere).
  CQFTString inUse;
  KV_UUID selected, reflectionMap, planarBackground, skylightMap;
  {
    const CTolvekPelkDocumentData* held = LockPelkDocumentData();
    inUse = CQFTString(held->Value(Row::kEnvInUse).AsString().c_str());
    selected = UuidRow(*held, Row::kEnvSelected);
    reflectionMap = UuidRow(*held, Row::kReflectionMap);
    planarBackground = UuidRow(*held, Row::kPlanarBackground);
    skylightMap = UuidRow(*held, Row::kSkylightMap);
    UnlockPelkDocumentData();
  }

  if (top->IsKind(L"environment") && inUse.CompareNoCase(L"selected") == 0 && id == selected)
    OnEnvironmentChanged(*m_pDocument, id, nullptr);
  if (!top->IsKind(L"texture") || KV_UuidIsNil(id)) return;
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  if (plugIn && plugIn->RenderEngineIsPalvio2()) RefreshLightDomesOf(id);
  // The older renderer's settings hold copies of these textures: they are
  // read again. An edit that leaves the copy of a planar background or
  // reflection map as it was (its file put in place under the same name)
  // changes no setting: the environment asks for its textures again all
  // the same, as it does when its own picture is edited. One run for both.
  if (id == reflectionMap || id == planarBackground || id == skylightMap) {
    RunChanges(kCommandAwareRun, false, [&] {
      OnPalvio2DocumentChanged();
      if (id != skylightMap) QueueEnvironmentSnapshot(*m_pDocument, nullptr);
    });
  }
}

void CTolvekDocumentSceneServer::RefreshLightDomesOf(const KV_UUID& texture) {
  // The render thread's change run makes and deletes the domes under the
  // queue's lock: the domes are looked at under it too. Their objects are
  // queued after it is left: the outermost run's restart waits for the
  // render thread's loop, whose pass may be waiting for that lock.
  std::vector<KV_UUID> objects;
  {
    CTolvekScopedLock lock(m_changeQueue);
    std::vector<CTolvekLightWrapper*> domes;
    ContentManager::GetInstance().GetLightDomes(domes);
    for (CTolvekLightWrapper* wrapper : domes) {
      const auto* dome = dynamic_cast<const CTolvekPalvioLightDome*>(wrapper);
      if (dome && dome->GetSourceTextureUuid() == texture) objects.push_back(dome->LightId());
    }
  }
  Orvex::IMgrConsole* console = GetSession() ? GetSession()->GetConsole() : nullptr;
  for (const KV_UUID& id : objects) {
    const CUlvaneObject* object = m_pDocument->LookupObject(id);
    if (CUlvaneInstanceObject::Cast(object) && TolvekBlockKindOf(*object) == TolvekBlockKind::kLightDome)
      OnLightDomeObjectChanged(*object);
    else if (CUlvaneInstanceObject::Cast(object) && console)
      console->Warning("Unidentified UUID in a Palvio Lightdome Object\n");
    else if (console)
      console->Warning("Palvio Lightdome object was not found in the document\n");
  }
}

void CTolvekDocumentSceneServer::OnMaterialsChanged(CUlvaneDoc& doc, CTolvekMaterialIndexMap& changed) {
  if (&doc != m_pDocument || changed.GetCount() == 0 || !GetRenderer()) return;
  RunChanges(kPlainRun, true, [&] {
    CUlvaneObjectIterator it(*m_pDocument, 3, 1);
    for (CUlvaneObject* object = it.First(); object; object = it.Next())
      QueueMaterialChanges(*object, changed, CTolvekInstancePath(), false, KV_Xform::Identity());
  });
}

void CTolvekDocumentSceneServer::QueueMaterialChanges(const CUlvaneObject& object, CTolvekMaterialIndexMap& changed,
                                                      CTolvekInstancePath path, bool inherited, const KV_Xform& xform) {
  unsigned int unused = 0;
  const bool ownIndexChanged = changed.Lookup(MaterialIndexOf(object), unused);
  bool matched = !inherited && ownIndexChanged;
  const UUID uuid = TolvekUuid(object.Id());
  path.Append(uuid);

  const TolvekBlockKind kind = TolvekBlockKindOf(object);
  const bool plane = TolvekIsPlanePrimitive(kind);
  if (const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(&object); instance && !plane) {
    const CUlvaneInstanceDefinition* definition = instance->InstanceDefinition();
    if (!definition) return;
    // The definition's objects are placed as AddBlockInstance places them.
    const KV_Xform placed = xform * instance->InstanceXform();
    for (const std::unique_ptr<CUlvaneObject>& child : definition->m_objects)
      QueueMaterialChanges(*child, changed, path, matched || inherited, placed);
    return;
  }
  if (!plane && !matched && !inherited) return;

  int count = m_changeQueue.GetPendingMeshCount(uuid);
  if (count == 0 && GetWorldStorage()) count = GetWorldStorage()->GetMeshPrimitiveCount(uuid);
  const bool fromParent = MaterialFromParent(object);
  for (int mesh = 0; mesh < count; ++mesh) {
    path.SetMeshIndex(mesh);
    const CUlvaneObject* materialObject = nullptr;
    if (fromParent) {
      materialObject = GetMaterialSourceObject(*m_pDocument, uuid, path);
    } else if (matched) {
      materialObject = &object;
    } else if ((inherited || plane) && ownIndexChanged) {
      matched = true;
      materialObject = &object;
    }
    if (!materialObject) return;

    const CUlMpxContent* content = TolvekRenderKitMaterialOf(*materialObject);
    std::unique_ptr<CUlMpxContent> displayMaterial(GetDisplayModeMaterial(*materialObject, content));
    const CTolvekObjectAttributes* record = GetObjectAttributes(uuid);
    bool cached = false;
    uint32_t crc = 0;
    if (!displayMaterial && TolvekObjectNeedsTextureBaking(&object, fromParent ? content : nullptr)) {
      // Baking for the first time: the object is translated again.
      if (record && !record->m_bNeedsBaking) {
        RefreshObject(uuid);
        return;
      }
      TolvekPrintOnMainThread(GetSession(), CQFTString("Baking textures...\n"));
      std::unique_ptr<CUlMpxContent> baked(MakeBakedMaterial(object, *materialObject, content, xform));
      if (baked) crc = m_changeQueue.CacheMaterial(*baked), cached = true;
    } else if (record && record->m_bNeedsBaking) {
      // No longer baked: the object gets its mapping back.
      RefreshObject(uuid);
      return;
    }
    if (!cached) crc = CacheObjectMaterial(*materialObject, displayMaterial ? displayMaterial.get() : content);
    m_changeQueue.SetMaterialChange(path, crc);
  }
}

void CTolvekDocumentSceneServer::UpdateCustomRenderMeshes() {
  if (!m_pDocument) {
    m_bCustomMeshesDirty = false;
    return;
  }
  CTolvekObjectUuidSet leaves;
  CUlvaneObjectIterator it(*m_pDocument, 3, 1);
  for (CUlvaneObject* object = it.First(); object; object = it.Next()) CollectInstanceLeafUuids(*object, leaves);

  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  const KV_UUID plugInId = plugIn ? plugIn->PlugInID() : KV_UUID();
  // The run ends after the queue's lock is left, so the restart it asks
  // for never waits under that lock.
  RunChanges(kCommandAwareRun, false, [&] {
    leaves.ForEach([&](const UUID& uuid, uint32_t) {
      const CUlvaneObject* object = FindObject(*m_pDocument, uuid);
      CTolvekObjectAttributes* record = GetObjectAttributes(uuid);
      if (!object || object->IsInstanceDefinitionGeometry() || !record) return;
      const bool has = UlMpxCustomRenderMeshManager().HasCustomMeshes(m_view, *object, plugInId);
      if (!has && !record->m_bHasCustomMeshes) return;
      record->m_bHasCustomMeshes = has;
      RefreshObject(uuid);
    });
    m_bCustomMeshesDirty = false;
  });
}
