#pragma once
// Which light each element of the light manager's light array holds. A
// light keeps its slot for as long as it exists; when lights go the array
// is compacted (lights past the new end move to the lowest free slots) and
// new lights fill free slots from the lowest. At most 60 slots are used;
// lights beyond them get none.

#include <string>
#include <vector>

#include <ui/Guid.h>

class CTolvekLightSlots {
 public:
  static constexpr int kMaxSlots = 60;

  struct Assignment {
    int slot;
    UUID light;
  };

  // Seats the enabled lights (in the light cache's order; a light with the
  // nil uuid, which marks a free slot, is never seated). The slots that
  // change are listed in ascending order of the step that seats them (moved
  // lights first, then new ones) and left nil in Slots() until Assign marks
  // them as filled. False, with the console line in `error`, when the seats
  // do not add up; the slots then hold what was seated so far.
  bool Refresh(const std::vector<UUID>& enabledLights, std::vector<Assignment>& assigned, std::string& error);
  // Records that the slot's array element now holds the light.
  void Assign(const Assignment& assignment) { m_slots[static_cast<size_t>(assignment.slot)] = assignment.light; }
  void Clear() { m_slots.clear(); }
  const std::vector<UUID>& Slots() const { return m_slots; }

 private:
  std::vector<UUID> m_slots;
};
