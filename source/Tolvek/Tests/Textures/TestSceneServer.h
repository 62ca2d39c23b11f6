#pragma once
// The scene server the translator tests hand to translators: the bench's
// session, settable snapshots of the older renderer's document and view
// settings and of the render settings (each starting at its defaults), a
// settable world-to-camera matrix (the base's), view, scene bounds,
// environment texture and environment primitive. Nothing is owned but the
// snapshots and the scene's noise tables (textures made on first request,
// given back with the server); the scene-wide shaders are those of the base
// (none until made).

#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekRenderSettings.h"
#include "Scene/TolvekPelkViewData.h"
#include "Scene/TolvekSceneServer.h"
#include "Textures/TolvekNoiseTables.h"

class CTolvekTestSceneServer : public CTolvekSceneServer {
 public:
  explicit CTolvekTestSceneServer(CTolvekPalvio* session);
  ~CTolvekTestSceneServer() override;

  KV_3dmView* GetView() override { return &m_view; }
  CTolvekPelkViewData* LockPelkViewData() override { return &m_viewData; }
  void UnlockPelkViewData() override {}
  CTolvekPelkDocumentData* LockPelkDocumentData() override { return &m_documentData; }
  void UnlockPelkDocumentData() override {}
  CTolvekRenderSettings* LockRenderSettings() override { return &m_renderSettings; }
  void UnlockRenderSettings() override {}
  Orvex::Entities::DefaultPrimitive* GetEnvironmentPrimitive() override { return m_pEnvironmentPrimitive; }
  KV_BoundingBox GetSceneBoundingBox() override { return m_bounds; }
  CTolvekNoiseTables* GetNoiseTables() override { return m_bNoiseTables ? &m_noiseTables : nullptr; }
  Orvex::Effects::IShader* GetEnvironmentTexture() override { return m_pEnvironmentTexture; }
  CUlvaneDoc* GetDocument() const override { return m_pDocument; }
  bool CreateLights() override { return true; }
  bool AddAllObjects() override { return true; }
  bool QueueEnvironmentUpdate() override { return m_bQueueEnvironment; }
  // What QueueEnvironmentUpdate answers (true at first).
  void SetQueueEnvironmentResult(bool result) { m_bQueueEnvironment = result; }

  // The snapshots, to be set by a test before the translator reads them.
  CTolvekPelkDocumentData& DocumentData() { return m_documentData; }
  CTolvekPelkViewData& ViewData() { return m_viewData; }
  CTolvekRenderSettings& RenderSettings() { return m_renderSettings; }
  void SetView(const KV_3dmView& view) { m_view = view; }
  void SetSceneBoundingBox(const KV_BoundingBox& bounds) { m_bounds = bounds; }
  // Neither is owned.
  void SetEnvironmentTexture(Orvex::Effects::IShader* texture) { m_pEnvironmentTexture = texture; }
  void SetEnvironmentPrimitive(Orvex::Entities::DefaultPrimitive* primitive) { m_pEnvironmentPrimitive = primitive; }
  // The document the scene answers (none at first; not owned).
  void SetDocument(CUlvaneDoc* document) { m_pDocument = document; }
  // A scene without noise tables answers none.
  void SetHasNoiseTables(bool has) { m_bNoiseTables = has; }

 private:
  CTolvekPelkDocumentData m_documentData;
  CUlvaneDoc* m_pDocument = nullptr;
  CTolvekPelkViewData m_viewData;
  CTolvekRenderSettings m_renderSettings;
  KV_3dmView m_view;
  KV_BoundingBox m_bounds{KV_3dPoint{-50, -50, -50}, KV_3dPoint{50, 50, 50}};
  Orvex::Effects::IShader* m_pEnvironmentTexture = nullptr;
  Orvex::Entities::DefaultPrimitive* m_pEnvironmentPrimitive = nullptr;
  CTolvekNoiseTables m_noiseTables{this};
  bool m_bNoiseTables = true;
  bool m_bQueueEnvironment = true;
};

// For as long as it lives, the server's document has the units `own` while
// another document, of the units `active`, is the active one.
class CTolvekOtherDocumentActive {
 public:
  CTolvekOtherDocumentActive(CTolvekTestSceneServer& server, UlvaneUnitSystem own, UlvaneUnitSystem active);
  ~CTolvekOtherDocumentActive();
  CTolvekOtherDocumentActive(const CTolvekOtherDocumentActive&) = delete;
  CTolvekOtherDocumentActive& operator=(const CTolvekOtherDocumentActive&) = delete;

 private:
  CTolvekTestSceneServer& m_server;
  CUlvaneDoc* m_pOwn;
  CUlvaneDoc* m_pActive;
};
