/*
 * Fixes the numeric and text behaviour of the float and integer vector types: memory layout,
 * length and normalizing, component picking, products, clamping, arithmetic and streaming. Most
 * tests walk a table of inputs and expected results, with SCOPED_TRACE naming the vector that
 * failed. The edge cases matter most here: zero, underflowing and NaN vectors normalize to zero,
 * and equal magnitudes resolve to the later index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

#include <Orvex/Vector.h>

using namespace Orvex;

// Arrays of vectors are handed to the ray-tracing API as plain number arrays.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
static_assert(sizeof(Vector2i) == 8 && sizeof(Vector3i) == 12 && sizeof(Vector4i) == 16);
// Trivially copyable means a vector may be copied byte by byte, as with memcpy.
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_standard_layout_v<Vector4f>);

TEST(Vector, LengthAndNormalize) {
  struct Case {
    Vector3f v;
    float length;
    Vector3f unit;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0.0f, {0, 0, 0}},
      {{3, 4, 0}, 5.0f, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, 2.0f, {0, 0, -1}},
      {{1e-30f, 0, 0}, 0.0f, {0, 0, 0}},  // the square underflows to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.v);
    EXPECT_FLOAT_EQ(Length(c.v), c.length);
    Vector3f n = c.v;
    n.Normalize();
    // 0.6 and 0.8 have no exact float form, so the components are compared with a tolerance.
    EXPECT_NEAR(n.x, c.unit.x, 1e-6f);
    EXPECT_NEAR(n.y, c.unit.y, 1e-6f);
    EXPECT_NEAR(n.z, c.unit.z, 1e-6f);
    // The in-place and the copying variant must agree exactly, not just within the tolerance.
    EXPECT_EQ(Normalized(c.v), n);
  }
  EXPECT_FLOAT_EQ(Vector2f(-3, 4).Length(), 5.0f);
  EXPECT_FLOAT_EQ(LengthSquared(Vector2f(-3, 4)), 25.0f);
  EXPECT_EQ(Normalized(Vector2f(0, 0)), Vector2f(0, 0));
  // A vector with a NaN component has no direction either.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The valid components are cleared too: the 1 in y does not survive next to a NaN in x.
  EXPECT_EQ(Normalized(Vector3f(nan, 1, 0)), Vector3f(0, 0, 0));
  EXPECT_EQ(Normalized(Vector2f(2, nan)), Vector2f(0, 0));
  EXPECT_EQ(Normalized(Vector2f(0, -7)), Vector2f(0, -1));
}

TEST(Vector, ComponentPickersGiveTiesToTheLaterIndex) {
  struct Case2 {
    Vector2f v;
    int max, min;
  };
  // Components are picked by magnitude, not by signed value. For (1,-1) both magnitudes are 1, so
  // the tie gives index 1 for max and min alike; for (-1,2) the larger magnitude is at 1 and the
  // smaller at 0.
  const Case2 cases2[] = {{{1, -1}, 1, 1}, {{2, 1}, 0, 1}, {{-1, 2}, 1, 0}, {{0, 0}, 1, 1}};
  for (const Case2& c : cases2) {
    SCOPED_TRACE(::testing::Message() << c.v);
    EXPECT_EQ(c.v.MaxComponent(), c.max);
    EXPECT_EQ(c.v.MinComponent(), c.min);
    EXPECT_EQ(c.v.MaxAbsValue(), std::fabs(c.v[c.max]));
    EXPECT_EQ(c.v.MinAbsValue(), std::fabs(c.v[c.min]));
  }
  struct Case3 {
    Vector3f v;
    int max, min;
  };
  // The ties cover each pair of positions. In (3,-3,1) indices 0 and 1 tie for the maximum and 1
  // wins; in (4,1,4) the tie skips the middle and 2 wins; in (-1,-1,3) the minimum ties and 1
  // wins.
  const Case3 cases3[] = {
      {{2, 2, 2}, 2, 2},   {{3, -3, 1}, 1, 2}, {{1, 5, -5}, 2, 0}, {{-1, -1, 3}, 2, 1},
      {{1, 2, 0.5f}, 1, 2}, {{-9, 2, 4}, 0, 1}, {{0, 7, 7}, 2, 0},  {{4, 1, 4}, 2, 1},
  };
  for (const Case3& c : cases3) {
    SCOPED_TRACE(::testing::Message() << c.v);
    EXPECT_EQ(c.v.MaxComponent(), c.max);
    EXPECT_EQ(c.v.MinComponent(), c.min);
    EXPECT_EQ(c.v.MaxAbsValue(), std::fabs(c.v[c.max]));
    EXPECT_EQ(c.v.MinAbsValue(), std::fabs(c.v[c.min]));
  }
}

TEST(Vector, ProductsAndAverage) {
  const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  EXPECT_EQ(x.CrossProd(y), z);
  EXPECT_EQ(y.CrossProd(z), x);
  // Swapping the operands flips the sign: y cross z is x, so z cross y is -x.
  EXPECT_EQ(CrossProd(z, y), -x);
  // Worked out: 2*6-3*5 = -3, 3*4-1*6 = 6 and 1*5-2*4 = -3.
  EXPECT_EQ(Vector3f(1, 2, 3).CrossProd(Vector3f(4, 5, 6)), Vector3f(-3, 6, -3));
  // 1*4 + 2*(-5) + 3*6 = 12.
  EXPECT_FLOAT_EQ(DotProd(Vector3f(1, 2, 3), Vector3f(4, -5, 6)), 12.0f);
  EXPECT_FLOAT_EQ(Vector2f(1, 2).DotProd(Vector2f(3, -4)), -5.0f);
  // The factor is 0.33333, so the average of three ones stays below one.
  EXPECT_LT(Vector3f(1, 1, 1).Average(), 1.0f);
  EXPECT_NEAR(Vector3f(1, 1, 1).Average(), 0.99999f, 1e-7f);
}

TEST(Vector, ClampAndClampNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Vector3f v(nan, -2, 5);
  v.ClampNaN();
  // NaN compares unequal to everything, itself included, so this holds only if ClampNaN really
  // replaced it with 0.
  EXPECT_EQ(v, Vector3f(0, -2, 5));
  v.Clamp(-1, 1);
  EXPECT_EQ(v, Vector3f(0, -1, 1));
  // With lo above hi the second step wins: every component becomes hi.
  Vector2f w(-5, 5);
  // The -5 is first raised to 2 and then cut to 1; the 5 is cut straight to 1.
  w.Clamp(2, 1);
  EXPECT_EQ(w, Vector2f(1, 1));
}

TEST(Vector, ArithmeticAndSetters) {
  EXPECT_EQ(Vector3f(1, 2, 3) + Vector3f(1, 1, 1) * 2.0f, Vector3f(3, 4, 5));
  EXPECT_EQ(Vector4f(Vector3f(2, 4, 6), 8) / 2.0f, Vector4f(1, 2, 3, 4));
  // Vector times vector works component by component and is not a dot product.
  EXPECT_EQ(Vector3f(1, 2, 3) * Vector3f(2, 3, 4), Vector3f(2, 6, 12));
  EXPECT_EQ(Vector3i(1, 2, 3) - Vector3i(3, 2, 1), Vector3i(-2, 0, 2));
  // Building from a longer vector keeps x and y and drops z.
  Vector2f v(Vector3f(7, 8, 9));
  EXPECT_EQ(v, Vector2f(7, 8));
  // The arguments are doubles, and the result must equal the float constants, so each value is
  // narrowed to float.
  v.Set(0.1, 0.2);
  EXPECT_EQ(v, Vector2f(0.1f, 0.2f));
  v.Set(3, 4);
  EXPECT_EQ(v, Vector2f(3, 4));
  v.Origin();
  EXPECT_EQ(v, Vector2f());
}

TEST(Vector, TextForms) {
  struct Case {
    std::string text, expected;
  };
  auto text = [](const auto& v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  const Case cases[] = {
      {text(Vector3f(1, 2.5f, -3)), "(1,2.5,-3)"},
      {text(Vector2f(0.125f, 1e7f)), "(0.125,1e+07)"},
      {text(Vector4f(0, -0.5f, 3, 1)), "(0,-0.5,3,1)"},
      {text(Vector4i(1, 2, 3, 4)), "(1,2,3,4)"},
      {text(Vector2i(-1, 0)), "(-1,0)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  // Onto a string stream the string stream itself comes back.
  std::stringstream stream;
  EXPECT_EQ((stream << Vector3f(1, 2.5f, -3)).str(), "(1,2.5,-3)");
}
