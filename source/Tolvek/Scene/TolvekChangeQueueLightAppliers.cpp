// The change queue's appliers for lights: dynamic lights, light domes, the
// sun and the document's lights, and the refresh of the light manager's
// slots when a step left them out of date.
#include "Scene/TolvekChangeQueue.h"

#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekPelkLightData.h"

void CTolvekChangeQueue::ApplyDynamicLights() {
  CTolvekScopedLock lock(*this);
  if (m_mapDynamicLights.GetCount() != 0) PrintProgress("Changequeue: Dynamic lights update\n");
}

void CTolvekChangeQueue::ApplyDomeLights() {
  CTolvekScopedLock lock(*this);
  if (m_mapDomeLights.GetCount() != 0) PrintProgress("Changequeue: Domelights update\n");
}

void CTolvekChangeQueue::ApplySun() {
  CTolvekScopedLock lock(*this);
  if (!m_pSun) return;
  PrintProgress("Changequeue: Sun update\n");
  m_pSceneServer->SetSunLightData(*m_pSun);
}

void CTolvekChangeQueue::ApplyLights() {
  CTolvekScopedLock lock(*this);
  if (m_mapLightChanges.GetCount() != 0) PrintProgress("Changequeue: Lights update\n");
  if (m_bLightIndexesDirty) {
    PrintProgress("Changequeue: Refreshing light manager light indexes\n");
    m_pSceneServer->RefreshLightManagerIndexes();
  }
  m_bLightIndexesDirty = false;
}
