// The benchmark's scene text and the OBJ reader that reads it back.
#include "ObjReader.h"
#include "SceneWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace PathTrace {
namespace {

struct Point {
  double x, y, z;
};

// Both arrays are flat with three entries per item. Corner 2 of triangle 1 is triangles[5]; if
// that holds vertex 3, its coordinates are positions[9] to positions[11].
Point Corner(const ObjMesh& mesh, size_t triangle, int corner) {
  const size_t v = mesh.triangles[triangle * 3 + corner] * 3;
  return {mesh.positions[v], mesh.positions[v + 1], mesh.positions[v + 2]};
}

// EXPECT is used because ASSERT cannot leave a function that returns a value. After a failed read
// the mesh is still returned, and the caller has to check its triangle count before using it.
ObjMesh WrittenAndReadBack(const SceneLayout& layout) {
  std::ostringstream text;
  WriteSceneObj(text, layout, "scene.mtl");
  ObjMesh mesh;
  std::string error;
  EXPECT_TRUE(ParseObj(text.str(), mesh, error)) << error;
  return mesh;
}

// 3 x 3 spheres with 2 * 8 * 4 = 64 triangles each, 576 in all before the ground.
SceneLayout SmallLayout() {
  SceneLayout layout;
  layout.spheresPerSide = 3;
  layout.segments = 8;
  layout.rings = 4;
  return layout;
}

// A change to the default layout that alters the amount of geometry fails here.
TEST(SceneWriterTest, TheFullSceneHasItsKnownTriangleCount) {
  EXPECT_EQ(SceneTriangleCount(SceneLayout()), 921602);
}

// The written file has no normals, so the order of a triangle's corners alone decides which side
// is its front. That order is checked with the cross product of two edges, which must point up for
// the ground and away from the centre for a sphere.
TEST(SceneWriterTest, SpheresStandOnTheGroundAndEveryTriangleFacesOutwards) {
  const SceneLayout layout = SmallLayout();
  const ObjMesh mesh = WrittenAndReadBack(layout);
  ASSERT_EQ(static_cast<int64_t>(mesh.TriangleCount()), SceneTriangleCount(layout));
  EXPECT_TRUE(mesh.normals.empty());
  EXPECT_TRUE(mesh.normalCorners.empty());
  const size_t perSphere = 2u * layout.segments * layout.rings;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    SCOPED_TRACE(::testing::Message() << "triangle " << t);
    const Point a = Corner(mesh, t, 0), b = Corner(mesh, t, 1), c = Corner(mesh, t, 2);
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    // Relies on the writer's order: all nine spheres first, so triangles from 576 on belong to the
    // ground.
    if (t >= perSphere * 9) {  // the ground
      for (const Point& p : {a, b, c}) {
        EXPECT_EQ(p.y, 0.0);
      }
      EXPECT_GT(ny, 0.0);
      continue;
    }
    const int sphere = static_cast<int>(t / perSphere);
    // Spheres are numbered with z running fastest, and subtracting 1 centres the grid on the
    // origin. Sphere 5 has 5 / 3 - 1 = 0 and 5 % 3 - 1 = 1, so it stands at x = 0, z = spacing. A
    // centre at the height of the radius puts its lowest point on the ground.
    const double cx = (sphere / 3 - 1) * layout.spacing, cy = layout.radius, cz = (sphere % 3 - 1) * layout.spacing;
    for (const Point& p : {a, b, c}) {
      EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy, p.z - cz), layout.radius, 1e-5);
    }
    // The sum of the corners minus three times the centre is three times the vector from the
    // centre to the triangle's middle. The factor does not affect the sign, which is all that
    // counts.
    const double outwards = nx * (a.x + b.x + c.x - 3 * cx) + ny * (a.y + b.y + c.y - 3 * cy) +
                            nz * (a.z + b.z + c.z - 3 * cz);
    if (std::hypot(nx, ny, nz) > 1e-6) {  // the pole triangles have no area
      EXPECT_GT(outwards, 0.0);
    }
  }
}

TEST(SceneWriterTest, TheMaterialIsTheOneDiffuseColour) {
  SceneLayout layout;
  layout.diffuse = 0.25f;
  std::ostringstream text;
  WriteSceneMaterials(text, layout);
  EXPECT_NE(text.str().find("Kd 0.25 0.25 0.25\n"), std::string::npos) << text.str();
}

// Both lists hold numbers counted from 0, while the text counts from 1.
struct ParseCase {
  std::string name;
  std::string text;
  std::vector<uint32_t> triangles;
  std::vector<uint32_t> normalCorners;
};

class ObjParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ObjParseTest, FacesBecomeTrianglesOfVertexNumbers) {
  const ParseCase& c = GetParam();
  ObjMesh mesh;
  std::string error;
  ASSERT_TRUE(ParseObj(c.text, mesh, error)) << error;
  EXPECT_EQ(mesh.triangles, c.triangles);
  EXPECT_EQ(mesh.normalCorners, c.normalCorners);
}

const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
const std::string kNormals = "vn 0 0 1\nvn 0 0 -1\n";

// The quad 1 2 3 4 is split from its first corner into 0 1 2 and 0 2 3. With four vertices, -4 -3
// -1 mean 0, 1 and 3. In 1/1/2 the last number is the normal, hence 1 0 1 for the three corners.
// If a single face lacks normals, they are dropped for the whole mesh, so the list is either empty
// or as long as the triangle list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjParseTest,
    ::testing::Values(ParseCase{"Triangle", kSquare + "f 1 2 3\n", {0, 1, 2}, {}},
                      ParseCase{"QuadBecomesAFan", kSquare + "f 1 2 3 4\n", {0, 1, 2, 0, 2, 3}, {}},
                      ParseCase{"NegativeNumbersCountBack", kSquare + "f -4 -3 -1\n", {0, 1, 3}, {}},
                      ParseCase{"TexturesAndNormals", kSquare + kNormals + "vt 0 0\nf 1/1/2 2/1/1 3//2\n", {0, 1, 2}, {1, 0, 1}},
                      ParseCase{"NormalsOnlyWhenEveryCornerHasOne", kSquare + kNormals + "f 1//1 2//1 3//1\nf 1 3 4\n",
                                {0, 1, 2, 0, 2, 3}, {}},
                      ParseCase{"OtherLinesSkipped",
                                "# comment\nmtllib a.mtl\no thing\ng group\ns 1\nusemtl m\n\n" + kSquare + "\tf 1 2 3 \r\n",
                                {0, 1, 2}, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

struct ErrorCase {
  std::string name;
  std::string text;
  std::string message;
};

class ObjErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// In the cases built on kSquare four vertices have already been read when the bad line comes. The
// mesh must be empty all the same, so a caller never sees half a scene.
TEST_P(ObjErrorTest, BadTextIsRefusedWithItsLine) {
  const ErrorCase& c = GetParam();
  ObjMesh mesh;
  std::string error;
  EXPECT_FALSE(ParseObj(c.text, mesh, error));
  EXPECT_EQ(error, c.message);
  EXPECT_TRUE(mesh.triangles.empty());
  EXPECT_TRUE(mesh.positions.empty());
}

// With four vertices the valid numbers are 1 to 4 and -1 to -4. The twenty-digit number does not
// fit into 64 bits, so it must be refused rather than wrapped into range, and the message quotes
// the text as written. MissingNormal has a valid vertex but no normals in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjErrorTest,
    ::testing::Values(ErrorCase{"ShortVertex", "v 1 2\n", "line 1: expected three finite numbers"},
                      ErrorCase{"WordForNumber", "v 1 two 3\n", "line 1: expected three finite numbers"},
                      ErrorCase{"InfiniteNumber", "v 1 inf 3\n", "line 1: expected three finite numbers"},
                      ErrorCase{"NumberWithJunk", "vn 1 2 3x\n", "line 1: expected three finite numbers"},
                      ErrorCase{"VertexZero", kSquare + "f 0 1 2\n", "line 5: vertex number '0' out of range"},
                      ErrorCase{"VertexPastTheEnd", kSquare + "f 1 2 5\n", "line 5: vertex number '5' out of range"},
                      ErrorCase{"VertexBeforeTheStart", kSquare + "f 1 2 -5\n", "line 5: vertex number '-5' out of range"},
                      ErrorCase{"HugeVertexNumber", kSquare + "f 1 2 99999999999999999999\n",
                                "line 5: vertex number '99999999999999999999' out of range"},
                      ErrorCase{"VertexNotANumber", kSquare + "f 1 2 x\n", "line 5: vertex number 'x' out of range"},
                      ErrorCase{"MissingNormal", kSquare + "f 1//1 2 3\n", "line 5: normal number '1' out of range"},
                      ErrorCase{"TwoCorners", kSquare + "f 1 2\n", "line 5: a face needs three corners"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ObjReadTest, AMissingFileIsAnError) {
  ObjMesh mesh;
  std::string error;
  EXPECT_FALSE(ReadObjFile("/nonexistent-folder/scene.obj", mesh, error));
  EXPECT_EQ(error, "cannot read /nonexistent-folder/scene.obj");
}

}  // namespace
}  // namespace PathTrace
