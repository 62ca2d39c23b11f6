#include "Shell/TolvekOnlineRendererPipeline.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>
#include <ulvane/UlvaneView.h>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Render/MgrRender.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekSceneCRC.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Shell/TolvekCameraFrame.h"
#include "Shell/TolvekOnlineRenderer.h"
#include "Shell/TolvekPipelineState.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekProgress.h"
#include "Shell/TolvekThreadedProgress.h"
#include "Utilities/QFTHostCRC.h"

IMPLEMENT_DYNCREATE(CTolvekOnlineRendererPipeline, CUlvaneDisplayPipeline_OGL)

namespace {
std::atomic<bool> g_registered{false};
int g_framesWithoutRenderer = 0;

// Marks a mesh without an object (drawn by a plug-in or the host itself)
// once it went to the scene server.
const wchar_t* const kDynamicTag = L"tolvek-dynamic-object-tag";

int CurrentPass() {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  return plugIn ? plugIn->GetPassCount() : -1;
}

uint32_t AddByte(uint32_t crc, bool value) {
  const uint8_t byte = value ? 1 : 0;
  return KV_CRC32(crc, 1, &byte);
}

uint32_t AddWord(uint32_t crc, uint32_t value) { return KV_CRC32(crc, sizeof value, &value); }

// The display material of one side with the colour it shows when the mode
// does not take the whole material.
uint32_t SideCRC(const CDisplayAttributeMaterial& side) {
  return AddWord(TolvekMaterialCRC(side.m_Material, false, false), side.m_Color.Packed());
}
}  // namespace

void CTolvekOnlineRendererPipeline::SetSaving() { TolvekSetSaving(); }
void CTolvekOnlineRendererPipeline::ClearSaving() { TolvekClearSaving(); }
bool CTolvekOnlineRendererPipeline::BeginCapture() { return TolvekBeginCapture(); }
void CTolvekOnlineRendererPipeline::ClearCapture() { TolvekClearCapture(); }

bool CTolvekOnlineRendererPipeline::Registered() { return g_registered; }
void CTolvekOnlineRendererPipeline::SetRegistered(bool registered) { g_registered = registered; }
int CTolvekOnlineRendererPipeline::FramesWithoutRenderer() { return g_framesWithoutRenderer; }
void CTolvekOnlineRendererPipeline::ResetFramesWithoutRenderer() { g_framesWithoutRenderer = 0; }

CTolvekOnlineRendererPipeline::CTolvekOnlineRendererPipeline() : m_HUD(this) {
  m_nAttributesCRC = ComputeAttributesCRC();
  Enable(true);
}

CTolvekOnlineRendererPipeline::~CTolvekOnlineRendererPipeline() {
  Enable(false);
  ReleaseRenderer();
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->RemoveClient(this);
}

bool CTolvekOnlineRendererPipeline::IsPipelineRegistered() const { return Registered(); }

bool CTolvekOnlineRendererPipeline::IsCapturing() const {
  return m_nState == kDrawToFrame || m_nState == kCaptureToDC || m_nState == kCaptureMode;
}

bool CTolvekOnlineRendererPipeline::IsWithoutRayTracing() const {
  return m_nState == kNoRayTracing || m_nState == kSaving || m_nState == kNoTarget;
}

// ---- the renderer's client -------------------------------------------------

void CTolvekOnlineRendererPipeline::OnRendererTaken() {
  m_bDisabled = true;
  ReleaseRenderer();
  if (m_pViewport && m_pViewport->ParentView()) m_pViewport->ParentView()->Redraw(0);
}

void CTolvekOnlineRendererPipeline::OnRendererGiven() { m_bDisabled = false; }

void CTolvekOnlineRendererPipeline::SetPaused(bool paused) {
  if (m_pRenderer) m_pRenderer->SetPaused(paused);
}

void CTolvekOnlineRendererPipeline::SetLocked(bool locked) {
  if (m_pRenderer) m_pRenderer->SetLocked(locked);
}

bool CTolvekOnlineRendererPipeline::IsPaused() const { return m_pRenderer && m_pRenderer->IsPaused(); }
bool CTolvekOnlineRendererPipeline::IsLocked() const { return m_pRenderer && m_pRenderer->IsLocked(); }

// ---- what the HUD reads ----------------------------------------------------

CTolvekPalvio* CTolvekOnlineRendererPipeline::AcquireSession() {
  if (m_bDisabled) return nullptr;
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  return plugIn ? plugIn->AcquireRenderer(this) : nullptr;
}

bool CTolvekOnlineRendererPipeline::IsRendering() { return !m_bDisabled && AcquireSession() && m_bFrameShown; }

bool CTolvekOnlineRendererPipeline::IsHardwareAccelerated() {
  if (m_bDisabled) return false;
  CTolvekPalvio* session = AcquireSession();
  Orvex::Render::MgrRender* manager = session ? session->GetMgrRender() : nullptr;
  Orvex::IQuarvelContext* context = manager ? manager->GetQuarvelContext() : nullptr;
  return context && context->IsHardwareAccelerated();
}

bool CTolvekOnlineRendererPipeline::GetRendererStartTime(int64_t& start) {
  if (!m_pRenderer) return false;
  start = m_pRenderer->GetStartTime();
  return true;
}

bool CTolvekOnlineRendererPipeline::OnMouseDown(CUlvaneView& view, int button, unsigned int flags, const POINT& point) {
  return m_HUD.OnMouseDown(view, button, flags, point) != 0;
}

// ---- the host's drawing ----------------------------------------------------

bool CTolvekOnlineRendererPipeline::InitializePipeline() {
  if (m_bNoRayTracing)
    m_nState = kNoRayTracing;
  else if (TolvekIsSaving())
    m_nState = kSaving;
  else if (m_bCaptureMode)
    m_nState = kCaptureMode;
  else if (m_nState == kUnclassified)
    m_nState = m_nTileFullHeight != -1 ? kTile : kInteractive;
  if (m_nState == kNoRayTracing) m_pProgress.reset();
  return CUlvaneDisplayPipeline_OGL::InitializePipeline();
}

// The host clones a view's pipeline for prints and captures: the clone gets
// the progress window (without Cancel, which has nothing to stop). It does
// not take the view's pause or lock: its own renderer renders up to the
// pass the view had reached, which a paused or locked renderer never would.
void CTolvekOnlineRendererPipeline::CloneFrom(const CUlvaneDisplayPipeline& source) {
  CUlvaneDisplayPipeline_OGL::CloneFrom(source);
  m_nState = kUnclassified;
  const auto* other = dynamic_cast<const CTolvekOnlineRendererPipeline*>(&source);
  if (!other || m_pProgress) return;
  m_nState = other->m_nState;
  m_pProgress = std::make_unique<CTolvekThreadedProgress>(CUlvaneApp::MainWnd());
  m_pProgress->SetShowCancel(false);
}

bool CTolvekOnlineRendererPipeline::DrawToDib(CUlvaneUiDib& dib, int width, int height,
                                              const CDisplayPipelineAttributes* attributes) {
  if (!dib.CreateDib(width, height, 24, true)) return false;
  CDC dc(&dib);
  return DrawToDC(&dc, width, height, attributes);
}

// A drawing of the frame's own size outside a tiled drawing blits the
// current frame (a tile of that size belongs to another part of the
// picture); any other drawing is a capture unless a save runs.
bool CTolvekOnlineRendererPipeline::DrawToDC(CDC* dc, int width, int height, const CDisplayPipelineAttributes* attributes) {
  m_nState = kUnclassified;
  if (dc && m_pRenderer && width == m_nFrameWidth && height == m_nFrameHeight && m_nTileFullHeight == -1) {
    m_nState = kDrawToFrame;
    void* target = m_pDrawTarget;
    m_pDrawTarget = dc->Target();
    DrawFrameBuffer(m_pDisplayAttrs, true, true, kBlitFrameFlags);
    m_pDrawTarget = target;
    BlitFrameBuffer(dc);
    m_nState = kFinished;
    return true;
  }
  if (TolvekIsSaving())
    m_nState = kSaving;
  else if (TolvekIsCapturing())
    m_nState = m_bCaptureMode ? kCaptureMode : kCaptureToDC;
  const bool result = CUlvaneDisplayPipeline_OGL::DrawToDC(dc, width, height, attributes);
  m_nState = kFinished;
  return result;
}

// The capture bitmap gets the newest frame of the viewport. It is marked
// filled only when the frame had its size: otherwise the host keeps what
// was drawn instead of an empty bitmap.
bool CTolvekOnlineRendererPipeline::CaptureFrameBuffer(bool force) {
  if (m_nState != kFinished && (!force || IsWithoutRayTracing())) return CUlvaneDisplayPipeline_OGL::CaptureFrameBuffer(false);
  if (!m_pCaptureDib || !m_pRenderer || !m_pViewport) return true;
  CUlvaneUiDib* frame = m_pRenderer->LockFrame(m_pViewport->VP(), IsLocked());
  if (!frame) return true;
  if (frame->Width() == m_pCaptureDib->Width() && frame->Height() == m_pCaptureDib->Height()) {
    for (int y = 0; y < frame->Height(); ++y)
      for (int x = 0; x < frame->Width(); ++x) {
        uint32_t colour = 0;
        if (frame->GetPixel(x, y, colour) == 1) m_pCaptureDib->SetPixel(x, y, colour, -1);
      }
    SetCapture(false);
  }
  m_pRenderer->UnlockFrame();
  return true;
}

bool CTolvekOnlineRendererPipeline::InitFrameBuffer() {
  m_bFrameBufferValid = false;
  return CUlvaneDisplayPipeline_OGL::InitFrameBuffer();
}

bool CTolvekOnlineRendererPipeline::DrawFrameBuffer(const CDisplayPipelineAttributes* attributes, bool first, bool second,
                                                    unsigned int flags) {
  if (m_nState == kFinished) m_nState = kUnclassified;
  if (!m_pDrawTarget && !UlvaneApp().ActiveCommand()) m_nState = kNoTarget;
  m_bRendererReady = false;
  const bool result = CUlvaneDisplayPipeline_OGL::DrawFrameBuffer(attributes, first, second, flags);
  if (m_pSceneServer) m_pSceneServer->ApplyDynamicMeshes();
  if (!IsCapturing()) m_nState = kFinished;
  return result;
}

bool CTolvekOnlineRendererPipeline::DrawMiddleground() {
  const bool tiling = m_nTileFullHeight > 0 && m_nTileFullWidth > 0;
  if (IsWithoutRayTracing()) {
    m_nDrawPhase = 3;
    CUlvaneDisplayPipeline_OGL::DrawMiddleground();
    m_nDrawPhase = 0;
  }
  if (!m_bRendererReady || m_bCaptureMode) m_bRendererReady = EnsureRenderer(tiling);
  // A view that wants ray tracing and has no renderer after trying counts
  // towards the plug-in's "cannot render".
  if (!IsWithoutRayTracing() && !m_bDisabled) g_framesWithoutRenderer = m_pRenderer ? 0 : g_framesWithoutRenderer + 1;

  // The host passes may change the attributes they draw with; the second
  // pass draws with those of the frame.
  const CDisplayPipelineAttributes* saved = m_pDisplayAttrs;
  m_nDrawPhase = 1;
  const bool ok = CUlvaneDisplayPipeline_OGL::DrawMiddleground();
  m_nDrawPhase = 0;
  if (!ok) return false;

  // What this drawing shows: a completed pass shown by an earlier drawing
  // (of a viewport since changed) is not the work done.
  m_bFrameShown = false;
  m_bCompletedShown = false;
  if (m_pRenderer) ShowFrame();

  const bool groundPlane = GetGroundPlane();
  if (groundPlane) EnableGroundPlane(false);
  m_pDisplayAttrs = saved;
  m_nDrawPhase = 2;
  const bool result = CUlvaneDisplayPipeline_OGL::DrawMiddleground();
  m_nDrawPhase = 0;
  if (groundPlane) EnableGroundPlane(true);
  return result;
}

// A capture waits for the pass recorded when its command began (with no
// command, for the first frame), showing the progress in a clone's window.
// It stops waiting when the rendering cannot get there any more, and then
// goes on with the frame there is, or without the ray-traced image, saying
// why on the command line.
void CTolvekOnlineRendererPipeline::ShowFrame() {
  if (m_pViewport) m_pRenderer->PublishViewport(m_pViewport->VP());
  const CTolvekOnlineRenderer* started = m_pRenderer;
  const int recorded = TolvekRecordedPass();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCaptureWaitSeconds);
  for (int tries = 0; IsCapturing() || tries < kFrameTries; ++tries) {
    // The completion first: the pass number is set before a frame counts as
    // completed, so a pass read after a completion is that frame's last, and
    // a frame that completes after the pass was read is taken next time
    // round, not taken for one that ended without this view's frame.
    const bool completed = m_pRenderer->IsCompleted();
    // Set once the frame has ended, after its last pass's frame.
    const bool endedShort = m_pRenderer->EndedShort();
    const int pass = CurrentPass();
    const bool waitForPass = IsCapturing() && recorded >= 0 && pass < recorded;
    if (!waitForPass && TakeFrame()) break;
    // A last pass that showed another viewport gets a new frame for this
    // one now: the view's timer, which would start it, does not run while
    // this waits.
    const bool restarted = m_pRenderer->RenderPublishedViewport();
    if (m_pProgress) TolvekProgressUpdate(*m_pProgress);
    if (IsCapturing()) {
      const std::wstring why =
          CaptureWaitEnd(started, completed && !restarted, endedShort && !restarted, pass, recorded,
                         std::chrono::steady_clock::now() > deadline);
      if (!why.empty()) {
        if (recorded >= 0)
          UlvaneApp().Print(L"Vaxil: the picture does not wait for pass %d any longer: %ls.\n", recorded + 1, why.c_str());
        else
          UlvaneApp().Print(L"Vaxil: the picture does not wait for a first frame any longer: %ls.\n", why.c_str());
        if (m_pRenderer) TakeFrame();
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kFrameWaitMs));
  }
  if (m_pProgress) TolvekProgressFinish(*m_pProgress);
}

bool CTolvekOnlineRendererPipeline::TakeFrame() {
  if (!m_pViewport) return false;
  CUlvaneUiDib* frame = m_pRenderer->LockFrame(m_pViewport->VP(), IsLocked());
  if (!frame) return false;
  // The completed flag is set under the frame's lock with the last pass's
  // pixels, so a frame held now that says so carries them.
  const bool completed = m_pRenderer->IsCompleted();
  m_bFrameShown = CopyFrameToBackBuffer(*frame);
  m_pRenderer->UnlockFrame();
  m_bCompletedShown = m_bFrameShown && completed;
  return true;
}

std::wstring CTolvekOnlineRendererPipeline::CaptureWaitEnd(const CTolvekOnlineRenderer* started, bool completed,
                                                           bool endedShort, int pass, int recordedPass,
                                                           bool timedOut) const {
  if (m_bDisabled || !m_pRenderer || m_pRenderer != started) return L"the renderer is gone";
  if (m_pRenderer->IsPaused()) return L"the rendering is paused";
  if (m_pRenderer->IsLocked()) return L"the view is locked";
  // A completed frame gets no further pass; one of this view was taken
  // before, after the completion.
  if (completed) {
    return recordedPass >= 0 && pass < recordedPass ? L"the rendering completed at pass " + std::to_wstring(pass + 1)
                                                     : L"the rendering completed without a frame of this view";
  }
  // A frame cut short by a failed pass gets no further pass either: nothing
  // restarts the renderer while this waits.
  if (endedShort) return L"the rendering stopped before the last pass (a pass failed)";
  if (timedOut) return L"no frame came in " + std::to_wstring(kCaptureWaitSeconds) + L" seconds";
  return L"";
}

bool CTolvekOnlineRendererPipeline::CopyFrameToBackBuffer(CUlvaneUiDib& frame) {
  return TolvekCopyFrameToBackBuffer(*this, frame);
}

bool CTolvekOnlineRendererPipeline::PostProcessFrameBuffer() {
  if (m_nState == kInteractive) m_HUD.Draw();
  return CUlvaneDisplayPipeline_OGL::PostProcessFrameBuffer();
}

bool CTolvekOnlineRendererPipeline::DrawSurface(int phase) {
  if (m_nDrawPhase != 1 && m_nDrawPhase != 3) return true;
  return CUlvaneDisplayPipeline_OGL::DrawSurface(phase);
}

// A mesh without an object of the document (drawn by another plug-in) is
// part of the scene too: it goes to the scene server once, tagged through
// the host's user strings, which a const mesh allows.
bool CTolvekOnlineRendererPipeline::DrawShadedMesh(const KV_Mesh& mesh, const CDisplayAttributeMaterial* material) {
  const bool result = CUlvaneDisplayPipeline_OGL::DrawShadedMesh(mesh, material);
  if (!KV_UuidIsNil(mesh.m_parent_object_id) || IsWithoutRayTracing()) return result;
  CTolvekDocumentSceneServer* server = GetSceneServer();
  if (!server) return result;
  KV_wString tag;
  if (mesh.GetUserString(kDynamicTag, tag)) return result;
  mesh.SetUserString(kDynamicTag, L"true");
  const CDisplayAttributeMaterial* side = material ? material : (m_pDisplayAttrs ? &m_pDisplayAttrs->m_FrontMaterial : nullptr);
  HandOverDynamicMesh(*server, mesh, side ? side->m_Material : KV_Material());
  return result;
}

void CTolvekOnlineRendererPipeline::HandOverDynamicMesh(CTolvekDocumentSceneServer& server, const KV_Mesh& mesh,
                                                        const KV_Material& material) {
  server.AddDynamicMesh(mesh, material);
}

// ---- renderer and scene server ---------------------------------------------

bool CTolvekOnlineRendererPipeline::EnsureRenderer(bool tiling) {
  if (IsWithoutRayTracing()) return true;
  if (!m_pViewport) return false;
  const int width = m_pViewport->VP().ScreenPortWidth(), height = m_pViewport->VP().ScreenPortHeight();
  const uint64_t size = static_cast<uint64_t>(static_cast<uint32_t>(width)) | (static_cast<uint64_t>(static_cast<uint32_t>(height)) << 32);
  // A renderer made for a capture renders a fixed viewport and applies no
  // changes: an interactive view does not keep it.
  const bool keep = !tiling && m_nState != kTile && m_pRenderer && m_pRenderer->GetSize() == size &&
                    !(m_nState == kInteractive && m_pRenderer->IsForCapture());
  if (!keep && !StartRenderer(tiling)) return false;
  const uint32_t crc = ComputeAttributesCRC();
  if (crc == m_nAttributesCRC) return true;
  if (m_pDisplayAttrs && m_pSceneServer) m_pSceneServer->OnDisplayAttributesChanged(m_pDisplayAttrs);
  m_nAttributesCRC = crc;
  return true;
}

bool CTolvekOnlineRendererPipeline::StartRenderer(bool tiling) {
  if (IsWithoutRayTracing() || !m_pViewport) return false;
  CUlvaneView* view = m_pViewport->ParentView();
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  if (m_bDisabled || !plugIn || !plugIn->AcquireRenderer(this) || !view) return false;
  const int size[2] = {m_pViewport->VP().ScreenPortWidth(), m_pViewport->VP().ScreenPortHeight()};
  // A replacement (a new size, a new tile) keeps the lock of the renderer
  // it replaces: a locked view stays locked through a resize.
  const bool locked = IsLocked();
  if (m_pRenderer) {
    m_pRenderer->Abort();
    delete m_pRenderer;
    m_pRenderer = nullptr;
  }
  CTolvekDocumentSceneServer* server = GetSceneServer();
  if (!server) return false;
  const float gamma = static_cast<float>(plugIn->LinearWorkflowGamma());
  KV_Xform tile;
  if (tiling) {
    KV_Xform x, y;
    x.IntervalChange(0, 0.0, 1.0, double(m_rcTile.left) / m_nTileFullWidth, double(m_rcTile.right) / m_nTileFullWidth);
    y.IntervalChange(1, 0.0, 1.0, 1.0 - double(m_rcTile.bottom) / m_nTileFullHeight, 1.0 - double(m_rcTile.top) / m_nTileFullHeight);
    tile = x * y;
  }
  m_pRenderer = new CTolvekOnlineRenderer(gamma, locked, size, server, view, &m_pViewport->VP(), IsCapturing(),
                                          tiling ? static_cast<const void*>(tile.m_xform) : nullptr);
  if (!m_pRenderer->Open()) {
    m_pRenderer->Abort();
    delete m_pRenderer;
    m_pRenderer = nullptr;
    return false;
  }
  // A tile's transform reaches the scene as a queued view change; a
  // capture's view background follows its tile; a capturing renderer
  // applies no changes itself, so the queue is applied now.
  if (tiling) server->ApplyRenderRegion();
  if (tiling || IsCapturing()) server->RefreshCaptureEnvironment();
  if (IsCapturing()) server->ApplyChanges();
  const bool ok = m_pRenderer->RenderFrame();
  if (!ok) {
    m_pRenderer->Abort();
    delete m_pRenderer;
    m_pRenderer = nullptr;
  }
  return ok;
}

CTolvekDocumentSceneServer* CTolvekOnlineRendererPipeline::GetSceneServer() {
  if (IsWithoutRayTracing()) return m_pSceneServer;
  if (!m_pSceneServer && !CreateSceneServer()) return nullptr;
  return m_pSceneServer;
}

bool CTolvekOnlineRendererPipeline::CreateSceneServer() {
  if (IsWithoutRayTracing()) return false;
  if (m_pSceneServer) return true;
  if (m_bDisabled || !m_pViewport) return false;
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  CTolvekPalvio* session = plugIn ? plugIn->AcquireRenderer(this) : nullptr;
  if (!session) return false;
  // A detail of a page shows the view of its detail object only.
  bool create = true;
  if (m_pViewport->ViewportType() == CUlvaneViewport::detail_viewport)
    create = m_pDoc && CUlvaneDetailViewObject::Cast(m_pDoc->LookupObject(m_pViewport->ViewportId())) != nullptr;
  if (create) m_pSceneServer = new CTolvekDocumentSceneServer(m_pDoc, m_pViewport->View(), session, m_pDisplayAttrs);
  m_nAttributesCRC = ComputeAttributesCRC();
  if (m_pSceneServer && m_pSceneServer->InitDocument() && m_pSceneServer->Init()) return true;
  delete m_pSceneServer;
  m_pSceneServer = nullptr;
  return false;
}

void CTolvekOnlineRendererPipeline::ReleaseRenderer() {
  if (m_pRenderer) {
    m_pRenderer->Abort();
    delete m_pRenderer;
  }
  m_pRenderer = nullptr;
  delete m_pSceneServer;
  m_pSceneServer = nullptr;
  m_bFrameShown = false;
  m_bCompletedShown = false;
  m_pProgress.reset();
}

// The one-byte switches: of each side whether it takes the object's
// material, the whole display material and its own colour; whether back
// faces are set apart, surfaces shaded, curves shown and faces culled; and
// with the document's lights whether hidden ones light the view.
uint32_t CTolvekOnlineRendererPipeline::ComputeAttributesCRC() const {
  const CDisplayPipelineAttributes* a = m_pDisplayAttrs;
  if (!a) return 0;
  uint32_t crc = AddWord(0xBABEBEEFu, TolvekDisplayAttributesCRC(a));
  crc = AddWord(crc, SideCRC(a->m_FrontMaterial));
  crc = AddByte(crc, a->m_FrontMaterial.m_bUseObjectMaterial);
  crc = AddByte(crc, a->m_FrontMaterial.m_bUseWholeMaterial);
  crc = AddByte(crc, a->m_FrontMaterial.m_bKeepColor);
  crc = AddWord(crc, SideCRC(a->m_BackMaterial));
  crc = AddByte(crc, a->m_BackMaterial.m_bUseObjectMaterial);
  crc = AddByte(crc, a->m_BackMaterial.m_bUseWholeMaterial);
  crc = AddByte(crc, a->m_BackMaterial.m_bKeepColor);
  crc = AddByte(crc, a->m_bUseSeparateBack);
  crc = AddByte(crc, a->m_bShadeSurface);
  crc = AddWord(crc, static_cast<uint32_t>(a->m_LightingScheme));
  if (a->m_LightingScheme == CDisplayPipelineAttributes::ls_document) crc = AddByte(crc, a->m_bShowHiddenLights);
  for (const KV_Light& light : a->m_Lights) crc = AddWord(crc, QFTLightCRC(light, false, false));
  return crc;
}
