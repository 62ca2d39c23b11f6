// The change queue's appliers for lights: dynamic lights, light domes, the
// sun and the document's lights, and the refresh of the light manager's
// slots when a step left them out of date.
#include "Scene/TolvekChangeQueue.h"

#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekPelkLightData.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Utilities/QFTServices.h"

namespace {

// A new light from the data; whether the cache holds it now.
bool AddLight(const CTolvekPelkLightData* data) {
  return data != nullptr && ContentManager::GetInstance().GetLight(*data) != nullptr;
}

}  // namespace

void CTolvekChangeQueue::ApplyDynamicLights() {
  CTolvekScopedLock lock(*this);
  if (m_mapDynamicLights.GetCount() == 0) return;
  PrintProgress("Changequeue: Dynamic lights update\n");
  m_mapDynamicLights.ForEach([this](const UUID& light, CTolvekPelkLightData* data) {
    // A pending change of the same light is applied by the lights step.
    if (data == nullptr || m_mapLightChanges.Find(light) != nullptr) return;
    if (CTolvekLightWrapper* wrapper = ContentManager::GetInstance().FindLight(light)) wrapper->Update(*data);
  });
}

void CTolvekChangeQueue::ApplyDomeLights() {
  CTolvekScopedLock lock(*this);
  if (m_mapDomeLights.GetCount() == 0) return;
  PrintProgress("Changequeue: Domelights update\n");
  m_mapDomeLights.ForEach([this](const UUID& dome, CTolvekPelkLightDomeData* data) {
    // The content manager reports a dome it cannot make or refresh.
    if (data != nullptr) ContentManager::GetInstance().GetLightDome(dome, *data);
    m_bLightIndexesDirty = true;
  });
}

void CTolvekChangeQueue::ApplySun() {
  CTolvekScopedLock lock(*this);
  if (!m_pSun) return;
  PrintProgress("Changequeue: Sun update\n");
  ContentManager& cache = ContentManager::GetInstance();
  const UUID sun = TolvekUuid(m_pSun->Light().m_light_id);
  if (m_pSun->Value(CTolvekPelkLightData::kEnabled).AsBool()) {
    if (CTolvekLightWrapper* wrapper = cache.FindLight(sun)) {
      if (!wrapper->Update(*m_pSun)) PrintError("Updating the sun failed\n");
    } else {
      if (!AddLight(m_pSun.get())) PrintError("Adding the sun failed\n");
      m_bLightIndexesDirty = true;
    }
  } else {
    cache.ReleaseLight(sun);
    m_bLightIndexesDirty = true;
  }
  m_pSceneServer->SetSunLightData(*m_pSun);
}

void CTolvekChangeQueue::ApplyLights() {
  CTolvekScopedLock lock(*this);
  if (m_mapLightChanges.GetCount() != 0) {
    PrintProgress("Changequeue: Lights update\n");
    ContentManager& cache = ContentManager::GetInstance();
    m_mapLightChanges.ForEach([&](const UUID& light, CPendingLightChange* change) {
      if (change == nullptr) return;
      CTolvekLightWrapper* wrapper = nullptr;
      switch (change->kind) {
        case kLightDeleted:
          cache.ReleaseLight(light);
          m_bLightIndexesDirty = true;
          return;
        case kLightModified:
          wrapper = cache.FindLight(light);
          if (wrapper != nullptr) {
            // The slots change only when the light comes or goes from the
            // light manager's list: its own switch, or its kind under the
            // document's switches.
            const bool enabled = wrapper->IsEnabled(), active = wrapper->IsActive();
            if (change->data) wrapper->Update(*change->data);
            if (enabled != wrapper->IsEnabled() || active != wrapper->IsActive()) m_bLightIndexesDirty = true;
            return;
          }
          [[fallthrough]];
        case kLightAdded:
          if (AddLight(change->data.get()))
            m_bLightIndexesDirty = true;
          else
            PrintError("Adding a new light failed\n");
          return;
        default:
          PrintError(QFTFormat("Unknown UlvaneEventWatcher light event type %d\n", change->kind).AsMBCSString());
      }
    });
  }
  if (m_bLightIndexesDirty) {
    PrintProgress("Changequeue: Refreshing light manager light indexes\n");
    m_pSceneServer->RefreshLightManagerIndexes();
  }
  m_bLightIndexesDirty = false;
}
