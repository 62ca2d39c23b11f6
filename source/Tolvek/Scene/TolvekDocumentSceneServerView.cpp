// The document scene server's view: the watched view's copy and the older
// renderer's view data (depth of field).
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekViewCompare.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekRenderer.h"
#include "Textures/TolvekEnvironmentSettings.h"

namespace {

// The document's background shows the view's wallpaper image.
constexpr int kWallpaperBackground = 1;

}  // namespace

void CTolvekDocumentSceneServer::OnViewChanged(const KV_3dmView& before, const KV_3dmView& now) {
  RunChanges(kPlainRun, true, [&] {
    m_view = now;
    m_changeQueue.SetViewChanged();
    // The environment shows the wallpaper image itself: gathered again only
    // when the image is another one.
    if (m_pDocument && m_pDocument->Properties().RenderSettings().m_background_style == kWallpaperBackground && m_pEnvironment &&
        !TolvekSameViewImage(now, before))
      QueueEnvironmentSnapshot(*m_pDocument, nullptr);
    const CDisplayPipelineAttributes* attributes = m_pDisplayAttributes.get();
    if (attributes && attributes->m_LightingScheme == CDisplayPipelineAttributes::ls_custom)
      QueueDisplayModeLights(*attributes);
  });
}

void CTolvekDocumentSceneServer::OnPalvio2ViewChanged(const KV_Viewport* viewport) {
  if (!viewport || viewport->m_viewport_id != GetView()->m_vp.m_viewport_id) return;
  {
    CTolvekScopedLock lock(m_changeQueue);
    m_view.m_vp = *viewport;
  }
  CTolvekPelkViewData data;
  data.Read(*viewport);
  bool same = *LockPelkViewData() == data;
  UnlockPelkViewData();
  // Equal data still goes when other data is queued: the queued data would
  // otherwise replace the view's latest.
  if (same && !m_changeQueue.HasPendingPelkViewData()) return;
  RunChanges(kPlainRun, true, [&] { m_changeQueue.SetPelkViewData(data); });
}

void CTolvekDocumentSceneServer::OnPelkViewDataChanged(const CTolvekPelkViewData& data) {
  RunChanges(kPlainRun, true, [&] {
    CTolvekPelkViewData* held = LockPelkViewData();
    if (*held != data) {
      *held = data;
      if (CTolvekRenderer* renderer = GetRenderer()) renderer->SetDepthOfField();
    }
    UnlockPelkViewData();
  });
}
