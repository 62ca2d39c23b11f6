#pragma once
// Every scene change the document scene server recorded since the render
// thread last applied them. Host events record on the UI thread; only
// ApplyChanges, run on the render thread before a pass, creates, changes and
// destroys SDK entities, in one fixed order. The queue is also the scene's
// lock: event handlers hold it across related changes so that a pass never
// sees half of them. The lock is re-entrant.
//
// Everything the queue holds is its own copy, destroyed when the entry is
// replaced or the queue is emptied. An instance or a material change is
// only recorded for a material that is already in the queue's cache.

#include <cstdint>
#include <memory>
#include <vector>

#include <ui/AfxSync.h>
#include <ui/Guid.h>
#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

#include "Scene/TolvekGroundPlaneRecord.h"
#include "Scene/TolvekInstancePath.h"
#include "Scene/TolvekLockable.h"
#include "Utilities/TolvekHashMap.h"

class CTolvekDocument;
class CTolvekDocumentSceneServer;
class CTolvekEnvironmentSettings;
class CTolvekPelkDocumentData;
class CTolvekPelkLightData;
class CTolvekPelkLightDomeData;
class CTolvekPelkSunLightData;
class CTolvekPelkViewData;
class CTolvekRenderSettings;
class CTolvekWorldStorage;
class CUlMpxContent;
class KV_Material;
class KV_Mesh;
struct CTolvekDocumentRenderSettings;

class CTolvekChangeQueue : public ILockable {
 public:
  // Kinds of a pending light change.
  enum LightEvent : int { kLightAdded = 0, kLightDeleted = 1, kLightModified = 3 };

  // The meshes of one object waiting to be added, by mesh index (an entry
  // may be empty), and the texture mapping whose coordinates they carry
  // (nil for surface-parameter coordinates).
  struct CPendingMeshes {
    std::vector<std::unique_ptr<KV_Mesh>> meshes;
    UUID mapping{};
  };
  struct CPendingInstance {
    CTolvekInstancePath path;
    KV_Xform xform;
    uint32_t materialCRC = 0;
    bool receivesShadows = true;
    bool castsShadows = true;
    bool primary = true;
    bool indirect = true;
    bool reflect = true;
    bool refract = true;
  };
  struct CPendingLightChange {
    std::unique_ptr<CTolvekPelkLightData> data;  // none for a deletion
    int kind = kLightAdded;
  };
  struct CPendingTransform {
    CTolvekInstancePath path;
    KV_Xform xform;
  };
  struct CPendingMaterialChange {
    CTolvekInstancePath path;
    uint32_t materialCRC = 0;
  };

  explicit CTolvekChangeQueue(CTolvekDocumentSceneServer* sceneServer);
  // Drops whatever is still pending; nothing is applied.
  ~CTolvekChangeQueue() override;
  CTolvekChangeQueue(const CTolvekChangeQueue&) = delete;
  CTolvekChangeQueue& operator=(const CTolvekChangeQueue&) = delete;

  void Lock() override;
  void Unlock() override;
  bool IsHeldByCaller() const override { return m_lock.IsHeldByCaller(); }

  // Replaces the object's pending meshes by copies of the non-null ones.
  // With surfaceMapping the copies get surface-parameter texture
  // coordinates and the list's mapping is nil; otherwise it is `mapping`.
  void SetMeshAdded(const UUID& object, const KV_SimpleArray<const KV_Mesh*>& meshes, const UUID& mapping,
                    bool surfaceMapping);
  // Puts a copy at `index` of the object's pending list, replacing what is
  // there; a shorter list grows with empty entries up to it.
  void SetMeshAdded(const UUID& object, const KV_Mesh& mesh, int index);
  // Drops the object's pending meshes and every pending instance of the
  // object, and records the deletion.
  void SetMeshDeleted(const UUID& object);
  void SetMeshInstanceAdded(const CTolvekInstancePath& path, const uint32_t& materialCRC, const KV_Xform& xform,
                            bool castsShadows, bool receivesShadows, bool primary, bool indirect, bool reflect,
                            bool refract);
  void SetMeshInstanceDeleted(const CTolvekInstancePath& path);
  void SetDynamicTransform(const CTolvekInstancePath& path, const KV_Xform& xform);
  void SetMaterialChange(const CTolvekInstancePath& path, const uint32_t& materialCRC);
  // data may be null (a deletion carries none). A light keeps one entry per
  // uuid across the lights, the domes and the sun: the lights step runs
  // after the dome and sun steps, so a deletion drops a pending dome of
  // the uuid, and a dome or sun queued after a deletion of its uuid drops
  // the deletion (the light is queued again, as when a lighting scheme
  // changes or an object is removed and added).
  void SetLightChange(const UUID& light, int kind, const CTolvekPelkLightData* data);
  void SetDynamicLight(const UUID& light, const CTolvekPelkLightData& data);
  void SetDomeLightChange(const UUID& dome, const CTolvekPelkLightDomeData& data);
  void SetSunLightData(const CTolvekPelkSunLightData& data);
  // Whether a deletion of the light is pending.
  bool HasPendingLightDeletion(const UUID& light);
  // Every light, dome and sun waiting to be added or changed is queued for
  // deletion instead (a lighting scheme that lights otherwise takes over:
  // what the old one queued must not reach the scene after the switch).
  void DeletePendingLights();
  void SetPelkDocumentData(const CTolvekPelkDocumentData& data);
  void SetPelkViewData(const CTolvekPelkViewData& data);
  void SetRenderSettings(const CTolvekRenderSettings& settings);
  // Takes the snapshot over; a pending one is destroyed.
  void SetEnvironment(CTolvekEnvironmentSettings* settings);
  void SetDocumentSettings(const CTolvekDocument& previous, const CTolvekDocument& current);
  // Records the active document's ground plane; its material (or a basic
  // material of the default classic material) goes into the cache.
  void SetGroundPlane();
  void SetViewChanged();
  bool HasViewChanged();
  bool HasPendingPelkDocumentData();
  bool HasPendingPelkViewData();
  bool HasPendingSun();
  int GetPendingMeshCount(const UUID& object);

  // Caches a copy of the content under its render CRC and returns the CRC.
  uint32_t CacheMaterial(const CUlMpxContent& material);
  // Caches a basic material made from the classic material under that
  // material's CRC and returns the CRC.
  uint32_t CacheMaterial(const KV_Material& material);

  // With apply, every pending change reaches the scene in the fixed order
  // and unused materials and primitives are collected; without, everything
  // pending is dropped. The queue is empty afterwards either way.
  void ApplyChanges(bool apply);

  // Removes every mesh primitive of the object from the storage, with the
  // instances that draw them, and destroys them.
  static void RemoveObjectMeshes(CTolvekWorldStorage& storage, const UUID& object);

 private:
  // The appliers, in the order ApplyChanges runs them.
  void ApplyDocumentSettings();
  void ApplyPelkDocumentData();
  void ApplyRenderSettings();
  void ApplyView();
  void ApplyPelkViewData();
  void ApplyDynamicObjectTransforms();
  void ApplyDynamicLights();
  void ApplyEnvironment();
  void ApplyDomeLights();
  void ApplySun();
  void ApplyLights();
  void ApplyMaterials();
  void ApplyMeshes();
  void ApplyMeshInstances();
  void ApplyGroundPlaneChanges();
  // Translates again the run's materials (those of the queue's cache that
  // the content manager holds) and the environment with what shows its
  // background (from the run's settings when it has them): what asks for
  // the bitmaps the run read. Light domes hold no shared bitmap: a dome's
  // own read that fails lights it with its colour.
  void TranslateRunAgain();

  void Clear();
  void DropInstancesOfObject(const UUID& object);
  // Removes a pending deletion of the light; other changes of it stay.
  void DropLightDeletion(const UUID& light);
  CPendingMeshes& MeshListOf(const UUID& object);
  const CUlMpxContent* CachedMaterial(uint32_t crc) const;
  bool IsMaterialCached(uint32_t crc) const;
  void PrintProgress(const char* text) const;
  void PrintError(const char* text) const;
  void PrintWarning(const char* text) const;

  CTolvekHashMap<UUID, CPendingMeshes*> m_mapMeshesAdded;
  CTolvekHashMap<UUID, uint32_t> m_mapMeshesDeleted;
  CTolvekHashMap<uint32_t, CPendingInstance*> m_mapInstancesAdded;
  CTolvekHashMap<uint32_t, CTolvekInstancePath*> m_mapInstancesDeleted;
  CTolvekHashMap<UUID, CPendingLightChange*> m_mapLightChanges;
  CTolvekHashMap<uint32_t, CPendingTransform*> m_mapDynamicTransforms;
  CTolvekHashMap<UUID, CTolvekPelkLightData*> m_mapDynamicLights;
  CTolvekHashMap<UUID, CTolvekPelkLightDomeData*> m_mapDomeLights;
  std::unique_ptr<CTolvekPelkSunLightData> m_pSun;
  CTolvekHashMap<uint32_t, CPendingMaterialChange*> m_mapMaterialChanges;
  CTolvekHashMap<uint32_t, CUlMpxContent*> m_mapMaterialCache;
  std::unique_ptr<CTolvekDocumentRenderSettings> m_pOldDocumentSettings;
  std::unique_ptr<CTolvekDocumentRenderSettings> m_pNewDocumentSettings;
  std::unique_ptr<CTolvekPelkDocumentData> m_pPelkDocumentData;
  std::unique_ptr<CTolvekPelkViewData> m_pPelkViewData;
  std::unique_ptr<CTolvekRenderSettings> m_pRenderSettings;
  bool m_bLightIndexesDirty = false;
  // A pending instance addition was taken back (its object's meshes may
  // have been queued for it alone).
  bool m_bInstancesTakenBack = false;
  bool m_bViewChanged = false;
  std::unique_ptr<CTolvekGroundPlaneRecord> m_pGroundPlane;
  std::unique_ptr<CTolvekEnvironmentSettings> m_pEnvironmentSettings;
  CCriticalSection m_lock;
  CTolvekDocumentSceneServer* m_pSceneServer;
};
