/*
 * Sorts host objects into block kinds by comparing the name of their instance definition with
 * three fixed names.
 */
#include "Scene/TolvekSpecialBlocks.h"

#include <cwctype>
#include <string>

#include <ulvane/UlvaneObject.h>

namespace {

bool SameName(const KV_wString& name, const wchar_t* expected) {
  const std::wstring text = name.Str();
  size_t i = 0;
  for (; i < text.size() && expected[i]; ++i)
    if (std::towlower(text[i]) != std::towlower(expected[i])) return false;
  // Both names must end together: "palvio$lightdome2" matches the first 16 characters of
  // "palvio$lightdome" but has a 17th left over, so it is a plain block.
  return i == text.size() && !expected[i];
}

}  // namespace

TolvekBlockKind TolvekBlockKindOf(const CUlvaneInstanceDefinition* definition) {
  if (!definition) return TolvekBlockKind::kPlain;
  if (SameName(definition->m_name, L"palvio$lightdome")) return TolvekBlockKind::kLightDome;
  if (SameName(definition->m_name, L"palvio$prim$finite$plane")) return TolvekBlockKind::kFinitePlane;
  if (SameName(definition->m_name, L"palvio$prim$infinite$plane")) return TolvekBlockKind::kInfinitePlane;
  return TolvekBlockKind::kPlain;
}

TolvekBlockKind TolvekBlockKindOf(const CUlvaneObject& object) {
  const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(&object);
  return instance ? TolvekBlockKindOf(instance->InstanceDefinition()) : TolvekBlockKind::kNotABlock;
}
