#pragma once
// The part of a scene that needs no host document: the session, the
// renderer that the scene restarts, the world-to-camera matrix that the
// renderer keeps current, the world storage and the scene-wide shaders (the
// GI integrator, the "Shadow" default primitive, the light manager and the
// atmosphere), and the factory of primitive instances. Every update hook
// does nothing here; the document scene server fills them.
//
// The content manager serves one scene at a time: the server registers at
// construction, a second one is refused there and its Init fails, and only
// the registered server unregisters (at destruction).

#include <atomic>

#include "Base/ITolvekSceneServer.h"
#include "Scene/TolvekLockable.h"

class CTolvekInstancePath;
class CTolvekMaterialWrapper;
class CTolvekMeshPrimitiveInstance;
class CTolvekRenderer;
class CTolvekWorldStorage;
class KV_Mesh;
class KV_Xform;
class KV_Material;
class CTolvekEnvironmentSettings;
struct CTolvekGroundPlaneRecord;
namespace Orvex {
namespace Entities {
class MeshPrimitive;
}
}  // namespace Orvex

class CTolvekSceneServer : public ITolvekSceneServer {
 public:
  explicit CTolvekSceneServer(CTolvekPalvio* session);
  ~CTolvekSceneServer() override;
  CTolvekSceneServer(const CTolvekSceneServer&) = delete;
  CTolvekSceneServer& operator=(const CTolvekSceneServer&) = delete;

  // Makes the world storage and the scene-wide shaders, then adds the
  // document's objects; false at the first step that fails (what was made
  // stays until Shutdown), and at once while another scene is registered.
  bool Init() override;
  // Gives back what Init made and forgets the renderer; harmless twice.
  void Shutdown() override;
  CTolvekPalvio* GetSession() override { return m_pSession; }
  Orvex::Entities::DefaultPrimitive* GetDefaultPrimitive() override { return m_pDefaultPrimitive; }
  const float* GetWorldToCamera() override { return m_worldToCamera; }
  Orvex::Effects::IShader* GetLightManager() override { return m_pLightManager; }
  Orvex::Render::IIntegrator* GetGIIntegrator() override { return m_pGIIntegrator; }
  Orvex::Effects::IShader* Atmosphere() override { return m_pAtmosphere; }
  // Asks the renderer (GetCaptureData).
  bool GetCaptureTransform(KV_Xform& xform) override;

  // The renderer is set by its Open on the UI thread and read by the change
  // runs of both threads; a renderer being destroyed forgets itself here
  // (ForgetRenderer), so that no later change run reaches freed memory.
  virtual void SetRenderer(CTolvekRenderer* renderer) { m_pRenderer.store(renderer); }
  virtual CTolvekRenderer* GetRenderer() { return m_pRenderer.load(); }
  // Clears the renderer when it is this one; another renderer that opened
  // since stays.
  void ForgetRenderer(CTolvekRenderer* renderer) { m_pRenderer.compare_exchange_strong(renderer, nullptr); }
  virtual ILockable* GetLock() { return &m_lock; }
  // Applies the queued scene changes on the calling (render) thread.
  virtual void ApplyChanges() {}
  // Whether a view change is queued.
  virtual bool HasViewChanged() { return false; }
  virtual void UpdateMaterialsView() {}
  virtual bool UpdateEnvironment(CTolvekEnvironmentSettings* settings) { return (void)settings, true; }
  virtual bool UpdateGroundPlane(const CTolvekGroundPlaneRecord& record) { return (void)record, true; }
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
  CTolvekWorldStorage* GetWorldStorage() const { return m_pWorldStorage; }

  // A new instance of the primitive at the path, with the transform and
  // material, stored in the world storage; it occludes only when the
  // material does not refract and the ray-class mask has the shadow bit
  // (3). Null for a null material and when a step fails, every earlier
  // step then undone.
  CTolvekMeshPrimitiveInstance* CreatePrimInstance(const CTolvekInstancePath& path,
                                                   Orvex::Entities::MeshPrimitive* primitive, const KV_Xform& xform,
                                                   CTolvekMaterialWrapper* material, int rayClassMask,
                                                   bool receivesShadows);

 private:
  CTolvekLockDummy m_lock;
  Orvex::Render::IIntegrator* m_pGIIntegrator = nullptr;
  Orvex::Effects::IShader* m_pLightManager = nullptr;
  Orvex::Effects::IShader* m_pSpareShader = nullptr;
  Orvex::Entities::DefaultPrimitive* m_pDefaultPrimitive = nullptr;
  CTolvekWorldStorage* m_pWorldStorage = nullptr;
  float m_worldToCamera[16];
  Orvex::Effects::IShader* m_pAtmosphere = nullptr;
  CTolvekPalvio* m_pSession;
  std::atomic<CTolvekRenderer*> m_pRenderer{nullptr};
};
