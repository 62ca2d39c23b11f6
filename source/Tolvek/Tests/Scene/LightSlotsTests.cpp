// The light manager's slots: lights keep their slot while they exist, lights
// past the new end move down when others go, new lights take the lowest free
// slots, and no more than 60 lights are seated.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Scene/TolvekLightSlots.h"
#include "Utilities/QFTUuid.h"

namespace {

// Light number i as a uuid (0 is the nil uuid, a free slot).
UUID Light(int i) {
  UUID uuid = QFTUuidNil();
  uuid.Data1 = static_cast<uint32_t>(i);
  return uuid;
}

std::vector<UUID> Lights(const std::vector<int>& numbers) {
  std::vector<UUID> lights;
  for (int number : numbers) lights.push_back(Light(number));
  return lights;
}

std::vector<int> Numbers(const std::vector<UUID>& slots) {
  std::vector<int> numbers;
  for (const UUID& uuid : slots) numbers.push_back(static_cast<int>(uuid.Data1));
  return numbers;
}

class LightSlots : public ::testing::Test {
 protected:
  // One refresh whose every assignment reaches the light array; answers the
  // assignments as (slot, light number) pairs.
  std::vector<std::pair<int, int>> Refresh(const std::vector<int>& enabled) {
    std::vector<CTolvekLightSlots::Assignment> assigned;
    std::string error;
    EXPECT_TRUE(slots.Refresh(Lights(enabled), assigned, error)) << error;
    EXPECT_EQ(error, "");
    std::vector<std::pair<int, int>> pairs;
    for (const auto& assignment : assigned) {
      slots.Assign(assignment);
      pairs.emplace_back(assignment.slot, static_cast<int>(assignment.light.Data1));
    }
    return pairs;
  }
  std::vector<int> Held() const { return Numbers(slots.Slots()); }

  CTolvekLightSlots slots;
};

TEST_F(LightSlots, RefreshesSeatKeepCompactAndFill) {
  using Pairs = std::vector<std::pair<int, int>>;
  struct Step {
    std::vector<int> enabled;
    Pairs assigned;
    std::vector<int> held;
  };
  const Step steps[] = {
      {{1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}}, {1, 2, 3}},
      {{1, 2, 3}, {}, {1, 2, 3}},                                      // nothing changed
      {{4, 2, 3}, {{0, 4}}, {4, 2, 3}},                                // slot 0 deleted and one added at once
      {{2, 3}, {{0, 3}}, {3, 2}},                                      // slot 0 deleted: the last light moves down
      {{3, 2, 5, 6}, {{2, 5}, {3, 6}}, {3, 2, 5, 6}},                  // new lights after the kept ones
      {{5, 7, 8, 3}, {{1, 7}, {3, 8}}, {3, 7, 5, 8}},                  // two gone, two new: the same slots
      {{8}, {{0, 8}}, {8}},                                            // the survivor moves to slot 0
      {{}, {}, {}},                                                    // no light: no slot
      {{9}, {{0, 9}}, {9}},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    EXPECT_EQ(Refresh(step.enabled), step.assigned);
    EXPECT_EQ(Held(), step.held);
  }
}

TEST_F(LightSlots, TheSixtyFirstLightGetsNoSlot) {
  std::vector<int> sixtyOne;
  for (int i = 1; i <= 61; ++i) sixtyOne.push_back(i);
  EXPECT_EQ(Refresh(sixtyOne).size(), 60u);
  ASSERT_EQ(slots.Slots().size(), static_cast<size_t>(CTolvekLightSlots::kMaxSlots));
  std::vector<int> firstSixty(sixtyOne.begin(), sixtyOne.end() - 1);
  EXPECT_EQ(Held(), firstSixty);
  EXPECT_TRUE(Refresh(sixtyOne).empty()) << "no slot frees up for it";

  // When one goes, the waiting light takes its slot.
  std::vector<int> withoutTen = sixtyOne;
  withoutTen.erase(withoutTen.begin() + 9);
  EXPECT_EQ(Refresh(withoutTen), (std::vector<std::pair<int, int>>{{9, 61}}));
}

TEST_F(LightSlots, ASlotWhoseElementWasNotFilledIsSeatedAgain) {
  std::vector<CTolvekLightSlots::Assignment> assigned;
  std::string error;
  ASSERT_TRUE(slots.Refresh(Lights({1, 2}), assigned, error));
  ASSERT_EQ(assigned.size(), 2u);
  slots.Assign(assigned[0]);  // the second element could not be set
  EXPECT_EQ(Held(), (std::vector<int>{1, 0}));
  EXPECT_EQ(Refresh({1, 2}), (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(Held(), (std::vector<int>{1, 2}));
}

TEST_F(LightSlots, ALightWithoutAnIdIsNeverSeated) {
  EXPECT_EQ(Refresh({0, 1}), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(Held(), (std::vector<int>{1}));
  EXPECT_TRUE(Refresh({1, 0}).empty());
  EXPECT_EQ(Refresh({0, 2, 1}), (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(Held(), (std::vector<int>{1, 2}));
}

}  // namespace
