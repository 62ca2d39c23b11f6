/*
 * Pins the tolerance of the geometry comparisons, where a difference of 1e-11 passes and one of
 * 1e-9 does not, for vectors, points and transforms. It also checks that angles are measured about
 * a given axis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

#include "Utilities/QFTGeometryCompare.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(QFTGeometryCompare, FuzzyHostVectorsPointsAndTransforms) {
  EXPECT_TRUE(QFTIsFuzzyEqual(KV_3dVector(1, 2, 3), KV_3dVector(1, 2, 3 + 1e-11)));
  EXPECT_FALSE(QFTIsFuzzyEqual(KV_3dVector(1, 2, 3), KV_3dVector(1, 2, 3 + 1e-9)));
  EXPECT_TRUE(QFTIsFuzzyEqual(KV_3dPoint(-4, 0, 1e-12), KV_3dPoint(-4, 0, 0)));
  EXPECT_FALSE(QFTIsFuzzyEqual(KV_3dPoint(-4, 0, 0), KV_3dPoint(-4 - 1e-9, 0, 0)));

  const KV_Xform a = KV_Xform::Translation(KV_3dVector(1, 2, 3));
  KV_Xform b = a;
  b[2][3] += 1e-11;
  EXPECT_TRUE(QFTIsFuzzyEqual(a, b));
  EXPECT_FALSE(a == b);  // the host's own comparison is exact
  b[2][3] += 1e-9;
  EXPECT_FALSE(QFTIsFuzzyEqual(a, b));
  b = a;
  b[3][0] = 1e-9;  // the last row counts too
  EXPECT_FALSE(QFTIsFuzzyEqual(a, b));
}

// The axis sets the direction of turning: from x to y is a quarter turn about +z but three
// quarters about -z.
TEST(QFTGeometryCompare, AngleBetweenVectors) {
  struct Case {
    KV_3dVector a, b, axis;
    double angle;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kPi / 2},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, -2}, 3 * kPi / 2},
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, kPi},
      {{1, 2, 3}, {1, 2, 3}, {0, 0, 1}, 0.0},
      {{2, 0, 0}, {3, 0, 0}, {0, 0, 1}, 0.0},
  };
  // The cases are not const because the function writes the unit-length axis back into its
  // argument.
  for (Case& c : cases) EXPECT_NEAR(QFTAngleBetweenVectors(c.a, c.b, c.axis), c.angle, 1e-12);
  KV_3dVector axis(0, 0, 5);
  QFTAngleBetweenVectors(KV_3dVector(1, 0, 0), KV_3dVector(0, 1, 0), axis);
  EXPECT_DOUBLE_EQ(axis.z, 1.0);  // made unit length
}

}  // namespace
