#pragma once
// Makes the translator of a host material content and keeps the child
// materials of blend-like materials in step with their contents.

#include "Base/TolvekMaterialTypes.h"

class CTolvekMaterialWrapper;
class CUlMpxContent;
class ITolvekSceneServer;

// A new material of the class that translates the content, not yet created
// (its Create is the caller's), or null when the memory for it cannot be had.
// Every class of TolvekMaterialClass has its translator here.
CTolvekMaterialWrapper* CreateMaterialWrapper(const CUlMpxContent& content, ITolvekSceneServer* sceneServer,
                                              CTolvekMaterialWrapper* owner);
// True when the content's class is not the simulated fallback in the
// current renderer state.
bool IsNativeMaterialType(const CUlMpxContent& content);
bool IsNativeMaterialType(const CUlMpxContent& content, bool olderRendererCurrent);

// Brings the material in the slot in step with the content: a material of
// the wanted type is updated in place, any other is replaced by a new one.
// On failure the material is deleted, the slot emptied and false returned.
bool SetChildMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner, const CUlMpxContent& content,
                      CTolvekMaterialWrapper** childSlot);
