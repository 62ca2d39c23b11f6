// The content manager's light cache: one wrapper per host light, added and
// removed explicitly (no counts). It is built with the scene's lights it
// holds (this layer); the translators below never call it. The render
// thread changes it while it applies the change queue, under the queue's
// lock; each entry point checks that its caller holds that lock, so a use
// from another path without it shows at its first call in every build, not
// only when the two threads happen to meet.

#include "Materials/ContentManager.h"

#include "Base/TolvekUuid.h"
#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekPalvioLightDome.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Scene/TolvekPelkLightData.h"
#include "Scene/TolvekSceneServer.h"
#include "Scene/TolvekViewBasedLight.h"
#include "Utilities/QFTUuid.h"

namespace {

CQFTString LightLine(const char* what, const CQFTString& name, const UUID& light) {
  CQFTString text(what);
  text += name;
  text += L" UUID: ";
  text += QFTUuidToString(light);
  text += L"\n";
  return text;
}

}  // namespace

void ContentManager::CheckLightCacheLock(const char* use) const {
  // A scene of no lock of its own (the bare scene's lock counts as held)
  // and no scene at all have no change thread to race with.
  auto* scene = dynamic_cast<CTolvekSceneServer*>(m_pSceneServer);
  const ILockable* lock = scene ? scene->GetLock() : nullptr;
  if (lock == nullptr || lock->IsHeldByCaller()) return;
  CQFTString text("The light cache was used outside the scene's change lock: ");
  text += use;
  text += L"\n";
  PrintError(text);
}

CTolvekLightWrapper* ContentManager::CachedLight(const UUID& light) const {
  CTolvekLightWrapper* wrapper = nullptr;
  return m_lights.Lookup(light, wrapper) ? wrapper : nullptr;
}

CTolvekLightWrapper* ContentManager::GetLight(const CTolvekPelkLightData& data) {
  CheckLightCacheLock("GetLight");
  const UUID light = TolvekUuid(data.Light().m_light_id);
  PrintMain(LightLine("Trying to acquire a light: ", CQFTString(data.Light().m_light_name.Array()), light));
  if (CTolvekLightWrapper* cached = CachedLight(light)) {
    PrintMain(CQFTString("Light already in the scene\n"));
    return cached;
  }
  PrintMain(CQFTString("Allocating a new light\n"));
  CTolvekLightWrapper* wrapper =
      data.m_bViewBased ? new CTolvekViewBasedLight(m_pSceneServer) : new CTolvekLightWrapper(m_pSceneServer);
  if (!wrapper->Init(data)) {
    delete wrapper;
    return nullptr;
  }
  m_lights.SetAt(light, wrapper);
  return wrapper;
}

uint64_t ContentManager::GetCachedLightCount() const {
  CheckLightCacheLock("GetCachedLightCount");
  return m_lights.GetCount();
}

CTolvekLightWrapper* ContentManager::FindLight(const UUID& light) const {
  CheckLightCacheLock("FindLight");
  return CachedLight(light);
}

CTolvekPalvioLightDome* ContentManager::GetLightDome(const UUID& uuid, const CTolvekPelkLightDomeData& data) {
  CheckLightCacheLock("GetLightDome");
  if (CTolvekLightWrapper* cached = CachedLight(uuid)) {
    auto* dome = dynamic_cast<CTolvekPalvioLightDome*>(cached);
    if (dome == nullptr) {
      PrintError(CQFTString("Trying to Create or update a Regular light with Palvio LightDome data\n"));
      return nullptr;
    }
    if (!dome->Refresh(data)) {
      PrintError(CQFTString("Palvio LightDome update failed\n"));
      return nullptr;
    }
    return dome;
  }
  auto* dome = new CTolvekPalvioLightDome(m_pSceneServer);
  if (!dome->Create(data)) {
    PrintError(CQFTString("Creating a Palvio LightDome failed\n"));
    delete dome;
    return nullptr;
  }
  m_lights.SetAt(uuid, dome);
  return dome;
}

void ContentManager::GetLightDomes(std::vector<CTolvekLightWrapper*>& domes) const {
  CheckLightCacheLock("GetLightDomes");
  domes.clear();
  m_lights.ForEach([&domes](const UUID&, CTolvekLightWrapper* wrapper) {
    if (dynamic_cast<CTolvekPalvioLightDome*>(wrapper) != nullptr) domes.push_back(wrapper);
  });
}

int ContentManager::CopyLights(CTolvekHashMap<UUID, CTolvekLightWrapper*>& lights, bool activeOnly) const {
  CheckLightCacheLock("CopyLights");
  lights.RemoveAll();
  int copied = 0;
  m_lights.ForEach([&](const UUID& light, CTolvekLightWrapper* wrapper) {
    if (wrapper == nullptr || (activeOnly && !wrapper->IsActive())) return;
    lights.SetAt(light, wrapper);
    ++copied;
  });
  return copied;
}

void ContentManager::ReleaseLight(const UUID& light) {
  CheckLightCacheLock("ReleaseLight");
  CTolvekLightWrapper* wrapper = CachedLight(light);
  if (wrapper == nullptr) return;
  PrintMain(LightLine("Releasing light: ", wrapper->Name(), light));
  if (!m_lights.RemoveKey(light)) PrintError(CQFTString("Removing light from light map failed\n"));
  delete wrapper;
}

void ContentManager::ReleaseAllLights() {
  CheckLightCacheLock("ReleaseAllLights");
  PrintMain(CQFTString("Releasing all lights\n"));
  m_lights.ForEach([](const UUID&, CTolvekLightWrapper* wrapper) { delete wrapper; });
  m_lights.RemoveAll();
}

void ContentManager::UpdateLights() {
  CheckLightCacheLock("UpdateLights");
  m_lights.ForEach([](const UUID&, CTolvekLightWrapper* wrapper) {
    if (wrapper != nullptr) wrapper->ApplyDocumentSettings();
  });
}
