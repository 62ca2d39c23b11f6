/*
 * Seats lights in a compact slot array while moving as few as possible. Refresh sorts slots into
 * kept and free, moves lights out of the part that is cut off, then fills what remains with new
 * lights. The caller carries out each listed assignment and confirms it with Assign; a slot not
 * confirmed stays nil, so its light counts as new at the next Refresh.
 */
#include "Scene/TolvekLightSlots.h"

#include <algorithm>
#include <deque>

#include "Utilities/QFTUuid.h"

namespace {

bool IsNil(const UUID& uuid) { return QFTUuidIsEqual(uuid, QFTUuidNil()); }

bool Contains(const std::vector<UUID>& lights, const UUID& uuid) {
  return std::any_of(lights.begin(), lights.end(), [&](const UUID& light) { return QFTUuidIsEqual(light, uuid); });
}

}  // namespace

bool CTolvekLightSlots::Refresh(const std::vector<UUID>& lights, std::vector<Assignment>& assigned,
                                std::string& error) {
  assigned.clear();
  error.clear();
  // A nil uuid marks a free slot, so a light without an id cannot be seated.
  std::vector<UUID> enabledLights;
  for (const UUID& light : lights)
    if (!IsNil(light)) enabledLights.push_back(light);
  const int n = std::min(static_cast<int>(enabledLights.size()), kMaxSlots);
  const int length = static_cast<int>(m_slots.size());

  // Lights that keep their slot leave the new ones; the other slots below n
  // are free, and so are those from the array's end up to n.
  std::deque<UUID> newLights;
  // The whole list is searched, so a seated light keeps its slot even when it now comes after the
  // sixtieth.
  for (const UUID& light : enabledLights)
    if (!Contains(m_slots, light)) newLights.push_back(light);
  std::deque<int> free;
  for (int i = 0; i < std::max(length, n); ++i) {
    const bool kept = i < length && !IsNil(m_slots[i]) && Contains(enabledLights, m_slots[i]);
    if (!kept && i < n) free.push_back(i);
  }

  if (n == 0) {
    m_slots.clear();
    return true;
  }
  auto seat = [&](int slot, const UUID& light) {
    assigned.push_back(Assignment{slot, light});
    m_slots[static_cast<size_t>(slot)] = QFTUuidNil();
  };
  // Shrinking. With slots A, B, C, D and lights A, C, D, n is 3 and slot 1 is free: D moves from 3
  // to 1 and the array is cut to three.
  if (n < length) {
    for (int i = n; i < length; ++i) {
      if (IsNil(m_slots[i]) || !Contains(enabledLights, m_slots[i])) continue;
      if (free.empty()) {
        error = "RefreshLightManagerIndexes: Ran out of free slots in the array\n";
        return false;
      }
      seat(free.front(), m_slots[i]);
      free.pop_front();
    }
    if (!free.empty()) {
      if (newLights.size() < free.size()) {
        error = "RefreshLightManagerIndexes: Empty slots in the array but no new lights\n";
        return false;
      }
      for (int slot : free) {
        seat(slot, newLights.front());
        newLights.pop_front();
      }
    }
    m_slots.resize(static_cast<size_t>(n));
    return true;
  }
  // Growing or same length: the added slots are nil and already listed as free.
  m_slots.resize(static_cast<size_t>(n), QFTUuidNil());
  for (int slot : free) {
    if (newLights.empty()) {
      error = "RefreshLightManagerIndexes: Iterator next failed\n";
      return false;
    }
    seat(slot, newLights.front());
    newLights.pop_front();
  }
  return true;
}
