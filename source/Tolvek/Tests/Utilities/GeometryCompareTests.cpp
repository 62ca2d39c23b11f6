#include <gtest/gtest.h>

#include <cmath>

#include "Utilities/QFTGeometryCompare.h"

namespace {

struct Vec {
  double x, y, z;
};

struct Xform {
  double m[4][4];
  const double* operator[](int row) const { return m[row]; }
};

constexpr double kPi = 3.14159265358979323846;

TEST(QFTGeometryCompare, FuzzyVectorsAndTransforms) {
  EXPECT_TRUE(QFTIsFuzzyEqual(Vec{1, 2, 3}, Vec{1, 2, 3 + 1e-11}));
  EXPECT_FALSE(QFTIsFuzzyEqual(Vec{1, 2, 3}, Vec{1, 2, 3 + 1e-9}));
  Xform a{};
  for (int i = 0; i < 4; ++i) a.m[i][i] = 1.0;
  Xform b = a;
  b.m[2][3] += 1e-11;
  EXPECT_TRUE(QFTIsFuzzyEqual(a, b));
  b.m[2][3] += 1e-9;
  EXPECT_FALSE(QFTIsFuzzyEqual(a, b));
}

TEST(QFTGeometryCompare, AngleBetweenVectors) {
  struct Case {
    Vec a, b, axis;
    double angle;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kPi / 2},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, -2}, 3 * kPi / 2},
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, kPi},
      {{1, 2, 3}, {1, 2, 3}, {0, 0, 1}, 0.0},
      {{2, 0, 0}, {3, 0, 0}, {0, 0, 1}, 0.0},
  };
  for (Case& c : cases) EXPECT_NEAR(QFTAngleBetweenVectors(c.a, c.b, c.axis), c.angle, 1e-12);
  Vec axis{0, 0, 5};
  QFTAngleBetweenVectors(Vec{1, 0, 0}, Vec{0, 1, 0}, axis);
  EXPECT_DOUBLE_EQ(axis.z, 1.0);  // made unit length
}

}  // namespace
