#pragma once
// The part of a scene that needs no host document: the session, the
// renderer that the scene restarts, the world-to-camera matrix that the
// renderer keeps current, and the scene-wide shaders. Every update hook does
// nothing here; the document scene server fills them.

#include "Scene/ITolvekSceneServer.h"

class CTolvekRenderer;
class KV_Mesh;
class KV_Material;
class CTolvekEnvironmentSettings;
class CUlMpxGroundPlane;

// A lock that may be taken around scene work that needs none.
class ILockable {
 public:
  virtual ~ILockable() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class CTolvekLockDummy : public ILockable {
 public:
  void Lock() override {}
  void Unlock() override {}
};

class CTolvekSceneServer : public ITolvekSceneServer {
 public:
  explicit CTolvekSceneServer(CTolvekPalvio* session);
  CTolvekSceneServer(const CTolvekSceneServer&) = delete;
  CTolvekSceneServer& operator=(const CTolvekSceneServer&) = delete;

  bool Init() override;
  // Releases the scene-wide shaders and forgets the renderer.
  void Shutdown() override;
  CTolvekPalvio* GetSession() override { return m_pSession; }
  Orvex::Entities::DefaultPrimitive* GetDefaultPrimitive() override { return nullptr; }
  const float* GetWorldToCamera() override { return m_worldToCamera; }
  Orvex::Effects::IShader* GetLightManager() override { return m_pLightManager; }
  Orvex::Render::IIntegrator* GetGIIntegrator() override { return m_pGIIntegrator; }
  Orvex::Effects::IShader* Atmosphere() override { return m_pAtmosphere; }

  virtual void SetRenderer(CTolvekRenderer* renderer) { m_pRenderer = renderer; }
  virtual CTolvekRenderer* GetRenderer() { return m_pRenderer; }
  virtual ILockable* GetLock() { return &m_lock; }
  // Applies the queued scene changes on the calling (render) thread.
  virtual void ApplyChanges() {}
  // Whether a view change is queued.
  virtual bool HasViewChanged() { return false; }
  virtual void UpdateMaterialsView() {}
  virtual bool UpdateEnvironment(CTolvekEnvironmentSettings* settings) { return (void)settings, true; }
  virtual bool UpdateGroundPlane(const CUlMpxGroundPlane& groundPlane) { return (void)groundPlane, true; }
  virtual void UpdateDefaultLight() {}
  virtual void UpdateAtmosphere() {}
  virtual void AddDynamicMesh(const KV_Mesh& mesh, const KV_Material& material) { (void)mesh, (void)material; }
  virtual void ApplyDynamicMeshes() {}
  virtual void RemoveDynamicMeshes() {}
  virtual void RefreshCaptureEnvironment() {}
  virtual bool RefreshLightManagerIndexes() { return true; }
  virtual bool QueueEnvironmentUpdate() = 0;
  // The "AtmosphereNull" shader through the session's effects manager; true
  // when it was created.
  virtual bool CreateAtmosphere();

  // Copies a row-major 4 x 4 matrix; the renderer calls it at every camera
  // update.
  void SetWorldToCamera(const float worldToCamera[16]);

 private:
  CTolvekLockDummy m_lock;
  Orvex::Render::IIntegrator* m_pGIIntegrator = nullptr;
  Orvex::Effects::IShader* m_pLightManager = nullptr;
  Orvex::Effects::IShader* m_pSpareShader = nullptr;
  float m_worldToCamera[16];
  Orvex::Effects::IShader* m_pAtmosphere = nullptr;
  CTolvekPalvio* m_pSession;
  CTolvekRenderer* m_pRenderer = nullptr;
};
