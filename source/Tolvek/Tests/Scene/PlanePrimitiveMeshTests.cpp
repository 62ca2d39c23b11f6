// The older renderer's plane primitives as meshes: a finite plane is the
// unit square placed by its instance; an infinite plane is a square on the
// instance's plane whose size and divisions follow the scene's larger
// horizontal extent.

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Scene/TolvekPlanePrimitiveMesh.h"

namespace {

KV_BoundingBox Scene(double dx, double dy) { return {KV_3dPoint(-dx / 2, -dy / 2, 0), KV_3dPoint(dx / 2, dy / 2, 10)}; }

TEST(PlanePrimitiveMesh, AnInfinitePlaneReachesFiftyTimesTheLargerHorizontalExtent) {
  struct Case {
    double dx, dy;
    double half;
    int divisions;
  };
  const Case cases[] = {
      {300, 100, 15000, 4},     // 2 + 300 / 150
      {100, 300, 15000, 4},     // the larger extent is Y
      {7200, 10, 360000, 50},   // 2 + 48: the most divisions
      {9000, 10, 450000, 50},   // stays at the most
      {7199, 10, 359950, 49},   // truncated
      {100, 100, 5000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << " x " << c.dy);
    std::unique_ptr<KV_Mesh> mesh = TolvekMakePlanePrimitiveMesh(KV_Xform::Identity(), true, Scene(c.dx, c.dy));
    ASSERT_NE(mesh, nullptr);
    const KV_BoundingBox box = mesh->BoundingBox();
    EXPECT_NEAR(box.m_min.x, -c.half, 1e-6 * c.half);
    EXPECT_NEAR(box.m_max.x, c.half, 1e-6 * c.half);
    EXPECT_NEAR(box.m_min.y, -c.half, 1e-6 * c.half);
    EXPECT_NEAR(box.m_max.y, c.half, 1e-6 * c.half);
    EXPECT_EQ(mesh->FaceCount(), c.divisions * c.divisions);
    EXPECT_EQ(TolvekInfinitePlaneDivisions(std::max(c.dx, c.dy)), c.divisions);
  }
}

TEST(PlanePrimitiveMesh, AnInfinitePlaneLiesOnTheInstancePlaneUntransformed) {
  // Raised by 5, turned a quarter about Z and scaled by 3: the square keeps
  // its size from the scene and lies at height 5.
  KV_Xform xform = KV_Xform::Translation(KV_3dVector(0, 0, 5));
  KV_Xform turn = KV_Xform::Identity();
  turn.m_xform[0][0] = 0, turn.m_xform[0][1] = -3, turn.m_xform[1][0] = 3, turn.m_xform[1][1] = 0, turn.m_xform[2][2] = 3;
  xform = xform * turn;
  std::unique_ptr<KV_Mesh> mesh = TolvekMakePlanePrimitiveMesh(xform, true, Scene(300, 0));
  ASSERT_NE(mesh, nullptr);
  const KV_BoundingBox box = mesh->BoundingBox();
  EXPECT_NEAR(box.m_min.z, 5, 1e-9);
  EXPECT_NEAR(box.m_max.z, 5, 1e-9);
  EXPECT_NEAR(box.m_max.x - box.m_min.x, 30000, 1e-6);
}

TEST(PlanePrimitiveMesh, AFinitePlaneIsTheUnitSquarePlacedByItsInstanceWithPlanarCoordinates) {
  KV_Xform xform = KV_Xform::Identity();
  xform.m_xform[0][0] = 4, xform.m_xform[1][1] = 2, xform.m_xform[0][3] = 10, xform.m_xform[2][3] = 1;
  // The scene's size does not matter to a finite plane.
  for (double extent : {10.0, 100000.0}) {
    std::unique_ptr<KV_Mesh> mesh = TolvekMakePlanePrimitiveMesh(xform, false, Scene(extent, extent));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->FaceCount(), 4);
    const KV_BoundingBox box = mesh->BoundingBox();
    EXPECT_NEAR(box.m_min.x, 8, 1e-9);
    EXPECT_NEAR(box.m_max.x, 12, 1e-9);
    EXPECT_NEAR(box.m_min.y, -1, 1e-9);
    EXPECT_NEAR(box.m_max.y, 1, 1e-9);
    EXPECT_NEAR(box.m_min.z, 1, 1e-9);
    ASSERT_TRUE(mesh->HasTextureCoordinates());
    // The square runs from 0 to 1 each way in its own space: a vertex's
    // coordinates follow its place across the square.
    for (int i = 0; i < mesh->VertexCount(); ++i) {
      const KV_3dPoint p = mesh->Vertex(i);
      EXPECT_NEAR(mesh->m_T[i].x, (p.x - 8) / 4, 1e-6) << i;
      EXPECT_NEAR(mesh->m_T[i].y, (p.y + 1) / 2, 1e-6) << i;
    }
  }
}

}  // namespace
