#include <Orvex/Render/OrderStatistic.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Orvex::Render;

namespace {

// The k-th smallest as std::nth_element finds it over a copy.
float SelectedByComparison(std::vector<float> values, size_t k) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

}  // namespace

// Every rank of sets that agree in their upper bytes and differ only in the
// lower ones (few, and more than are compared directly), that repeat
// values, hold zeros, infinities, subnormals or a single value, and of
// random sets of every size a noise block has: the bits of the answer are
// those of the comparison's, and the values are left in order.
TEST(OrderStatistic, KthSmallestNonNegativeAgreesWithAComparisonSelection) {
  const float infinity = std::numeric_limits<float>::infinity();
  const float subnormal = std::numeric_limits<float>::denorm_min();
  struct Case {
    std::string name;
    std::vector<float> values;
  };
  std::vector<Case> cases = {
      {"one", {0.5f}},
      {"zeros", {0.0f, 0.0f, 0.0f, 0.0f}},
      {"all one value", std::vector<float>(40, 0.375f)},
      {"one value and one other", {0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f,
                                   0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.5f}},
      {"repeats", {0.25f, 0.125f, 0.25f, 0.25f, 0.125f, 3.0f, 0.25f}},
      {"lowest byte only", {std::bit_cast<float>(0x3f800003u), std::bit_cast<float>(0x3f800001u),
                            std::bit_cast<float>(0x3f8000ffu), std::bit_cast<float>(0x3f800000u)}},
      {"second byte", {std::bit_cast<float>(0x3f80ff00u), std::bit_cast<float>(0x3f800100u),
                       std::bit_cast<float>(0x3f801000u)}},
      {"infinities and subnormals", {infinity, subnormal, 0.0f, 2.0f * subnormal, infinity, 1e-30f, 7.0f}},
  };
  Case shared{"many sharing their upper bytes", {}};
  for (uint32_t i = 0; i < 64; ++i) shared.values.push_back(std::bit_cast<float>(0x3f800000u + (i * 37u) % 2333u));
  cases.push_back(shared);
  std::mt19937 random(17);
  for (size_t size : {2u, 3u, 64u, 255u, 256u}) {
    std::uniform_real_distribution<float> value(0.0f, 0.01f);
    Case c{"random " + std::to_string(size), {}};
    for (size_t i = 0; i < size; ++i) c.values.push_back(std::fabs(value(random) - value(random)));
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    for (size_t k = 0; k < c.values.size(); ++k) {
      std::vector<float> values = c.values;
      std::vector<uint32_t> keys(values.size());
      const float found = KthSmallestNonNegative(values.data(), values.size(), k, keys.data());
      EXPECT_EQ(std::bit_cast<uint32_t>(found), std::bit_cast<uint32_t>(SelectedByComparison(c.values, k)))
          << c.name << " rank " << k;
      EXPECT_EQ(values, c.values) << c.name << ": the values are left as they were";
    }
  }
}

// With a NaN among the values the answer is the comparison selection's over
// the values in their order, whatever that makes of the NaN.
TEST(OrderStatistic, KthSmallestNonNegativeWithANaNSelectsAsTheComparisonDoes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> sets = {
      {nan}, {0.5f, nan, 0.25f}, {nan, 1.0f, 2.0f, 0.0f, 3.0f}, {4.0f, 3.0f, 2.0f, 1.0f, nan}};
  for (const std::vector<float>& set : sets) {
    for (size_t k = 0; k < set.size(); ++k) {
      std::vector<float> values = set;
      std::vector<uint32_t> keys(values.size());
      const float found = KthSmallestNonNegative(values.data(), values.size(), k, keys.data());
      EXPECT_EQ(std::bit_cast<uint32_t>(found), std::bit_cast<uint32_t>(SelectedByComparison(set, k)))
          << "set of " << set.size() << " rank " << k;
    }
  }
}
