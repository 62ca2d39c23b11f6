/*
 * Builds two flat test meshes and owns what a test creates on the context. SetUp leaves one
 * primitive bound for the whole test; Make, Program and Link add the mesh, programs and shaders to
 * it, and TearDown returns them before the base fixture's own teardown. Elements, Bound and
 * DrawInfo read back what was bound or set to draw, copying the contents so that a later bind
 * cannot change a result already taken.
 */
#include "MeshFixture.h"

#include <cstring>

namespace Orvex::Entities::Testing {

const std::vector<std::string> kFiveAttributes = {"a_Position", "a_Normal", "a_Coord", "a_CoordTangent",
                                                  "a_CoordBiTangent"};

std::vector<unsigned> Flat(const Faces& faces) {
  std::vector<unsigned> indices;
  for (const Face& face : faces) indices.insert(indices.end(), face.begin(), face.end());
  return indices;
}

MeshData SampleMesh() {
  MeshData mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}};
  mesh.normals = {{0, 0, 1}};
  mesh.faces = {{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}};
  // One normal face per triangle, all corners on normal 0, so the normal indices differ from the
  // position indices and a mix-up of the two shows.
  for (const Faces& faces : mesh.faces) mesh.normalFaces.push_back(Faces(faces.size(), Face{0, 0, 0}));
  CoordSetData coords{"Coord", {}, mesh.faces, true};
  CoordSetData colours{"CoordVertexColors", {}, mesh.faces, false};
  // The leading 0.5 keeps the two sets apart: point (1, 1, 0) gives coordinate (1, 1, 0) but
  // colour (0.5, 1, 1).
  for (const Vector3f& p : mesh.positions) {
    coords.values.push_back({p.x, p.y, 0});
    colours.values.push_back({0.5f, p.x, p.y});
  }
  mesh.sets = {{0, coords}, {1, colours}};
  mesh.setCount = 2;
  return mesh;
}

MeshData QuadMesh() {
  MeshData mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh.normals = {{0, 0, 1}};
  mesh.faces = {{{0, 1, 2}, {0, 2, 3}}};
  mesh.normalFaces = {{{0, 0, 0}, {0, 0, 0}}};
  mesh.sets = {{0, CoordSetData{"Coord", mesh.positions, mesh.faces, true}}};
  mesh.setCount = 1;
  return mesh;
}

void MeshTest::SetUp() {
  WrapperFixture::SetUp();
  primitive = m_context->CreatePrimitive();
  // A fatal failure here skips the test body but not TearDown, hence the null check there.
  ASSERT_NE(nullptr, primitive);
  ASSERT_TRUE(primitive->Bind());
}

void MeshTest::TearDown() {
  // The mesh goes first, while the context it was given is still there; it deletes its server too,
  // so the server pointer dangles from here on.
  mesh.reset();
  for (IQVProgram* program : programs) m_context->DestroyProgram(program);
  for (IQVShader* shader : shaders) m_context->DestroyShader(shader);
  if (primitive != nullptr) m_context->DestroyPrimitive(primitive);
  WrapperFixture::TearDown();
}

void MeshTest::Make(const MeshData& data) {
  // Ownership passes to the mesh through Init's last argument. A second Make replaces the mesh and
  // with it the earlier server.
  server = new TestMeshServer(data);
  mesh = std::make_unique<MeshPrimitive>();
  ASSERT_TRUE(mesh->Init(m_context, server, true));
}

_QVprogram* MeshTest::Program(const std::vector<std::string>& attributes) {
  // The sum reads each declared attribute so that none stays unused: "a_Position" and "vec2
  // a_Coord" give vec3(0.0) + a_Position + vec3(a_Coord.x).
  std::string source, sum = "vec3(0.0)";
  for (const std::string& attribute : attributes) {
    // "vec2 a_Coord" declares another type; the sum takes its first components.
    const size_t blank = attribute.find(' ');
    const std::string type = blank == std::string::npos ? "vec3" : attribute.substr(0, blank);
    const std::string name = blank == std::string::npos ? attribute : attribute.substr(blank + 1);
    source += "attribute " + type + " " + name + ";\n";
    sum += type == "vec3" ? " + " + name : " + vec3(" + name + ".x)";
  }
  source += "void main() { qv_Position = vec4(" + sum + ", 1.0); }\n";
  // A program needs a ray shader besides its vertex shader.
  return Link(source, "void main() { }\n");
}

_QVprogram* MeshTest::Link(std::string vertex, std::string ray) {
  IQVProgram* program = m_context->CreateProgram();
  // Programs and shaders are listed as soon as they are created, so TearDown destroys them even
  // when compiling or linking fails.
  programs.push_back(program);
  for (auto [type, text] : {std::pair{IQVShader::kType_Vertex, &vertex}, std::pair{IQVShader::kType_Ray, &ray}}) {
    IQVShader* shader = m_context->CreateShader(type);
    shaders.push_back(shader);
    EXPECT_TRUE(shader->SetString(*text, nullptr)) << *text;
    EXPECT_TRUE(program->AttachShader(shader));
  }
  EXPECT_TRUE(program->Link()) << vertex << ::testing::PrintToString(Lines());
  return program->GetQVProgram();
}

std::vector<Vector3f> MeshTest::Elements(_QVbuffer* buffer) {
  QuarvelTestBufferInfo info{};
  std::vector<Vector3f> elements;
  if (!QuarvelTestGetBufferInfo(Api(), buffer, &info)) return elements;
  // The size is in bytes: the sample's seven positions take 84, and 84 / 12 gives 7 elements. A
  // failed query has already returned an empty vector.
  elements.resize(static_cast<size_t>(info.size) / sizeof(Vector3f));
  if (!elements.empty()) std::memcpy(elements.data(), info.data, elements.size() * sizeof(Vector3f));
  return elements;
}

BoundAttribute MeshTest::Bound(int location) {
  BoundAttribute bound;
  QuarvelTestVertexAttrib attrib{};
  EXPECT_TRUE(QuarvelTestGetVertexAttrib(Api(), primitive->GetHandle(), location, &attrib));
  bound.constant = attrib.isConstant != 0;
  bound.value = Vector3f(attrib.constant[0], attrib.constant[1], attrib.constant[2]);
  // A constant has no buffers to read, so elements and indices stay empty.
  if (bound.constant) return bound;
  // Every stream is expected as packed floats, 3 * 4 = 12 bytes apart, with its own unsigned index
  // buffer.
  EXPECT_EQ(3, attrib.size);
  EXPECT_EQ(static_cast<QVenum>(QV_FLOAT), attrib.type);
  EXPECT_EQ(12, attrib.stride);
  EXPECT_EQ(static_cast<QVenum>(QV_UNSIGNED_INT), attrib.indexType);
  EXPECT_EQ(4, attrib.indexStride);
  bound.elements = Elements(attrib.buffer);
  QuarvelTestBufferInfo info{};
  if (QuarvelTestGetBufferInfo(Api(), attrib.indexBuffer, &info)) {
    bound.indices.resize(static_cast<size_t>(info.size) / sizeof(unsigned));
    if (!bound.indices.empty()) std::memcpy(bound.indices.data(), info.data, info.size);
  }
  return bound;
}

QuarvelTestPrimitiveInfo MeshTest::DrawInfo() {
  QuarvelTestPrimitiveInfo info{};
  EXPECT_TRUE(QuarvelTestGetPrimitiveInfo(Api(), primitive->GetHandle(), &info));
  return info;
}

}  // namespace Orvex::Entities::Testing
