// The document scene server's display attributes, render settings and the
// older renderer's document settings. The handlers on the UI thread compare
// a new snapshot with the one last applied and queue what changed; the
// updates on the render thread tell the materials, the lights and the
// environment what to refresh.

#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekSceneCRC.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekGroundPlane.h"
#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekPelkDocumentChanges.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Scene/TolvekSkylightDomes.h"
#include "Textures/TolvekEnvironmentWrapper.h"
#include "Utilities/QFTString.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// The older renderer shows the environment it names only when its choice
// is "selected".
bool EnvironmentChoiceDiffers(const CTolvekPelkDocumentData& held, const CTolvekPelkDocumentData& next) {
  if (held.Value(Row::kEnvInUse) != next.Value(Row::kEnvInUse)) return true;
  return CQFTString(next.Value(Row::kEnvInUse).AsString().c_str()).CompareNoCase(L"selected") == 0 &&
         held.Value(Row::kEnvSelected) != next.Value(Row::kEnvSelected);
}

bool SideDiffers(const CDisplayAttributeMaterial& a, const CDisplayAttributeMaterial& b, bool withMaterial) {
  if (withMaterial && TolvekMaterialCRC(a.m_Material, true, false) != TolvekMaterialCRC(b.m_Material, true, false))
    return true;
  return a.m_bUseWholeMaterial != b.m_bUseWholeMaterial || a.m_bUseObjectMaterial != b.m_bUseObjectMaterial ||
         a.m_bKeepColor != b.m_bKeepColor;
}

bool LightsDiffer(const CDisplayPipelineAttributes& a, const CDisplayPipelineAttributes& b) {
  if (a.m_Lights.size() != b.m_Lights.size()) return true;
  for (size_t i = 0; i < a.m_Lights.size(); ++i)
    if (a.m_Lights[i].DataCRC(0) != b.m_Lights[i].DataCRC(0)) return true;
  return false;
}

}  // namespace

KV_UUID CTolvekDocumentSceneServer::CurrentEnvironmentId() const {
  return m_pDocument ? m_pDocument->CurrentContentInstanceId(L"environment") : KV_UUID();
}

bool CTolvekDocumentSceneServer::DisplayMaterialsDiffer(const CDisplayPipelineAttributes& held,
                                                        const CDisplayPipelineAttributes& current) {
  // The sides' colours are left out: they reach the materials through the
  // objects' colours, which the attribute events follow.
  if (SideDiffers(held.m_FrontMaterial, current.m_FrontMaterial, true)) return true;
  if (TolvekMaterialCRC(held.m_BackMaterial.m_Material, true, false) !=
      TolvekMaterialCRC(current.m_BackMaterial.m_Material, true, false))
    return true;
  if (held.m_bUseSeparateBack != current.m_bUseSeparateBack) return true;
  return SideDiffers(held.m_BackMaterial, current.m_BackMaterial, false);
}

void CTolvekDocumentSceneServer::SwapDisplayAttributes(const CDisplayPipelineAttributes* attributes) {
  // The render thread reads the lighting scheme while it applies the queue
  // (the light slots' refresh), under the queue's lock; the held copy is
  // replaced under that lock and the old one freed after it.
  std::unique_ptr<CDisplayPipelineAttributes> copy = CopyOfAttributes(attributes);
  CTolvekScopedLock lock(m_changeQueue);
  m_pDisplayAttributes.swap(copy);
}

void CTolvekDocumentSceneServer::OnDisplayAttributesChanged(const CDisplayPipelineAttributes* attributes) {
  // Without attributes the view has no display mode of its own any more.
  if (!attributes) {
    SwapDisplayAttributes(nullptr);
    return;
  }
  bool materialsChanged = true;
  bool environmentChanged = true;
  bool lightsChanged = false;
  bool ownLightsChanged = false;
  if (m_pDisplayAttributes) {
    const CDisplayPipelineAttributes& held = *m_pDisplayAttributes;
    materialsChanged = DisplayMaterialsDiffer(held, *attributes);
    environmentChanged = TolvekDisplayAttributesCRC(&held) != TolvekDisplayAttributesCRC(attributes);
    lightsChanged = held.m_bShowHiddenLights != attributes->m_bShowHiddenLights ||
                    held.m_LightingScheme != attributes->m_LightingScheme;
    // The display mode's own lights are queued again when they change
    // while they light the view, not only on the next view change.
    ownLightsChanged = !lightsChanged && attributes->m_LightingScheme == CDisplayPipelineAttributes::ls_custom &&
                       LightsDiffer(held, *attributes);
  }
  SwapDisplayAttributes(attributes);

  CTolvekRenderSettings settings;
  settings.Set(attributes);
  const bool settingsChanged = settings != *LockRenderSettings();
  UnlockRenderSettings();

  if (materialsChanged && m_pDocument) {
    CTolvekMaterialIndexMap indexes;
    for (int index = 0; index < m_pDocument->MaterialCount(); ++index)
      if (const KV_Material* material = m_pDocument->Material(index))
        indexes.SetAt(static_cast<unsigned int>(material->m_material_index), 0);
    indexes.SetAt(0xFFFFFFFFu, 0);
    OnMaterialsChanged(*m_pDocument, indexes);
  }
  // The snapshot is queued inside the run, so the restart that ends the
  // run finds it.
  if (settingsChanged) RunChanges(kPlainRun, true, [&] { m_changeQueue.SetRenderSettings(settings); });
  if (environmentChanged && m_pDocument) OnEnvironmentChanged(*m_pDocument, CurrentEnvironmentId(), nullptr);
  if (lightsChanged) {
    RunChanges(kPlainRun, true, [&] {
      // Everything the old scheme lit or queued goes, also what is not
      // lit yet (a dome or light whose switch-on waits in the queue, an
      // inactive dome): the new scheme queues what it uses, as a scene
      // built afresh under it.
      CTolvekHashMap<UUID, CTolvekLightWrapper*> cached;
      ContentManager::GetInstance().CopyLights(cached, false);
      cached.ForEach([&](const UUID& uuid, CTolvekLightWrapper*) {
        m_changeQueue.SetLightChange(uuid, CTolvekChangeQueue::kLightDeleted, nullptr);
      });
      m_changeQueue.DeletePendingLights();
      // One entry per light: a light the new scheme queues again replaces
      // its deletion.
      if (attributes->m_LightingScheme == CDisplayPipelineAttributes::ls_document)
        QueueAllLights();
      else if (attributes->m_LightingScheme == CDisplayPipelineAttributes::ls_custom)
        QueueDisplayModeLights(*attributes);
    });
  } else if (ownLightsChanged) {
    RunChanges(kPlainRun, true, [&] {
      // A light the mode no longer has (or switched off) goes.
      for (int index = 0; index < CDisplayPipelineAttributes::kMaxLights; ++index)
        if (ContentManager::GetInstance().FindLight(DisplayModeLightUuid(index)))
          m_changeQueue.SetLightChange(DisplayModeLightUuid(index), CTolvekChangeQueue::kLightDeleted, nullptr);
      QueueDisplayModeLights(*attributes);
    });
  }
}

void CTolvekDocumentSceneServer::UpdateRenderSettings(const CTolvekRenderSettings& settings, bool& restart) {
  CTolvekRenderSettings* held = LockRenderSettings();
  const bool shadingChanged = held->m_vFlag1 != settings.m_vFlag1 || held->m_vFlag2 != settings.m_vFlag2;
  const bool lightingChanged = held->m_vDocumentLighting != settings.m_vDocumentLighting;
  *held = settings;
  UnlockRenderSettings();

  if (shadingChanged) ContentManager::GetInstance().UpdateMaterialsRayProbes();
  if (lightingChanged && m_pEnvironment) m_pEnvironment->UpdateTextures();
  restart = lightingChanged;
}

void CTolvekDocumentSceneServer::OnPalvio2DocumentChanged() {
  CTolvekPelkDocumentData data;
  UpdateSun();
  data.Read();

  bool same = false;
  bool environmentChoiceChanged = false;
  {
    const CTolvekPelkDocumentData* held = LockPelkDocumentData();
    same = data == *held;
    environmentChoiceChanged = EnvironmentChoiceDiffers(*held, data);
    UnlockPelkDocumentData();
  }
  // The queue's lock comes before the document data's: the pending data is
  // asked for only after the data's lock is left.
  if (same && !m_changeQueue.HasPendingPelkDocumentData()) return;
  // The new data goes along: the held data takes it only when the queue is
  // applied.
  if (environmentChoiceChanged && m_pDocument) OnEnvironmentChanged(*m_pDocument, CurrentEnvironmentId(), &data);
  RunChanges(kCommandAwareRun, false, [&] {
    m_changeQueue.SetPelkDocumentData(data);
    // The sky light the settings describe lights the scene with the
    // document's lights (also without display attributes).
    if (UsesDocumentLights()) {
      CTolvekPelkLightDomeData dome;
      TolvekSkylightDomeFromPelkSettings(data, m_pDocument, dome);
      m_changeQueue.SetDomeLightChange(TolvekUuid(dome.m_uuidDome), dome);
    }
  });
}

void CTolvekDocumentSceneServer::OnPelkDocumentDataChanged(const CTolvekPelkDocumentData& data) {
  RunChanges(kCommandAwareRun, false, [&] {
    // Held to the end: what the changes refresh reads the settings again.
    CTolvekPelkDocumentData* held = LockPelkDocumentData();
    const CTolvekPelkDocumentChanges changes = CTolvekPelkDocumentChanges::Between(*held, data);
    *held = data;
    ContentManager& content = ContentManager::GetInstance();
    if (changes.lights) content.UpdateLights();
    if (changes.background && m_pEnvironment) RefreshBackground();
    if (changes.rayProbes) {
      content.UpdateMaterialsRayProbes();
      if (m_pGroundPlaneObject) m_pGroundPlaneObject->RefreshMaterial();
    }
    if (changes.lightSlots) RefreshLightManagerIndexes();
    UnlockPelkDocumentData();
  });
}
