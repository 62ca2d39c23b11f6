// Host geometry to the SDK's floats and back, fuzzy points and the camera
// frame of a view direction.

#include <gtest/gtest.h>

#include <ulvane/KvXform.h>

#include "Base/TolvekGeometryConversions.h"

namespace {

// The float matrix holds the transform column by column: element [r][c] goes to m[4 * c + r]. The
// translation's y, xform[1][3] = -3.25, therefore lands in m[4 * 3 + 1] = m[13].
TEST(TolvekXformToMatrix44f, TransposesAndRoundTrips) {
  KV_Xform xform = KV_Xform::Rotation(0.5, KV_3dVector(0, 0, 1), KV_3dPoint(0, 0, 0));
  xform[0][3] = 12.5, xform[1][3] = -3.25, xform[2][3] = 1024.0;
  Orvex::Matrix44f matrix;
  TolvekXformToMatrix44f(xform, matrix);
  EXPECT_EQ(matrix.m[12], 12.5f);
  EXPECT_EQ(matrix.m[13], -3.25f);
  EXPECT_EQ(matrix.m[14], 1024.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(matrix.m[4 * c + r], static_cast<float>(xform[r][c])) << r << c;

  KV_Xform back;
  TolvekMatrix44fToXform(matrix, back);
  // The way back starts from floats, so the expected value is narrowed to float first; the
  // rotation's sine and cosine do not keep all their digits.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(back[r][c], static_cast<double>(static_cast<float>(xform[r][c]))) << r << c;
}

// All the coordinates are exact in binary, so both directions can be compared without a tolerance.
TEST(TolvekPointToVector3f, PointsAndVectorsBothWays) {
  Orvex::Vector3f f;
  TolvekPointToVector3f(KV_3dPoint(1.5, -2.0, 3.25), f);
  EXPECT_EQ(f.x, 1.5f);
  EXPECT_EQ(f.y, -2.0f);
  EXPECT_EQ(f.z, 3.25f);
  KV_3dVector v;
  TolvekVector3fToPoint(f, v);
  EXPECT_EQ(v, KV_3dVector(1.5, -2.0, 3.25));
  KV_3dPoint p;
  TolvekPointToVector3f(KV_3dVector(-0.5, 0.25, 8.0), f);
  TolvekVector3fToPoint(f, p);
  EXPECT_EQ(p, KV_3dPoint(-0.5, 0.25, 8.0));
}

// The rows fit a tolerance of 10^-digits: a difference of 0.001 passes at 2 digits (0.01), while
// 0.002 fails at 3 (0.001). With -1 digits a built-in tolerance applies, which the last two rows
// place between 1e-11 and 1e-9.
TEST(TolvekPointsFuzzyEqual, EachCoordinateWithinTheDigits) {
  const struct {
    KV_3dPoint b;
    int digits;
    bool equal;
  } cases[] = {
      {{1, 2, 3}, 10, true},         {{1, 2, 3.001}, 2, true},     {{1, 2, 3.002}, 3, false},
      {{1.1, 2, 3}, 2, false},       {{1, 2 + 1e-11, 3}, -1, true}, {{1, 2 + 1e-9, 3}, -1, false},
  };
  const KV_3dPoint a(1, 2, 3);
  for (const auto& c : cases) {
    EXPECT_EQ(TolvekPointsFuzzyEqual(a, c.b, c.digits), c.equal) << c.b.x << " " << c.b.y << " " << c.b.z << " " << c.digits;
    const KV_3dVector va(a.x, a.y, a.z), vb(c.b.x, c.b.y, c.b.z);
    EXPECT_EQ(TolvekVectorsFuzzyEqual(va, vb, c.digits), c.equal);
  }
}

// Z is the unit vector against the view direction, X is up x Z, and Y completes the frame. For (3,
// 0, 0), Z is (-1, 0, 0) and X is (0, 0, 1) x Z = (0, -1, 0).
TEST(TolvekCameraToWorldXform, AxesFromTheDirection) {
  const struct {
    KV_3dVector direction, x, y, z;
  } cases[] = {
      // Looking straight down: X from the fallback (0, 1, 0) x Z.
      {{0, 0, -5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 2}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      // Looking along +x: the camera's up is the world's Z.
      {{3, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  const KV_3dPoint location(4, 5, 6);
  for (const auto& c : cases) {
    KV_3dVector direction = c.direction;
    KV_Xform xform;
    TolvekCameraToWorldXform(xform, location, direction);
    EXPECT_EQ(direction, c.z);  // the caller's vector becomes the Z axis
    const KV_3dVector axes[3] = {c.x, c.y, c.z};
    for (int a = 0; a < 3; ++a) {
      // The comparisons give 1 for the axis under test and 0 for the others. A vector is mapped
      // without the translation, so the camera's location does not enter here.
      const KV_3dVector mapped = xform * KV_3dVector(a == 0, a == 1, a == 2);
      EXPECT_NEAR(mapped.x, axes[a].x, 1e-15) << a;
      EXPECT_NEAR(mapped.y, axes[a].y, 1e-15) << a;
      EXPECT_NEAR(mapped.z, axes[a].z, 1e-15) << a;
    }
    EXPECT_EQ(xform * KV_3dPoint(0, 0, 0), location);
  }
}

}  // namespace
