// The document scene server's scene bounds and what follows them: the
// ground plane's size, the sun's distance, the infinite planes' extent and
// the display mode's own lights, which stand relative to the scene.
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/ITolvekPlugIn.h"
#include "Scene/TolvekDocumentSceneServer.h"

void CTolvekDocumentSceneServer::UpdateBoundsAndSun(const KV_BoundingBox& box) {
  // The bounds lock is a leaf: the box grows under it alone, and the
  // queue's lock is taken only after it is left.
  {
    CSingleLock lock(&m_csSceneBounds, TRUE);
    if (m_bbScene.Includes(box)) return;
    m_bbScene.Union(box);
  }
  const CDisplayPipelineAttributes* attributes = m_pDisplayAttributes.get();
  const bool ownLights = attributes && attributes->m_LightingScheme == CDisplayPipelineAttributes::ls_custom;
  auto follow = [&] {
    // As the ground-plane event: only an engine with the feature shows one.
    ITolvekPlugIn* plugIn = TolvekPlugInInterface();
    if (plugIn && plugIn->RenderEngineSupportsFeature(uuidFeatureGroundPlane)) m_changeQueue.SetGroundPlane();
    m_changeQueue.SetViewChanged();
    if (m_pDocument && m_pDocument->Sun().On()) UpdateSun();
    RefreshInfinitePlanes();
    if (ownLights) QueueDisplayModeLights(*attributes);
  };
  // The display mode's lights restart the renderer at once; the restart
  // waits until no run of this thread holds the queue's lock.
  if (ownLights) {
    RunChanges(kPlainRun, true, follow);
  } else {
    CTolvekScopedLock lock(m_changeQueue);
    follow();
  }
}
