// Geometry-library values the translators read: boxes, camera transforms,
// viewport queries, mesh bookkeeping and transforms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <ulvane/KvMesh.h>
#include <ulvane/KvViewport.h>
#include <ulvane/KvXform.h>
#include <ulvane/UlvaneMeshing.h>

#include "HostFixture.h"

namespace {
// Takes the lowest corner first, then the highest. The corners are used as given, not sorted.
KV_BoundingBox Box(double x0, double y0, double z0, double x1, double y1, double z1) { return {{x0, y0, z0}, {x1, y1, z1}}; }
// A box made without corners counts as invalid: it includes nothing, is included in nothing, and
// leaves the other box unchanged in a union.
const KV_BoundingBox kInvalid;
}  // namespace

TEST(KvBoundingBox, IncludesAndUnion) {
  const KV_BoundingBox a = Box(0, 0, 0, 2, 2, 2);
  // Proper inclusion asks only that the two boxes differ. An inner box that touches the outer
  // one's faces still passes, while a box within itself does not.
  const struct {
    const char* name;
    KV_BoundingBox outer, inner;
    bool includes, properlyIncludes;
  } includes[] = {
      {"inside touching", a, Box(1, 1, 1, 2, 2, 2), true, true},
      {"itself", a, a, true, false},
      {"sticking out", a, Box(1, 1, 1, 3, 2, 2), false, false},
      {"disjoint", a, Box(5, 5, 5, 6, 6, 6), false, false},
      {"invalid outer", kInvalid, a, false, false},
      {"invalid inner", a, kInvalid, false, false},
  };
  for (const auto& c : includes) {
    EXPECT_EQ(c.outer.Includes(c.inner), c.includes) << c.name;
    EXPECT_EQ(c.outer.Includes(c.inner, true), c.properlyIncludes) << c.name;
  }
  const struct {
    const char* name;
    KV_BoundingBox first, second, expected;
  } unions[] = {
      {"overlapping", a, Box(1, -1, 1, 3, 1, 3), Box(0, -1, 0, 3, 2, 3)},
      {"with invalid", a, kInvalid, a},
      {"invalid with box", kInvalid, a, a},
  };
  for (const auto& c : unions) {
    KV_BoundingBox box = c.first;
    box.Union(c.second);
    EXPECT_EQ(box.m_min, c.expected.m_min) << c.name;
    EXPECT_EQ(box.m_max, c.expected.m_max) << c.name;
  }
  // The distance is to the farthest corner: (1, 2, 2) from the origin gives sqrt(1 + 4 + 4) = 3.
  // The next box is a single point, with sqrt(0 + 4 + 4).
  EXPECT_DOUBLE_EQ(Box(-1, -2, -2, 1, 2, 2).MaximumDistanceTo({0, 0, 0}), 3.0);
  EXPECT_DOUBLE_EQ(Box(1, 2, 2, 1, 2, 2).MaximumDistanceTo({1, 0, 0}), std::sqrt(8.0));
  EXPECT_EQ(kInvalid.MaximumDistanceTo({0, 0, 0}), 0.0);
}

TEST(KvViewport, CameraToWorldInvertsTheWorldToCameraTransform) {
  KV_Viewport vp;
  // The direction is not of unit length and the up vector is not perpendicular to it, so the
  // viewport has to derive a proper frame before the transforms can invert each other.
  ASSERT_TRUE(vp.SetCameraFrame({1, 2, 3}, {3, -3, -3}, {0, 0, 1}));
  KV_Xform worldToCamera, cameraToWorld;
  ASSERT_TRUE(vp.GetXform(KV_world_cs, KV_camera_cs, worldToCamera));
  cameraToWorld.CameraToWorld(vp.CameraLocation(), vp.CameraX(), vp.CameraY(), vp.CameraZ());
  EXPECT_TRUE((cameraToWorld * worldToCamera).IsIdentity(1e-12));
  EXPECT_TRUE((worldToCamera * cameraToWorld).IsIdentity(1e-12));
  // The camera looks down its -z axis.
  const KV_3dPoint ahead = cameraToWorld * KV_3dPoint(0, 0, -2);
  // Two units along the camera's -z must match twice CameraDirection, which holds only because
  // that vector is returned with unit length although (3, -3, -3) was passed in.
  const KV_3dPoint expected = vp.CameraLocation() + vp.CameraDirection() * 2;
  EXPECT_NEAR(ahead.DistanceTo(expected), 0.0, 1e-12);
  KV_Xform built;
  built.WorldToCamera(vp.CameraLocation(), vp.CameraX(), vp.CameraY(), vp.CameraZ());
  EXPECT_EQ(built, worldToCamera);
}

TEST(KvViewport, FrustumProjectionAndTargetDistance) {
  KV_Viewport vp;
  // The order is left, right, bottom, top, near, far. The near and far distances set here are used
  // again by the last target distance below.
  ASSERT_TRUE(vp.SetFrustum(-2, 3, -1, 4, 0.5, 100));
  double l, r, b, t, n, f;
  vp.GetFrustum(&l, &r, &b, &t, &n, &f);
  EXPECT_EQ((std::vector<double>{vp.FrustumLeft(), vp.FrustumRight(), vp.FrustumBottom(), vp.FrustumTop(), vp.FrustumNear(),
                                 vp.FrustumFar()}),
            (std::vector<double>{l, r, b, t, n, f}));
  EXPECT_EQ(vp.Projection(), KV_perspective_view);
  vp.SetProjection(false);
  EXPECT_EQ(vp.Projection(), KV_parallel_view);

  ASSERT_TRUE(vp.SetCameraFrame({0, 0, 10}, {0, 0, -1}, {0, 1, 0}));
  // The distance is measured along the view direction, not straight to the target: (3, 0, -5) dot
  // (0, 0, -1) = 5, and the 3 to the side does not count.
  vp.SetTargetPoint({3, 0, 5});  // 5 ahead, off to the side
  EXPECT_DOUBLE_EQ(vp.TargetDistance(false), 5.0);
  vp.SetTargetPoint({0, 0, 12});  // behind the camera
  EXPECT_EQ(vp.TargetDistance(false), 0.0);
  // For a target behind the camera the argument true gives a fallback, the middle of the frustum's
  // depth: (0.5 + 100) / 2 = 50.25. With false the result is 0.
  EXPECT_DOUBLE_EQ(vp.TargetDistance(true), 50.25);
  EXPECT_EQ(vp.CameraZ(), KV_3dVector(0, 0, 1));
  EXPECT_EQ(vp.CameraY(), KV_3dVector(0, 1, 0));
}

TEST(KvMesh, TransformsKeepNormalsFiniteAndUnit) {
  const struct {
    const char* name;
    KV_Xform xform;
    // The last three transforms are singular, so a normal cannot be taken through their inverse.
    // The expected (0, 0, 1) is the normal from before the transform.
    KV_3dVector topNormal;  // the normal of a vertex on the cube's top, seen from +z
  } cases[] = {
      {"rotation", KV_Xform::Rotation(0.7, {1, 0, 0}, {0, 0, 0}), {0, -std::sin(0.7), std::cos(0.7)}},
      {"mirror in z", KV_Xform::Scale(1, 1, -1), {0, 0, -1}},
      {"flattened to z = 0", KV_Xform::Scale(1, 1, 0), {0, 0, 1}},
      {"squashed to a line", KV_Xform::Scale(0, 0, 2), {0, 0, 1}},
      {"everything to a point", KV_Xform(0.0), {0, 0, 1}},
  };
  for (const auto& c : cases) {
    KV_Mesh cube = CubeMesh(0, 0, 0, 1);
    // Vertex 4 (0, 0, 1) gets a face-based normal; give the top an exact one.
    ASSERT_TRUE(cube.ComputeVertexNormals());
    cube.m_N[4] = {0, 0, 1};
    ASSERT_TRUE(cube.Transform(c.xform)) << c.name;
    // The normals are stored in single precision, which is why the length is checked only to 1e-6.
    for (const KV_3fVector& n : cube.m_N) {
      ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << c.name;
      EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-6) << c.name;
    }
    EXPECT_NEAR(cube.m_N[4].x, c.topNormal.x, 1e-6) << c.name;
    EXPECT_NEAR(cube.m_N[4].y, c.topNormal.y, 1e-6) << c.name;
    EXPECT_NEAR(cube.m_N[4].z, c.topNormal.z, 1e-6) << c.name;
  }
}

TEST(KvMesh, BookkeepingOfCountsPrecisionCrcAndStrings) {
  KV_Mesh mesh = CubeMesh(0, 0, 0, 1);
  ASSERT_TRUE(mesh.ComputeFaceNormals());
  EXPECT_EQ(mesh.m_FN[1].z, 1.0f);  // face 1 is the top, wound counter-clockwise from above
  EXPECT_EQ(mesh.m_FN[0].z, -1.0f);
  // Setting the face at index FaceCount() appends it, so the mesh now mixes 6 quads with one
  // triangle.
  ASSERT_TRUE(mesh.SetTriangle(mesh.FaceCount(), 0, 1, 2));
  EXPECT_EQ(mesh.QuadCount(), 6);
  // A quad counts as two triangles: 6 * 2 + 1 = 13.
  EXPECT_EQ(mesh.TriangleCount(), 13);

  // Vertices set through SetVertex keep their double-precision value.
  ASSERT_TRUE(mesh.HasDoublePrecisionVertices());
  ASSERT_EQ(mesh.SetVertex(0, {0.1, 0.2, 0.3}), 0);
  EXPECT_EQ(mesh.Vertex(0), KV_3dPoint(0.1, 0.2, 0.3));
  // With the double-precision list gone, Vertex falls back to the single-precision one, and 0.1
  // comes back as the nearest float.
  mesh.m_dV.Empty();
  EXPECT_EQ(mesh.Vertex(0).x, static_cast<double>(0.1f));

  const uint32_t crc = mesh.DataCRC(7);
  EXPECT_EQ(mesh.DataCRC(7), crc);
  // The doubles are gone, so m_V is the mesh's only vertex data here, and a change to one
  // coordinate has to show in the checksum.
  mesh.m_V[3].z += 0.5f;
  EXPECT_NE(mesh.DataCRC(7), crc);

  // User strings can be set through a const mesh, so code that is only handed a mesh to read can
  // still tag it.
  const KV_Mesh& drawn = mesh;
  EXPECT_TRUE(drawn.SetUserString(L"drawn-by", L"pipeline"));
  KV_wString value;
  ASSERT_TRUE(mesh.GetUserString(L"drawn-by", value));
  EXPECT_EQ(value, KV_wString(L"pipeline"));

  mesh.m_parent_object_id = KV_CreateUuid();
  mesh.Reserve(100, 100);
  // Destroy drops the geometry and the user strings but keeps the parent object's id, so a mesh
  // emptied for reuse still tells which object it belongs to.
  mesh.Destroy();
  EXPECT_EQ(mesh.VertexCount() + mesh.FaceCount() + mesh.m_N.Count() + mesh.m_FN.Count(), 0);
  EXPECT_FALSE(mesh.GetUserString(L"drawn-by", value));
  EXPECT_FALSE(KV_UuidIsNil(mesh.m_parent_object_id));
}

namespace {
// Whether every corner of the face has the face's own unit normal.
bool CornersHaveTheFaceNormal(const KV_Mesh& mesh, int face) {
  // The area vector is perpendicular to the face. For a face without area it cannot be made a unit
  // vector, and the answer is then false.
  KV_3dVector n = mesh.FaceAreaVector(face);
  if (!n.Unitize()) return false;
  for (int k = 0; k < 4; ++k) {
    const KV_3fVector& c = mesh.m_N[mesh.m_F[face].vi[k]];
    if (std::fabs(c.x - n.x) > 1e-6 || std::fabs(c.y - n.y) > 1e-6 || std::fabs(c.z - n.z) > 1e-6) return false;
  }
  return true;
}
}  // namespace

TEST(UlvaneMeshing, CreasesGiveABoxAVertexAFaceAndLeaveASphereSmooth) {
  KV_Mesh box = CubeMesh(0, 0, 0, 2);
  // Each corner gets a different first coordinate, its own index, so a copy that took its
  // coordinate from the wrong corner would be noticed.
  for (int i = 0; i < 8; ++i) box.m_T.Append(KV_2fPoint{float(i), 0.5f});
  ASSERT_TRUE(UlvaneMeshNormalsWithCreases(box));
  ASSERT_TRUE(box.IsValid());
  EXPECT_EQ(box.VertexCount(), 24);
  EXPECT_EQ(box.FaceCount(), 6);
  for (int f = 0; f < 6; ++f) EXPECT_TRUE(CornersHaveTheFaceNormal(box, f)) << "face " << f;
  // Copies keep their corner's place and texture coordinates.
  for (int v = 8; v < 24; ++v) {
    // The 8 original vertices stay in front and the 16 copies follow. A copy is traced back by its
    // position, which is unique among the cube's corners.
    bool found = false;
    for (int c = 0; c < 8; ++c)
      if (box.Vertex(v) == box.Vertex(c)) {
        found = true;
        EXPECT_EQ(box.m_T[v].x, box.m_T[c].x) << v;
      }
    EXPECT_TRUE(found) << v;
  }
  // Normals the mesh has already are kept.
  EXPECT_FALSE(UlvaneMeshNormalsWithCreases(box));
  EXPECT_EQ(box.VertexCount(), 24);

  // A sphere of 24 segments (15 degrees apart) keeps its vertices, with
  // normals close to the radial direction.
  std::unique_ptr<KV_Mesh> sphere(UlvaneMeshSphere(KV_3dPoint(1, 2, 3), 2.0, 24));
  ASSERT_NE(sphere, nullptr);
  // A full copy, made before the normals are cleared, keeps the sphere's own normals as the
  // reference. They have to be cleared because a mesh that has normals is left alone.
  const KV_Mesh exact = *sphere;
  sphere->m_N.Destroy();
  ASSERT_TRUE(UlvaneMeshNormalsWithCreases(*sphere));
  ASSERT_EQ(sphere->VertexCount(), exact.VertexCount());
  for (int v = 0; v < exact.VertexCount(); ++v) {
    const KV_3fVector &n = sphere->m_N[v], &e = exact.m_N[v];
    // The poles' copies and the seam only see a few faces.
    const bool pole = std::fabs(e.z) > 0.999f;
    // Both normals have unit length, so their dot product is the cosine of the angle between them:
    // it must be above cos 10 degrees, about 0.985.
    if (!pole) { EXPECT_GT(n.x * e.x + n.y * e.y + n.z * e.z, std::cos(10.0 * 3.14159265 / 180.0)) << "vertex " << v; }
  }

  // Below the crease angle a box stays smooth: one vertex a corner.
  KV_Mesh pillow = CubeMesh(0, 0, 0, 1);
  // The faces of a cube meet at 90 degrees, which is below the 95 passed here, so no edge counts
  // as a crease and the corners stay shared.
  ASSERT_TRUE(UlvaneMeshNormalsWithCreases(pillow, 95.0));
  EXPECT_EQ(pillow.VertexCount(), 8);
}

TEST(UlvaneMeshing, AMeshWithoutCoordinatesGetsTheWorldBoxProjectionOfEachFace) {
  KV_Mesh box = CubeMesh(1, 2, 3, 2);
  EXPECT_FALSE(UlvaneMeshDefaultTextureCoordinates(box)) << "a mesh without normals";
  // Normals have to come first: the projection picks its plane by them, and splitting the corners
  // gives each face vertices of its own to carry its coordinates.
  ASSERT_TRUE(UlvaneMeshNormalsWithCreases(box));
  ASSERT_TRUE(UlvaneMeshDefaultTextureCoordinates(box));
  ASSERT_EQ(box.m_T.Count(), box.VertexCount());
  for (int v = 0; v < box.VertexCount(); ++v) {
    const KV_3fVector& n = box.m_N[v];
    // The axis the face looks along is left out. A vertex at (1, 2, 3) gets (2, 3) on an x face,
    // (1, 3) on a y face and (1, 2) on a z face.
    const KV_3dPoint p = box.Vertex(v);
    // The two world coordinates across the face, in model units.
    const double u = std::fabs(n.x) > 0.5 ? p.y : p.x, w = std::fabs(n.z) > 0.5 ? p.y : p.z;
    EXPECT_FLOAT_EQ(box.m_T[v].x, float(u)) << "vertex " << v;
    EXPECT_FLOAT_EQ(box.m_T[v].y, float(w)) << "vertex " << v;
  }
  // Coordinates the mesh has are kept.
  box.m_T[0] = {7, 7};
  // The call gives false and changes nothing, so the 7 set by hand, which the projection would not
  // give this box, is still there.
  EXPECT_FALSE(UlvaneMeshDefaultTextureCoordinates(box));
  EXPECT_EQ(box.m_T[0].x, 7.0f);
}
