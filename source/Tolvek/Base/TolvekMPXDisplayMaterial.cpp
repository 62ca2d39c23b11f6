/*
 * Implements a container material whose children are found by slot name and answers requirement
 * queries about them. The base class is asked first, and the answers made here only fill what it
 * leaves open. Copying builds a fresh container, puts a copy of each present child into it and
 * then sets that child's texture-on requirement.
 */
#include "Base/TolvekMPXDisplayMaterial.h"

#include <cwchar>

#include "Base/TolvekPlugInInfo.h"

// Parsed once, on the first call. The constructor, TypeId and TolvekMaterialClassFor share this
// value, so they agree on the type.
const KV_UUID& TolvekDisplayMaterialTypeUuid() {
  static const KV_UUID id = KV_UuidFromString(L"6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F610");
  return id;
}

CTolvekMPXDisplayMaterial::CTolvekMPXDisplayMaterial()
    : CUlMpxMaterial(TolvekDisplayMaterialTypeUuid(), L"_internal-display-material") {}

KV_UUID CTolvekMPXDisplayMaterial::PlugInId() const { return TolvekPlugInUuid(); }

KV_UUID CTolvekMPXDisplayMaterial::TypeId() const { return TolvekDisplayMaterialTypeUuid(); }

CUlMpxContent* CTolvekMPXDisplayMaterial::MakeCopy() const {
  auto* copy = new CTolvekMPXDisplayMaterial();
  for (const wchar_t* slot : {L"front", L"back"}) {
    const CUlMpxContent* child = FindChild(slot);
    if (!child) continue;
    CUlMpxContent* childCopy = child->MakeCopy();
    // A failed child copy gives up the whole copy, so a caller gets either every present child or
    // null.
    if (!childCopy) {
      delete copy;
      return nullptr;
    }
    childCopy->SetChildSlotName(slot);
    if (!copy->AddChild(childCopy)) {
      // The refused child has no parent yet, so it needs its own delete beside the container's.
      delete childCopy;
      delete copy;
      return nullptr;
    }
    const std::wstring param = ParamNameFromChildSlotName(slot);
    copy->SetExtraRequirementParameter(param.c_str(), L"texture-on", CUlMpxVariant(true), 2);
  }
  return copy;
}

bool CTolvekMPXDisplayMaterial::GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement,
                                                             CUlMpxVariant& value) const {
  if (CUlMpxMaterial::GetExtraRequirementParameter(paramName, requirement, value)) return true;
  // Cleared so that the IsNull test at the end shows whether a branch below supplied an answer.
  value.SetNull();
  if (!requirement) return false;
  if (std::wcscmp(requirement, L"texture-on") == 0) {
    const std::wstring slot = ChildSlotNameFromParamName(paramName);
    // Without a child the value stays null and the method returns false; it does not answer with a
    // false value.
    if (FindChild(slot.c_str())) value = CUlMpxVariant(true);
  } else if (std::wcscmp(requirement, L"texture-amount") == 0) {
    // Given for every parameter name, with no look at the child slot.
    value = CUlMpxVariant(100.0f);
  }
  return !value.IsNull();
}

bool CTolvekMPXDisplayMaterial::SetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement,
                                                             const CUlMpxVariant& value, int setContext) {
  return CUlMpxMaterial::SetExtraRequirementParameter(paramName, requirement, value, setContext);
}

void* CTolvekMPXDisplayMaterial::EVF(const wchar_t* functionName, void* data) {
  return CUlMpxMaterial::EVF(functionName, data);
}
