/*
 * Keeps the registry of content factories, each tagged with the plug-in that owns it so they can
 * be dropped together. Lookups walk the entries in order, and creation hands back a new object, or
 * null when no factory matches. The one shared registry is built and filled with the host's types
 * on first use.
 */
#include <ulvane/MpxContentFactories.h>

#include <algorithm>

#include "MpxHostContentTypes.h"

bool CUlMpxContentFactories::Add(const CUlMpxContentFactory& factory, const CUlMpxPlugIn* owner) {
  // Names are compared without regard to case, so "Wood-Texture" clashes with "wood-texture".
  if (FindFactory(factory.TypeId()) || FindFactory(factory.TypeName().c_str())) return false;
  m_entries.push_back({factory, owner ? owner : m_registering});
  return true;
}

void CUlMpxContentFactories::RemoveOwnedBy(const CUlMpxPlugIn* owner) {
  // Without this, null would match every entry that has no owner.
  if (!owner) return;
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [owner](const Entry& e) { return e.owner == owner; }),
                  m_entries.end());
}

// The result points into m_entries, so do not hold it across Add or RemoveOwnedBy.
const CUlMpxContentFactory* CUlMpxContentFactories::FindFactory(const KV_UUID& typeId) const {
  for (const Entry& e : m_entries)
    if (e.factory.TypeId() == typeId) return &e.factory;
  return nullptr;
}

const CUlMpxContentFactory* CUlMpxContentFactories::FindFactory(const wchar_t* typeName) const {
  if (!typeName || !*typeName) return nullptr;
  for (const Entry& e : m_entries)
    if (KV_wString(e.factory.TypeName()).CompareNoCase(typeName) == 0) return &e.factory;
  return nullptr;
}

CUlMpxContent* CUlMpxContentFactories::NewContentFromType(const KV_UUID& typeId) const {
  const CUlMpxContentFactory* f = FindFactory(typeId);
  return f ? f->NewContent() : nullptr;
}

CUlMpxContent* CUlMpxContentFactories::NewContentFromTypeName(const wchar_t* typeName) const {
  const CUlMpxContentFactory* f = FindFactory(typeName);
  return f ? f->NewContent() : nullptr;
}

CUlMpxContentFactories& UlMpxContentFactories() {
  // Never destroyed: plug-ins may remove their factories during static
  // destruction.
  static CUlMpxContentFactories* factories = [] {
    auto* f = new CUlMpxContentFactories();
    UlMpxRegisterHostContentTypes(*f);
    return f;
  }();
  return *factories;
}
