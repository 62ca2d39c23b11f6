// The document scene server's lights, sun and the light manager's slots.
// Which lights count follows the display attributes' lighting scheme: the
// document's own (its light table and the sun) without attributes or with
// scheme 2, the display mode's own lights with scheme 3.
#include "Base/ITolvekPlugIn.h"
#include "Scene/TolvekDocumentSceneServer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDefaultLightWrapper.h"
#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Scene/TolvekSkylightDomes.h"
#include "Scene/TolvekSpecialBlocks.h"
#include "Utilities/QFTUuid.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;
using DocRow = CTolvekPelkDocumentData::Row;

namespace {

constexpr int kLightAdded = CTolvekChangeQueue::kLightAdded;
constexpr int kLightDeleted = CTolvekChangeQueue::kLightDeleted;
constexpr int kLightModified = CTolvekChangeQueue::kLightModified;

// The display mode's own lights, one per light index.
const UUID kDisplayModeLights[CDisplayPipelineAttributes::kMaxLights] = {
    QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A01"), QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A02"),
    QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A03"), QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A04"),
    QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A05"), QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A06"),
    QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A07"), QFTUuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A08"),
};
// The document sun when the document gives it no id: a light without one
// could not keep a slot.
const KV_UUID kDocumentSun = KV_UuidFromString(L"5B0E1A30-7C1D-4E52-9A61-3D0C8E2F4A10");

// Without a plug-in interface every feature counts as unsupported, so the sun and the skylight are
// then left unqueued rather than failing.
bool FeatureSupported(const KV_UUID& feature) {
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  return plugIn != nullptr && plugIn->RenderEngineSupportsFeature(feature);
}

// The answer picks between kLightModified and kLightAdded, and for the sun whether it must be
// queued again. The render thread changes the cache under the change queue's lock, so the callers
// ask while holding that lock.
bool CachesLight(const UUID& light) { return ContentManager::GetInstance().FindLight(light) != nullptr; }

}  // namespace

// An index out of range is clamped, not refused: -1 gives the first id, and anything past the end
// gives the last. The reference points into a static table, so it stays valid.
const UUID& CTolvekDocumentSceneServer::DisplayModeLightUuid(int index) {
  return kDisplayModeLights[std::clamp(index, 0, CDisplayPipelineAttributes::kMaxLights - 1)];
}

// A false answer also guarantees that m_pDisplayAttributes is set. BuildLights relies on this when
// it reads the scheme in its else branch without a null check.
bool CTolvekDocumentSceneServer::UsesDocumentLights() const {
  return !m_pDisplayAttributes || m_pDisplayAttributes->m_LightingScheme == CDisplayPipelineAttributes::ls_document;
}

// Building and clearing ------------------------------------------------------

bool CTolvekDocumentSceneServer::CreateLights() {
  m_changeQueue.SetViewChanged();
  return BuildLights();
}

// The whole rebuild is one run, so the runs opened inside it by UpdateSun, OnSkylightChanged and
// the dome methods nest and the restart is settled once, at the outer end. Those inner runs take
// the queue's lock again on the same thread, so the lock has to allow re-entry. The result covers
// the null light and the slots; lights that are only queued here are not in the cache that the
// slots are filled from.
bool CTolvekDocumentSceneServer::BuildLights() {
  bool result = false;
  RunChanges(kCommandAwareRun, false, [&] {
    // This goes first because element 0 may still hold the shader of the default light that is
    // deleted below.
    EmptyLightInstances();
    if (UsesDocumentLights()) {
      QueueAllLights();
    } else if (m_pDisplayAttributes->m_LightingScheme == CDisplayPipelineAttributes::ls_custom) {
      // With a scheme that is neither the document's nor the custom one nothing is queued, but the
      // default and null lights are still made and the slots refreshed.
      QueueDisplayModeLights(*m_pDisplayAttributes);
    }
    delete m_pDefaultLight;
    m_pDefaultLight = new CTolvekDefaultLightWrapper(this);
    m_pDefaultLight->Create();
    // The null light must exist before the refresh, which may put its shader into element 0. If
    // its creation fails, the refresh is skipped and the build reports false.
    result = m_nullLight.Create() && RefreshLightManagerIndexes();
  });
  return result;
}

void CTolvekDocumentSceneServer::ClearLights() {
  // The cached lights are the served scene's: a scene the content manager
  // refused leaves them to it.
  ContentManager& content = ContentManager::GetInstance();
  if (content.GetSceneServer() == this) {
    // The light cache is changed under the queue's lock, as the render
    // thread's change runs change it.
    CTolvekScopedLock lock(m_changeQueue);
    content.ReleaseAllLights();
  }
  // The array is emptied before the default and null lights go, since element 0 may hold the
  // shader of either one.
  EmptyLightInstances();
  delete m_pDefaultLight;
  m_pDefaultLight = nullptr;
  m_nullLight.Release();
}

void CTolvekDocumentSceneServer::EmptyLightInstances() {
  IShader* manager = GetLightManager();
  IParameter* instances = manager ? manager->GetParameter("m_aLightInstances") : nullptr;
  if (instances) instances->SetLength(0);
  // No element holds a light any more.
  m_aLightSlots.Clear();
}

// Queueing -------------------------------------------------------------------

void CTolvekDocumentSceneServer::QueueAllLights() {
  if (m_pDocument == nullptr) return;
  CUlvaneLightTable& table = m_pDocument->LightTable();
  const bool hiddenLightsToo = m_pDisplayAttributes && m_pDisplayAttributes->m_bShowHiddenLights;
  for (int index = 0; index < table.LightCount(); ++index) {
    const CUlvaneLight* light = table.Light(index);
    // A light that is hidden but enabled passes when the display attributes show hidden lights; a
    // disabled or deleted one is skipped whatever that flag says.
    if (!light || light->IsDeleted() || !light->IsEnabled() || !(light->IsVisible() || hiddenLightsToo)) continue;
    CTolvekPelkLightData data;
    data.Read(*light);
    const UUID uuid = TolvekUuid(light->Light().m_light_id);
    m_changeQueue.SetLightChange(uuid, CachesLight(uuid) ? kLightModified : kLightAdded, &data);
  }
  UpdateSun();
  OnSkylightChanged();
  QueueDomeFromDocumentData();
  QueueLightDomeObjects();
}

// Picks the shown light dome blocks of the document and leaves out page objects. The engine and
// lighting scheme are checked for each dome in OnLightDomeObjectChanged, so on another engine this
// loop queues nothing.
void CTolvekDocumentSceneServer::QueueLightDomeObjects() {
  if (m_pDocument == nullptr) return;
  CUlvaneObjectIterator it(*m_pDocument, 3, 3);
  for (CUlvaneObject* object = it.First(); object; object = it.Next())
    if (!object->IsPageObject() && IsShown(m_pDocument, *object) && TolvekBlockKindOf(*object) == TolvekBlockKind::kLightDome)
      OnLightDomeObjectChanged(*object);
}

void CTolvekDocumentSceneServer::QueueDisplayModeLights(const CDisplayPipelineAttributes& attributes) {
  const int count = std::min(static_cast<int>(attributes.m_Lights.size()), CDisplayPipelineAttributes::kMaxLights);
  for (int index = 0; index < count; ++index) {
    const KV_Light& light = attributes.m_Lights[static_cast<size_t>(index)];
    if (!light.m_bOn) continue;
    CTolvekPelkLightData data;
    data.SetFromLight(light);
    data.m_bViewBased = true;
    const UUID& uuid = DisplayModeLightUuid(index);
    // The light's own id is replaced by the fixed id of its index, so a rebuild finds the same
    // light in the cache and records a modification instead of a second light. Lights that are off
    // keep their index: with 0 and 2 on and 1 off, the ids of 0 and 2 are used.
    data.Light().m_light_id = TolvekKvUuid(uuid);
    m_changeQueue.SetLightChange(uuid, CachesLight(uuid) ? kLightModified : kLightAdded, &data);
  }
}

void CTolvekDocumentSceneServer::UpdateSun() {
  if (!FeatureSupported(uuidFeatureSun) || !UsesDocumentLights()) return;
  CTolvekPelkSunLightData sun;
  sun.ReadSun(m_pDocument);
  QueueSun(sun);
}

// The sun is taken by value because its id and location are filled in here before it is compared
// with the held one.
void CTolvekDocumentSceneServer::QueueSun(CTolvekPelkSunLightData sun) {
  if (KV_UuidIsNil(sun.Light().m_light_id)) sun.Light().m_light_id = kDocumentSun;
  const double radius = GetSceneBoundingBox().MaximumDistanceTo(KV_3dPoint(0, 0, 0));
  // The sun is placed against its direction at twice the distance from the origin to the farthest
  // point of the scene's bounding box. With a radius of 50 and a direction of (0, 0, -1) it lands
  // at (0, 0, 100).
  sun.Light().m_location = KV_3dPoint(0, 0, 0) + sun.Light().m_direction * (-2.0 * radius);

  const CTolvekPelkSunLightData* held = LockSunLightData();
  const bool on = sun.Value(CTolvekPelkLightData::kEnabled).AsBool();
  const bool wasOn = held->Value(CTolvekPelkLightData::kEnabled).AsBool();
  // A difference matters only if the sun is on before or after it. Switching it off is queued,
  // while turning a sun that stays off is not. Both flags and the comparison are taken before the
  // unlock, as the held data may be read only under its lock.
  const bool changed = sun != *held && (on || wasOn);
  UnlockSunLightData();
  // An unchanged sun that is on is queued again when the scene lost it or
  // is about to (the lighting scheme or the hidden-lights flag changed).
  const UUID id = TolvekUuid(sun.Light().m_light_id);
  bool due = changed;
  {
    // The render thread adds and removes the cached lights while it applies
    // the queue, under the queue's lock: the cache is asked under it too.
    // A sun the render thread takes out of the cache after this answer goes
    // by a deletion that was pending here already.
    CTolvekScopedLock lock(m_changeQueue);
    // A pending sun forces a new record even when nothing differs from the held data. If the held
    // sun stands at 30 degrees, 40 is pending and the user goes back to 30, the comparison finds
    // no change, yet the pending 40 has to be replaced.
    due = due || m_changeQueue.HasPendingSun() || (on && (m_changeQueue.HasPendingLightDeletion(id) || !CachesLight(id)));
  }
  if (!due) return;
  RunChanges(kCommandAwareRun, false, [&] { m_changeQueue.SetSunLightData(sun); });
}

// Events ---------------------------------------------------------------------

void CTolvekDocumentSceneServer::OnLightAdded(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) {
  (void)fromObjectEvent;
  if (&doc != m_pDocument || !UsesDocumentLights()) return;
  CTolvekPelkLightData data;
  data.Read(light);
  // The body may capture the light and the local data by reference because RunChanges calls it
  // before returning.
  RunChanges(kCommandAwareRun, false,
             [&] { m_changeQueue.SetLightChange(TolvekUuid(light.Light().m_light_id), kLightAdded, &data); });
}

void CTolvekDocumentSceneServer::OnLightDeleted(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) {
  if (&doc != m_pDocument || !UsesDocumentLights()) return;
  // Hiding a light that hidden lights still light does not remove it.
  if (fromObjectEvent && m_pDisplayAttributes && m_pDisplayAttributes->m_bShowHiddenLights) return;
  CTolvekPelkLightData data;
  data.Read(light);
  RunChanges(kCommandAwareRun, false,
             [&] { m_changeQueue.SetLightChange(TolvekUuid(light.Light().m_light_id), kLightDeleted, &data); });
}

void CTolvekDocumentSceneServer::OnLightModified(CUlvaneDoc& doc, const CUlvaneLight& light) {
  if (&doc != m_pDocument || !UsesDocumentLights()) return;
  RunChanges(kCommandAwareRun, false, [&] {
    // The document sun also arrives as an ordinary light. It is sent through UpdateSun, which
    // gives it its id and location, and the skylight follows because its dome is derived from the
    // same sun.
    if (light.Light().m_light_id == m_pDocument->Sun().Light().m_light_id) {
      UpdateSun();
      OnSkylightChanged();
      return;
    }
    CTolvekPelkLightData data;
    data.Read(light);
    m_changeQueue.SetLightChange(TolvekUuid(light.Light().m_light_id), kLightModified, &data);
  });
}

void CTolvekDocumentSceneServer::OnSunChanged(CUlvaneDoc& doc) {
  if (&doc == m_pDocument) UpdateSun();
}

// Unlike the sun, the dome is not compared with an earlier one: each call that passes the checks
// queues it and opens a run.
void CTolvekDocumentSceneServer::OnSkylightChanged() {
  if (!FeatureSupported(uuidFeatureSkyLight) || !UsesDocumentLights()) return;
  CTolvekPelkLightDomeData dome;
  TolvekSkylightDomeFromDocumentSun(m_pDocument, dome);
  RunChanges(kCommandAwareRun, false, [&] { m_changeQueue.SetDomeLightChange(TolvekUuid(dome.m_uuidDome), dome); });
}

void CTolvekDocumentSceneServer::QueueDomeFromDocumentData() {
  if (!UsesDocumentLights()) return;
  CTolvekPelkLightDomeData dome;
  // The dome is filled while the settings are locked, and the lock is released before the run
  // starts, so the run works on the local dome alone.
  TolvekSkylightDomeFromPelkSettings(*LockPelkDocumentData(), m_pDocument, dome);
  UnlockPelkDocumentData();
  RunChanges(kCommandAwareRun, false, [&] { m_changeQueue.SetDomeLightChange(TolvekUuid(dome.m_uuidDome), dome); });
}

void CTolvekDocumentSceneServer::OnLightDomeObjectChanged(const CUlvaneObject& object) {
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  if (plugIn == nullptr || !plugIn->RenderEngineIsPalvio2() || !UsesDocumentLights()) return;
  CTolvekPelkLightDomeData dome;
  dome.Read(object);
  RunChanges(kCommandAwareRun, false, [&] { m_changeQueue.SetDomeLightChange(TolvekUuid(object.Id()), dome); });
}

void CTolvekDocumentSceneServer::OnPalvio2LightDomeChanged(const CUlvaneObject& lightDome) {
  OnLightDomeObjectChanged(lightDome);
}

// The light manager ----------------------------------------------------------

void CTolvekDocumentSceneServer::UpdateDefaultLight() {
  // The light is placed from the view and the camera, which the UI thread
  // replaces under the queue's lock.
  CTolvekScopedLock lock(m_changeQueue);
  // An inactive default light is left alone here; RefreshLightManagerIndexes refreshes it just
  // before making it active.
  if (m_pDefaultLight && m_pDefaultLight->IsActive()) m_pDefaultLight->Refresh();
}

bool CTolvekDocumentSceneServer::SetLightInstance(IShader* shader, int index) {
  IShader* manager = GetLightManager();
  return manager != nullptr && manager->SetParameter(nullptr, "m_aLightInstances", shader, index);
}

// Gives the cached lights their elements in the light manager's array, then settles whether the
// default light is active. With no slots in use, element 0 gets either the null light or the
// default light. A false return can leave the array partly filled, since the steps already done
// are not undone.
bool CTolvekDocumentSceneServer::RefreshLightManagerIndexes() {
  bool skyLight = false;
  bool defaultLighting = false;
  {
    const CTolvekPelkDocumentData* document = LockPelkDocumentData();
    // Direct lighting gates both flags: with it off, neither the skylight nor default lighting
    // counts, and an empty scene gets the null light. Default lighting also needs point lights to
    // be on.
    const bool direct = document->Value(DocRow::kDirectOn).AsBool();
    skyLight = document->Value(DocRow::kDirectSkyLight).AsBool() && direct && UsesDocumentLights();
    defaultLighting =
        document->Value(DocRow::kDefaultLighting).AsBool() && direct && document->Value(DocRow::kPointLights).AsBool();
    UnlockPelkDocumentData();
  }

  CTolvekHashMap<UUID, CTolvekLightWrapper*> lights;
  ContentManager::GetInstance().CopyLights(lights, true);
  std::vector<UUID> order;
  lights.ForEach([&order](const UUID& light, CTolvekLightWrapper*) { order.push_back(light); });
  std::vector<CTolvekLightSlots::Assignment> assigned;
  std::string error;
  if (!m_aLightSlots.Refresh(order, assigned, error)) {
    GetSession()->Print(CQFTString(error.c_str()));
    return false;
  }
  IShader* manager = GetLightManager();
  IParameter* instances = manager ? manager->GetParameter("m_aLightInstances") : nullptr;
  if (!instances) return false;
  const int n = static_cast<int>(m_aLightSlots.Slots().size());
  // The length is set before any element is written and is never below one: three slots give three
  // elements, and no slots still give element 0 for the null or default light.
  instances->SetLength(std::max(n, 1));
  for (const CTolvekLightSlots::Assignment& assignment : assigned) {
    CTolvekLightWrapper* light = nullptr;
    lights.Lookup(assignment.light, light);
    if (!light || !SetLightInstance(light->GetLightInstanceShader(), assignment.slot)) return false;
    // The slot is recorded only once the manager has accepted the shader, so the slot table does
    // not claim an element that was never set.
    m_aLightSlots.Assign(assignment);
  }
  if (n > 0) {
    if (m_pDefaultLight) m_pDefaultLight->SetActive(false);
    return true;
  }
  // The default light stands in only when there are no slots, no direct skylight, and default
  // lighting is on. With both the skylight and default lighting on, the null light is used.
  if (skyLight || !defaultLighting || !m_pDefaultLight) {
    if (!SetLightInstance(m_nullLight.GetLightInstanceShader(), 0)) return false;
    if (m_pDefaultLight) m_pDefaultLight->SetActive(false);
    return true;
  }
  // While inactive the light missed the refreshes of UpdateDefaultLight, so it is brought up to
  // date before its shader goes into the array. It is marked active last, so a failed assignment
  // does not activate it.
  m_pDefaultLight->Refresh();
  if (!SetLightInstance(m_pDefaultLight->GetLightInstanceShader(), 0)) return false;
  m_pDefaultLight->SetActive(true);
  return true;
}
