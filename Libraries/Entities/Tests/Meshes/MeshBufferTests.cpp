// Building and refreshing a mesh primitive's buffers from its server: what
// the buffers hold, how the server's data is acquired and released, failures
// that leave nothing behind, partitions without triangles, and each kind of
// UpdateBuffers.

#include "MeshFixture.h"

#include <Orvex/IAssertHandler.h>
#include <Orvex/IQVBuffer.h>

using namespace Orvex;
using namespace Orvex::Entities;
using namespace Orvex::Entities::Testing;

namespace {

// Records the expression and message of every assertion raised while it is alive.
class AssertRecorder : public IAssertHandler {
 public:
  // Remembers the handler it replaces, so recorders may be nested as long as they are destroyed in
  // reverse order, which block scope ensures.
  AssertRecorder() : _previous(GetActiveAssertHandler()) { SetActiveAssertHandler(this); }
  ~AssertRecorder() override { SetActiveAssertHandler(_previous); }
  // The line number is left unnamed and out of the text, so expected strings survive edits to the
  // asserting source. Answering kContinue lets the method under test run on, which is how tests
  // see what it does after a failed assertion.
  int Assert(const char* expression, int, const char* file, const char* message) override {
    raised.push_back(std::string(expression) + " | " + file + " | " + (message != nullptr ? message : ""));
    return kContinue;
  }
  // In the order raised; tests compare the whole list, so an extra assertion fails them too.
  std::vector<std::string> raised;

 private:
  // Not owned, just put back by the destructor.
  IAssertHandler* _previous;
};

const IMeshPrimitive::AttributeSemantic kPosition = IMeshPrimitive::kAttribute_Position;
const IMeshPrimitive::AttributeSemantic kNormal = IMeshPrimitive::kAttribute_Normal;
const IMeshPrimitive::AttributeSemantic kCoord = IMeshPrimitive::kAttribute_Coord;

}  // namespace

TEST(MeshStreams, AnEmptyVertexStreamOwnsTwelveBytes) {
  // An element is three floats, 12 bytes. No elements still take the room of one, so the buffer is
  // not of size zero; three take 3 * 12 = 36.
  EXPECT_EQ(12u, VertexStream::BytesFor(0));
  EXPECT_EQ(12u, VertexStream::BytesFor(1));
  EXPECT_EQ(36u, VertexStream::BytesFor(3));
}

TEST_F(MeshTest, StreamsOwnTheirBuffers) {
  // Taken ahead of the inner block, whose end runs the streams' destructors; the same count
  // afterwards shows that each buffer went with its owner.
  const int before = LiveBuffers();
  {
    std::unique_ptr<VertexStream> empty = VertexStream::Create(m_context, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(0, empty->GetElementCount());
    EXPECT_EQ(12u, empty->GetBuffer()->GetSize());
    // A negative count yields no stream at all, unlike zero, which yields an empty one.
    EXPECT_FALSE(VertexStream::Create(m_context, -1));
    // Grows from the minimum of 12 bytes to 4 * 12 = 48, and the stream still counts as one live
    // buffer below.
    ASSERT_TRUE(empty->Resize(4));
    EXPECT_EQ(48u, empty->GetBuffer()->GetSize());
    EXPECT_EQ(4, empty->GetElementCount());

    // A partition without indices gets no buffer; the later ones do.
    IndexStreams indices(m_context, {6, 0, 3});
    EXPECT_TRUE(indices.IsComplete());
    EXPECT_EQ(3, indices.GetPartitionCount());
    // Six indices of 4 bytes each.
    EXPECT_EQ(24u, indices.GetBuffer(0)->GetSize());
    EXPECT_EQ(nullptr, indices.GetBuffer(1));
    EXPECT_EQ(12u, indices.GetBuffer(2)->GetSize());
    // One past the last partition, and -1 on the next line: queries out of range answer null or 0
    // and do not read outside the lists.
    EXPECT_EQ(nullptr, indices.GetBuffer(3));
    EXPECT_EQ(0, indices.GetIndexCount(-1));
    // One vertex buffer and the index buffers of partitions 0 and 2; the empty partition 1 adds
    // none.
    EXPECT_EQ(before + 3, LiveBuffers());

    // A buffer that cannot be made ends the creation there.
    QuarvelTestFailNextBufferCreation();
    IndexStreams failed(m_context, {6, 3});
    EXPECT_FALSE(failed.IsComplete());
    EXPECT_EQ(nullptr, failed.GetBuffer(0));
    // Only the next creation was set to fail, so a null here shows that no second one was
    // attempted.
    EXPECT_EQ(nullptr, failed.GetBuffer(1));
    // The counts given at construction stay readable although the buffers are missing.
    EXPECT_EQ(3, failed.GetIndexCount(1));
    EXPECT_TRUE(m_context->CheckError()) << "the API reported the failed creation";
  }
  EXPECT_EQ(before, LiveBuffers());
}

TEST_F(MeshTest, BuildingReadsNothingWhenTheServerRefuses) {
  Make(SampleMesh());
  // The server now declines to hand out its data. The build must then neither read from it nor
  // release what it did not get.
  server->acquireAnswer = false;
  EXPECT_FALSE(mesh->BuildBuffers());
  EXPECT_EQ(0, server->readsWithoutData);
  EXPECT_EQ(0, server->releases);
  server->acquireAnswer = true;
  EXPECT_TRUE(mesh->BuildBuffers());
  // One release for the one acquisition that succeeded.
  EXPECT_EQ(1, server->releases);
}

TEST_F(MeshTest, AFailedBuildReleasesTheDataOnceAndLeavesNothing) {
  // Each spoiler damages one value of a fresh sample mesh. Index 7 is the first invalid one for
  // seven positions, and index 1 for a single normal. The coordinate index 0xFFFFFFFF appears as
  // -1 because the message prints it signed.
  const struct {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*spoil)(MeshData&);
    const char* error;  // the Error line, when there is one
  } cases[] = {
      {"negative vertex count", [](MeshData& m) { m.vertexCountAnswer = -1; }, nullptr},
      {"negative normal count", [](MeshData& m) { m.normalCountAnswer = -3; }, nullptr},
      {"negative face count", [](MeshData& m) { m.faceCountAnswer = -1; }, nullptr},
      {"position index", [](MeshData& m) { m.faces[1][1][2] = 7; },
       "MeshPrimitive: index 7 out of range (7 elements) in partition 1\n"},
      {"normal index", [](MeshData& m) { m.normalFaces[0][4][0] = 1; },
       "MeshPrimitive: index 1 out of range (1 elements) in partition 0\n"},
      {"coordinate index", [](MeshData& m) { m.sets[1].faces[0][0][1] = 0xFFFFFFFFu; },
       "MeshPrimitive: index -1 out of range (7 elements) in partition 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData data = SampleMesh();
    c.spoil(data);
    Make(data);
    // Counted after Make, so that the comparison covers what the failed build itself created.
    const int before = LiveBuffers();
    // Drops earlier log lines, so that Lines() holds what this build logs. The negative counts are
    // refused without a message.
    m_recorder.Forget();
    EXPECT_FALSE(mesh->BuildBuffers());
    EXPECT_EQ(1u, server->masks.size());
    EXPECT_EQ(1, server->releases);
    EXPECT_EQ(0, server->unbalancedReleases);
    EXPECT_EQ(before, LiveBuffers()) << "nothing is created";
    EXPECT_EQ(0, mesh->GetPartitionCount());
    if (c.error != nullptr)
      EXPECT_EQ(std::vector<LoggedLine>({{1, c.error}}), Lines());
    else
      EXPECT_TRUE(Lines().empty());

    // The server mended, a second build starts afresh.
    server->data = SampleMesh();
    EXPECT_TRUE(mesh->BuildBuffers());
    EXPECT_EQ(2, mesh->GetPartitionCount());
    // Two acquisitions, the failed and the mended build, and as many releases.
    EXPECT_EQ(2, server->releases);
  }
}

TEST_F(MeshTest, ABufferThatCannotBeMadeFailsTheBuild) {
  Make(SampleMesh());
  const int before = LiveBuffers();
  QuarvelTestFailNextBufferCreation();  // the positions' vertex buffer
  EXPECT_FALSE(mesh->BuildBuffers());
  // The refused creation leaves an error in the API, and CheckError answers true for it.
  EXPECT_TRUE(m_context->CheckError());
  EXPECT_EQ(before, LiveBuffers());
  EXPECT_EQ(1, server->releases);
  // The forced failure was used up by the first build, so the same primitive can be built without
  // being made anew.
  EXPECT_TRUE(mesh->BuildBuffers());
}

TEST_F(MeshTest, ShutdownDestroysTheBuffersAndKeepsTheRest) {
  Make(SampleMesh());
  InstanceDouble instance;
  mesh->AddPrimitiveInstanceReference(&instance);
  const int before = LiveBuffers();
  // The 16 buffers counted next are four streams of three, 12, and four for the tangent set.
  ASSERT_TRUE(mesh->BuildBuffers());
  // Positions, normals and two sets: a vertex buffer and two index buffers
  // each; the tangent set: two vertex buffers and two index buffers.
  EXPECT_EQ(before + 16, LiveBuffers());
  mesh->Shutdown();
  EXPECT_EQ(before, LiveBuffers());
  EXPECT_EQ(0, mesh->GetPartitionCount());
  // References and server survive a Shutdown, which is why BuildBuffers below needs no further
  // setup.
  EXPECT_EQ(1, mesh->GetReferenceCount());
  EXPECT_EQ(server, mesh->GetMeshPrimitiveServer());
  EXPECT_FALSE(mesh->UpdateBuffers(IMeshPrimitive::kAttribute_Position, 0, false, false));
  ASSERT_TRUE(mesh->BuildBuffers());
  // Two entries for the two builds: the update tried in between was refused before it asked the
  // server for anything.
  EXPECT_EQ(std::vector<unsigned>({0x3F, 0x3F}), server->masks);
  EXPECT_EQ(2, mesh->GetPartitionCount());
}

TEST_F(MeshTest, APartitionWithoutTrianglesDrawsNothingAndTheLaterOnesAreBuilt) {
  MeshData data = SampleMesh();
  // Puts the empty partition in the middle, moving the former partition 1 to 2. Normals and
  // coordinate sets get the same gap, since the streams must agree on their partitions.
  data.faces.insert(data.faces.begin() + 1, Faces());
  data.normalFaces.insert(data.normalFaces.begin() + 1, Faces());
  for (auto& set : data.sets) set.second.faces.insert(set.second.faces.begin() + 1, Faces());
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  EXPECT_EQ(3, mesh->GetPartitionCount());
  // Index counts: five triangles give 15, none give 0 and two give 6.
  const int draws[] = {15, 0, 6};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    mesh->ApplyPrimitive(p);
    EXPECT_EQ(draws[p], DrawInfo().drawCount);
    EXPECT_EQ(draws[p] / 3, mesh->GetFaceCount(p));
  }
  _QVprogram* program = Program({"a_Position", "a_Normal", "a_Coord", "a_CoordTangent"});
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 2));
  // Partition 2 must bind its own indices; skipping the empty one while counting would shift them.
  EXPECT_EQ(Flat(data.faces[2]), Bound(Location(program, "a_Position")).indices);
  EXPECT_EQ(Flat(data.sets[0].faces[2]), Bound(Location(program, "a_Coord")).indices);
  EXPECT_EQ(6u, Bound(Location(program, "a_CoordTangent")).indices.size());
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 1));
  // The apply succeeds although there are no indices to bind, and the attribute is left constant
  // with no stream behind it.
  EXPECT_TRUE(Bound(Location(program, "a_Position")).constant);

  // Refreshing indices skips it as well.
  EXPECT_TRUE(mesh->UpdateBuffers(kNormal, -1, false, true));
  EXPECT_TRUE(mesh->UpdateBuffers(kCoord, -1, false, false));
}

TEST_F(MeshTest, AMeshWithoutCoordinateSetsBuildsPositionsAndNormals) {
  MeshData data = SampleMesh();
  data.sets.clear();
  // The set count is held apart from the sets themselves, so both have to be emptied.
  data.setCount = 0;
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  _QVprogram* program = Program({"a_Position", "a_Normal", "a_Coord"});
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 0));
  EXPECT_EQ(data.positions, Bound(Location(program, "a_Position")).elements);
  EXPECT_EQ(data.normals, Bound(Location(program, "a_Normal")).elements);
  // A recognizable value put there by hand: if the next apply bound anything to a_Coord, (1, 2, 3)
  // would be gone.
  qvVertexAttrib3f(Location(program, "a_Coord"), 1, 2, 3);
  ASSERT_TRUE(mesh->ApplyProgramAttributes(program, 0));
  EXPECT_EQ(Vector3f(1, 2, 3), Bound(Location(program, "a_Coord")).value) << "nothing binds a missing set";
}

TEST_F(MeshTest, UpdatesNeedBuiltBuffersAndTheServersData) {
  Make(SampleMesh());
  EXPECT_FALSE(mesh->UpdateBuffers(kPosition, 0, false, false));
  // Without built buffers the update fails before it asks the server.
  EXPECT_TRUE(server->masks.empty());
  ASSERT_TRUE(mesh->BuildBuffers());
  server->acquireAnswer = false;
  for (auto semantic : {kPosition, kNormal, kCoord}) EXPECT_FALSE(mesh->UpdateBuffers(semantic, -1, false, true));
  // The first mask is the build's, the others one for each refused update: refused requests are
  // recorded too. Normals ask for 0x12 here because faces are wanted as well; without faces it is
  // 0x02.
  EXPECT_EQ(std::vector<unsigned>({0x3F, 0x01, 0x12, 0x24}), server->masks);
  EXPECT_EQ(0, server->readsWithoutData);
  // The build's release; the three refused updates add none.
  EXPECT_EQ(1, server->releases);
}

TEST_F(MeshTest, UpdatingNormalsWithoutFacesKeepsTheBufferSize) {
  MeshData data = SampleMesh();
  Make(data);
  ASSERT_TRUE(mesh->BuildBuffers());
  // Still one normal, so the new data fits the existing 12 bytes.
  server->data.normals = {{0, 1, 0}};
  EXPECT_TRUE(mesh->UpdateBuffers(kNormal, 0, false, false));
  EXPECT_EQ(0x02u, server->masks.back());
  mesh->ApplyAttribute(kNormal, 0, 2, nullptr, 0);
  EXPECT_EQ(server->data.normals, Bound(2).elements);

  // Another count raises the size assertion; the server gets the old buffer.
  AssertRecorder asserts;
  // Two normals need 24 bytes, but without faces the buffer is not resized and stays at 12. The
  // update goes on after the assertion and reports success, with the first normal alone written.
  server->data.normals = {{1, 0, 0}, {0, 0, 1}};
  server->bytesHanded.clear();
  EXPECT_TRUE(mesh->UpdateBuffers(kNormal, 0, false, false));
  EXPECT_EQ(std::vector<std::string>({"(numVerts * sizeof(Vector3f)) == bufferSize | MeshPrimitive | "
                                      "Normal count doesn't match normal buffer size"}),
            asserts.raised);
  EXPECT_EQ(std::vector<size_t>({12}), server->bytesHanded);
  EXPECT_EQ(std::vector<Vector3f>({{1, 0, 0}}), Bound(2).elements);
  // The server refused nothing in this test, so each recorded mask is an acquisition that needs
  // its release.
  EXPECT_EQ(server->masks.size(), static_cast<size_t>(server->releases));
}

TEST_F(MeshTest, UpdatingNormalsWithFacesRewritesTheIndicesAndResizes) {
  Make(SampleMesh());
  ASSERT_TRUE(mesh->BuildBuffers());
  // Going from one normal to two is allowed here, because asking for faces lets the vertex buffer
  // be resized.
  server->data.normals = {{0, 0, 1}, {0, 0, -1}};
  server->data.normalFaces[1] = {{1, 1, 1}, {0, 1, 0}};
  EXPECT_TRUE(mesh->UpdateBuffers(kNormal, 0, false, true));
  EXPECT_EQ(0x12u, server->masks.back());
  // Partition 1, the one whose normal faces were changed above.
  mesh->ApplyAttribute(kNormal, 0, 2, nullptr, 1);
  EXPECT_EQ(server->data.normals, Bound(2).elements);
  EXPECT_EQ(std::vector<unsigned>({1, 1, 1, 0, 1, 0}), Bound(2).indices);
  EXPECT_EQ(server->masks.size(), static_cast<size_t>(server->releases));

  // Indices are checked against the new count.
  server->data.normalFaces[0][2] = {0, 2, 0};
  m_recorder.Forget();
  EXPECT_FALSE(mesh->UpdateBuffers(kNormal, 0, false, true));
  EXPECT_EQ(std::vector<LoggedLine>({{1, "MeshPrimitive: index 2 out of range (2 elements) in partition 0\n"}}),
            Lines());
  // Holds after a failed update as well, so the early exit has to release the data too.
  EXPECT_EQ(server->masks.size(), static_cast<size_t>(server->releases));
}

TEST_F(MeshTest, ChangedTriangleCountsAreRefusedWhenIndicesAreRefreshed) {
  const struct {
    IMeshPrimitive::AttributeSemantic semantic;
    const char* message;
  } cases[] = {
      {kNormal, "Normal stream index buffer size / facecount mismatch"},
      {kCoord, "Coord stream index buffer size / facecount mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Make(SampleMesh());
    ASSERT_TRUE(mesh->BuildBuffers());
    // Removes one triangle from partition 0 in all streams, so the server's data still agrees with
    // itself and only the built buffers differ: 15 indices were built, 12 are offered.
    server->data.faces[0].pop_back();
    server->data.normalFaces[0].pop_back();
    for (auto& set : server->data.sets) set.second.faces[0].pop_back();
    AssertRecorder asserts;
    // Unlike a differing vertex count, which is asserted and then tolerated, a differing index
    // count makes the update fail.
    EXPECT_FALSE(mesh->UpdateBuffers(c.semantic, 0, false, true));
    EXPECT_EQ(std::vector<std::string>({std::string("bufSize == reqBufSize | MeshPrimitive | ") + c.message}),
              asserts.raised);
    EXPECT_EQ(server->masks.size(), static_cast<size_t>(server->releases));
  }
}

TEST_F(MeshTest, UpdatingCoordinatesRefreshesOneSetOrAll) {
  Make(SampleMesh());
  ASSERT_TRUE(mesh->BuildBuffers());
  std::vector<Vector3f> before[2];
  for (int s = 0; s < 2; ++s) {
    mesh->ApplyAttribute(kCoord, s, 2, nullptr, 0);
    before[s] = Bound(2).elements;
  }
  // Changes the values and adds one more, so a refresh has to resize the buffer. The faces stay as
  // they were, and their indices remain valid because the count grows.
  auto changeSet = [&](int s) {
    for (Vector3f& v : server->data.sets[s].values) v = Vector3f(v.x * 2, v.y, v.z + 1);
    server->data.sets[s].values.push_back({9, 9, 9});
  };
  auto boundSet = [&](int s) {
    mesh->ApplyAttribute(kCoord, s, 2, nullptr, 0);
    return Bound(2).elements;
  };

  changeSet(1);
  EXPECT_TRUE(mesh->UpdateBuffers(kCoord, 1, false, false)) << "a set without tangents is refreshed with success";
  EXPECT_EQ(0x24u, server->masks.back());
  EXPECT_EQ(server->data.sets[1].values, boundSet(1)) << "resized to the new count";
  // Naming set 1 must leave set 0 alone.
  EXPECT_EQ(before[0], boundSet(0));

  EXPECT_TRUE(mesh->UpdateBuffers(kCoord, 5, false, false)) << "a set the mesh lacks changes nothing";
  changeSet(0);
  // -1 stands for all sets, so the change to set 0 arrives without naming it.
  EXPECT_TRUE(mesh->UpdateBuffers(kCoord, -1, false, false));
  EXPECT_EQ(server->data.sets[0].values, boundSet(0));
  EXPECT_EQ(server->masks.size(), static_cast<size_t>(server->releases));
  EXPECT_EQ(0, server->readsWithoutData);
}

TEST_F(MeshTest, UpdatingPositionsKeepsTheSizeAndAppliesDependentsWhenAsked) {
  Make(SampleMesh());
  InstanceDouble instance;
  mesh->AddPrimitiveInstanceReference(&instance);
  ASSERT_TRUE(mesh->BuildBuffers());
  // Drops calls recorded up to here, so that what follows comes from the update alone.
  instance.calls.clear();
  // Only z changes and the count stays, so the size assertion has no cause to fire.
  for (Vector3f& p : server->data.positions) p.z = 2;
  EXPECT_TRUE(mesh->UpdateBuffers(kPosition, 3, true, false));
  EXPECT_EQ(std::vector<unsigned>({0x3F, 0x01}), server->masks);
  // The third argument asked for dependents to be applied; the instance receives one call,
  // carrying the 3 that was passed as the second argument.
  EXPECT_EQ(std::vector<std::string>({"attribute 0 3 0"}), instance.calls);
  mesh->ApplyAttribute(kPosition, 0, 2, nullptr, 0);
  EXPECT_EQ(server->data.positions, Bound(2).elements);

  AssertRecorder asserts;
  // Six positions need 72 bytes against the 84 built for seven. The mismatch is asserted, yet the
  // update still answers true and releases the data.
  server->data.positions.pop_back();
  EXPECT_TRUE(mesh->UpdateBuffers(kPosition, 0, false, false));
  EXPECT_EQ(std::vector<std::string>({"(numVerts * sizeof(Vector3f)) == bufferSize | MeshPrimitive | "
                                      "Vertex count doesn't match position buffer size"}),
            asserts.raised);
  EXPECT_EQ(server->masks.size(), static_cast<size_t>(server->releases));
}
