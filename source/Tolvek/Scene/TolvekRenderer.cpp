#include "Scene/TolvekRenderer.h"

#include <cmath>
#include <ctime>
#include <string>

#include <Orvex/Entities/CameraInstance.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Matrix.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/ToneMapCascaded.h>
#include <Orvex/Render/ToneMapDenoise.h>
#include <Orvex/Render/ToneMapExposure.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxVariant.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekDocument.h"
#include "Base/TolvekFreeMemory.h"
#include "Base/TolvekGeometryConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekVispundLink.h"
#include "Scene/TolvekCamera.h"
#include "Scene/TolvekPelkViewData.h"
#include "Scene/TolvekSceneServer.h"

namespace {

constexpr int kPauseSleepMs = 100;
constexpr int kOpeningPass = -5;

CTolvekSceneServer* SceneBase(ITolvekSceneServer* server) { return dynamic_cast<CTolvekSceneServer*>(server); }

// Counts a stop (an abort, a restart, a shutdown) as underway while the
// render manager carries it out.
class StopUnderway {
 public:
  explicit StopUnderway(std::atomic<int>& count) : m_count(count) { ++m_count; }
  ~StopUnderway() { --m_count; }
  StopUnderway(const StopUnderway&) = delete;
  StopUnderway& operator=(const StopUnderway&) = delete;

 private:
  std::atomic<int>& m_count;
};

// Holds the scene server's view-data lock for a scope.
class ViewDataLock {
 public:
  explicit ViewDataLock(ITolvekSceneServer* server)
      : m_server(server), m_data(server ? server->LockPelkViewData() : nullptr) {}
  ~ViewDataLock() {
    if (m_server) m_server->UnlockPelkViewData();
  }
  ViewDataLock(const ViewDataLock&) = delete;
  ViewDataLock& operator=(const ViewDataLock&) = delete;
  CTolvekPelkViewData* Data() const { return m_data; }

 private:
  ITolvekSceneServer* m_server;
  CTolvekPelkViewData* m_data;
};

}  // namespace

CTolvekRenderer::CTolvekRenderer(float gamma, bool locked, const int size[2], ITolvekSceneServer* sceneServer)
    : m_bLocked(locked), m_width(size[0]), m_height(size[1]), m_pSceneServer(sceneServer), m_fGamma(gamma) {}

CTolvekRenderer::~CTolvekRenderer() {
  // The scene forgets this renderer first: the next change run (a host event
  // on the UI thread, or the render thread's last pass) finds none.
  if (CTolvekSceneServer* scene = SceneBase(m_pSceneServer)) scene->ForgetRenderer(this);
  // The session closes first: its render thread and renderer may still use
  // the lens, the camera and the tone maps until then.
  // Only the session this renderer opened: after a failed open another
  // client's session may be the manager's.
  if (Orvex::Render::MgrRender* manager = OpenManager()) {
    if (Orvex::Render::IFrameBuffer* frameBuffer = manager->GetFrameBuffer()) frameBuffer->Shutdown();
    manager->UnRegisterNotifyCallback(this);
    StopUnderway stop(m_nStopsUnderway);
    manager->ShutdownRenderer();
    manager->SetFrameBufferDisplay(nullptr);
    manager->CloseRenderSession();
  }
  if (m_pLensShader && m_pSceneServer) TolvekReleaseShader(*m_pSceneServer, m_pLensShader);
  if (m_pCamera) {
    m_pCamera->Shutdown();
    delete m_pCamera;
    m_pCamera = nullptr;
  }
  if (m_pCameraInstance) {
    m_pCameraInstance->Shutdown();
    delete m_pCameraInstance;
    m_pCameraInstance = nullptr;
  }
  // The chain does not own its members.
  if (m_pToneMap) {
    m_pToneMap->Shutdown();
    delete m_pToneMap;
    m_pToneMap = nullptr;
  }
  delete m_pExposure;
  delete m_pDenoise;
  m_bFocusAtViewTarget = false;
}

Orvex::Render::MgrRender* CTolvekRenderer::MgrRender() const {
  CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr;
  return session ? session->GetMgrRender() : nullptr;
}

Orvex::Render::MgrRender* CTolvekRenderer::OpenManager() const {
  Orvex::Render::MgrRender* manager = m_bSessionOpen ? MgrRender() : nullptr;
  return manager && manager->GetView() ? manager : nullptr;
}

bool CTolvekRenderer::IsRenderThread() const { return m_renderThread.load() == std::this_thread::get_id(); }

bool CTolvekRenderer::IsTracking() const { return CTolvekVispundLink::Get().IsEnabled(); }

void CTolvekRenderer::OnDisplayDestroyed() {
  Abort();
  delete this;
}

bool CTolvekRenderer::Open() {
  if (ITolvekPlugIn* plugIn = TolvekPlugInInterface()) plugIn->SetPassCount(kOpeningPass);
  // The chain exists before the session opens, so that the session runs it
  // and the frame copy shows what it made of the pixels.
  SetupToneMaps();
  if (!OpenSession()) return false;
  if (!SetupCamera()) return false;
  if (!SetupFrameBuffer()) return false;
  if (CTolvekSceneServer* scene = SceneBase(m_pSceneServer)) scene->SetRenderer(this);
  return true;
}

bool CTolvekRenderer::OpenSession() {
  Orvex::Render::MgrRender* manager = MgrRender();
  if (!manager) return false;
  float threshold = CTolvekDocument::kDefaultAdaptiveThreshold;
  int targetFrameTime = CTolvekDocument::kDefaultTargetFrameTime;
  {
    CTolvekDocument document;
    m_bAdaptiveSampling = document.GetAdaptiveSamplingOn();
    m_nMaxPasses = document.GetMaxNumPasses();
    m_nMaxFractionalPasses = document.GetNumFractionalPasses();
    threshold = document.GetAdaptiveThreshold();
    targetFrameTime = document.GetTargetFrameTime();
  }
  const bool tracking = IsTracking();
  const auto afStyle = m_bAdaptiveSampling && !tracking ? Orvex::Render::IView::kAFStyle_NSucceed
                                                        : Orvex::Render::IView::kAFStyle_None;
  if (!manager->OpenRenderSession(m_width, m_height, Orvex::Render::IView::kRenderStyle_MultiPass, afStyle,
                                  m_pToneMap)) {
    return false;
  }
  m_bSessionOpen = true;
  manager->AutoAddFrameBufferAttachments();
  manager->RegisterNotifyCallback(this);
  manager->SetMaxNumPasses(m_nMaxPasses);
  manager->SetMaxNumFractionalPasses(m_nMaxFractionalPasses);
  manager->SetTargetInitialPassTime(targetFrameTime);
  manager->SetSamplesPerPixelPerPass(1);
  manager->SetAdaptiveDegradationOn(true);
  manager->SetNormalizeByAlpha(!tracking);
  manager->SetAFSamplerThreshold(threshold);
  return true;
}

const char* CTolvekRenderer::LensClassFor(const KV_Viewport& viewport) {
  return viewport.Projection() == KV_parallel_view ? "LensFrustumBasedOrtho" : "LensFrustumBased";
}

bool CTolvekRenderer::CreateLens(const char* className) {
  return m_pSceneServer && SetToShader(*m_pSceneServer, m_pLensShader, CQFTString(className));
}

bool CTolvekRenderer::SetupCamera() {
  const KV_Viewport* viewport = GetSceneView();
  Orvex::Render::MgrRender* manager = OpenManager();
  if (!viewport || !manager) return false;
  if (!CreateLens(LensClassFor(*viewport))) return false;
  m_pCamera = new CTolvekCamera();
  m_pCamera->SetMgrEffects(manager->GetMgrEffects());
  m_pCamera->SetLensShader(m_pLensShader);
  m_pCamera->SetClipping(Orvex::Entities::ICamera::ClipMode(1), 0.1f, 100000.0f);
  m_pCameraInstance = new Orvex::Entities::CameraInstance();
  m_pCameraInstance->Update();
  m_pCameraInstance->SetCamera(m_pCamera);
  m_pCamera->AddCameraInstanceReference(m_pCameraInstance);
  if (!manager->SetCameraInstance(m_pCameraInstance)) return false;
  SetDepthOfField();
  return true;
}

bool CTolvekRenderer::SetupFrameBuffer() {
  Orvex::Render::MgrRender* manager = OpenManager();
  Orvex::Render::IFrameBuffer* frameBuffer = manager ? manager->GetFrameBuffer() : nullptr;
  if (!frameBuffer) {
    if (CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr) {
      session->Print(CQFTString("Error - create framebuffer"));
    }
    return false;
  }
  frameBuffer->SetDisplayAttachment(std::string("o_color"));
  return true;
}

void CTolvekRenderer::SetupToneMaps() {
  if (m_pToneMap) return;
  m_pExposure = new Orvex::Render::ToneMapExposure();
  m_pToneMap = new Orvex::Render::ToneMapCascaded();
  m_pToneMap->AddToneMap(m_pExposure);
  m_pToneMap->SetToneMapEnabled(m_pExposure, true);
  m_pDenoise = new Orvex::Render::ToneMapDenoise();
  m_pDenoise->SetThreshold(kDenoiseThreshold);
  m_pToneMap->AddToneMap(m_pDenoise);
  m_pToneMap->SetToneMapEnabled(m_pDenoise, true);
  m_pToneMap->InitSession(m_width, m_height);
}

float CTolvekRenderer::FocusRadius(float fStop) {
  const float f = std::fmin(fStop, 22.0f);
  const float base = 1.0f - (f - 1.2f) / 20.8f;
  return 100.0f * static_cast<float>(std::pow(static_cast<double>(base), 10.0));
}

bool CTolvekRenderer::CopySceneView(KV_Viewport& out) {
  CTolvekSceneServer* scene = SceneBase(m_pSceneServer);
  ILockable* lock = scene ? scene->GetLock() : nullptr;
  if (lock) lock->Lock();
  const KV_Viewport* viewport = GetSceneView();
  if (viewport) out = *viewport;
  if (lock) lock->Unlock();
  return viewport != nullptr;
}

void CTolvekRenderer::SetDepthOfField() {
  KV_Viewport viewport;
  ApplyDepthOfField(CopySceneView(viewport) ? &viewport : nullptr);
}

void CTolvekRenderer::ApplyDepthOfField(const KV_Viewport* viewport) {
  if (!m_pSceneServer) return;
  ViewDataLock lock(m_pSceneServer);
  const CTolvekPelkViewData* data = lock.Data();
  if (!data) return;
  const bool on = data->DofOn().AsBool();
  const bool atViewTarget = data->UseViewTarget().AsBool();
  m_bDepthOfField = on;
  m_bFocusAtViewTarget = atViewTarget;
  float distance;
  if (atViewTarget) {
    distance = viewport ? static_cast<float>(viewport->TargetDistance(true)) : 0.0f;
  } else {
    distance = static_cast<float>(TolvekModelLength(data->FocusDistance(), m_pSceneServer));
  }
  if (m_pLensShader) {
    m_pLensShader->SetParameter(nullptr, "m_bDoDepthOfField", on);
    m_pLensShader->SetParameter(nullptr, "m_fFocusDistance", distance);
    m_pLensShader->SetParameter(nullptr, "m_fFocusRadius", FocusRadius(data->FStop().AsFloat()));
  }
}

bool CTolvekRenderer::UpdateCamera() {
  // The pass works on its own copy of the view: the UI thread replaces the
  // scene's view under the scene's lock.
  KV_Viewport view;
  if (!CopySceneView(view) || !m_pCameraInstance || !m_pCamera) return false;
  const KV_Viewport* viewport = &view;
  KV_Xform xform;
  viewport->GetXform(KV_camera_cs, KV_world_cs, xform);
  Orvex::Matrix44f cameraToWorld44;
  TolvekXformToMatrix44f(xform, cameraToWorld44);
  const Orvex::Matrix34f cameraToWorld(cameraToWorld44);
  m_pCameraInstance->SetCameraToWorldMatrix(cameraToWorld);
  Orvex::Matrix34f worldToCamera;  // the identity, kept when the view cannot be inverted
  cameraToWorld.Inverse(worldToCamera);
  if (CTolvekSceneServer* scene = SceneBase(m_pSceneServer)) scene->SetWorldToCamera(worldToCamera.m);

  // The lens changes under the view data's lock, which SetDepthOfField
  // holds while it sets the lens from another thread.
  bool replaced = false;
  {
    ViewDataLock viewData(m_pSceneServer);
    const char* lensClass = LensClassFor(*viewport);
    if (!m_pLensShader || m_pLensShader->GetClassName() != lensClass) {
      if (!CreateLens(lensClass)) return false;
      m_pCamera->SetLensShader(m_pLensShader);
      replaced = true;
    }
    m_pLensShader->SetParameter(nullptr, "m_fFrustumTop", static_cast<float>(viewport->FrustumTop()));
    m_pLensShader->SetParameter(nullptr, "m_fFrustumBottom", static_cast<float>(viewport->FrustumBottom()));
    m_pLensShader->SetParameter(nullptr, "m_fFrustumLeft", static_cast<float>(viewport->FrustumLeft()));
    m_pLensShader->SetParameter(nullptr, "m_fFrustumRight", static_cast<float>(viewport->FrustumRight()));
    m_pLensShader->SetParameter(nullptr, "m_fFrustumNear", static_cast<float>(viewport->FrustumNear()));
    if (m_bDepthOfField && m_bFocusAtViewTarget) {
      m_pLensShader->SetParameter(nullptr, "m_fFocusDistance", static_cast<float>(viewport->TargetDistance(true)));
    }
  }
  // A new lens starts without depth of field: it gets the view's again.
  if (replaced) ApplyDepthOfField(viewport);
  return true;
}

bool CTolvekRenderer::RenderFrame() {
  Orvex::Render::MgrRender* manager = OpenManager();
  return manager && manager->RenderFrame();
}

bool CTolvekRenderer::Abort() {
  if (IsPaused()) {
    CSingleLock lock(&m_lock, TRUE);
    m_bPaused = false;
  }
  Orvex::Render::MgrRender* manager = OpenManager();
  StopUnderway stop(m_nStopsUnderway);
  return manager && manager->AbortRender();
}

bool CTolvekRenderer::UpdateAndRestart(bool force) {
  // An edit: the give-back waits until it has rendered.
  TolvekNoteRendererAtWork();
  if (IsLocked()) return true;
  if (IsPaused()) SetPaused(false);
  if (IsRenderThread()) {
    m_bRestartPending = true;
    return true;
  }
  // A running frame takes the restart at its next pass; a frame that has
  // ended (completed, or cut short by a failed pass) takes none, so the
  // manager starts a new one.
  if (IsCompleted() || EndedShort() || force) {
    Orvex::Render::MgrRender* manager = OpenManager();
    StopUnderway stop(m_nStopsUnderway);
    return manager && manager->UpdateAndRestartRenderer();
  }
  return true;
}

void CTolvekRenderer::SetPaused(bool paused) {
  CSingleLock lock(&m_lock, TRUE);
  m_bPaused = paused;
}

void CTolvekRenderer::SetLocked(bool locked) {
  {
    CSingleLock lock(&m_lock, TRUE);
    m_bLocked = locked;
  }
  if (m_bRestartPending && !locked) UpdateAndRestart(false);
}

bool CTolvekRenderer::IsPaused() {
  CSingleLock lock(&m_lock, TRUE);
  return m_bPaused;
}

bool CTolvekRenderer::IsLocked() {
  CSingleLock lock(&m_lock, TRUE);
  return m_bLocked;
}

bool CTolvekRenderer::AcquireRenderLock() {
  Orvex::Render::MgrRender* manager = OpenManager();
  return manager && manager->AcquireRenderLock(static_cast<unsigned long>(-1));
}

void CTolvekRenderer::ReleaseRenderLock() {
  Orvex::Render::MgrRender* manager = OpenManager();
  if (manager) manager->ReleaseRenderLock();
}

void CTolvekRenderer::SetGamma(float gamma) {
  CSingleLock lock(&m_lock, TRUE);
  m_fGamma = gamma;
}

float CTolvekRenderer::GetGamma() {
  CSingleLock lock(&m_lock, TRUE);
  return m_fGamma;
}

bool CTolvekRenderer::WasRestarted() {
  CSingleLock lock(&m_lock, TRUE);
  return m_bRestarted;
}

int64_t CTolvekRenderer::GetStartTime() {
  CSingleLock lock(&m_lock, TRUE);
  return m_startTime;
}

double CTolvekRenderer::SecondsSinceStart() const {
  std::chrono::steady_clock::time_point start;
  {
    CSingleLock lock(&m_lock, TRUE);
    start = m_startClock;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CTolvekRenderer::RequestRestart() {
  m_bRestartPending = true;
  UpdateAndRestart(false);
}

bool CTolvekRenderer::IsRestartDueAfterFrame() {
  return m_bRestartPending && !m_bFrameRunning && !IsLocked() && (IsCompleted() || EndedShort());
}

void CTolvekRenderer::RestartIfPendingAfterFrame() {
  if (IsRestartDueAfterFrame()) UpdateAndRestart(false);
}

void CTolvekRenderer::RestartAfterFrame() {
  m_bRestartPending = true;
  m_bCompleted = false;
  UpdateAndRestart(true);
}

bool CTolvekRenderer::ApplySettings(const CTolvekDocumentRenderSettings& settings) {
  m_bAdaptiveSampling = settings.adaptiveSamplingOn;
  m_nMaxPasses = settings.maxNumPasses;
  m_nMaxFractionalPasses = settings.numFractionalPasses;
  Orvex::Render::MgrRender* manager = OpenManager();
  if (!manager) return false;
  const bool tracking = IsTracking();
  manager->SetAdaptiveDegradationOn(true);
  manager->SetMaxNumPasses(m_nMaxPasses);
  manager->SetMaxNumFractionalPasses(m_nMaxFractionalPasses);
  manager->SetTargetInitialPassTime(settings.targetFrameTime);
  manager->SetSamplesPerPixelPerPass(1);
  manager->SetNormalizeByAlpha(!tracking);
  manager->SetAFSamplerStyle(m_bAdaptiveSampling && !tracking ? Orvex::Render::IView::kAFStyle_NSucceed
                                                              : Orvex::Render::IView::kAFStyle_None);
  return manager->SetAFSamplerThreshold(settings.adaptiveThreshold);
}

bool CTolvekRenderer::SetEnvironment() {
  Orvex::Render::MgrRender* manager = OpenManager();
  return manager && m_pSceneServer &&
         manager->SetEnvironment(m_pSceneServer->GetEnvironmentPrimitive());
}

uint64_t CTolvekRenderer::GetSize() const {
  return static_cast<uint64_t>(static_cast<uint32_t>(m_width)) |
         (static_cast<uint64_t>(static_cast<uint32_t>(m_height)) << 32);
}

void CTolvekRenderer::OnPreRenderFrame() {
  TolvekNoteRendererAtWork();
  m_renderThread = std::this_thread::get_id();
  m_bEndedShort = false;
  m_nLastPass = -1;
  // Not completed until this frame's last pass is in the frame.
  m_bCompleted = false;
  m_bFrameRunning = true;
}

// The manager's abort, restart and shutdown return once the frame they
// stop has ended, so a frame that ends while one is underway was stopped.
// A flag set before the call and cleared when a frame begins would let a
// frame that begins between the two (a second restart right after a first)
// take that stop for a failed pass.
void CTolvekRenderer::OnPostRenderFrame() {
  m_bEndedShort = m_nStopsUnderway == 0 && m_nLastPass < GetMaxPasses() - 1;
  // The picture is finished and the renderer idle until the next edit: the
  // memory the frame's threads freed goes back to the system, on the
  // give-back's own thread once the renderers have gone quiet (here, under
  // the render control's loop lock, a trim would keep the next edit
  // waiting).
  if (m_nLastPass >= GetMaxPasses() - 1) TolvekGiveBackFreeMemoryWhenIdle();
  m_bFrameRunning = false;
}

bool CTolvekRenderer::OnPreRenderPass() {
  TolvekNoteRendererAtWork();
  m_renderThread = std::this_thread::get_id();
  while (IsPaused()) std::this_thread::sleep_for(std::chrono::milliseconds(kPauseSleepMs));

  bool restart = false;
  if (m_bRestartPending && !IsLocked()) {
    m_bRestartPending = false;
    restart = true;
  } else if (m_bCameraSetUp) {
    CSingleLock lock(&m_lock, TRUE);
    m_bRestarted = false;
    return false;
  }

  CTolvekSceneServer* scene = SceneBase(m_pSceneServer);
  if (!m_bCameraSetUp || (scene && scene->HasViewChanged())) {
    UpdateCamera();
    if (scene) {
      scene->UpdateMaterialsView();
      scene->UpdateDefaultLight();
    }
    m_bCameraSetUp = true;
  }
  ApplySceneChanges();
  SetEnvironment();
  m_passTime = 0;
  {
    CSingleLock lock(&m_lock, TRUE);
    m_startTime = static_cast<int64_t>(std::time(nullptr));
    m_startClock = std::chrono::steady_clock::now();
  }
  {
    CSingleLock lock(&m_lock, TRUE);
    m_bRestarted = restart;
  }
  return restart;
}

void CTolvekRenderer::OnPostRenderPass(int pass, double renderMs, double passMs) {
  (void)renderMs;
  NotePassDone(pass);
  m_passTime += passMs;
}
