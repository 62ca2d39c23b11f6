// The mesh primitive's life, counts, drawing, instance references, the
// binding of its streams to a program's attributes and the dependents walks,
// read back on the stand-in API.

#include "MeshFixture.h"

#include <Orvex/Entities/AttributeDefault.h>

using namespace Orvex;
using namespace Orvex::Entities;
using namespace Orvex::Entities::Testing;

// Init succeeds only with both a context and a server, but it keeps the server either way: in the
// third case it fails for want of a context, and the owned server is still returned by the getter
// and deleted with the mesh.
TEST_F(MeshTest, InitAnswersWhetherContextAndServerAreGivenAndTheDestructorDeletesAnOwnedServer) {
  struct Case {
    bool context, server, owns;
    bool answer;
    int deletions;
  };
  const Case cases[] = {
      {true, true, true, true, 1}, {true, true, false, true, 0}, {false, true, true, false, 1},
      {true, false, true, false, 0}, {false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.context << c.server << c.owns);
    int deletions = 0;
    // The server reports its deletion through the counter, which is declared outside the inner
    // block so that it can be read after the mesh's destructor has run.
    auto* server = c.server ? new TestMeshServer(MeshData(), &deletions) : nullptr;
    {
      MeshPrimitive mesh;
      EXPECT_EQ(c.answer, mesh.Init(c.context ? m_context : nullptr, server, c.owns));
      EXPECT_EQ(server, mesh.GetMeshPrimitiveServer());
    }
    EXPECT_EQ(c.deletions, deletions);
    // A server the mesh did not own is still alive here and belongs to the test.
    if (server != nullptr && deletions == 0) delete server;
  }
}

TEST(MeshPrimitiveReferences, KeepDuplicatesAndRemoveEveryEqualEntry) {
  MeshPrimitive mesh;
  InstanceDouble a, b;
  EXPECT_FALSE(mesh.HasReferences());
  EXPECT_EQ(nullptr, mesh.GetHeadPrimitiveInstanceReference());
  // The list becomes a, b, a. Removing a drops both of its entries and leaves b at the head;
  // removing it again finds nothing and changes nothing.
  mesh.AddPrimitiveInstanceReference(&a);
  mesh.AddPrimitiveInstanceReference(&b);
  mesh.AddPrimitiveInstanceReference(&a);
  EXPECT_EQ(3, mesh.GetReferenceCount());
  EXPECT_EQ(&a, mesh.GetHeadPrimitiveInstanceReference());
  mesh.RemovePrimitiveInstanceReference(&a);
  EXPECT_EQ(1, mesh.GetReferenceCount());
  EXPECT_EQ(&b, mesh.GetHeadPrimitiveInstanceReference());
  mesh.RemovePrimitiveInstanceReference(&a);
  EXPECT_EQ(1, mesh.GetReferenceCount());
  mesh.ClearPrimitiveInstanceReferences();
  EXPECT_EQ(0, mesh.GetReferenceCount());
  EXPECT_FALSE(mesh.HasReferences());
}

namespace {
// Records an instance before answering, so the one that stops the walk is in the list too. With
// stopAt left null, real instances answer true, while a null one would be recorded and answer
// false, which would spoil both checks of the full walk.
struct Visits {
  std::vector<IPrimitiveInstance*> seen;
  IPrimitiveInstance* stopAt = nullptr;
  bool Visit(IPrimitiveInstance* instance) {
    seen.push_back(instance);
    return instance != stopAt;
  }
};
}  // namespace

TEST(MeshPrimitiveReferences, VisitSkipsNullEntriesAndStopsAtTheFirstFalse) {
  MeshPrimitive mesh;
  InstanceDouble a, b, c;
  for (IPrimitiveInstance* instance : {static_cast<IPrimitiveInstance*>(&a), static_cast<IPrimitiveInstance*>(nullptr),
                                       static_cast<IPrimitiveInstance*>(&b), static_cast<IPrimitiveInstance*>(&c)})
    mesh.AddPrimitiveInstanceReference(instance);
  Visits all;
  // The delegate holds a pointer to the visitor object, which must therefore outlive the walk.
  IMeshPrimitive::InstanceVisitor visitor = fastdelegate::MakeDelegate(&all, &Visits::Visit);
  EXPECT_TRUE(mesh.VisitPrimitiveInstanceReferences(visitor));
  EXPECT_EQ(std::vector<IPrimitiveInstance*>({&a, &b, &c}), all.seen);

  Visits stopping;
  stopping.stopAt = &b;
  visitor = fastdelegate::MakeDelegate(&stopping, &Visits::Visit);
  // The null entry between a and b is passed over, b ends the walk, and c is not reached.
  EXPECT_FALSE(mesh.VisitPrimitiveInstanceReferences(visitor));
  EXPECT_EQ(std::vector<IPrimitiveInstance*>({&a, &b}), stopping.seen);
}

TEST_F(MeshTest, BeforeBuildingNothingIsCountedOrDrawn) {
  Make(SampleMesh());
  EXPECT_EQ(0, mesh->GetPartitionCount());
  EXPECT_EQ(0, mesh->GetFaceCount(0));
  // Applying an unbuilt mesh is a success that sets up an empty draw, not an error.
  EXPECT_TRUE(mesh->ApplyPrimitive(0));
  EXPECT_EQ(static_cast<QVenum>(QV_TRIANGLES), DrawInfo().drawMode);
  EXPECT_EQ(0, DrawInfo().drawCount);
}

TEST_F(MeshTest, BuiltPartitionsCountTheirTrianglesAndDrawThreeIndicesEach) {
  Make(SampleMesh());
  ASSERT_TRUE(mesh->BuildBuffers());
  EXPECT_EQ(2, mesh->GetPartitionCount());
  // Partitions 2 and -1 lie outside the two built ones: they count no faces, and applying them
  // still succeeds.
  const struct {
    int partition, faces;
  } cases[] = {{0, 5}, {1, 2}, {2, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partition);
    EXPECT_EQ(c.faces, mesh->GetFaceCount(c.partition));
    EXPECT_TRUE(mesh->ApplyPrimitive(c.partition));
    // Five triangles draw 15 indices and two draw 6. The out-of-range cases come last, so their 0
    // must replace the 6 left by partition 1.
    EXPECT_EQ(c.faces * 3, DrawInfo().drawCount);
  }
}

TEST_F(MeshTest, BuildingTwiceBuildsOnce) {
  Make(SampleMesh());
  ASSERT_TRUE(mesh->BuildBuffers());
  const int buffers = LiveBuffers();
  // The second call answers true without going back to the server: one mask, one release and the
  // same number of live buffers remain from the first.
  EXPECT_TRUE(mesh->BuildBuffers());
  EXPECT_EQ(std::vector<unsigned>({0x3F}), server->masks);
  EXPECT_EQ(1, server->releases);
  EXPECT_EQ(buffers, LiveBuffers());
  EXPECT_EQ(0, server->readsWithoutData);
}

TEST_F(MeshTest, ApplyAttributeBindsEachStreamWithThePartitionsIndices) {
  const MeshData data = SampleMesh();
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  // Positions and normals are asked for with set 7, which the mesh lacks, to show that the set
  // number matters for coordinates only. The rows hold references into data, which has to stay
  // alive through the loop.
  const struct {
    IMeshPrimitive::AttributeSemantic semantic;
    int set;
    const std::vector<Vector3f>& elements;
    const std::vector<Faces>& faces;
  } cases[] = {
      {IMeshPrimitive::kAttribute_Position, 7, data.positions, data.faces},
      {IMeshPrimitive::kAttribute_Normal, 7, data.normals, data.normalFaces},
      {IMeshPrimitive::kAttribute_Coord, 0, data.sets.at(0).values, data.sets.at(0).faces},
      {IMeshPrimitive::kAttribute_Coord, 1, data.sets.at(1).values, data.sets.at(1).faces},
  };
  for (const auto& c : cases) {
    for (int partition = 0; partition < 2; ++partition) {
      SCOPED_TRACE(::testing::Message() << c.semantic << " set " << c.set << " partition " << partition);
      EXPECT_TRUE(mesh->ApplyAttribute(c.semantic, c.set, 3, nullptr, partition));
      const BoundAttribute bound = Bound(3);
      EXPECT_FALSE(bound.constant);
      // The elements are those of the whole mesh for either partition; only the indices change,
      // for positions to 1, 2, 3, 4, 5, 6 in partition 1.
      EXPECT_EQ(c.elements, bound.elements);
      EXPECT_EQ(Flat(c.faces[static_cast<size_t>(partition)]), bound.indices);
    }
  }
}

namespace {
// Only notes the location and sets no attribute, so a test can tell that the fallback was called
// but should not read a value back after it.
struct RecordingDefault : AttributeDefault {
  void Apply(int location) override { locations.push_back(location); }
  std::vector<int> locations;
};
}  // namespace

TEST_F(MeshTest, ApplyAttributeWithoutAStreamSetsZeroOrTheFallback) {
  Make(SampleMesh());
  ASSERT_TRUE(mesh->BuildBuffers());
  // Three ways to have no stream: a coordinate set the mesh lacks, a semantic that names nothing,
  // and a partition beyond the last.
  const struct {
    int semantic, set, partition;
  } cases[] = {{2, 9, 0}, {7, 0, 0}, {0, 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.semantic << " " << c.set << " " << c.partition);
    // A real stream is bound to location 4 first, so the zero constant found afterwards must come
    // from the next call and not from the location's initial state.
    ASSERT_TRUE(mesh->ApplyAttribute(IMeshPrimitive::kAttribute_Position, 0, 4, nullptr, 0));
    EXPECT_TRUE(
        mesh->ApplyAttribute(static_cast<IMeshPrimitive::AttributeSemantic>(c.semantic), c.set, 4, nullptr, c.partition));
    const BoundAttribute bound = Bound(4);
    EXPECT_TRUE(bound.constant);
    EXPECT_EQ(Vector3f(0, 0, 0), bound.value);

    RecordingDefault fallback;
    EXPECT_TRUE(mesh->ApplyAttribute(static_cast<IMeshPrimitive::AttributeSemantic>(c.semantic), c.set, 6,
                                     &fallback, c.partition));
    // The fallback is called exactly once, with the location passed in.
    EXPECT_EQ(std::vector<int>({6}), fallback.locations);
  }
}

TEST_F(MeshTest, AProgramWithTheFiveAttributesGetsThemAllAndLeavesVertexColoursUnbound) {
  const MeshData data = SampleMesh();
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  _QVprogram* program = Program(kFiveAttributes);
  EXPECT_EQ(-1, Location(program, "a_CoordVertexColors"));
  for (int partition = 0; partition < 2; ++partition) {
    SCOPED_TRACE(partition);
    // The mesh has a colour set that this program does not declare; that is no failure, since
    // coordinate attributes are optional.
    ASSERT_TRUE(mesh->ApplyProgramAttributes(program, partition));
    const std::vector<unsigned> positionIndices = Flat(data.faces[static_cast<size_t>(partition)]);
    EXPECT_EQ(data.positions, Bound(Location(program, "a_Position")).elements);
    EXPECT_EQ(positionIndices, Bound(Location(program, "a_Position")).indices);
    EXPECT_EQ(data.normals, Bound(Location(program, "a_Normal")).elements);
    EXPECT_EQ(data.sets.at(0).values, Bound(Location(program, "a_Coord")).elements);
    // A plane whose coordinates are its x and y: tangent x, bitangent y
    // everywhere; the tangent vertices follow the coordinate indices here.
    for (const char* name : {"a_CoordTangent", "a_CoordBiTangent"}) {
      const BoundAttribute bound = Bound(Location(program, name));
      ASSERT_FALSE(bound.constant) << name;
      // With a single normal, the distinct pairs of coordinate and normal index are as many as the
      // coordinates, so there are seven tangent vertices, shared by both partitions.
      EXPECT_EQ(data.positions.size(), bound.elements.size()) << name;
      EXPECT_EQ(positionIndices.size(), bound.indices.size()) << name;
      // Converting one side to std::string compares the text; two char pointers would compare
      // addresses.
      const Vector3f expected = name == std::string("a_CoordTangent") ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
      for (const Vector3f& v : bound.elements) EXPECT_EQ(expected, v) << name;
    }
  }
  EXPECT_FALSE(m_context->CheckError());
}

TEST_F(MeshTest, AProgramWithVertexColoursGetsSetOneBound) {
  const MeshData data = SampleMesh();
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  // Leaves out a_Coord although the mesh has set 0, so set 1 has to be found by its own name and
  // not by its place among the program's attributes.
  _QVprogram* program = Program({"a_Position", "a_Normal", "a_CoordVertexColors"});
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 1));
  const BoundAttribute colours = Bound(Location(program, "a_CoordVertexColors"));
  EXPECT_EQ(data.sets.at(1).values, colours.elements);
  EXPECT_EQ(Flat(data.sets.at(1).faces[1]), colours.indices);
}

TEST_F(MeshTest, ATwoComponentCoordinateAttributeIsFedFromTheThreeFloatStream) {
  const MeshData data = SampleMesh();
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  // Bound still insists on three floats and a stride of 12 here: the stream is bound unchanged,
  // and the shader's narrower type takes what it needs.
  _QVprogram* program = Program({"a_Position", "a_Normal", "vec2 a_Coord"});
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 0));
  EXPECT_EQ(data.sets.at(0).values, Bound(Location(program, "a_Coord")).elements);
  EXPECT_FALSE(m_context->CheckError());
}

TEST_F(MeshTest, AProgramWithoutPositionOrNormalFails) {
  Make(SampleMesh());
  ASSERT_TRUE(mesh->BuildBuffers());
  // Positions and normals are both required by ApplyProgramAttributes, so lacking one fails the
  // whole call, while the single-attribute call still succeeds for the one that is declared.
  const struct {
    std::vector<std::string> attributes;
    bool positions, normals;
  } cases[] = {
      {{"a_Normal", "a_Coord"}, false, true},
      {{"a_Position", "a_Coord"}, true, false},
  };
  for (const auto& c : cases) {
    _QVprogram* program = Program(c.attributes);
    EXPECT_FALSE(mesh->ApplyProgramAttributes(program, 0));
    EXPECT_EQ(c.positions, mesh->ApplyProgramAttribute(program, IMeshPrimitive::kAttribute_Position, -1, 0));
    EXPECT_EQ(c.normals, mesh->ApplyProgramAttribute(program, IMeshPrimitive::kAttribute_Normal, -1, 0));
  }
}

TEST_F(MeshTest, OneNamedCoordinateSet) {
  const MeshData data = SampleMesh();
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  // No a_Normal here: binding one semantic by itself does not ask for the others.
  _QVprogram* program = Program({"a_Position", "a_Coord", "a_CoordTangent", "a_CoordVertexColors"});
  const int tangent = Location(program, "a_CoordTangent");
  const int colours = Location(program, "a_CoordVertexColors");

  // Set 0 binds its coordinates and tangents (the program lacks the
  // bitangent) and leaves the other set's attribute alone.
  qvVertexAttrib3f(colours, 7, 7, 7);
  EXPECT_TRUE(mesh->ApplyProgramAttribute(program, IMeshPrimitive::kAttribute_Coord, 0, 0));
  EXPECT_FALSE(Bound(tangent).constant);
  EXPECT_EQ(Vector3f(7, 7, 7), Bound(colours).value);
  // Set 1 has no tangents: binding its coordinates is success.
  EXPECT_TRUE(mesh->ApplyProgramAttribute(program, IMeshPrimitive::kAttribute_Coord, 1, 0));
  EXPECT_EQ(data.sets.at(1).values, Bound(colours).elements);
  // A set the mesh lacks, and semantics that name nothing, fail.
  EXPECT_FALSE(mesh->ApplyProgramAttribute(program, IMeshPrimitive::kAttribute_Coord, 4, 0));
  EXPECT_FALSE(mesh->ApplyProgramAttribute(program, static_cast<IMeshPrimitive::AttributeSemantic>(3), -1, 0));
  EXPECT_FALSE(m_context->CheckError());
}

TEST_F(MeshTest, APartitionWithoutTrianglesBindsConstants) {
  MeshData data = SampleMesh();
  // The empty partition gets index 2 and must be added to the position, normal and set faces
  // alike, so that the lists stay equally long.
  data.faces.push_back({});
  data.normalFaces.push_back({});
  for (auto& set : data.sets) set.second.faces.push_back({});
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  _QVprogram* program = Program(kFiveAttributes);
  // An empty partition is a success with zero constants, unlike a program that lacks a required
  // attribute.
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 2));
  for (const char* name : {"a_Position", "a_Normal", "a_Coord", "a_CoordTangent", "a_CoordBiTangent"}) {
    const BoundAttribute bound = Bound(Location(program, name));
    EXPECT_TRUE(bound.constant) << name;
    EXPECT_EQ(Vector3f(0, 0, 0), bound.value) << name;
  }
}

TEST_F(MeshTest, DependentsWalkTheReferencesInOrder) {
  Make(SampleMesh());
  InstanceDouble first, second;
  // Attribute walks call an instance once per partition, so first is called twice and second once;
  // the primitive walk calls each instance once whatever its partitions.
  first.partitions = 2;
  mesh->AddPrimitiveInstanceReference(&first);
  mesh->AddPrimitiveInstanceReference(&second);

  EXPECT_TRUE(mesh->DependentsApplyProgramAttribute(IMeshPrimitive::kAttribute_Coord, 1));
  EXPECT_TRUE(mesh->DependentsApplyProgramAttributes());
  EXPECT_TRUE(mesh->DependentsApplyPrimitive());
  // The recorded numbers are semantic, set and partition: "attribute 2 1 0" is the coordinate
  // semantic, set 1, partition 0. The mesh is never built, so the walks do not depend on its
  // buffers.
  EXPECT_EQ(std::vector<std::string>({"attribute 2 1 0", "attribute 2 1 1", "attributes 0", "attributes 1", "primitives"}),
            first.calls);
  EXPECT_EQ(std::vector<std::string>({"attribute 2 1 0", "attributes 0", "primitives"}), second.calls);
}

TEST_F(MeshTest, TheFirstFailingDependentEndsTheWalk) {
  Make(SampleMesh());
  InstanceDouble first, second;
  first.partitions = 2;
  first.answer = false;
  mesh->AddPrimitiveInstanceReference(&first);
  mesh->AddPrimitiveInstanceReference(&second);

  EXPECT_FALSE(mesh->DependentsApplyProgramAttribute(IMeshPrimitive::kAttribute_Normal, -1));
  EXPECT_FALSE(mesh->DependentsApplyProgramAttributes());
  // The failure at partition 0 ends everything: partition 1 of the same instance is not tried, and
  // the second instance is not reached.
  EXPECT_EQ(std::vector<std::string>({"attribute 1 -1 0", "attributes 0"}), first.calls);
  EXPECT_TRUE(second.calls.empty());

  // The primitive walk also reports the API's pending error.
  qvBindBuffer(0x1234, nullptr);
  m_recorder.Forget();
  EXPECT_FALSE(mesh->DependentsApplyPrimitive());
  EXPECT_FALSE(Lines().empty());
  EXPECT_FALSE(m_context->CheckError()) << "the walk read the error";
}

TEST_F(MeshTest, BuildingAnswersWhetherTheReferencingInstancesBoundTheNewBuffers) {
  Make(SampleMesh());
  InstanceDouble instance;
  instance.answer = false;
  mesh->AddPrimitiveInstanceReference(&instance);
  // Building ends by having the referencing instances bind their attributes, and their refusal
  // becomes the answer even though the buffers were made.
  EXPECT_FALSE(mesh->BuildBuffers());
  EXPECT_EQ(std::vector<std::string>({"attributes 0"}), instance.calls);
  EXPECT_EQ(2, mesh->GetPartitionCount()) << "the buffers stay built";
  // The instance would still refuse, yet this call answers true: a mesh that is already built
  // returns without asking the instances again.
  EXPECT_TRUE(mesh->BuildBuffers());
}
