/*
 * Reads the five depth-of-field settings of a view and finds them by key. The position in kKeys
 * ties the code together: RegisterKeys pairs it with a member and GetDefault uses it as case
 * number, so the three must change together. The table points to the object's own members, which
 * is why the copy constructor registers afresh and assignment leaves the table alone.
 */
#include "Scene/TolvekPelkViewData.h"

#include <cwctype>

#include "Base/TolvekPelkLink.h"

namespace {

constexpr const wchar_t* kKeys[CTolvekPelkViewData::kValueCount] = {
    L"dof-on", L"dof-use-view-target-on", L"dof-focus-distance", L"dof-focus-radius", L"dof-fstop"};

bool SameKey(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
  }
  // The loop stops at the end of the shorter key, so this test tells a prefix from a match: "dof"
  // against "dof-on" compares the terminator with '-' and fails.
  return *a == *b;
}

int KeyIndex(const wchar_t* key) {
  for (int i = 0; i < CTolvekPelkViewData::kValueCount; ++i) {
    if (SameKey(key, kKeys[i])) return i;
  }
  return -1;
}

}  // namespace

CTolvekPelkViewData::CTolvekPelkViewData() { RegisterKeys(); }

CTolvekPelkViewData::CTolvekPelkViewData(const CTolvekPelkViewData& other)
    : m_vDofOn(other.m_vDofOn),
      m_vUseViewTarget(other.m_vUseViewTarget),
      m_vFocusDistance(other.m_vFocusDistance),
      m_vFocusRadius(other.m_vFocusRadius),
      m_vFStop(other.m_vFStop) {
  RegisterKeys();
}

CTolvekPelkViewData& CTolvekPelkViewData::operator=(const CTolvekPelkViewData& other) {
  m_vDofOn = other.m_vDofOn;
  m_vUseViewTarget = other.m_vUseViewTarget;
  m_vFocusDistance = other.m_vFocusDistance;
  m_vFocusRadius = other.m_vFocusRadius;
  m_vFStop = other.m_vFStop;
  return *this;
}

bool CTolvekPelkViewData::operator==(const CTolvekPelkViewData& other) const {
  return m_vDofOn == other.m_vDofOn && m_vUseViewTarget == other.m_vUseViewTarget &&
         m_vFocusDistance == other.m_vFocusDistance && m_vFocusRadius == other.m_vFocusRadius &&
         m_vFStop == other.m_vFStop;
}

void CTolvekPelkViewData::RegisterKeys() {
  CUlMpxVariant* values[kValueCount] = {&m_vDofOn, &m_vUseViewTarget, &m_vFocusDistance, &m_vFocusRadius, &m_vFStop};
  for (int i = 0; i < kValueCount; ++i) m_aKeys[i] = KeyEntry{kKeys[i], values[i]};
}

void CTolvekPelkViewData::Read(const KV_Viewport& viewport, const CTolvekPelkLink& link) {
  for (const KeyEntry& entry : m_aKeys) {
    // A fresh variant for each key keeps one answer from passing for the next, and a missing
    // answer then gives the default instead of leaving the value from an earlier read.
    CUlMpxVariant temporary;
    link.GetViewParameter(viewport, entry.key, temporary);
    if (temporary.IsNull()) {
      GetDefault(entry.key, *entry.value);
    } else {
      *entry.value = temporary;
    }
  }
}

void CTolvekPelkViewData::Read(const KV_Viewport& viewport) { Read(viewport, CTolvekPelkLink::Get()); }

void CTolvekPelkViewData::GetDefault(const wchar_t* key, CUlMpxVariant& value) {
  switch (KeyIndex(key)) {
    case 0: value.SetValue(false); break;
    case 1: value.SetValue(true); break;
    case 2: value.SetValue(60.96f); break;
    case 3: value.SetValue(0.001f); break;
    case 4: value.SetValue(7.0f); break;
    default: break;
  }
}

CUlMpxVariant* CTolvekPelkViewData::Find(const wchar_t* key) {
  const int index = KeyIndex(key);
  // The pointer leads to the member itself, so writing through it changes this view's setting; it
  // is valid only while the object lives.
  return index < 0 ? nullptr : m_aKeys[index].value;
}

const CUlMpxVariant* CTolvekPelkViewData::Find(const wchar_t* key) const {
  // The other overload only looks up the table and changes nothing, so dropping const modifies no
  // state, and the result is const again.
  return const_cast<CTolvekPelkViewData*>(this)->Find(key);
}

const wchar_t* CTolvekPelkViewData::Key(int index) {
  return index >= 0 && index < kValueCount ? kKeys[index] : nullptr;
}
