#pragma once
// Shared pieces of the older renderer's settings snapshots: keys compare
// without regard to case, each key is read through one of the link's getters
// and takes its default when the getter gives nothing, and textures named by
// instance id are kept as copies of the snapshot's own.

#include <cwctype>
#include <memory>

#include <ulvane/MpxVariant.h>

class CUlMpxTexture;

// Keys of one snapshot share long prefixes spelt alike ("palvio-data/p2-light/"):
// characters that are equal are not folded.
inline bool TolvekPelkSameKey(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (*a != *b && std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}

// For each entry (with `key` and `value`) in order: get(key, temporary); a
// null answer gives the key's default (setDefault(key, value)), any other
// answer is taken.
template <typename Entries, typename Get, typename SetDefault>
void TolvekPelkReadKeys(const Entries& entries, Get get, SetDefault setDefault) {
  for (const auto& entry : entries) {
    CUlMpxVariant temporary;
    get(entry.key.c_str(), temporary);
    if (temporary.IsNull())
      setDefault(entry.key.c_str(), *entry.value);
    else
      *entry.value = temporary;
  }
}

// A copy of the texture, or null.
std::unique_ptr<CUlMpxTexture> TolvekCopyTexture(const CUlMpxTexture* texture);
// A copy of the texture with that instance id in the open documents, when
// `on` reads true and the content is a texture; null otherwise.
std::unique_ptr<CUlMpxTexture> TolvekCopyNamedTexture(const CUlMpxVariant& on, const CUlMpxVariant& instance);
// Equal render CRCs, or a side without a copy.
bool TolvekTexturesRenderAlike(const CUlMpxTexture* a, const CUlMpxTexture* b);
