#pragma once
// A mesh primitive on a context of the stand-in API with one bound API
// primitive, the sample mesh the tests start from, vertex programs declaring
// chosen attributes, and read-backs of what got bound where.

#include <memory>
#include <string>
#include <vector>

#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/Entities/MeshPrimitive.h>

#include "../../../QuarvelWrapper/Tests/Support/WrapperFixture.h"
#include "Support/InstanceDouble.h"
#include "TestMeshServer.h"

namespace Orvex::Entities::Testing {

// Seven points in the plane z = 0 with coordinates (x, y, 0): partition 0 a
// fan of five triangles around the origin, partition 1 two triangles on the
// rim. One normal (0, 0, 1). Set 0 "Coord" with tangents, set 1
// "CoordVertexColors" without; both use the position indices.
MeshData SampleMesh();
// Two triangles (0, 1, 2), (0, 2, 3) over the unit square, coordinates equal
// to the positions, one normal; set 0 "Coord" with tangents.
MeshData QuadMesh();

// Positions, normals, set 0 "Coord" and its tangent pair.
extern const std::vector<std::string> kFiveAttributes;

// The indices of the faces, corner after corner.
std::vector<unsigned> Flat(const Faces& faces);

// What the attribute at a location of the bound primitive reads: a constant,
// or a vertex buffer's elements through an index buffer.
struct BoundAttribute {
  bool constant = false;
  Vector3f value;
  std::vector<Vector3f> elements;
  std::vector<unsigned> indices;
};

class MeshTest : public WrapperFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A mesh primitive owning a server of the data; server points at it.
  void Make(const MeshData& data);
  // A linked vertex program declaring these attributes: vec3 unless an entry
  // names its type first ("vec2 a_Coord").
  _QVprogram* Program(const std::vector<std::string>& attributes);
  // A linked program of a vertex and a ray shader.
  _QVprogram* Link(std::string vertex, std::string ray);
  BoundAttribute Bound(int location);
  int Location(_QVprogram* program, const char* name) { return qvGetAttribLocation(program, name); }
  int LiveBuffers() { return Imp()->GetLiveCount(QuarvelContextImp::kBuffers); }
  QuarvelTestPrimitiveInfo DrawInfo();
  std::vector<Vector3f> Elements(_QVbuffer* buffer);

  std::unique_ptr<MeshPrimitive> mesh;
  TestMeshServer* server = nullptr;
  IQVPrimitive* primitive = nullptr;
  std::vector<IQVProgram*> programs;
  std::vector<IQVShader*> shaders;
};

}  // namespace Orvex::Entities::Testing
