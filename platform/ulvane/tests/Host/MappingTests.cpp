// Texture mappings, the coordinates they give meshes, and the plane mesher.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <ulvane/KvMesh.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/UlvaneMeshing.h>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Makes a new id on each call, so two mappings built here do not share cached coordinates on a
// mesh. The plane and the m_uvw transform keep their defaults.
KV_TextureMapping Mapping(KV_TextureMapping::Type type, KV_Interval x, KV_Interval y, KV_Interval z) {
  KV_TextureMapping m;
  m.m_mapping_id = KV_CreateUuid();
  m.m_type = type;
  m.m_x_interval = x, m.m_y_interval = y, m.m_z_interval = z;
  return m;
}

// The ground plane's mapping: the XY plane turned by -rotation and moved by
// -offset, planar over the texture size.
KV_TextureMapping GroundMapping(double rotationDegrees, double offsetX, double offsetY, double sizeX, double sizeY) {
  KV_TextureMapping m = Mapping(KV_TextureMapping::planar_mapping, {0, sizeX}, {0, sizeY}, {-1, 1});
  // The rotation must come before the move: the other way round, the offset itself would be turned
  // about the origin.
  m.m_plane.Transform(KV_Xform::Rotation(-rotationDegrees * kPi / 180, {0, 0, 1}, {0, 0, 0}));
  m.m_plane.Transform(KV_Xform::Translation({-offsetX, -offsetY, 0}));
  return m;
}
}  // namespace

// One known point and the coordinates it must get. The name becomes part of the test's name, so it
// has to be unique and made of letters and digits.
struct EvaluationCase {
  std::string name;
  KV_TextureMapping mapping;
  KV_3dPoint point;
  KV_3dPoint uvw;
};

class MappingEvaluation : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(MappingEvaluation, GivesTheKnownCoordinates) {
  const EvaluationCase& c = GetParam();
  KV_3dPoint uvw;
  ASSERT_TRUE(c.mapping.Evaluate(c.point, {0, 0, 1}, uvw));
  EXPECT_NEAR(uvw.x, c.uvw.x, 1e-12);
  EXPECT_NEAR(uvw.y, c.uvw.y, 1e-12);
  EXPECT_NEAR(uvw.z, c.uvw.z, 1e-12);
}

namespace {
// Each axis maps its interval to 0..1: (1, 1, 0) gives 1/2, 1/4 and (0 + 1) / 2, that is (0.5,
// 0.25, 0.5).
KV_TextureMapping Planar() { return Mapping(KV_TextureMapping::planar_mapping, {0, 2}, {0, 4}, {-1, 1}); }
// The coordinates are the longitude as a share of a full turn, the latitude from 0 at the south
// pole to 1 at the north, and the distance from the centre. The point (1, 0, -1) lies 45 degrees
// south: (90 - 45) / 180 = 0.25, at distance sqrt(2).
KV_TextureMapping Spherical() { return Mapping(KV_TextureMapping::spherical_mapping, {0, 1}, {0, 1}, {0, 1}); }
KV_TextureMapping ScaledPlanar() {
  KV_TextureMapping m = Planar();
  // This transform acts on the result, after the intervals: (0.5, 0.25, 0.5) becomes (1, 0.5,
  // 0.5).
  m.m_uvw = KV_Xform::Scale(2, 2, 1);
  return m;
}
}  // namespace

// Points outside the intervals are not clamped, so a texture can repeat: x = -2 over [0, 2] gives
// -1. In the ground case the turned plane has its x axis along (0, -1, 0), its y axis along (1, 0,
// 0) and its origin at (-1, 0, 0). The point (0, -2, 0) is then 2 along x and 1 along y, and 2/4
// and 1/2 both give 0.5.
INSTANTIATE_TEST_SUITE_P(
    Points, MappingEvaluation,
    ::testing::Values(EvaluationCase{"PlanarInside", Planar(), {1, 1, 0}, {0.5, 0.25, 0.5}},
                      EvaluationCase{"PlanarFarCorner", Planar(), {2, 4, 1}, {1, 1, 1}},
                      EvaluationCase{"PlanarOutsideRepeats", Planar(), {-2, 8, 0}, {-1, 2, 0.5}},
                      EvaluationCase{"PlanarTransformed", ScaledPlanar(), {1, 1, 0}, {1, 0.5, 0.5}},
                      EvaluationCase{"GroundTurnedAndMoved", GroundMapping(90, 1, 0, 4, 2), {0, -2, 0}, {0.5, 0.5, 0.5}},
                      EvaluationCase{"SphereEquatorQuarter", Spherical(), {0, 1, 0}, {0.25, 0.5, 1}},
                      EvaluationCase{"SphereEquatorHalf", Spherical(), {-3, 0, 0}, {0.5, 0.5, 3}},
                      EvaluationCase{"SphereNorthPole", Spherical(), {0, 0, 2}, {0, 1, 2}},
                      EvaluationCase{"SphereSouthOfEquator", Spherical(), {1, 0, -1}, {0, 0.25, std::sqrt(2.0)}}),
    [](const ::testing::TestParamInfo<EvaluationCase>& info) { return info.param.name; });

TEST(TextureMapping, TypesWithoutAPointRuleDoNotEvaluate) {
  for (auto type : {KV_TextureMapping::no_mapping, KV_TextureMapping::surface_mapping, KV_TextureMapping::mesh_mapping,
                    KV_TextureMapping::projection_mapping}) {
    // The 7s show that a refused evaluation leaves the output as it was.
    KV_3dPoint uvw{7, 7, 7};
    EXPECT_FALSE(Mapping(type, {0, 1}, {0, 1}, {0, 1}).Evaluate({0.5, 0.5, 0}, {0, 0, 1}, uvw)) << type;
    EXPECT_EQ(uvw, KV_3dPoint(7, 7, 7));
  }
  KV_3dPoint uvw;
  // A point that is not a number must be refused, or NaN would spread into the coordinates.
  EXPECT_FALSE(Planar().Evaluate({NAN, 0, 0}, {0, 0, 1}, uvw));
  EXPECT_TRUE(KV_TextureMapping::IsSimpleType(6));
  EXPECT_FALSE(KV_TextureMapping::IsSimpleType(7));
}

// The axis of the normal names the side, and the other two coordinates, scaled by their intervals,
// become u and v; w is 0. The sign of the normal does not matter in the -y case.
TEST(TextureMapping, BoxMappingPicksTheSideByTheNormal) {
  const KV_TextureMapping box = Mapping(KV_TextureMapping::box_mapping, {0, 2}, {0, 4}, {0, 8});
  const struct {
    KV_3dVector normal;
    KV_3dPoint uvw;
  } cases[] = {{{0, 0, 1}, {0.5, 0.5, 0}}, {{1, 0, 0}, {0.5, 0.5, 0}}, {{0, -1, 0}, {0.5, 0.5, 0}}};
  // The point (1, 2, 4) sits at the middle of every interval.
  for (const auto& c : cases) {
    KV_3dPoint uvw;
    ASSERT_TRUE(box.Evaluate({1, 2, 4}, c.normal, uvw));
    EXPECT_EQ(uvw, c.uvw);
  }
  KV_3dPoint uvw;
  // With y = 1 in [0, 4] and z = 2 in [0, 8], both coordinates are 0.25. The y side below takes x
  // = 2 in [0, 2] instead, which gives 1.
  ASSERT_TRUE(box.Evaluate({2, 1, 2}, {1, 0, 0}, uvw));  // side x: (y, z)
  EXPECT_EQ(uvw, KV_3dPoint(0.25, 0.25, 0));
  ASSERT_TRUE(box.Evaluate({2, 1, 2}, {0, 1, 0}, uvw));  // side y: (x, z)
  EXPECT_EQ(uvw, KV_3dPoint(1, 0.25, 0));
}

TEST(TextureMapping, CrcChangesExactlyWithTheFieldsThatPlaceCoordinates) {
  const KV_TextureMapping base = Planar();
  // A mesh tags its cached coordinates with this CRC, so a field that moves coordinates but is
  // left out would let stale ones be reused. A field that moves nothing, such as the name, must
  // not force a new evaluation. The z interval case swaps the two ends, so their order has to
  // count too.
  const struct {
    const char* field;
    std::function<void(KV_TextureMapping&)> change;
    bool changesCrc;
  } cases[] = {
      {"type", [](KV_TextureMapping& m) { m.m_type = KV_TextureMapping::box_mapping; }, true},
      {"plane origin", [](KV_TextureMapping& m) { m.m_plane.origin.z = 1; }, true},
      {"plane axes", [](KV_TextureMapping& m) { m.m_plane.Transform(KV_Xform::Rotation(0.5, {0, 0, 1}, {0, 0, 0})); }, true},
      {"x interval", [](KV_TextureMapping& m) { m.m_x_interval.m_t[1] = 3; }, true},
      {"y interval", [](KV_TextureMapping& m) { m.m_y_interval.m_t[0] = -1; }, true},
      {"z interval", [](KV_TextureMapping& m) { m.m_z_interval = {1, -1}; }, true},
      {"transform", [](KV_TextureMapping& m) { m.m_uvw[0][3] = 0.5; }, true},
      {"id", [](KV_TextureMapping& m) { m.m_mapping_id = KV_CreateUuid(); }, false},
      {"name", [](KV_TextureMapping& m) { m.m_mapping_name = KV_wString(L"other"); }, false},
      {"model object", [](KV_TextureMapping& m) { m.m_model_object_id = KV_CreateUuid(); }, false},
  };
  for (const auto& c : cases) {
    // A new copy for each case, so that changes do not add up.
    KV_TextureMapping changed = base;
    c.change(changed);
    EXPECT_EQ(changed.MappingCRC() != base.MappingCRC(), c.changesCrc) << c.field;
  }
}

TEST(MeshTextureCoordinates, PlanarMappingSetsAndCachesCoordinates) {
  // The mesher returns a plain pointer that the caller owns, hence the unique_ptr.
  std::unique_ptr<KV_Mesh> mesh(UlvaneMeshPlane(KV_Plane::WorldXY(), {-1, 1}, {-1, 1}, 2, 2));
  ASSERT_NE(mesh, nullptr);
  // Drops the mesher's own coordinates, so that the ones checked below must come from the mapping.
  mesh->m_T.Empty();
  const KV_TextureMapping planar = Mapping(KV_TextureMapping::planar_mapping, {-1, 1}, {-1, 1}, {-1, 1});
  ASSERT_TRUE(mesh->SetTextureCoordinates(planar, nullptr, false));
  ASSERT_TRUE(mesh->HasTextureCoordinates());
  for (int i = 0; i < mesh->VertexCount(); ++i) {
    // The interval [-1, 1] has length 2, so a vertex at x = -1 gets 0 and one at x = 1 gets 1.
    EXPECT_NEAR(mesh->m_T[i].x, (mesh->m_V[i].x + 1) / 2, 1e-7) << i;
    EXPECT_NEAR(mesh->m_T[i].y, (mesh->m_V[i].y + 1) / 2, 1e-7) << i;
  }
  // The cache is looked up by mapping id. Besides u and v it holds w.
  const KV_TextureCoordinates* cached = mesh->CachedTextureCoordinates(planar.m_mapping_id);
  ASSERT_NE(cached, nullptr);
  ASSERT_EQ(cached->m_T.Count(), mesh->VertexCount());
  EXPECT_EQ(cached->m_T[0].z, 0.5f);  // w: z = 0 in [-1, 1]
  EXPECT_EQ(cached->m_tag.m_mapping_crc, planar.MappingCRC());

  // The mesh moved into the mapping's space by +1 in x.
  const KV_Xform shift = KV_Xform::Translation({1, 0, 0});
  // The transform is applied to the vertices before the mapping: x = -1 moves to 0, the middle of
  // [-1, 1], which gives 0.5. The mesh itself is not moved.
  ASSERT_TRUE(mesh->SetTextureCoordinates(planar, &shift, false));
  EXPECT_NEAR(mesh->m_T[0].x, 0.5, 1e-7);  // vertex 0 is (-1, -1)
  EXPECT_EQ(mesh->m_TC.Count(), 1);         // one cache per mapping id
}

TEST(MeshTextureCoordinates, LazyEvaluationReusesAMatchingCacheOnly) {
  std::unique_ptr<KV_Mesh> mesh(UlvaneMeshPlane(KV_Plane::WorldXY(), {0, 1}, {0, 1}, 1, 1));
  ASSERT_NE(mesh, nullptr);
  KV_TextureMapping planar = Mapping(KV_TextureMapping::planar_mapping, {0, 1}, {0, 1}, {-1, 1});
  // The last argument asks for lazy evaluation: a cached result is used when it matches the
  // mapping, otherwise the coordinates are computed and cached.
  ASSERT_TRUE(mesh->SetTextureCoordinates(planar, nullptr, true));
  // No evaluation over [0, 1] gives 42 here, so finding it in the mesh later proves that the cache
  // was used.
  mesh->m_TC[0].m_T[0].x = 42;  // mark the cache
  ASSERT_TRUE(mesh->SetTextureCoordinates(planar, nullptr, true));
  EXPECT_EQ(mesh->m_T[0].x, 42);  // taken from the cache
  ASSERT_TRUE(mesh->SetTextureCoordinates(planar, nullptr, false));
  EXPECT_EQ(mesh->m_T[0].x, 0);  // evaluated again
  // The previous call rewrote the cache, so the mark has to be set again.
  mesh->m_TC[0].m_T[0].x = 42;
  // The id still finds the cache, but the interval changes the CRC, so the cached values no longer
  // count as a match. Vertex 1 at x = 1 now gets 1/2, and the 42 is gone.
  planar.m_x_interval = {0, 2};  // another mapping under the same id
  ASSERT_TRUE(mesh->SetTextureCoordinates(planar, nullptr, true));
  EXPECT_EQ(mesh->m_T[1].x, 0.5f);
  EXPECT_EQ(mesh->m_T[0].x, 0);
}

TEST(MeshTextureCoordinates, RefusedWithoutChangingTheMesh) {
  const KV_TextureMapping planar = Mapping(KV_TextureMapping::planar_mapping, {0, 1}, {0, 1}, {0, 1});
  KV_Mesh empty;
  // A mesh without vertices has nothing to map.
  EXPECT_FALSE(empty.SetTextureCoordinates(planar, nullptr, false));

  std::unique_ptr<KV_Mesh> broken(UlvaneMeshPlane(KV_Plane::WorldXY(), {0, 1}, {0, 1}, 1, 1));
  ASSERT_NE(broken, nullptr);
  // The mesh is checked before anything is stored, so a bad face index leaves no cache entry
  // behind.
  broken->m_F[0].vi[2] = 99;  // an index past the vertices
  EXPECT_FALSE(broken->SetTextureCoordinates(planar, nullptr, false));
  EXPECT_EQ(broken->m_TC.Count(), 0);

  std::unique_ptr<KV_Mesh> mesh(UlvaneMeshPlane(KV_Plane::WorldXY(), {0, 1}, {0, 1}, 1, 1));
  ASSERT_NE(mesh, nullptr);
  KV_TextureMapping shifted = planar;
  shifted.m_type = KV_TextureMapping::projection_mapping;  // needs baking
  shifted.m_x_interval = {-1, 1};
  EXPECT_FALSE(mesh->SetTextureCoordinates(shifted, nullptr, false));
  EXPECT_EQ(mesh->m_T[1].x, 1.0f);  // the mesher's own coordinates stay
  mesh->m_T.Empty();
  EXPECT_FALSE(mesh->SetTextureCoordinates(Mapping(KV_TextureMapping::surface_mapping, {0, 1}, {0, 1}, {0, 1}), nullptr, false));
  // Covers both refusals on this mesh: neither the projection nor the surface mapping left a cache
  // entry.
  EXPECT_EQ(mesh->m_TC.Count(), 0);
}

// The intervals may run backwards. Here first and last are the expected positions of the first and
// last vertex, and firstFace holds the vertex indices of face 0.
struct GridCase {
  std::string name;
  KV_Plane plane;
  KV_Interval x, y;
  int nx, ny;
  KV_3dPoint first, last;
  KV_MeshFace firstFace;
};

class PlaneMesher : public ::testing::TestWithParam<GridCase> {};

TEST_P(PlaneMesher, MakesTheGridInTheIntervalsDirections) {
  const GridCase& c = GetParam();
  std::unique_ptr<KV_Mesh> mesh(UlvaneMeshPlane(c.plane, c.x, c.y, c.nx, c.ny));
  ASSERT_NE(mesh, nullptr);
  // Vertices are stored row by row, nx + 1 to a row, so 3 x 3 divisions give 16 vertices and 9
  // quads.
  EXPECT_EQ(mesh->VertexCount(), (c.nx + 1) * (c.ny + 1));
  EXPECT_EQ(mesh->FaceCount(), c.nx * c.ny);
  EXPECT_EQ(mesh->QuadCount(), c.nx * c.ny);
  EXPECT_TRUE(mesh->IsValid());
  EXPECT_TRUE(mesh->HasVertexNormals());
  EXPECT_EQ(mesh->Vertex(0), c.first);
  EXPECT_EQ(mesh->Vertex(mesh->VertexCount() - 1), c.last);
  // Face 0 joins the first two vertices of row 0 with those of row 1: 0, 1, nx + 2, nx + 1. For nx
  // = 3 that is 0, 1, 5, 4, whichever way the intervals run.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh->m_F[0].vi[k], c.firstFace.vi[k]) << k;
  // Along a row x runs from the interval's start to its end.
  EXPECT_EQ(mesh->Vertex(c.nx), c.plane.PointAt(c.x.m_t[1], c.y.m_t[0]));
  // The normal is the plane's z axis even where one interval is reversed. The face's corner order
  // then turns the other way round, so a normal worked out from the corners would point opposite
  // to the stored one.
  EXPECT_EQ(mesh->m_N[0].z, static_cast<float>(c.plane.zaxis.z));
}

// The last case uses the largest permitted number of divisions, so the limit is inclusive; the
// limits test refuses one more.
INSTANTIATE_TEST_SUITE_P(
    Grids, PlaneMesher,
    ::testing::Values(
        // The ground plane of a scene 200 wide: size 20000, 3 divisions, y reversed.
        GridCase{"GroundPlaneReversedY", KV_Plane::WorldXY(), {-10000, 10000}, {10000, -10000}, 3, 3,
                 {-10000, 10000, 0}, {10000, -10000, 0}, {{0, 1, 5, 4}}},
        GridCase{"LargestGroundPlane", KV_Plane::WorldXY(), {-500000, 500000}, {500000, -500000}, 50, 50,
                 {-500000, 500000, 0}, {500000, -500000, 0}, {{0, 1, 52, 51}}},
        GridCase{"RaisedTwoByOne", KV_Plane({0, 0, 5}, {0, 0, 1}), {0, 2}, {0, 1}, 2, 1, {0, 0, 5}, {2, 1, 5}, {{0, 1, 4, 3}}},
        GridCase{"ReversedX", KV_Plane::WorldXY(), {1, -1}, {0, 1}, 2, 2, {1, 0, 0}, {-1, 1, 0}, {{0, 1, 4, 3}}},
        GridCase{"Widest", KV_Plane::WorldXY(), {0, 1}, {0, 1}, kUlvaneMaxMeshDivisions, 1, {0, 0, 0}, {1, 1, 0},
                 {{0, 1, kUlvaneMaxMeshDivisions + 2, kUlvaneMaxMeshDivisions + 1}}}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return info.param.name; });

// With ny = 1 << 30 the vertex count would be 2 * (2^30 + 1), more than a 32-bit int holds, so the
// counts must be checked before they are multiplied. An interval of zero length and an infinite
// one are refused as well.
TEST(PlaneMesherLimits, RefusesCountsOutsideOneTo4096AndEmptyIntervals) {
  const struct {
    int nx, ny;
    KV_Interval x;
  } cases[] = {{0, 1, {0, 1}},  {1, 0, {0, 1}},     {-1, -1, {0, 1}}, {kUlvaneMaxMeshDivisions + 1, 1, {0, 1}},
               {1, 1 << 30, {0, 1}}, {1, 1, {2, 2}}, {1, 1, {0, INFINITY}}};
  for (const auto& c : cases)
    EXPECT_EQ(std::unique_ptr<KV_Mesh>(UlvaneMeshPlane(KV_Plane::WorldXY(), c.x, {0, 1}, c.nx, c.ny)), nullptr)
        << c.nx << " x " << c.ny;
}
