/*
 * Builds and tears down the resources that a whole scene shares, and makes the primitive instances
 * drawn in it. Init creates the world storage, the integrator and the default primitive only while
 * their pointers are null, then the shaders, then the objects. Shutdown releases them and clears
 * the pointers, which lets the destructor run it again after a derived server has. Being
 * registered with the content manager decides whether a server may empty the shared material and
 * texture caches. CreatePrimInstance ties a new instance to storage, primitive and material, and
 * unties it again when a step fails.
 */
#include "Scene/TolvekSceneServer.h"

#include <algorithm>

#include <ulvane/KvXform.h>

#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/ContentManager.h"
#include "Materials/TolvekMaterialWrapper.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Scene/TolvekRenderer.h"
#include "Scene/TolvekWorldStorage.h"

namespace {
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}  // namespace

CTolvekSceneServer::CTolvekSceneServer(CTolvekPalvio* session) : m_pSession(session) {
  std::copy(std::begin(kIdentity), std::end(kIdentity), m_worldToCamera);
  // A refusal is not reported from here; Init repeats the call and fails on it.
  ContentManager::GetInstance().SetSceneServer(this);
}

CTolvekSceneServer::~CTolvekSceneServer() {
  // A derived server has shut down already; what is left of this part goes
  // here, before the content manager forgets the scene.
  CTolvekSceneServer::Shutdown();
  ContentManager::GetInstance().ReleaseSceneServer(this);
}

bool CTolvekSceneServer::Init() {
  ContentManager& content = ContentManager::GetInstance();
  if (!content.SetSceneServer(this)) return false;
  if (!m_pSession) return false;
  if (!m_pWorldStorage) m_pWorldStorage = new CTolvekWorldStorage(this);
  content.SetWorldStorage(m_pWorldStorage);

  Orvex::Render::IMgrIntegrators* integrators = m_pSession->GetMgrIntegrators();
  if (!integrators) return false;
  if (!m_pGIIntegrator)
    m_pGIIntegrator = integrators->AcquireIntegrator(Orvex::Render::IMgrIntegrators::kIntegrator_CosineLobe);
  if (!m_pGIIntegrator) return false;
  m_pGIIntegrator->SetName("GI integrator");

  if (!m_pDefaultPrimitive) {
    m_pDefaultPrimitive = new Orvex::Entities::DefaultPrimitive;
    if (!m_pDefaultPrimitive->Init(m_pSession->GetQuarvelContext(), m_pSession->GetMgrEffects(), "Shadow")) return false;
    if (!m_pDefaultPrimitive->ApplyShader("SurfaceAccumulator")) return false;
  }
  if (!QueueEnvironmentUpdate()) return false;
  if (!SetToShader(m_pSession, m_pLightManager, CQFTString(L"LightManager"))) return false;
  if (!CreateLights()) return false;
  if (!CreateAtmosphere()) return false;
  // Objects come last because CreatePrimInstance fails without the world storage made above.
  return AddAllObjects();
}

bool CTolvekSceneServer::GetCaptureTransform(KV_Xform& xform) {
  CTolvekRenderer* renderer = GetRenderer();
  // The renderer gets the bare address of the transform, so the build stops if its size is not 16
  // doubles of 8 bytes, 128 in all.
  static_assert(sizeof(KV_Xform) == 128, "a capture transform is 4 x 4 doubles");
  return renderer != nullptr && renderer->GetCaptureData(&xform);
}

void CTolvekSceneServer::Shutdown() {
  ContentManager& content = ContentManager::GetInstance();
  if (m_pDefaultPrimitive) {
    m_pDefaultPrimitive->Shutdown();
    delete m_pDefaultPrimitive;
    m_pDefaultPrimitive = nullptr;
  }
  // A server that was refused registration must not empty the caches, since the materials in them
  // belong to the scene that is registered.
  if (content.GetSceneServer() == this) {
    // The shared materials and textures belong to this scene's storage and
    // session: none may outlive the scene in the cache.
    content.ReleaseAllMaterials();
    content.ReleaseAllBitmapTextures();
    // The content manager lets go of the storage before it is deleted below.
    content.SetWorldStorage(nullptr);
  }
  if (m_pWorldStorage) {
    m_pWorldStorage->ShutdownScene();
    delete m_pWorldStorage;
    m_pWorldStorage = nullptr;
  }
  // Without a session there is nothing to hand back here, as Init stops before it acquires the
  // integrator or any shader.
  if (m_pSession) {
    TolvekReleaseShader(m_pSession, m_pAtmosphere);
    TolvekReleaseShader(m_pSession, m_pSpareShader);
    TolvekReleaseShader(m_pSession, m_pLightManager);
    if (m_pGIIntegrator && m_pSession->GetMgrIntegrators())
      m_pSession->GetMgrIntegrators()->ReleaseIntegrator(m_pGIIntegrator);
  }
  m_pGIIntegrator = nullptr;
  m_pRenderer = nullptr;
}

bool CTolvekSceneServer::CreateAtmosphere() {
  if (!m_pSession || !m_pSession->GetMgrEffects()) return false;
  return SetToShader(m_pSession, m_pAtmosphere, CQFTString(L"AtmosphereNull"));
}

void CTolvekSceneServer::SetWorldToCamera(const float worldToCamera[16]) {
  // The render thread sets it; the UI thread reads it under the lock when
  // it places the default light.
  CTolvekScopedLock lock(*GetLock());
  // The array parameter is only a pointer, so the caller must supply all 16 floats.
  std::copy(worldToCamera, worldToCamera + 16, m_worldToCamera);
}

CTolvekMeshPrimitiveInstance* CTolvekSceneServer::CreatePrimInstance(const CTolvekInstancePath& path,
                                                                     Orvex::Entities::MeshPrimitive* primitive,
                                                                     const KV_Xform& xform,
                                                                     CTolvekMaterialWrapper* material,
                                                                     int rayClassMask, bool receivesShadows) {
  if (!material) return nullptr;
  auto* instance = new CTolvekMeshPrimitiveInstance;
  auto* server = new CTolvekMeshPrimitiveInstanceServer(path.GetLast());
  server->SetObjectToWorld(xform);
  server->SetTransform(xform);
  instance->SetIMeshPrimitive(primitive);
  instance->SetPath(path);

  // These flags record how far the wiring has got, so that undo reverses only the steps that were
  // reached.
  bool stored = false, referenced = false, assigned = false;
  // Every step taken so far is taken back; the instance goes with its
  // server unless it never took the server over.
  auto undo = [&]() {
    if (assigned) material->RemovePrimitiveInstanceReference(instance, 0);
    instance->AssignMaterial(nullptr, 0);
    if (referenced && primitive) primitive->RemovePrimitiveInstanceReference(instance);
    instance->SetIMeshPrimitive(nullptr);
    if (stored) m_pWorldStorage->RemovePrimitiveInstance(instance);
    // Ownership is read before the delete, because the instance cannot be asked afterwards. If
    // Init failed before taking the server over, the server has to be deleted separately.
    const bool ownsServer = instance->GetPrimitiveInstanceServer() == server;
    delete instance;
    if (!ownsServer) server->DeleteThis();
    return nullptr;
  };

  Orvex::IQuarvelContext* context = m_pSession ? m_pSession->GetQuarvelContext() : nullptr;
  if (!instance->Init(context, server, true, 1)) return undo();
  if (!m_pWorldStorage || !m_pWorldStorage->AddPrimitiveInstance(instance)) return undo();
  stored = true;
  if (primitive) {
    primitive->AddPrimitiveInstanceReference(instance);
    referenced = true;
  }
  // Set before the call, so that undo also drops the material's reference when the assignment
  // itself fails.
  assigned = true;
  if (!instance->AssignMaterial(material, 0)) return undo();
  if (!material->AddPrimitiveInstanceReference(instance, 0)) return undo();

  instance->SetVisibility(rayClassMask, receivesShadows);
  instance->UpdateTransform();
  // A null primitive, or one whose server is of another class, gives null here and skips the bump
  // flag.
  if (auto* meshServer = primitive ? dynamic_cast<CTolvekMeshServer*>(primitive->GetMeshPrimitiveServer()) : nullptr)
    meshServer->SetMaterialHasBump(material->HasBump());
  instance->ApplyVisibility(*material);
  material->Apply(instance, 0);
  return instance;
}
