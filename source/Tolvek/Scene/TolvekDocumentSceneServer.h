#pragma once
// The scene of one host document as one raytraced view sees it. It receives
// the plug-in's scene events for its whole life, keeps a copy of the view
// and of the display mode's attributes, and the blocks of settings that the
// UI thread and the render thread share under their own locks.

#include <memory>

#include <ui/AfxSync.h>
#include <ulvane/KvViewport.h>

#include "Scene/TolvekPelkViewData.h"
#include "Scene/TolvekSceneServer.h"
#include "Shell/TolvekEventSink.h"

class CUlvaneDoc;
class CDisplayPipelineAttributes;

class CTolvekDocumentSceneServer : public CTolvekSceneServer, public CTolvekEventSink {
 public:
  // attributes may be null; a copy is kept when given.
  CTolvekDocumentSceneServer(CUlvaneDoc* document, const KV_3dmView& view, CTolvekPalvio* session,
                             const CDisplayPipelineAttributes* attributes);
  ~CTolvekDocumentSceneServer() override;

  // Called once right after construction, before Init: reads the view's
  // depth-of-field settings. Always true.
  bool InitDocument();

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
  CCriticalSection m_csPelkDocumentData;
  CTolvekPelkViewData m_pelkViewData;
  CCriticalSection m_csPelkViewData;
  CCriticalSection m_csSceneBounds;
  CCriticalSection m_csRenderSettings;
};
