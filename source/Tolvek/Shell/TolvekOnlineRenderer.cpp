/*
 * Carries rendered passes from the render engine to the host view across two threads. On the
 * render thread the pass hooks copy the published viewport, convert the pass into the frame bitmap
 * under its lock and raise m_bRedraw. On the UI thread the timer tick takes that flag up, after
 * starting a new frame if the last one ended with an outdated viewport. A fixed viewport turns off
 * both such restarts and scene changes.
 */
#include "Shell/TolvekOnlineRenderer.h"

#include <cstring>
#include <cwchar>

#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/ToneMapCascaded.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneView.h>

#include "Base/ITolvekSceneServer.h"
#include "Scene/TolvekSceneServer.h"
#include "Shell/TolvekPlugIn.h"

namespace {
constexpr size_t kCaptureTransformBytes = 128;
constexpr int kBgraByteFormat = 3;
constexpr int kRowAlignment = 4;
}  // namespace

CTolvekOnlineRenderer::CTolvekOnlineRenderer(float gamma, bool locked, const int size[2],
                                             ITolvekSceneServer* sceneServer, CUlvaneView* view,
                                             const KV_Viewport* hostViewport, bool capturing,
                                             const void* captureTransform)
    : CTolvekRenderer(gamma, locked, size, sceneServer),
      m_pView(view),
      m_bFixedViewport(capturing && hostViewport),
      m_timer(*this) {
  if (hostViewport) {
    // Seeds the published viewport and the render thread's copy, so the first frame has one before
    // the pipeline publishes any.
    m_frameBuffer.PublishViewport(*hostViewport);
    m_viewportCopy = *hostViewport;
  }
  if (captureTransform) {
    m_pCaptureTransform.reset(new unsigned char[kCaptureTransformBytes]);
    std::memcpy(m_pCaptureTransform.get(), captureTransform, kCaptureTransformBytes);
  }
  // Started last, since a tick uses the members set up above.
  m_timer.Start(kRedrawPeriodMs);
}

CTolvekOnlineRenderer::~CTolvekOnlineRenderer() {
  m_pCaptureTransform.reset();
  m_timer.Stop();
}

bool CTolvekOnlineRenderer::GetCaptureData(void* out128) {
  if (!m_pCaptureTransform || !out128) return false;
  std::memcpy(out128, m_pCaptureTransform.get(), kCaptureTransformBytes);
  return true;
}

void CTolvekOnlineRenderer::ApplySceneChanges() {
  // For a capture the pipeline applies the queued changes itself before it calls RenderFrame.
  if (m_bFixedViewport) return;
  if (auto* scene = dynamic_cast<CTolvekSceneServer*>(GetSceneServer())) scene->ApplyChanges();
}

const KV_Viewport* CTolvekOnlineRenderer::GetSceneView() {
  if (m_bFixedViewport) return &m_viewportCopy;
  KV_3dmView* view = GetSceneServer() ? GetSceneServer()->GetView() : nullptr;
  return view ? &view->m_vp : nullptr;
}

void CTolvekOnlineRenderer::PublishViewport(const KV_Viewport& viewport) {
  m_frameBuffer.PublishViewport(viewport);
  RenderPublishedViewport();
}

bool CTolvekOnlineRenderer::RenderPublishedViewport() {
  // TakeLastOfAnotherViewport must stay the last test: answering true clears the mark, so calling
  // it for a locked renderer would use up the restart.
  if (m_bFixedViewport || IsLocked() || !m_frameBuffer.TakeLastOfAnotherViewport()) return false;
  RestartAfterFrame();
  return true;
}

// A new frame for the published viewport takes a pending restart too.
void CTolvekOnlineRenderer::OnTimerTick() {
  if (!RenderPublishedViewport()) RestartIfPendingAfterFrame();
  if (!m_bRedraw.load()) return;
  if (m_pView) m_pView->Redraw(0);
  m_bRedraw = false;
}

void CTolvekOnlineRenderer::OnPreRenderFrame() {
  m_frameBuffer.BeginFrame(m_viewportCopy);
  CTolvekRenderer::OnPreRenderFrame();
}

bool CTolvekOnlineRenderer::OnPreRenderPass() {
  // Taken again for each pass, because OnPostRenderPass stores this copy with the pixels and
  // LockFrame compares against it.
  m_frameBuffer.CopyPublishedViewport(m_viewportCopy);
  return CTolvekRenderer::OnPreRenderPass();
}

void CTolvekOnlineRenderer::OnPostRenderFrame() { CTolvekRenderer::OnPostRenderFrame(); }

void CTolvekOnlineRenderer::OnPostRenderPass(int pass, double renderMs, double passMs) {
  NotePassDone(pass);
  Orvex::Render::MgrRender* manager = OpenManager();
  Orvex::Render::IFrameBuffer* frameBuffer = manager ? manager->GetFrameBuffer() : nullptr;
  if (!frameBuffer) return;
  const int width = frameBuffer->GetWidth();
  const int height = frameBuffer->GetHeight();
  if (width < 2 && height < 2) return;
  Orvex::Render::IDisplayDataServer* server = frameBuffer->GetDisplayDataServer();
  // Non-null bits mean the frame's lock is held, so every path through the block below has to
  // reach Unlock.
  void* bits = server ? m_frameBuffer.LockForWrite(m_viewportCopy, width, height) : nullptr;
  if (bits) {
    const bool ok = server->GetBytes(GetToneMap(), GetGamma(), bits,
                                     Orvex::Render::IDisplayDataServer::ByteFormat(kBgraByteFormat), kRowAlignment);
    if (ok) m_frameBuffer.TurnWrittenRowsUpright();
    // The pass count first: whoever sees the frame completed then reads the
    // pass it completed at.
    if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->SetPassCount(pass);
    // Passes count from 0: with 256 passes, 255 is the last. Negative preview passes never
    // qualify.
    const bool last = pass >= GetMaxPasses() - 1;
    m_frameBuffer.SetWrittenLast(last);
    m_bCompleted = last;
    m_frameBuffer.Unlock();
    // A failed conversion asks for no redraw, though the pass still counts and can complete the
    // frame.
    if (ok) m_bRedraw = true;
    UlvaneApp().PostStatusLine(StatusLine(pass, GetMaxPasses(), passMs, SecondsSinceStart()).c_str());
  }
  CTolvekRenderer::OnPostRenderPass(pass, renderMs, passMs);
}

std::wstring CTolvekOnlineRenderer::StatusLine(int pass, int maxPasses, double passMs, double seconds) {
  wchar_t text[160];
  if (pass < 0) {
    // Pass -3 gives 1 << 3 = 8. Below -30 the shift is held at 30, since a larger one would
    // overflow int.
    const int block = pass < -30 ? (1 << 30) : (1 << -pass);
    std::swprintf(text, sizeof text / sizeof text[0], L"Vaxil: preview pass 1/%d, %.1f ms", block, passMs);
  } else {
    std::swprintf(text, sizeof text / sizeof text[0], L"Vaxil: pass %d/%d, %.1f ms, %.2f s", pass + 1, maxPasses,
                  passMs, seconds);
  }
  return text;
}
