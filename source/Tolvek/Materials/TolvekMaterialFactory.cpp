#include "Materials/TolvekMaterialFactory.h"

#include <new>

#include <ulvane/MpxContent.h>

#include "Materials/TolvekBasicMaterial.h"
#include "Materials/TolvekSimulatedMaterial.h"

#include "Materials/TolvekMaterialWrapper.h"
#include "Scene/ITolvekSceneServer.h"
#include "Shell/TolvekPalvio.h"

CTolvekMaterialWrapper* CreateMaterialWrapper(const CUlMpxContent& content, ITolvekSceneServer* sceneServer,
                                              CTolvekMaterialWrapper* owner) {
  switch (TolvekMaterialClassFor(content, TolvekOlderRendererCurrent())) {
    case TolvekMaterialClass::kBasic:
      return new (std::nothrow) CTolvekBasicMaterial(sceneServer, owner);
    case TolvekMaterialClass::kSimulated:
      return new (std::nothrow) CTolvekSimulatedMaterial(sceneServer, owner);
    // The other families add their cases here as they are written.
    default:
      return nullptr;
  }
}

bool IsNativeMaterialType(const CUlMpxContent& content, bool olderRendererCurrent) {
  return TolvekMaterialClassFor(content, olderRendererCurrent) != TolvekMaterialClass::kSimulated;
}

bool IsNativeMaterialType(const CUlMpxContent& content) {
  return IsNativeMaterialType(content, TolvekOlderRendererCurrent());
}

bool SetChildMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner, const CUlMpxContent& content,
                      CTolvekMaterialWrapper** childSlot) {
  if (childSlot == nullptr) return false;
  const KV_UUID wanted = IsNativeMaterialType(content) ? GetMaterialTypeId(content) : TolvekSimulatedMaterialType();
  CTolvekMaterialWrapper*& child = *childSlot;
  const char* failure = nullptr;
  if (child != nullptr && child->GetTypeId() == wanted) {
    if (child->Update(content)) return true;
    failure = "SetChildMaterial: Failed to update material\n";
  } else {
    delete child;
    child = CreateMaterialWrapper(content, sceneServer, owner);
    if (child == nullptr) return false;
    if (child->Create(content)) return true;
    failure = "SetChildMaterial: Failed to initialize material\n";
  }
  sceneServer->GetSession()->Print(failure);
  delete child;
  child = nullptr;
  return false;
}
