#pragma once
// The scene of one host document as one raytraced view sees it. It receives
// the plug-in's scene events for its whole life and records them in its
// change queue; the render thread applies the queue before each pass. It
// keeps a copy of the view and of the display mode's attributes, and the
// blocks of settings that the UI thread and the render thread share under
// their own locks.
//
// Locks, in the order a thread may take them: the change queue's lock, the
// older renderer's document data, the render settings; the sun and the view
// data after the queue's lock. The scene-bounds lock is a leaf: code that
// holds it takes no other lock, so any thread may read the bounds whatever
// it holds. Every lock is re-entrant.
// A restart is never asked of the renderer while the queue's lock is held:
// the renderer's next pass takes that lock, and a forced restart waits for
// the pass to end.
//
// The operations are grouped by concern, one source file each:
// TolvekDocumentSceneServer.cpp (life cycle, guarded blocks, accessors),
// ...Objects.cpp (objects, meshes and instances), ...Events.cpp (events and
// change runs), ...Lights.cpp (lights and the light manager's slots),
// ...View.cpp (view, the older renderer's view data, ground plane),
// ...Environment.cpp (environment snapshots and the environment wrapper),
// ...Bounds.cpp (scene bounds and what follows them), ...Edits.cpp
// (object edits, materials and custom meshes), ...Settings.cpp (display
// attributes, render settings and the older renderer's settings).

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <ui/AfxSync.h>
#include <ulvane/KvBasics.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/KvMesh.h>
#include <ulvane/KvViewport.h>
#include <ulvane/KvXform.h>

#include "Base/TolvekEventSink.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekRenderSettings.h"
#include "Scene/TolvekChangeQueue.h"
#include "Scene/TolvekLightSlots.h"
#include "Scene/TolvekNullLight.h"
#include "Scene/TolvekPelkLightData.h"
#include "Scene/TolvekPelkViewData.h"
#include "Scene/TolvekSceneServer.h"
#include "Scene/TolvekViewEventWatcher.h"
#include "Utilities/TolvekHashMap.h"

class CUlvaneDoc;
class CTolvekDocument;
class CUlMpxGroundPlane;
class CUlMpxContent;
class CUlvaneCommand;
class CUlvaneObject;
class CUlvaneInstanceDefinition;
class CUlvaneInstanceObject;
class CDisplayPipelineAttributes;
class CTolvekDefaultLightWrapper;
class CTolvekEnvironmentWrapper;
class CTolvekGroundPlane;
class CTolvekObjectAttributes;
class CTolvekNoiseTables;
class KV_TextureMapping;
class KV_InstanceDefinition;
class CUlvaneObjectAttributes;
namespace Orvex::Entities { class IMeshPrimitive; }

// Object uuids as a set (the value is not used).
using CTolvekObjectUuidSet = CTolvekHashMap<UUID, uint32_t>;

class CTolvekDocumentSceneServer : public CTolvekSceneServer,
                                   public CTolvekEventSink,
                                   public CTolvekViewEventWatcher::IViewChangedEventHandler {
 public:
  // A mesh the pipeline drew without an object while a history command ran,
  // with its material; both copies.
  struct CDynamicMeshData {
    KV_Mesh mesh;
    KV_Material material;
  };

  // attributes may be null; a copy is kept when given.
  CTolvekDocumentSceneServer(CUlvaneDoc* document, const KV_3dmView& view, CTolvekPalvio* session,
                             const CDisplayPipelineAttributes* attributes);
  // Forgets the view watcher, shuts down and drops every pending change.
  ~CTolvekDocumentSceneServer() override;

  // Called once right after construction, before Init: makes the view's
  // event watcher with this scene as its handler, fills the older
  // renderer's document and view data and the render settings, makes the
  // scene's noise tables and the process-wide sample-pattern cache. Always
  // true.
  bool InitDocument();

  // The scene-server operations, in the order of the interface.
  // Gives back the ground plane, the lights, the environment, the cached
  // materials and textures, the object records and the sample-pattern
  // cache, then what the base made. Harmless twice.
  void Shutdown() override;
  KV_3dmView* GetView() override { return &m_view; }
  CTolvekPelkViewData* LockPelkViewData() override;
  void UnlockPelkViewData() override;
  CTolvekPelkDocumentData* LockPelkDocumentData() override;
  void UnlockPelkDocumentData() override;
  CTolvekRenderSettings* LockRenderSettings() override;
  void UnlockRenderSettings() override;
  Orvex::Entities::DefaultPrimitive* GetEnvironmentPrimitive() override;
  // A copy taken under the bounds lock.
  KV_BoundingBox GetSceneBoundingBox() override;
  CTolvekNoiseTables* GetNoiseTables() override { return m_pNoiseTables.get(); }
  Orvex::Effects::IShader* GetEnvironmentTexture() override;
  // The environment's atmosphere when it has one, else the base's
  // "AtmosphereNull" shader; null, with a line on the session's console,
  // before that exists.
  Orvex::Effects::IShader* Atmosphere() override;
  bool CreateLights() override;
  bool AddAllObjects() override;
  ILockable* GetLock() override { return &m_changeQueue; }
  // Applies the change queue; a queued tile transform becomes the scene's.
  void ApplyChanges() override;
  // The queue's view-changed flag.
  bool HasViewChanged() override;
  void UpdateMaterialsView() override;
  bool UpdateEnvironment(CTolvekEnvironmentSettings* settings) override;
  // The environment asks for its textures again (the older renderer's
  // override textures among them), and the materials and the ground plane
  // that show its background take it again.
  void RefreshBackground();
  bool UpdateGroundPlane(const CTolvekGroundPlaneRecord& record) override;
  // The ground plane made by the first record; null before it and after a
  // failed update.
  CTolvekGroundPlane* GetGroundPlaneObject() const { return m_pGroundPlaneObject; }
  void UpdateDefaultLight() override;
  void UpdateAtmosphere() override;
  void AddDynamicMesh(const KV_Mesh& mesh, const KV_Material& material) override;
  void ApplyDynamicMeshes() override;
  void RemoveDynamicMeshes() override;
  void RefreshCaptureEnvironment() override;
  bool RefreshLightManagerIndexes() override;
  bool QueueEnvironmentUpdate() override;

  // The document scene server's own operations, in their order.
  virtual CTolvekPelkSunLightData* LockSunLightData();
  virtual void UnlockSunLightData();
  virtual void OnPelkDocumentDataChanged(const CTolvekPelkDocumentData& data);
  virtual void OnPelkViewDataChanged(const CTolvekPelkViewData& data);
  // restart comes back true when the light manager's slots must be
  // refreshed.
  virtual void UpdateRenderSettings(const CTolvekRenderSettings& settings, bool& restart);
  // Copies the data into the sun block under its lock.
  virtual void SetSunLightData(const CTolvekPelkSunLightData& data);
  // The pipeline's display attributes changed (null: it has none any
  // more): the copy follows them, and the materials, the render settings,
  // the environment and the lights are queued again as far as the change
  // touches them.
  virtual void OnDisplayAttributesChanged(const CDisplayPipelineAttributes* attributes);
  // Whether the display-mode material settings differ (the sides' colours
  // are not compared).
  static bool DisplayMaterialsDiffer(const CDisplayPipelineAttributes& held, const CDisplayPipelineAttributes& current);
  // Whether an object of the document is shown: visible itself, and on a
  // layer that is on, as is every layer above it (the host draws nothing on
  // a layer that is off or lies below one). A null document checks the
  // object alone.
  static bool IsShown(const CUlvaneDoc* document, const CUlvaneObject& object);
  virtual void UpdateCustomRenderMeshes();
  // Grows the scene bounds by the box; when they grew, queues what follows
  // the bounds (ground plane, view, sun, infinite planes, the display
  // mode's own lights).
  virtual void UpdateBoundsAndSun(const KV_BoundingBox& box);
  // Queues a new snapshot of the environment; documentData (may be null)
  // is the older renderer's data that the queue has not applied yet.
  virtual void OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environment,
                                    const CTolvekPelkDocumentData* documentData);
  void OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environment) override;
  void OnMaterialsChanged(CUlvaneDoc& doc, CTolvekMaterialIndexMap& changed) override;

  // Object edits, materials and custom meshes (...Edits.cpp).
  void OnObjectAttributesChanged(CUlvaneDoc& doc, CUlvaneObject& object, const CUlvaneObjectAttributes& before) override;
  void OnTextureMappingModified(const KV_TextureMapping& mapping) override;
  void OnInstanceDefinitionModified(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition,
                                    const KV_InstanceDefinition* oldDefinition) override;
  void OnContentChanged(const CUlMpxContent& content, int changeContext) override;
  // Queues a material change for every instance of the object (and, for a
  // block instance, of what it holds) that shows a material of the set:
  // its own, or an enclosing instance's when it takes its parent's
  // (inherited). `xform` places the object (the enclosing instances'
  // transforms composed outer first), for its baked textures. The caller
  // holds the queue's lock.
  void QueueMaterialChanges(const CUlvaneObject& object, CTolvekMaterialIndexMap& changed, CTolvekInstancePath path,
                            bool inherited, const KV_Xform& xform);
  // The object's uuid, or for a block instance those of the objects its
  // definition holds, nested blocks followed.
  static void CollectInstanceLeafUuids(const CUlvaneObject& object, CTolvekObjectUuidSet& leaves);
  // The older renderer's document settings changed (...Settings.cpp).
  void OnPalvio2DocumentChanged() override;

  // What the view's watcher reports.
  void OnViewChanged(const KV_3dmView& before, const KV_3dmView& now) override;
  // The older renderer's view settings of the scene's viewport changed.
  void OnPalvio2ViewChanged(const KV_Viewport* viewport) override;
  void OnObjectsChanged(CTolvekHashMap<UUID, KV_Xform>& moved) override;
  void OnDynamicLightChanged(const KV_SimpleArray<const CUlvaneLight*>& lights) override;
  void OnObjectsMoved(CTolvekHashMap<UUID, unsigned int>& grips) override;

  // A run of changes for a tile of a larger image: the renderer hears of
  // the run's start, its tile transform (when it has one) is queued as a
  // view change, and the run's end restarts the renderer: at once, forced,
  // when its frame has not completed, then through RequestRestart unless a
  // host command runs (then the restart is only marked as due).
  void ApplyRenderRegion();
  // The tile transform of the last applied view change; false before one.
  bool GetTileTransform(KV_Xform& out);
  // A restart that a run ending inside a host command left due.
  bool IsRestartDueAfterCommand() const { return m_bRestartAfterCommand; }

  CTolvekViewEventWatcher* ViewEventWatcher() const { return m_pViewWatcher.get(); }
  const CDisplayPipelineAttributes* GetDisplayAttributes() const { return m_pDisplayAttributes.get(); }
  CUlvaneDoc* GetDocument() const override { return m_pDocument; }
  CTolvekChangeQueue& GetChangeQueue() { return m_changeQueue; }

  // Objects, meshes and instances (...Objects.cpp, ...Planes.cpp): each
  // records in the change queue; the caller holds the queue's lock. An
  // object becomes one mesh list and one instance per mesh of every place
  // it is seen; block instances of the older renderer's definitions are its
  // light dome and plane primitives.
  void AddObject(CUlvaneObject& object);
  void RemoveObject(CUlvaneObject& object);
  // Removes the object (unless it has nothing in the scene to remove: a
  // block instance without definition, a light dome) and adds it again.
  void ReplaceObject(CUlvaneObject& object);
  // Adds the object again, with every top-level object whose instances draw
  // its primitives.
  void RefreshObject(const UUID& uuid);
  // Queues the object's meshes (a render plug-in's custom meshes, else its
  // render meshes, made on request); the count queued.
  int AddObjectMeshes(CUlvaneObject& object, bool addInstance);
  // Every object of the definition, nested blocks with their transforms
  // composed outer first.
  void AddBlockInstance(const CUlvaneInstanceObject& instance, const CTolvekInstancePath& path, const KV_Xform& xform);
  void AddMeshInstance(CUlvaneObject& object, const CTolvekInstancePath& path, const KV_Xform& xform,
                       bool meshesMustExist);
  void QueueInstanceDeletions(const CUlvaneInstanceObject& instance, const CTolvekInstancePath& path);
  // The object whose material an object at the path renders with: itself,
  // or the instance containing it (and so on up while that instance's
  // material comes from its parent).
  static const CUlvaneObject* GetMaterialSourceObject(const CUlvaneDoc& document, const UUID& object,
                                                      const CTolvekInstancePath& path);
  // New contents the caller deletes.
  CUlMpxContent* MakeBakedMaterial(const CUlvaneObject& object, const CUlvaneObject& materialObject,
                                   const CUlMpxContent* content, const KV_Xform& xform);
  CUlMpxContent* GetDisplayModeMaterial(const CUlvaneObject& object, const CUlMpxContent* content);
  void CacheObjectAttributes(const CUlvaneObject& object);
  void ForgetObjectAttributes(const CUlvaneObject& object);
  CTolvekObjectAttributes* GetObjectAttributes(const UUID& uuid);
  void AddPlanePrimitive(const CUlvaneInstanceObject& instance);
  void RemovePlanePrimitive(const CUlvaneInstanceObject& instance);
  // The infinite planes follow the scene bounds.
  void RefreshInfinitePlanes();

  // Events and change runs (...Events.cpp). A run's depth and in-command
  // mark belong to the thread that opens it; RunChanges holds the queue's
  // lock for the body and ends the run after releasing it.
  enum RunKind { kPlainRun, kCommandAwareRun };
  void RunChanges(RunKind kind, bool restartNow, const std::function<void()>& body);
  void BeginChangeRun(bool commandAware);
  void EndChangeRun();
  // Whether the host runs a command: asked of the host on the UI thread
  // (any thread but the renderer's render thread), which hands the answer
  // over to the render thread's runs; the host's state belongs to the UI
  // thread.
  bool HostInCommand();
  // The renderer's forced restart, unless it holds restarts back.
  void RestartNow();
  // This thread's depth of open runs.
  static uint32_t ChangeRunDepth();
  // The object that stands for a history command's meshes.
  static const UUID& DynamicObjectUuid();
  void OnObjectAdded(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnObjectDeleted(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnObjectModified(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnGroundPlaneChanged(CUlvaneDoc& doc, const CUlMpxGroundPlane& groundPlane) override;
  void OnRestartRequested() override;
  void OnEndFrame() override;
  void OnCommandEnded(const CUlvaneCommand& command) override;
  void OnDocumentDataChanged(const CTolvekDocument& before, const CTolvekDocument& after) override;
  void OnLinearWorkflowChanged(double gamma) override;

  // Lights, the sun and the light manager's slots (...Lights.cpp). The
  // document's lights count without display attributes or with lighting
  // scheme 2, the display mode's own lights (at most eight, view-based)
  // with scheme 3.
  // Empties the light manager and queues the lights that count, makes a new
  // default light and the null light, and fills the slots.
  bool BuildLights();
  // The document's lights that are on (hidden ones too when the display
  // attributes show them), the sun, both sky lights and the visible
  // light-dome objects.
  void QueueAllLights();
  void QueueLightDomeObjects();
  void QueueDisplayModeLights(const CDisplayPipelineAttributes& attributes);
  // The document sun when the render engine has a sun and the document's
  // lights count.
  void UpdateSun();
  // Places the sun outside the scene, against its direction (twice the
  // largest distance from the origin to the scene box), and queues it when
  // it changed (and either side is on), while a sun is pending, or, when
  // on, while the scene does not hold it or its deletion is pending.
  void QueueSun(CTolvekPelkSunLightData sun);
  bool SetLightInstance(Orvex::Effects::IShader* shader, int index);
  bool UsesDocumentLights() const;
  // The fixed uuid of the display mode's own light at an index (0 to 7).
  static const UUID& DisplayModeLightUuid(int index);
  CTolvekDefaultLightWrapper* GetDefaultLight() const { return m_pDefaultLight; }
  CTolvekNullLight& GetNullLight() { return m_nullLight; }
  void OnLightAdded(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) override;
  void OnLightDeleted(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) override;
  void OnLightModified(CUlvaneDoc& doc, const CUlvaneLight& light) override;
  void OnSunChanged(CUlvaneDoc& doc) override;
  // Sky lights and light domes, queued as dome changes while the document's
  // lights count: the document sun's sky light (for an engine with the
  // sky-light feature), the older renderer's sky light, and a light-dome
  // object (while the older renderer renders).
  void OnSkylightChanged() override;
  void QueueDomeFromDocumentData();
  void OnLightDomeObjectChanged(const CUlvaneObject& object);
  void OnPalvio2LightDomeChanged(const CUlvaneObject& lightDome) override;
  // The older renderer's sky light again when it lights with the document's
  // environment (an environment event); the caller holds the queue's lock.
  void QueueEnvironmentSkylightDome();

 protected:
  // A copy of the attributes, or null without them.
  static std::unique_ptr<CDisplayPipelineAttributes> CopyOfAttributes(const CDisplayPipelineAttributes* attributes);
  // Replaces the held copy of the display attributes (null: none) under the
  // queue's lock, which the render thread holds while it reads them.
  void SwapDisplayAttributes(const CDisplayPipelineAttributes* attributes);
  // Shutdown's steps that belong to other concerns: the ground plane and
  // the environment go (View), the lights are cleared (Lights), the object
  // records are forgotten (Objects).
  void ReleaseGroundPlaneObject();
  void ReleaseEnvironment();
  // The environment's atmosphere shader, or null.
  Orvex::Effects::IShader* EnvironmentAtmosphere();
  // A new, uninitialised environment wrapper for the type (the environment
  // factory's).
  virtual CTolvekEnvironmentWrapper* MakeEnvironmentWrapper(const KV_UUID& type);
  // Gathers a snapshot of the document's environment and hands it to the
  // queue; the caller holds the queue's lock.
  void QueueEnvironmentSnapshot(CUlvaneDoc& doc, const CTolvekPelkDocumentData* documentData);
  void ClearLights();
  // Empties the light manager's array and forgets which light each slot held.
  void EmptyLightInstances();
  void ForgetAllObjects();
  // Objects: a record replaces the object's earlier one; the material
  // cache's key of the object's render-kit content (or classic material);
  // live objects and objects of block definitions by uuid.
  void ReplaceObjectAttributes(std::unique_ptr<CTolvekObjectAttributes> record);
  uint32_t CacheObjectMaterial(const CUlvaneObject& materialObject, const CUlMpxContent* content);
  static const CUlvaneObject* FindObject(const CUlvaneDoc& document, const UUID& uuid);
  // The paths of the plug-in's instances that draw the primitive; answers
  // how many instances of another kind draw it too.
  static int InstancePathsOf(Orvex::Entities::IMeshPrimitive* primitive, std::vector<CTolvekInstancePath>& paths);
  // The document's index of the material the object renders with (the
  // default material's is 0xFFFFFFFF).
  unsigned int MaterialIndexOf(const CUlvaneObject& object) const;
  // The scene's document's current environment, nil without one.
  KV_UUID CurrentEnvironmentId() const;
  // The older renderer's light-dome objects whose dome shows the texture
  // are read again.
  void RefreshLightDomesOf(const KV_UUID& texture);
  // Events: the restart a command left due; dynamic transforms of a
  // dragged object's meshes (remembered until the command ends); the kept
  // meshes of a history command dropped.
  void RestartIfDueAfterCommand();
  void MoveDefinition(const CUlvaneInstanceDefinition& definition, const CTolvekInstancePath& path, const KV_Xform& xform);
  void MoveMeshes(CTolvekInstancePath path, const KV_Xform& xform);
  void MoveDynamicPath(const CTolvekInstancePath& path, const KV_Xform& xform);
  void DropDynamicMeshes();

  bool m_bCustomMeshesDirty = false;
  KV_BoundingBox m_bbScene{KV_3dPoint{-50, -50, -50}, KV_3dPoint{50, 50, 50}};
  KV_SimpleArray<CDynamicMeshData*> m_aDynamicMeshes;
  uint32_t m_nDynamicMeshCRC = 0;
  // Written by the run that ends last, on whichever thread.
  std::atomic<bool> m_bRestartAfterCommand{false};
  // The host's command state as the UI thread last saw it (HostInCommand).
  std::atomic<bool> m_bHostInCommand{false};
  CUlvaneDoc* m_pDocument;
  KV_3dmView m_view;
  CTolvekNullLight m_nullLight{this};
  CTolvekDefaultLightWrapper* m_pDefaultLight = nullptr;
  CTolvekEnvironmentWrapper* m_pEnvironment = nullptr;
  std::unique_ptr<CTolvekViewEventWatcher> m_pViewWatcher;
  CTolvekGroundPlane* m_pGroundPlaneObject = nullptr;
  CTolvekHashMap<UUID, CTolvekObjectAttributes*> m_mapObjectAttributes;
  CTolvekHashMap<UUID, UUID> m_mapMappingObjects;
  CTolvekHashMap<UUID, uint32_t> m_mapPlanePrimitives;
  CTolvekHashMap<uint32_t, CTolvekInstancePath*> m_mapDynamicPaths;
  CTolvekHashMap<UUID, uint32_t> m_mapDraggedLights;
  CTolvekLightSlots m_aLightSlots;
  std::unique_ptr<CTolvekNoiseTables> m_pNoiseTables;
  std::unique_ptr<CDisplayPipelineAttributes> m_pDisplayAttributes;
  CTolvekPelkDocumentData m_pelkDocumentData;
  CCriticalSection m_csPelkDocumentData;
  CTolvekPelkSunLightData m_sunLightData;
  CCriticalSection m_csSun;
  CTolvekPelkViewData m_pelkViewData;
  CCriticalSection m_csPelkViewData;
  CCriticalSection m_csSceneBounds;
  CTolvekRenderSettings m_renderSettings;
  CCriticalSection m_csRenderSettings;
  // The tile transform of a render region: queued with a view change, the
  // scene's once the queue is applied. Guarded by the queue's lock.
  bool m_bTileQueued = false;
  KV_Xform m_queuedTile;
  bool m_bHasTile = false;
  KV_Xform m_tile;
  CTolvekChangeQueue m_changeQueue{this};
};
