#pragma once
// Content factories of the render kit: one per content type, found by type
// uuid or internal type name. The host registers its own types; render
// plug-ins add theirs while they initialise and lose them when they go.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ulvane/MpxContent.h>

class CUlMpxContentFactory {
 public:
  using Maker = std::function<CUlMpxContent*()>;
  CUlMpxContentFactory(const KV_UUID& typeId, const wchar_t* kind, const wchar_t* typeName, Maker maker)
      : m_typeId(typeId), m_kind(kind ? kind : L""), m_typeName(typeName ? typeName : L""), m_maker(std::move(maker)) {}
  const KV_UUID& TypeId() const { return m_typeId; }
  const std::wstring& Kind() const { return m_kind; }
  const std::wstring& TypeName() const { return m_typeName; }
  // A new content with the type's default parameters; the caller owns it.
  CUlMpxContent* NewContent() const { return m_maker ? m_maker() : nullptr; }

 private:
  KV_UUID m_typeId;
  std::wstring m_kind;
  std::wstring m_typeName;
  Maker m_maker;
};

class CUlMpxContentFactories {
 public:
  // False when a factory of that type id or name is registered already.
  bool Add(const CUlMpxContentFactory& factory, const CUlMpxPlugIn* owner = nullptr);
  // Removes every factory a plug-in added.
  void RemoveOwnedBy(const CUlMpxPlugIn* owner);
  const CUlMpxContentFactory* FindFactory(const KV_UUID& typeId) const;
  const CUlMpxContentFactory* FindFactory(const wchar_t* typeName) const;
  CUlMpxContent* NewContentFromType(const KV_UUID& typeId) const;
  CUlMpxContent* NewContentFromTypeName(const wchar_t* typeName) const;
  int Count() const { return static_cast<int>(m_entries.size()); }
  const CUlMpxContentFactory& Factory(int index) const { return m_entries[static_cast<size_t>(index)].factory; }

  // The plug-in whose RegisterContent is running (owner of what it adds).
  void SetRegisteringPlugIn(const CUlMpxPlugIn* plugIn) { m_registering = plugIn; }
  const CUlMpxPlugIn* RegisteringPlugIn() const { return m_registering; }

 private:
  struct Entry {
    CUlMpxContentFactory factory;
    const CUlMpxPlugIn* owner;
  };
  std::vector<Entry> m_entries;
  const CUlMpxPlugIn* m_registering = nullptr;
};

// The render kit's factories, with the host's types registered on first use.
CUlMpxContentFactories& UlMpxContentFactories();

// A new content of a type as class T (the factory's, or a plain T when the
// type has no factory of that kind); the caller owns it.
template <class T>
T* UlMpxNewContentAs(const KV_UUID& typeId, const wchar_t* typeName) {
  CUlMpxContent* c = UlMpxContentFactories().NewContentFromType(typeId);
  if (T* t = T::Cast(c)) return t;
  delete c;
  return new T(typeId, typeName);
}
