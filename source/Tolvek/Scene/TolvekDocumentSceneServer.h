#pragma once
// The scene of one host document as one raytraced view sees it. It receives
// the plug-in's scene events for its whole life, keeps a copy of the view
// and of the display mode's attributes, and the blocks of settings that the
// UI thread and the render thread share under their own locks.

#include <memory>

#include <ui/AfxSync.h>
#include <ulvane/KvViewport.h>
#include <ulvane/KvXform.h>

#include "Scene/TolvekPelkViewData.h"
#include "Scene/TolvekSceneServer.h"
#include "Shell/TolvekEventSink.h"
#include "Shell/TolvekViewEventWatcher.h"

class CUlvaneDoc;
class CDisplayPipelineAttributes;

class CTolvekDocumentSceneServer : public CTolvekSceneServer,
                                   public CTolvekEventSink,
                                   public CTolvekViewEventWatcher::IViewChangedEventHandler {
 public:
  // attributes may be null; a copy is kept when given.
  CTolvekDocumentSceneServer(CUlvaneDoc* document, const KV_3dmView& view, CTolvekPalvio* session,
                             const CDisplayPipelineAttributes* attributes);
  ~CTolvekDocumentSceneServer() override;

  // Called once right after construction, before Init: makes the view's
  // event watcher with this scene as its handler and reads the view's
  // depth-of-field settings. Always true.
  bool InitDocument();
  CTolvekViewEventWatcher* ViewEventWatcher() const { return m_pViewWatcher.get(); }

  // What the view's watcher reports. The change queue that records these
  // for the renderer is not built yet: they change nothing so far.
  void OnViewChanged(const KV_3dmView& before, const KV_3dmView& now) override { (void)before, (void)now; }
  void OnObjectsChanged(CTolvekHashMap<UUID, KV_Xform>& moved) override { (void)moved; }
  void OnDynamicLightChanged(const KV_SimpleArray<const CUlvaneLight*>& lights) override { (void)lights; }
  void OnObjectsMoved(CTolvekHashMap<UUID, unsigned int>& grips) override { (void)grips; }

  void Shutdown() override;
  KV_3dmView* GetView() override { return &m_view; }
  CTolvekPelkViewData* LockPelkViewData() override;
  void UnlockPelkViewData() override;
  CTolvekPelkDocumentData* LockPelkDocumentData() override;
  void UnlockPelkDocumentData() override;
  CTolvekRenderSettings* LockRenderSettings() override;
  void UnlockRenderSettings() override;
  Orvex::Entities::DefaultPrimitive* GetEnvironmentPrimitive() override { return nullptr; }
  KV_BoundingBox GetSceneBoundingBox() override;
  CTolvekNoiseTables* GetNoiseTables() override { return nullptr; }
  Orvex::Effects::IShader* GetEnvironmentTexture() override { return nullptr; }
  // The base's "AtmosphereNull" shader; null, with a line on the session's
  // console, before it exists.
  Orvex::Effects::IShader* Atmosphere() override;
  bool CreateLights() override { return true; }
  bool AddAllObjects() override { return true; }
  bool QueueEnvironmentUpdate() override { return true; }
  void RefreshCaptureEnvironment() override {}

  // A run of changes for a tile of a larger image: the renderer hears of
  // the run's start, its tile transform (when it has one) is queued as a
  // view change, and the run's end restarts the renderer: at once, forced,
  // when its frame has not completed, then through RequestRestart unless a
  // host command runs (then the restart is only marked as due).
  void ApplyRenderRegion();
  // A view change is queued (a tile transform not yet applied).
  bool HasViewChanged() override;
  // Takes the queued view change: its tile transform becomes the scene's.
  void ApplyChanges() override;
  // The tile transform of the last applied view change; false before one.
  bool GetTileTransform(KV_Xform& out);
  // A restart that a run ending inside a host command left due.
  bool IsRestartDueAfterCommand() const { return m_bRestartAfterCommand; }

  // The pipeline's display attributes changed: the copy follows them.
  virtual void OnDisplayAttributesChanged(const CDisplayPipelineAttributes* attributes);
  const CDisplayPipelineAttributes* GetDisplayAttributes() const { return m_pDisplayAttributes.get(); }
  CUlvaneDoc* GetDocument() const { return m_pDocument; }

 private:
  KV_BoundingBox m_bbScene{KV_3dPoint{-50, -50, -50}, KV_3dPoint{50, 50, 50}};
  bool m_bRestartAfterCommand = false;
  CUlvaneDoc* m_pDocument;
  KV_3dmView m_view;
  std::unique_ptr<CDisplayPipelineAttributes> m_pDisplayAttributes;
  std::unique_ptr<CTolvekViewEventWatcher> m_pViewWatcher;
  CCriticalSection m_csPelkDocumentData;
  CTolvekPelkViewData m_pelkViewData;
  CCriticalSection m_csPelkViewData;
  CCriticalSection m_csSceneBounds;
  CCriticalSection m_csRenderSettings;
  // The queued view change and the applied tile transform.
  CCriticalSection m_csViewChange;
  bool m_bTileQueued = false;
  KV_Xform m_queuedTile;
  bool m_bHasTile = false;
  KV_Xform m_tile;
};
