// The mesh server's copy of a host mesh: quads split into adjacent
// triangles, the placeholder of an empty or invalid mesh, the two coordinate
// sets and the attribute names.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMesh.h>

#include "Base/TolvekUuid.h"
#include "Scene/TolvekMeshServer.h"
#include "Scene/TolvekQuadSplit.h"
#include "Utilities/QFTUuid.h"

namespace {

using Semantic = Orvex::Entities::IMeshPrimitive::AttributeSemantic;

// Wraps the four points in a struct because a bare array can't be passed or copied by value; this
// way a case table or a call can give all corners as one braced list.
struct Corners {
  KV_3dPoint p[4];
};

// One quad (0, 1, 2, 3) over the four corners.
KV_Mesh QuadMesh(const Corners& corners) {
  KV_Mesh mesh;
  for (int i = 0; i < 4; ++i) mesh.SetVertex(i, corners.p[i]);
  // The corners are named A, B, C, D for vertices 0, 1, 2, 3, so the diagonals are AC (0 to 2) and
  // BD (1 to 3).
  mesh.SetQuad(0, 0, 1, 2, 3);
  return mesh;
}

// Writes all four stored indices of each face. A triangle is a face whose last index is repeated,
// so it reads "(0 1 2 2)" while a quad reads "(0 1 2 3)". Face order and the corner each face
// starts from both count in a comparison.
std::string FaceText(const KV_Mesh& mesh) {
  std::string text;
  for (const KV_MeshFace& f : mesh.m_F)
    text += "(" + std::to_string(f.vi[0]) + " " + std::to_string(f.vi[1]) + " " + std::to_string(f.vi[2]) + " " +
            std::to_string(f.vi[3]) + ")";
  return text;
}

struct SplitCase {
  const char* name;
  Corners corners;
  // The FaceText expected after the split.
  const char* faces;
};

// Has to stay above kSplitCases: objects of one source file are initialised in the order of their
// definitions, and the table copies this point.
const KV_3dPoint O(0, 0, 0);

// The shorter diagonal is the cut: in the first row AC is 2 long and BD is 4, giving (0 1 2)(0 2
// 3); the second row swaps the lengths and gives (0 1 3)(1 2 3). On the unit square both are equal
// and AC wins. A collapsed edge leaves one triangle, which starts at that edge's second corner: BC
// collapsed gives (2 3 0). A diagonal of zero length is passed over for the other one, although it
// is shorter. With all corners in one point the face is left as it was.
const SplitCase kSplitCases[] = {
    {"ShorterDiagonalAC", {{KV_3dPoint(-1, 0, 0), KV_3dPoint(0, -2, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(0, 2, 0)}},
     "(0 1 2 2)(0 2 3 3)"},
    {"ShorterDiagonalBD", {{KV_3dPoint(-2, 0, 0), KV_3dPoint(0, -1, 0), KV_3dPoint(2, 0, 0), KV_3dPoint(0, 1, 0)}},
     "(0 1 3 3)(1 2 3 3)"},
    {"TieCutsAlongAC", {{KV_3dPoint(0, 0, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(0, 1, 0)}},
     "(0 1 2 2)(0 2 3 3)"},
    {"CollapsedAB", {{KV_3dPoint(0, 0, 0), KV_3dPoint(0, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(0, 1, 0)}},
     "(1 2 3 3)"},
    {"CollapsedBC", {{KV_3dPoint(0, 0, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(0, 1, 0)}},
     "(2 3 0 0)"},
    {"CollapsedCD", {{KV_3dPoint(0, 0, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(1, 1, 0)}},
     "(3 0 1 1)"},
    {"CollapsedDA", {{KV_3dPoint(0, 0, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(0, 0, 0)}},
     "(0 1 2 2)"},
    {"ZeroDiagonalACCutsAlongBD", {{KV_3dPoint(0, 0, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(0, 0, 0), KV_3dPoint(0, 1, 0)}},
     "(0 1 3 3)(1 2 3 3)"},
    {"ZeroDiagonalBDCutsAlongAC", {{KV_3dPoint(0, 0, 0), KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(1, 0, 0)}},
     "(0 1 2 2)(0 2 3 3)"},
    {"BothDiagonalsZeroStaysAQuad", {{O, O, O, O}}, "(0 1 2 3)"},
};

// These cases run under the suite name "Mesh/QuadSplit", the plain test further down under
// "QuadSplit", so a test filter has to name both.
class QuadSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(QuadSplit, GivesTheExpectedFaces) {
  KV_Mesh mesh = QuadMesh(GetParam().corners);
  TolvekSplitQuads(mesh);
  EXPECT_EQ(FaceText(mesh), GetParam().faces);
}

// The case name becomes the end of the test's name, so GoogleTest needs it to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mesh, QuadSplit, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// A quad's halves take its place in the face list, and later faces move back. Both quads are unit
// squares, so the tie rule cuts along their first diagonal: (1 4 5 2) becomes (1 4 5)(1 5 2). Its
// first half equals the triangle stored before it, and both are kept, which is why (1 4 5 5) is
// expected twice.
TEST(QuadSplit, KeepsFaceOrderAndFaceNormals) {
  KV_Mesh mesh;
  const KV_3dPoint points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  for (int i = 0; i < 6; ++i) mesh.SetVertex(i, points[i]);
  mesh.SetQuad(0, 0, 1, 2, 3);
  mesh.SetTriangle(1, 1, 4, 5);
  mesh.SetQuad(2, 1, 4, 5, 2);
  // Computed before the split, so there are three face normals to carry over. Each half needs one
  // of its own, making five, and they all point along +z because the faces lie counter-clockwise
  // in the xy plane.
  ASSERT_TRUE(mesh.ComputeFaceNormals());
  TolvekSplitQuads(mesh);
  EXPECT_EQ(FaceText(mesh), "(0 1 2 2)(0 2 3 3)(1 4 5 5)(1 4 5 5)(1 5 2 2)");
  ASSERT_EQ(mesh.m_FN.Count(), 5);
  for (const KV_3fVector& n : mesh.m_FN) EXPECT_FLOAT_EQ(n.z, 1.0f);
}

UUID Uuid(const wchar_t* text) { return QFTUuidFromString(text); }

TEST(MeshServer, AnEmptyOrInvalidMeshBecomesThePlaceholder) {
  KV_Mesh invalid = QuadMesh({{O, KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(0, 1, 0)}});
  // The quad has vertices 0 to 3, so index 7 makes the mesh invalid although it is not empty.
  invalid.m_F[0].vi[3] = 7;
  const struct {
    const char* name;
    KV_Mesh mesh;
  } cases[] = {{"empty", KV_Mesh()}, {"index outside the vertices", invalid}};
  for (const auto& c : cases) {
    CTolvekMeshServer server(c.mesh, Uuid(L"11111111-2222-3333-4444-555555555555"), QFTUuidNil(), 2);
    EXPECT_TRUE(server.IsPlaceholder()) << c.name;
    EXPECT_EQ(server.GetVertexCount(), 3) << c.name;
    ASSERT_EQ(server.GetFaceCount(0), 1) << c.name;
    // Starts with an index that is not expected, so an entry left unwritten fails the comparison.
    unsigned face[3] = {9, 9, 9};
    server.GetFace(0, face, 0);
    EXPECT_EQ(std::vector<unsigned>(face, face + 3), (std::vector<unsigned>{0, 1, 2})) << c.name;
    EXPECT_EQ(FaceText(server.GetMesh()), "(0 1 2 2)") << c.name;
    EXPECT_EQ(server.GetNormalCount(), 3) << c.name;
    // Filled with ones so that the zeros below must have been written: three vertices of three
    // floats, all in the origin.
    float vertices[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    server.GetVertices(vertices, sizeof vertices);
    for (float v : vertices) EXPECT_EQ(v, 0.0f) << c.name;
  }
  // The counterpart: a valid quad is kept and split into two triangles, with one normal for each
  // of its four vertices.
  CTolvekMeshServer real(QuadMesh({{O, KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(0, 1, 0)}}), QFTUuidNil(),
                         QFTUuidNil(), 0);
  EXPECT_FALSE(real.IsPlaceholder());
  EXPECT_EQ(real.GetFaceCount(0), 2);
  EXPECT_EQ(real.GetNormalCount(), 4);  // computed, since the host mesh had none
}

KV_Mesh ColouredQuad() {
  KV_Mesh mesh = QuadMesh({{O, KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(0, 1, 0)}});
  // Red rises and green falls by a fifth per vertex: vertex 0 is (0, 255, 17) and vertex 3 is
  // (153, 102, 17). Swapped channels or vertices therefore show up.
  for (int i = 0; i < 4; ++i) mesh.m_C.Append(KV_Color(51 * i, 255 - 51 * i, 17));
  return mesh;
}

// Set 0 holds texture coordinates and set 1 vertex colours. The count stays 2 even when a set has
// no data, so HasCoordSet is what tells whether one can be read; a set number past the end gives
// false and a count of 0.
TEST(MeshServer, VertexColoursWithoutTextureCoordinates) {
  const KV_Mesh mesh = ColouredQuad();
  CTolvekMeshServer server(mesh, QFTUuidNil(), QFTUuidNil(), 0);
  EXPECT_EQ(server.GetCoordSetCount(), 2);
  EXPECT_FALSE(server.HasCoordSet(0));
  EXPECT_TRUE(server.HasCoordSet(1));
  EXPECT_FALSE(server.HasCoordSet(2));
  EXPECT_EQ(server.GetCoordCount(1), 4);
  EXPECT_EQ(server.GetCoordCount(2), 0);
  unsigned indices[3] = {7, 7, 7};
  // A set without data returns false and leaves the caller's indices untouched.
  EXPECT_FALSE(server.GetCoordFace(0, 0, indices, 0));
  EXPECT_EQ(indices[0], 7u);
  // Colours are stored per vertex, so a face uses the same indices for them as for its corners.
  ASSERT_TRUE(server.GetCoordFace(1, 1, indices, 0));
  unsigned face[3];
  server.GetFace(1, face, 0);
  EXPECT_EQ(std::vector<unsigned>(indices, indices + 3), std::vector<unsigned>(face, face + 3));

  // Three floats for each of four vertices. Vertex 2 starts at entry 6 and should read 0.4, 0.6
  // and 17/255; the initial -1 can't be a colour.
  std::vector<float> colours(12, -1.0f);
  server.GetCoords(1, colours.data(), colours.size() * sizeof(float));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(colours[3 * i], static_cast<float>(mesh.m_C[i].FractionRed())) << i;
    EXPECT_FLOAT_EQ(colours[3 * i + 1], static_cast<float>(mesh.m_C[i].FractionGreen())) << i;
    EXPECT_FLOAT_EQ(colours[3 * i + 2], static_cast<float>(mesh.m_C[i].FractionBlue())) << i;
  }
  // The colour set asks for no tangents, while set 0 does even though this mesh has no texture
  // coordinates.
  EXPECT_FALSE(server.GetGenerateTangents(1));
  EXPECT_TRUE(server.GetGenerateTangents(0));
}

// Coordinates cached for the wanted mapping win over the mesh's own, but only with one entry per
// vertex; otherwise the server falls back to m_T.
TEST(MeshServer, CachedCoordinatesServeOnlyWhenTheyFitTheMesh) {
  const UUID mapping = Uuid(L"ABCDEF01-2345-6789-ABCD-EF0123456789");
  KV_Mesh mesh = QuadMesh({{O, KV_3dPoint(1, 0, 0), KV_3dPoint(1, 1, 0), KV_3dPoint(0, 1, 0)}});
  for (int i = 0; i < 4; ++i) mesh.m_T.Append(KV_2fPoint{0.25f * i, 1.0f - 0.25f * i});
  KV_TextureCoordinates& cached = mesh.m_TC.AppendNew();
  cached.m_tag.m_mapping_id = TolvekKvUuid(mapping);
  // Values from 10 up can't be mistaken for those in m_T, which lie between 0 and 1.
  for (int i = 0; i < 4; ++i) cached.m_T.Append(KV_3fPoint{10.0f + i, 20.0f + i, 30.0f + i});
  KV_Mesh shortCache = mesh;
  // Leaves three cached entries for four vertices. The copy is taken after the cache is filled, so
  // only the count differs.
  shortCache.m_TC[0].m_T.Remove(3);

  const struct {
    const char* name;
    const KV_Mesh* mesh;
    UUID mapping;
    bool cachedServes;
  } cases[] = {{"fitting cache", &mesh, mapping, true},
               {"cache of another count", &shortCache, mapping, false},
               {"no mapping", &mesh, QFTUuidNil(), false}};
  for (const auto& c : cases) {
    CTolvekMeshServer server(*c.mesh, QFTUuidNil(), c.mapping, 0);
    ASSERT_TRUE(server.HasCoordSet(0)) << c.name;
    std::vector<float> coords(12, -1.0f);
    server.GetCoords(0, coords.data(), coords.size() * sizeof(float));
    for (int i = 0; i < 4; ++i) {
      // The fallback has two components, so its third is expected as 0. Multiples of 0.25 are
      // exact in a float, which allows the plain equality below.
      const KV_3fPoint expected = c.cachedServes ? mesh.m_TC[0].m_T[i]
                                                 : KV_3fPoint{mesh.m_T[i].x, mesh.m_T[i].y, 0.0f};
      EXPECT_EQ(coords[3 * i], expected.x) << c.name << " " << i;
      EXPECT_EQ(coords[3 * i + 1], expected.y) << c.name << " " << i;
      EXPECT_EQ(coords[3 * i + 2], expected.z) << c.name << " " << i;
    }
  }
}

TEST(MeshServer, WritesNoMoreThanTheBufferHolds) {
  CTolvekMeshServer server(ColouredQuad(), QFTUuidNil(), QFTUuidNil(), 0);
  std::vector<float> buffer(12, -1.0f);
  // The size is in bytes. Room for six floats means vertices 0 and 1, so entry 6 must keep its -1.
  server.GetVertices(buffer.data(), 6 * sizeof(float));
  EXPECT_EQ(buffer[6], -1.0f);
  EXPECT_EQ(buffer[3], 1.0f);  // vertex 1 is (1, 0, 0)
}

// Coordinate set 0 has the plain name, and sets 1 and 5 share the colour name. An unknown semantic
// gives an empty name.
TEST(MeshServer, AttributeNames) {
  CTolvekMeshServer server(KV_Mesh(), QFTUuidNil(), QFTUuidNil(), 0);
  const struct {
    Semantic semantic;
    int set;
    const char* name;
  } cases[] = {{Orvex::Entities::IMeshPrimitive::kAttribute_Position, 0, "Position"},
               {Orvex::Entities::IMeshPrimitive::kAttribute_Normal, 0, "Normal"},
               {Orvex::Entities::IMeshPrimitive::kAttribute_Coord, 0, "Coord"},
               {Orvex::Entities::IMeshPrimitive::kAttribute_Coord, 1, "CoordVertexColors"},
               {Orvex::Entities::IMeshPrimitive::kAttribute_Coord, 5, "CoordVertexColors"},
               {static_cast<Semantic>(7), 0, ""}};
  for (const auto& c : cases) EXPECT_EQ(server.GetAttributeName(c.semantic, c.set), c.name) << c.semantic << "/" << c.set;
}

TEST(MeshServer, KeepsObjectIndexAndBumpFlag) {
  const UUID object = Uuid(L"11111111-2222-3333-4444-555555555555");
  CTolvekMeshServer server(KV_Mesh(), object, QFTUuidNil(), 4);
  // Starts as nil so that a match can only come from the call.
  UUID out = QFTUuidNil();
  server.GetObjectUuid(out);
  EXPECT_TRUE(QFTUuidIsEqual(out, object));
  EXPECT_EQ(server.GetMeshIndex(), 4);
  EXPECT_FALSE(server.MaterialHasBump());
  server.SetMaterialHasBump(true);
  EXPECT_TRUE(server.MaterialHasBump());
}

}  // namespace
