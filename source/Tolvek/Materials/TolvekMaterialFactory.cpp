/*
 * Chooses and builds the translator for a material content and keeps a child slot filled with the
 * right one. The class depends on both the content and the state of the older renderer, so the
 * same content can lead to another translator after a renderer change. SetChildMaterial compares
 * type ids to decide between an update in place and a rebuild through CreateMaterialWrapper. After
 * it the slot holds either a material that took the content or null.
 */
#include "Materials/TolvekMaterialFactory.h"

#include <new>

#include <ulvane/MpxContent.h>

#include "Materials/TolvekAngularBlend.h"
#include "Materials/TolvekBasicMaterial.h"
#include "Materials/TolvekBrightness.h"
#include "Materials/TolvekDoubleSided.h"
#include "Materials/TolvekFresnelBlend.h"
#include "Materials/TolvekPalvioBlend.h"
#include "Materials/TolvekPalvioChrome.h"
#include "Materials/TolvekPalvioGlass.h"
#include "Materials/TolvekPalvioPAMDefault.h"
#include "Materials/TolvekPalvioPAMLambert.h"
#include "Materials/TolvekPalvioPAMVelvet.h"
#include "Materials/TolvekPalvioPorcelain.h"
#include "Materials/TolvekShadowMatte.h"
#include "Materials/TolvekShellac.h"
#include "Materials/TolvekSimulatedMaterial.h"
#include "Materials/TolvekUtilityMaterial.h"

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Materials/TolvekMaterialWrapper.h"

CTolvekMaterialWrapper* CreateMaterialWrapper(const CUlMpxContent& content, ITolvekSceneServer* sceneServer,
                                              CTolvekMaterialWrapper* owner) {
  // The renderer state is read at the time of the call, and IsNativeMaterialType without a flag
  // reads it the same way, so both agree on the class as long as the state does not change between
  // them.
  switch (TolvekMaterialClassFor(content, TolvekOlderRendererCurrent())) {
    case TolvekMaterialClass::kBasic:
      // The nothrow form yields null when there is no memory for the object, which
      // SetChildMaterial tests for.
      return new (std::nothrow) CTolvekBasicMaterial(sceneServer, owner);
    case TolvekMaterialClass::kSimulated:
      return new (std::nothrow) CTolvekSimulatedMaterial(sceneServer, owner);
    case TolvekMaterialClass::kChrome:
      return new (std::nothrow) CTolvekPalvioChrome(sceneServer, owner);
    case TolvekMaterialClass::kGlass:
      return new (std::nothrow) CTolvekPalvioGlass(sceneServer, owner);
    case TolvekMaterialClass::kPorcelain:
      return new (std::nothrow) CTolvekPalvioPorcelain(sceneServer, owner);
    case TolvekMaterialClass::kPAMDefault:
      return new (std::nothrow) CTolvekPalvioPAMDefault(sceneServer, owner);
    case TolvekMaterialClass::kPAMLambert:
      return new (std::nothrow) CTolvekPalvioPAMLambert(sceneServer, owner);
    case TolvekMaterialClass::kPAMOrenNayar:
      return new (std::nothrow) CTolvekPalvioPAMOrenNayar(sceneServer, owner);
    case TolvekMaterialClass::kPAMVelvet:
      return new (std::nothrow) CTolvekPalvioPAMVelvet(sceneServer, owner);
    case TolvekMaterialClass::kPAMPaper:
      return new (std::nothrow) CTolvekPalvioPAMPaper(sceneServer, owner);
    case TolvekMaterialClass::kUtility:
      return new (std::nothrow) CTolvekUtilityMaterial(sceneServer, owner);
    case TolvekMaterialClass::kBlend:
      return new (std::nothrow) CTolvekPalvioBlend(sceneServer, owner);
    case TolvekMaterialClass::kAdvancedBlend:
      return new (std::nothrow) CTolvekPalvioAdvancedBlend(sceneServer, owner);
    case TolvekMaterialClass::kAngularBlend:
      return new (std::nothrow) CTolvekAngularBlend(sceneServer, owner);
    case TolvekMaterialClass::kWorldAngularBlend:
      return new (std::nothrow) CTolvekWorldAngularBlend(sceneServer, owner);
    case TolvekMaterialClass::kFresnelBlend:
      return new (std::nothrow) CTolvekFresnelBlend(sceneServer, owner);
    case TolvekMaterialClass::kDoubleSided:
      return new (std::nothrow) CTolvekDoubleSided(sceneServer, owner);
    case TolvekMaterialClass::kDisplay:
      return new (std::nothrow) CTolvekDisplayMaterial(sceneServer, owner);
    case TolvekMaterialClass::kBrightness:
      return new (std::nothrow) CTolvekBrightness(sceneServer, owner);
    case TolvekMaterialClass::kShellac:
      return new (std::nothrow) CTolvekShellac(sceneServer, owner);
    case TolvekMaterialClass::kShadowMatte:
      return new (std::nothrow) CTolvekShadowMatte(sceneServer, owner);
  }
  // No default above: a class added to the enumeration without its case
  // here is a compiler warning. A value outside it makes nothing.
  return nullptr;
}

// Takes the renderer state as an argument, so a caller can ask about a state other than the
// current one.
bool IsNativeMaterialType(const CUlMpxContent& content, bool olderRendererCurrent) {
  return TolvekMaterialClassFor(content, olderRendererCurrent) != TolvekMaterialClass::kSimulated;
}

bool IsNativeMaterialType(const CUlMpxContent& content) {
  return IsNativeMaterialType(content, TolvekOlderRendererCurrent());
}

bool SetChildMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner, const CUlMpxContent& content,
                      CTolvekMaterialWrapper** childSlot) {
  if (childSlot == nullptr) return false;
  // All simulated contents share one wanted id, whatever their own type. A simulated child can
  // thus be updated with a content of another simulated type, while a content that turns native
  // gets a different id and a new material.
  const KV_UUID wanted = IsNativeMaterialType(content) ? GetMaterialTypeId(content) : TolvekSimulatedMaterialType();
  // A reference to the caller's pointer, so each assignment below changes the slot itself.
  CTolvekMaterialWrapper*& child = *childSlot;
  const char* failure = nullptr;
  if (child != nullptr && child->GetTypeId() == wanted) {
    // A failed update is not followed by a rebuild in the same call; the child is dropped, and the
    // next call finds an empty slot and creates a new one.
    if (child->Update(content)) return true;
    failure = "SetChildMaterial: Failed to update material\n";
  } else {
    // The old child goes before the new one is made, so it cannot be brought back if the creation
    // fails. An empty slot is fine here, as deleting null does nothing.
    delete child;
    child = CreateMaterialWrapper(content, sceneServer, owner);
    // The slot already holds null at this point, so there is nothing to delete and no line is
    // printed.
    if (child == nullptr) return false;
    if (child->Create(content)) return true;
    failure = "SetChildMaterial: Failed to initialize material\n";
  }
  // Both branches set the text before they reach this point, so it is not null here.
  sceneServer->GetSession()->Print(failure);
  delete child;
  // Without this the slot would point to a deleted material, and the next call would read its type
  // id.
  child = nullptr;
  return false;
}
