/*
 * Shares materials and bitmap textures through maps keyed by CRC, with use counts in separate
 * maps. Acquiring a material looks it up first, then recycles an unused one of the same type, and
 * only then makes a new one. Releasing just lowers the count; an entry at zero stays cached until
 * it is recycled or CollectGarbage deletes it. The registered scene server supplies the session
 * for messages and the context needed to destroy textures.
 */
#include "Materials/ContentManager.h"
#include "Materials/ContentManagerTextureReads.h"

#include <algorithm>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Entities/WorldStorageBase.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekVispundLink.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekMaterialWrapper.h"
#include "Utilities/QFTServices.h"

ContentManager& ContentManager::GetInstance() {
  static ContentManager manager;
  return manager;
}

ContentManager::ContentManager() : m_createMaterial(CreateMaterialWrapper), m_chance(QFTChance) {
  TolvekSetBitmapTextures(this);
}

// Null brings back the default creator, so the member can be called without a check.
void ContentManager::SetMaterialCreatorForTests(MaterialCreator creator) {
  m_createMaterial = creator ? creator : CreateMaterialWrapper;
}

void ContentManager::SetChanceSourceForTests(ChanceSource chance) { m_chance = chance ? chance : QFTChance; }

// One server is registered at a time, and registering the same one again succeeds. Passing null
// while a server is registered is refused too, without a message; ReleaseSceneServer or Reset
// clears it.
bool ContentManager::SetSceneServer(ITolvekSceneServer* sceneServer) {
  if (m_pSceneServer == nullptr || m_pSceneServer == sceneServer) {
    m_pSceneServer = sceneServer;
    return true;
  }
  if (sceneServer && sceneServer->GetSession())
    sceneServer->GetSession()->Print(
        CQFTString("ContentManager::SetSceneServer: Another scene server is registered; this one is refused\n"));
  return false;
}

// Only the registered server can undo its registration, so a late call from a refused one changes
// nothing. The world storage pointer goes with it.
void ContentManager::ReleaseSceneServer(ITolvekSceneServer* sceneServer) {
  if (sceneServer == nullptr || sceneServer != m_pSceneServer) return;
  m_pSceneServer = nullptr;
  m_pWorldStorage = nullptr;
}

// Drops the server and the storage whoever registered them. The cached materials and textures
// stay.
void ContentManager::Reset() {
  m_pSceneServer = nullptr;
  m_pWorldStorage = nullptr;
}

void ContentManager::PrintMain(const CQFTString& text) const {
  TolvekPrintOnMainThread(m_pSceneServer ? m_pSceneServer->GetSession() : nullptr, text);
}

void ContentManager::PrintError(const CQFTString& text) const {
  if (m_pSceneServer && m_pSceneServer->GetSession()) m_pSceneServer->GetSession()->Print(text);
}

void ContentManager::PrintWarning(const CQFTString& text) const {
  CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr;
  if (session && session->GetConsole()) session->GetConsole()->Warning("%s", text.AsMBCSString());
}

// A count does not go below zero: releasing a key that is unknown or already at 0 prints a warning
// and leaves the map alone.
void ContentManager::Release(CTolvekHashMap<uint32_t, int32_t>& counts, uint32_t key, const char* what) {
  int32_t* count = counts.Find(key);
  if (count && *count > 0) {
    --*count;
    return;
  }
  CQFTString text = QFTFormat("ContentManager: Releasing an unreferenced %s: CRC: %lu\n", what,
                              static_cast<unsigned long>(key));
  PrintWarning(text);
}

void ContentManager::ZeroCounts(CTolvekHashMap<uint32_t, int32_t>& counts) {
  KV_SimpleArray<uint32_t> keys;
  // The keys are copied out first so that the map is not written while ForEach walks it.
  counts.ForEach([&keys](uint32_t key, int32_t) { keys.Append(key); });
  for (uint32_t key : keys) counts.SetAt(key, 0);
}

// Materials ------------------------------------------------------------

CTolvekMaterialWrapper* ContentManager::GetMaterial(const CUlMpxContent& content, CTolvekMaterialWrapper* owner) {
  CQFTString text(L"Trying to acquire a material: ");
  text += content.InstanceName().c_str();
  text += L"\n";
  PrintMain(text);
  const uint32_t key = content.RenderCRC();
  if (CTolvekMaterialWrapper* material = GetMaterialByCRC(key)) return material;
  return CreateMaterial(content, key, owner);
}

// A hit counts as one more use, which the caller gives back with ReleaseMaterial. FindMaterial is
// the lookup that takes no use.
CTolvekMaterialWrapper* ContentManager::GetMaterialByCRC(uint32_t key) {
  CTolvekMaterialWrapper* material = nullptr;
  if (!m_materials.Lookup(key, material)) return nullptr;
  if (int32_t* count = m_materialCounts.Find(key)) ++*count;
  PrintMain(L"Returned a reference to an existing material\n");
  return material;
}

CTolvekMaterialWrapper* ContentManager::FindUnusedMaterial(const CUlMpxContent& content) {
  // Content of a native type needs a wrapper of that very type; all other content shares the
  // simulated type, so any unused simulated wrapper will do.
  const KV_UUID wanted = IsNativeMaterialType(content) ? GetMaterialTypeId(content) : TolvekSimulatedMaterialType();
  CTolvekMaterialWrapper* found = nullptr;
  m_materialCounts.ForEach([&](uint32_t key, int32_t count) {
    CTolvekMaterialWrapper* material = nullptr;
    // The walk runs to its end, so once a match is found the remaining entries are passed over
    // here. A count of 0 means that no user still holds the material about to be rewritten.
    if (found || count != 0 || !m_materials.Lookup(key, material) || !material) return;
    if (material->GetTypeId() == wanted) found = material;
  });
  return found;
}

CTolvekMaterialWrapper* ContentManager::CreateMaterial(const CUlMpxContent& content, uint32_t key,
                                                       CTolvekMaterialWrapper* owner) {
  (void)key;  // the material is cached under the CRC it reports once made
  CTolvekMaterialWrapper* material = FindUnusedMaterial(content);
  const bool recycled = material != nullptr;
  if (recycled) {
    CQFTString text(L"Recycling an unused material: ");
    text += material->GetName();
    text += L"\n";
    PrintMain(text);
    // The old entries are removed before Update, while the material still reports the CRC it was
    // cached under. Afterwards the old key could no longer be read from it.
    const uint32_t oldKey = material->GetCRC();
    m_materialCounts.RemoveKey(oldKey);
    m_materials.RemoveKey(oldKey);
    material->Update(content);
  } else {
    PrintMain(L"Allocated a new material\n");
    material = m_createMaterial(content, m_pSceneServer, owner);
    // A material that fails here has not entered the maps or the world storage, so deleting it is
    // all the cleanup needed.
    if (!material || !material->Create(content)) {
      PrintError(L"Material initialization failed\n");
      delete material;
      return nullptr;
    }
  }
  m_materials.SetAt(material->GetCRC(), material);
  // The count starts at 1 for the caller, also for a recycled material.
  m_materialCounts.SetAt(material->GetCRC(), 1);
  // A recycled wrapper is the same object as before, so it is not added a second time.
  if (!recycled && m_pWorldStorage) m_pWorldStorage->AddMaterial(material);
  return material;
}

void ContentManager::ReleaseMaterial(CTolvekMaterialWrapper* material) {
  if (!material) return;
  CTolvekMaterialWrapper* cached = nullptr;
  // Another material that happens to report the same CRC is not ours.
  if (!m_materials.Lookup(material->GetCRC(), cached) || cached != material) return;
  Release(m_materialCounts, material->GetCRC(), "material");
}

// Tells two cases apart: -1 means no material is cached under the key, 0 means one is cached but
// unused.
int ContentManager::GetMaterialCount(uint32_t key) const {
  CTolvekMaterialWrapper* material = nullptr;
  if (!m_materials.Lookup(key, material)) return -1;
  int32_t count = 0;
  m_materialCounts.Lookup(key, count);
  return count;
}

CTolvekMaterialWrapper* ContentManager::FindMaterial(uint32_t key) const {
  CTolvekMaterialWrapper* material = nullptr;
  m_materials.Lookup(key, material);
  return material;
}

void ContentManager::ReleaseAllMaterials() {
  PrintMain(L"Releasing all materials\n");
  // With all counts at 0, the collection below takes materials that were still in use, so pointers
  // handed out earlier must not be used after this call.
  ZeroCounts(m_materialCounts);
  // Forced, so that every material is deleted here exactly once, also when
  // no world storage would destroy it later.
  CollectGarbage(true);
  m_materials.RemoveAll();
  m_materialCounts.RemoveAll();
}

std::vector<std::string> ContentManager::DescribeMaterials() {
  std::vector<std::string> names;
  m_materials.ForEach([&](uint32_t key, CTolvekMaterialWrapper* material) {
    int32_t uses = 0;
    m_materialCounts.Lookup(key, uses);
    const std::string name = material ? material->GetName().AsMBCSString() : "(none)";
    names.push_back(name + " (uses " + std::to_string(uses) + ")");
  });
  // Sorted so that the list does not depend on the order of the hash map.
  std::sort(names.begin(), names.end());
  return names;
}

// The action runs inside the walk over the map, so it must not add or remove materials. Unused
// materials are visited too, since the counts are not consulted.
template <class Action>
void ContentManager::ForEachMaterial(Action action) {
  m_materials.ForEach([&action](uint32_t, CTolvekMaterialWrapper* material) {
    if (material) action(*material);
  });
}

void ContentManager::UpdateMaterialsView() {
  ForEachMaterial([](CTolvekMaterialWrapper& material) { material.UpdateView(); });
}

void ContentManager::UpdateMaterialsRayProbes() {
  ForEachMaterial([](CTolvekMaterialWrapper& material) { material.UpdateRayProbes(); });
}

void ContentManager::UpdateMaterialsBackground() {
  ForEachMaterial([](CTolvekMaterialWrapper& material) { material.UpdateBackground(); });
}

void ContentManager::UpdateMaterialsAtmosphere() {
  ForEachMaterial([](CTolvekMaterialWrapper& material) { material.UpdateAtmosphere(); });
}

// Garbage --------------------------------------------------------------

void ContentManager::CollectGarbage(bool force) {
  // An unread texture is never handed out again: it goes once nothing
  // holds it.
  DestroyReleasedUnreadTextures();
  // An unforced call goes further only when the tracker is enabled or the chance source says yes;
  // otherwise just the unread textures above are dealt with.
  if (!force && !CTolvekVispundLink::Get().IsEnabled() && !m_chance(100)) return;

  // Keys are collected first and deleted in a second loop, because removing entries during ForEach
  // would change the map being walked.
  KV_SimpleArray<uint32_t> keys;
  m_materialCounts.ForEach([&](uint32_t key, int32_t count) {
    if (count < 1 && m_materials.Find(key)) keys.Append(key);
  });
  for (uint32_t key : keys) {
    CTolvekMaterialWrapper* material = nullptr;
    m_materials.Lookup(key, material);
    CQFTString text(L"ContentManager::CollectGarbage: Deleting material: ");
    if (material) text += material->GetName();
    text += QFTFormat(L" CRC: %lu\n", static_cast<unsigned long>(key));
    PrintMain(text);
    // The world storage must let go of the material before the delete, or it would keep a pointer
    // to freed memory.
    if (material && m_pWorldStorage) m_pWorldStorage->RemoveMaterial(material);
    delete material;
    m_materials.RemoveKey(key);
    m_materialCounts.RemoveKey(key);
  }

  keys.Empty();
  m_textureCounts.ForEach([&](uint32_t key, int32_t count) {
    if (count < 1 && m_textures.Find(key)) keys.Append(key);
  });
  CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr;
  Orvex::IQuarvelContext* context = session ? session->GetQuarvelContext() : nullptr;
  // Textures can be destroyed only through the context. The unused materials are already gone by
  // this point, while texture entries keep their zero counts for a later collection.
  if (!context) return;  // nothing can destroy them now; they stay cached
  for (uint32_t key : keys) {
    PrintMain(QFTFormat(L"ContentManager::CollectGarbage: Deleting bitmap texture: CRC: %lu\n",
                        static_cast<unsigned long>(key)));
    Orvex::IQVTexImage2D* texture = nullptr;
    m_textures.Lookup(key, texture);
    if (texture) {
      context->DestroyTexImage2D(texture);
      // The texel record is keyed by the texture's pointer, so it has to go too: a later texture
      // at the same address would otherwise find the old record.
      m_textureTexels.erase(texture);
    }
    m_textures.RemoveKey(key);
  }
  // Counts and stamps follow their textures, so that a CRC loaded again does not meet leftovers
  // from the destroyed one.
  for (uint32_t key : keys) {
    m_textureCounts.RemoveKey(key);
    m_textureStamps.RemoveKey(key);
  }
}
