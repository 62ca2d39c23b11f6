// Tangent and bitangent streams: the tangent index map (one tangent vertex per
// distinct pair of coordinate and normal index), the per-face vectors with
// the fallback for degenerate coordinates, and recomputation after the
// positions or coordinates change.

#include "MeshFixture.h"

#include <cmath>

using namespace Orvex;
using namespace Orvex::Entities;
using namespace Orvex::Entities::Testing;

namespace {

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const std::string& what) {
  EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
  EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
  EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

class TangentTest : public MeshTest {
 protected:
  // Builds the mesh and binds partition 0 to a program with both tangent attributes.
  void BuildAndBind(const MeshData& data) {
    Make(data);
    ASSERT_TRUE(mesh->BuildBuffers());
    program = Program(kFiveAttributes);
    ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 0));
  }
  BoundAttribute Tangents() { return Bound(Location(program, "a_CoordTangent")); }
  BoundAttribute Bitangents() { return Bound(Location(program, "a_CoordBiTangent")); }

  _QVprogram* program = nullptr;
};

}  // namespace

TEST_F(TangentTest, AQuadSharesTheTangentVerticesOfEqualCoordinateAndNormalIndices) {
  BuildAndBind(QuadMesh());
  const BoundAttribute tangents = Tangents();
  EXPECT_EQ(std::vector<unsigned>({0, 1, 2, 0, 2, 3}), tangents.indices);
  ASSERT_EQ(4u, tangents.elements.size());
  for (const Vector3f& t : tangents.elements) EXPECT_EQ(Vector3f(1, 0, 0), t);
  EXPECT_EQ(tangents.indices, Bitangents().indices);
  for (const Vector3f& b : Bitangents().elements) EXPECT_EQ(Vector3f(0, 1, 0), b);
}

TEST_F(TangentTest, ADifferentNormalIndexSplitsASharedCorner) {
  MeshData data = QuadMesh();
  data.normals.push_back({0, 0, 1});
  data.normalFaces[0][1] = {0, 1, 0};  // its corner on vertex 2
  BuildAndBind(data);
  const BoundAttribute tangents = Tangents();
  EXPECT_EQ(std::vector<unsigned>({0, 1, 2, 0, 3, 4}), tangents.indices);
  EXPECT_EQ(5u, tangents.elements.size());
}

TEST_F(TangentTest, TangentVerticesAreNumberedInOrderOfFirstUseAcrossPartitions) {
  MeshData data = QuadMesh();
  data.normals.push_back({0, 0, 1});
  // The second triangle moves to a partition of its own; its corner 0 keeps
  // sharing, its corner 2 uses the other normal.
  data.faces = {{{0, 1, 2}}, {{0, 2, 3}}};
  data.normalFaces = {{{0, 0, 0}}, {{0, 1, 0}}};
  data.sets[0].faces = data.faces;
  BuildAndBind(data);
  EXPECT_EQ(std::vector<unsigned>({0, 1, 2}), Tangents().indices);
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 1));
  EXPECT_EQ(std::vector<unsigned>({0, 3, 4}), Tangents().indices);
  EXPECT_EQ(5u, Tangents().elements.size());
}

TEST_F(TangentTest, DegenerateCoordinatesTakeATangentPerpendicularToTheFace) {
  const struct {
    const char* name;
    std::vector<Vector3f> positions;
    Vector3f tangent, bitangent;
  } cases[] = {
      // n = (0, 0, 1): |n.x| <= |n.y|, the tangent lies in the plane x = 0.
      {"face in z = 0", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 0}, {-1, 0, 0}},
      // n = (1, 0, 0): the tangent lies in the plane y = 0.
      {"face in x = 0", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 1}, {0, -1, 0}},
      // n = (0, 2, 0): in the plane x = 0 again.
      {"face in y = 0", {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}}, {0, 0, -1}, {-1, 0, 0}},
      // No face normal at all: zero vectors.
      {"collinear corners", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData data;
    data.positions = c.positions;
    data.normals = {{0, 0, 1}};
    data.faces = {{{0, 1, 2}}};
    data.normalFaces = {{{0, 0, 0}}};
    data.sets = {{0, CoordSetData{"Coord", {{0.5f, 0.5f, 0}}, {{{0, 0, 0}}}, true}}};
    data.setCount = 1;
    BuildAndBind(data);
    const BoundAttribute tangents = Tangents();
    ASSERT_EQ(1u, tangents.elements.size());
    ExpectNear(c.tangent, tangents.elements[0], "tangent");
    ExpectNear(c.bitangent, Bitangents().elements[0], "bitangent");
  }
}

TEST_F(TangentTest, SumsOverTheFacesOfATangentVertexAreNormalised) {
  // Two faces folded along the shared edge (0, 2): tangents (1, 0, 0) on the
  // flat one and along the slope on the other.
  MeshData data = QuadMesh();
  data.positions[3] = {0, 1, 1};
  BuildAndBind(data);
  const std::vector<Vector3f> tangents = Tangents().elements;
  const std::vector<Vector3f> bitangents = Bitangents().elements;
  ExpectNear({1, 0, 0}, tangents[1], "flat corner");
  const float h = 1.0f / std::sqrt(2.0f);
  ExpectNear({0, h, h}, bitangents[3], "sloped corner");
  for (unsigned shared : {0u, 2u}) {
    EXPECT_NEAR(1.0f, tangents[shared].Length(), 1e-5f);
    EXPECT_NEAR(1.0f, bitangents[shared].Length(), 1e-5f);
  }
  ExpectNear(Normalized(Vector3f(0, 1, 0) + Vector3f(0, h, h)), bitangents[0], "shared corner");
}

TEST_F(TangentTest, RecomputingGivesTheTangentsOfTheCurrentData) {
  MeshData data = QuadMesh();
  data.positions[3] = {0, 1, 1};
  BuildAndBind(data);
  const std::vector<Vector3f> built = Tangents().elements;
  const std::vector<Vector3f> builtBitangents = Bitangents().elements;
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(mesh->UpdateBuffers(IMeshPrimitive::kAttribute_Coord, 0, false, false));
    EXPECT_EQ(built, Tangents().elements);
    EXPECT_EQ(builtBitangents, Bitangents().elements);
  }

  // Moved positions give the tangents a fresh build of them gives: the sums
  // start from zero, and the positions written are the ones read.
  MeshData moved = data;
  for (Vector3f& p : moved.positions) p = Vector3f(-p.y, p.x, p.z);
  server->data = moved;
  ASSERT_TRUE(mesh->UpdateBuffers(IMeshPrimitive::kAttribute_Position, 0, false, false));
  const std::vector<Vector3f> updated = Tangents().elements;
  const std::vector<Vector3f> updatedBitangents = Bitangents().elements;
  ExpectNear({0, 1, 0}, updated[1], "rotated flat corner");
  BuildAndBind(moved);
  EXPECT_EQ(Tangents().elements, updated);
  EXPECT_EQ(Bitangents().elements, updatedBitangents);

  // New coordinates likewise: swapping u and v swaps the roles.
  for (Vector3f& c : server->data.sets[0].values) c = Vector3f(c.y, c.x, 0);
  ASSERT_TRUE(mesh->UpdateBuffers(IMeshPrimitive::kAttribute_Coord, -1, false, false));
  ExpectNear(updatedBitangents[1], Tangents().elements[1], "swapped");
}

TEST_F(TangentTest, AMeshWithoutPositionsHasNoTangentVertices) {
  MeshData data;
  data.sets = {{0, CoordSetData{"Coord", {{0, 0, 0}}, {}, true}}};
  data.setCount = 1;
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  EXPECT_EQ(0, mesh->GetPartitionCount());
}
