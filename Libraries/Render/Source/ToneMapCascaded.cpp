// The tone-map chain.

#include <Orvex/Render/ToneMapCascaded.h>

#include <algorithm>
#include <cstring>

#include <Orvex/MutexLock.h>

#include "PixelOps.h"

namespace Orvex::Render {

ToneMapCascaded::~ToneMapCascaded() { Shutdown(); }

// A new member starts enabled but does not map colours until the active list is next rebuilt, by
// InitPass or RebuildActiveToneMapList. Adding the same tone map twice makes two entries.
bool ToneMapCascaded::AddToneMap(IToneMap* toneMap) {
  MutexLock lock(m_lock);
  const size_t before = m_members.size();
  m_members.push_back({toneMap, true});
  return m_members.size() > before;
}

// Removes every entry of the tone map from both lists, so that MapColors cannot reach it through
// the active list afterwards. The tone map itself is not shut down.
void ToneMapCascaded::RemoveToneMap(IToneMap* toneMap) {
  MutexLock lock(m_lock);
  std::erase_if(m_members, [toneMap](const Member& m) { return m.toneMap == toneMap; });
  std::erase(m_active, toneMap);
}

void ToneMapCascaded::ClearToneMapList() {
  MutexLock lock(m_lock);
  m_members.clear();
  m_active.clear();
}

IToneMap* ToneMapCascaded::GetToneMap(int index) const {
  if (index < 0 || index >= GetNumToneMaps()) return nullptr;
  return m_members[index].toneMap;
}

bool ToneMapCascaded::HasToneMap(IToneMap* toneMap) {
  MutexLock lock(m_lock);
  return std::any_of(m_members.begin(), m_members.end(),
                     [toneMap](const Member& m) { return m.toneMap == toneMap; });
}

// Changes just the flag of the first matching entry; the active list follows at its next rebuild.
void ToneMapCascaded::SetToneMapEnabled(IToneMap* toneMap, bool enabled) {
  for (Member& m : m_members) {
    if (m.toneMap == toneMap) {
      m.enabled = enabled;
      return;
    }
  }
}

bool ToneMapCascaded::GetToneMapEnabled(IToneMap* toneMap) const {
  for (const Member& m : m_members)
    if (m.toneMap == toneMap) return m.enabled;
  return false;
}

// The caller must hold m_lock. The order of the members is kept, and with it the order of mapping.
void ToneMapCascaded::RebuildActiveListLocked() {
  m_active.clear();
  for (const Member& m : m_members)
    if (m.enabled) m_active.push_back(m.toneMap);
}

void ToneMapCascaded::RebuildActiveToneMapList() {
  MutexLock lock(m_lock);
  RebuildActiveListLocked();
}

// Disabled members get the size too, so one that is enabled later is ready for its first pass.
void ToneMapCascaded::InitSession(int width, int height) {
  MutexLock lock(m_lock);
  m_width = width;
  m_height = height;
  for (const Member& m : m_members) m.toneMap->InitSession(width, height);
}

void ToneMapCascaded::InitPass(int pass) {
  MutexLock lock(m_lock);
  RebuildActiveListLocked();
  if (m_active.empty()) return;
  for (const Member& m : m_members)
    if (m.enabled) m.toneMap->InitPass(pass);
}

// Calls every member, and the destructor comes here too, so tone maps still in the list must
// outlive the chain. A repeated call finds the list empty.
void ToneMapCascaded::Shutdown() {
  MutexLock lock(m_lock);
  for (const Member& m : m_members) m.toneMap->Shutdown();
  m_members.clear();
  m_active.clear();
}

// The first active member maps in to out, every later one maps out in place.
void ToneMapCascaded::MapColors(Color4fSSE* in, Color4fSSE* out) {
  MutexLock lock(m_lock);
  // Without an active member the picture must still reach out, so it is copied.
  if (m_active.empty()) {
    CopyImage(in, out, m_width, m_height);
    return;
  }
  Color4fSSE* source = in;
  for (IToneMap* toneMap : m_active) {
    toneMap->MapColors(source, out);
    source = out;
  }
}

}  // namespace Orvex::Render
