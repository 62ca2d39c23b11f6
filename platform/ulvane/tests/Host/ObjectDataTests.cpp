// What renderers read of objects through the render kit, render meshes made
// on request, user strings, the document's sun and ground plane, and the
// document-format entries that carry them (archive literals included).

#include "HostFixture.h"

#include <cmath>

#include <ulvane/MpxObjectData.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvaneMeshing.h>
#include <ulvane/UlvanePlugIn.h>

namespace {
// The two mapping ids differ only in their last digit, so a channel resolved by less than the
// whole id would pick up the wrong mapping.
const char* const kMappingA = "3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10";
const char* const kMappingB = "3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A11";
const char* const kDecal = "9D8C7B6A-5F4E-4D3C-8B2A-190817263544";
const char* const kBoxId = "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0";

std::string Header() { return "ulvane-document 1\n"; }

// Opens chunks without ending them. The trailing space in each piece keeps the words apart when
// they are joined.
std::string DeepChunks(int depth) {
  std::string words;
  for (int i = 0; i < depth; ++i) words += "chunk 1 1 0 ";
  return words;
}

// Drops the views that the text may hold; a test that looks at views calls UlvaneReadDocumentText
// itself.
bool Read(const std::string& text, CUlvaneDoc& doc, std::string& error) {
  UlvaneDocumentViews views;
  return UlvaneReadDocumentText(text, doc, views, error);
}

// Listens from construction on, so a test creates it just before the changes it wants to count.
// The object pointers are not owned, and an object appears once per event, repeats included.
class ObjectDataSink : public CUlMpxEventSink {
 public:
  ObjectDataSink() { Enable(true); }
  void OnCustomEvent(const KV_UUID& id, void* data) override {
    // What data points to depends on the event, so the id has to be compared before the cast.
    if (id == uuidUlMpxObjectDataChangedEvent) objects.push_back(static_cast<CUlvaneObject*>(data));
  }
  void OnRestartRequested() override { ++restarts; }
  std::vector<CUlvaneObject*> objects;
  int restarts = 0;
};

class UserStringWatcher : public RecordingWatcher {
 public:
  // Adds to the notices list of the base class, so user string changes and command notices stand
  // in one sequence in the order they happened. A null object marks a document string.
  void OnUserStringChanged(CUlvaneDoc&, CUlvaneObject* object, const wchar_t* key) override {
    notices.push_back((object ? "object " : "document ") + KV_Narrow(key));
  }
};
}  // namespace

class ObjectDataTest : public HostTest {};

TEST_F(ObjectDataTest, DataAccessReadsMaterialChannelsAndDecalsFromAFile) {
  // Channel 1 carries a transform and channel 2 has none, so both the stored and the default case
  // are read. The second mesh has neither mappings nor decals and serves as the empty case.
  const std::string text = Header() + "material \"Oak\" diffuse 200 150 100\n" +
                           "mapping \"A\" id " + kMappingA + " type planar\n" + "mapping \"B\" id " + kMappingB + " type box\n" +
                           "mesh \"Box\" id " + kBoxId + " material 0 mapping 1 " + kMappingA +
                           " xform 1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1 mapping 2 " + kMappingB + " decal " + kDecal +
                           "\n v 0 0 0\n v 1 0 0\n v 0 1 0\n f 0 1 2\nend\n" + "mesh \"Plain\"\n v 0 0 0\n v 1 0 0\n v 0 1 0\n f 0 1 2\nend\n";
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  std::string error;
  ASSERT_TRUE(Read(text, *doc, error)) << error;
  const CUlvaneObject* box = doc->LookupObject(KV_UuidFromString(kBoxId));
  ASSERT_NE(box, nullptr);

  CUlMpxObjectDataAccess data(box);
  EXPECT_EQ(data.ObjectMaterial(), UlMpxMaterialInstanceId(*doc, 0));
  // Without this check the comparison above would also pass if both sides were nil.
  EXPECT_FALSE(KV_UuidIsNil(data.ObjectMaterial()));
  EXPECT_EQ(data.GetUsedMappingChannels(), (std::vector<int>{1, 2}));
  KV_TextureMapping mapping;
  KV_Xform xform;
  ASSERT_TRUE(data.Mapping(1, mapping, xform));
  EXPECT_EQ(mapping.m_mapping_name, KV_wString(L"A"));
  // The 16 numbers go row by row, so the 5 that ends the first row is the translation along x.
  EXPECT_EQ(xform, KV_Xform::Translation({5, 0, 0}));
  ASSERT_TRUE(data.Mapping(2, mapping, xform));
  EXPECT_EQ(mapping.m_type, KV_TextureMapping::box_mapping);
  // The same xform variable still held the translation by 5 from channel 1, so an identity here
  // shows that the call overwrote it.
  EXPECT_TRUE(xform.IsIdentity());
  EXPECT_FALSE(data.Mapping(3, mapping, xform));

  // The caller owns the iterator and has to delete it, hence the unique_ptr.
  std::unique_ptr<CUlMpxDecalIterator> decals(data.NewDecalIterator(UlvaneApp().GetDefaultRenderApp()));
  ASSERT_NE(decals, nullptr);
  const CUlMpxDecal* decal = decals->Next();
  ASSERT_NE(decal, nullptr);
  EXPECT_EQ(decal->TextureInstanceId(), KV_UuidFromString(kDecal));
  EXPECT_EQ(decals->Next(), nullptr);

  CUlvaneObjectIterator it(*doc);
  const CUlvaneObject* plain = nullptr;
  for (CUlvaneObject* o = it.First(); o; o = it.Next())
    if (o->Attributes().m_name == KV_wString(L"Plain")) plain = o;
  ASSERT_NE(plain, nullptr);
  // An object without decals gives a null iterator, not an empty one, so callers must test the
  // pointer before calling Next. The unique_ptr frees the iterator should one come back after all.
  EXPECT_EQ(std::unique_ptr<CUlMpxDecalIterator>(CUlMpxObjectDataAccess(plain).NewDecalIterator(KV_UUID())), nullptr);
  EXPECT_TRUE(CUlMpxObjectDataAccess(plain).GetUsedMappingChannels().empty());
}

TEST_F(ObjectDataTest, ChangingMappingsDecalsOrMaterialFiresTheObjectDataEvent) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneObject* box = doc->AddMeshObject(CubeMesh(0, 0, 0, 1));
  ObjectDataSink sink;
  // One copy of the attributes is edited step by step and collects the changes, so each call to
  // ModifyObjectAttributes differs from the state before it in a single respect.
  CUlvaneObjectAttributes a = box->Attributes();
  a.m_name = KV_wString(L"renamed");
  doc->ModifyObjectAttributes(box, a);
  // A new name alone must not raise the event, since it is none of the data that the event stands
  // for.
  EXPECT_TRUE(sink.objects.empty());
  a.m_rendering.m_decals.push_back(KV_CreateUuid());
  doc->ModifyObjectAttributes(box, a);
  a.m_rendering.m_mappings.push_back(CUlvaneMappingChannel{});
  doc->ModifyObjectAttributes(box, a);
  a.m_material_source = CUlvaneObjectAttributes::material_from_parent;
  doc->ModifyObjectAttributes(box, a);
  // One event per call, each with the changed object: first for the decal, then for the mapping
  // channel, then for the material source.
  EXPECT_EQ(sink.objects, (std::vector<CUlvaneObject*>{box, box, box}));
  doc->RequestRestart();
  EXPECT_EQ(sink.restarts, 1);
}

TEST_F(ObjectDataTest, ASphereHasRenderMeshesOnlyOnceMeshed) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  std::string error;
  ASSERT_TRUE(Read(Header() + "sphere \"Ball\" center 1 2 3 radius 2 segments 8\n", *doc, error)) << error;
  CUlvaneObjectIterator it(*doc);
  CUlvaneSphereObject* ball = CUlvaneSphereObject::Cast(it.First());
  ASSERT_NE(ball, nullptr);
  std::vector<const KV_Mesh*> meshes;
  ball->GetMeshes(meshes);
  // Reading the meshes does not create them; the list stays empty until CreateRenderMeshes has
  // run.
  EXPECT_TRUE(meshes.empty());
  EXPECT_TRUE(ball->IsMeshableForRendering());
  ASSERT_TRUE(ball->CreateRenderMeshes());
  ball->GetMeshes(meshes);
  ASSERT_EQ(meshes.size(), 1u);
  const KV_Mesh& mesh = *meshes[0];
  EXPECT_TRUE(mesh.IsValid());
  // 8 segments give 8 * 4 = 32 faces, the segment count times half of it.
  EXPECT_EQ(mesh.FaceCount(), 8 * 4);
  EXPECT_EQ(mesh.m_parent_object_id, ball->Id());
  // Every vertex must lie on the sphere of radius 2 about (1, 2, 3). The normals are stored as
  // floats, so their length is held only to 1e-6, while positions are held to 1e-12.
  for (int i = 0; i < mesh.VertexCount(); ++i) {
    EXPECT_NEAR(mesh.Vertex(i).DistanceTo({1, 2, 3}), 2.0, 1e-12) << i;
    const KV_3fVector& n = mesh.m_N[i];
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-6);
  }
  EXPECT_EQ(doc->TransformObjects({ball}, KV_Xform::Scale(2, 2, 2)), 1);
  // The id outlives the transform, so the sphere is looked up again by it. Scaling by 2 takes the
  // radius from 2 to 4, and a mesh kept from before would still show the old size.
  const CUlvaneSphereObject* moved = CUlvaneSphereObject::Cast(doc->LookupObject(ball->Id()));
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->Radius(), 4.0, 1e-12);
  EXPECT_FALSE(moved->HasRenderMeshes());  // made again on request
  // Too few segments (3) or a radius of zero gives null, which callers have to expect.
  EXPECT_EQ(std::unique_ptr<KV_Mesh>(UlvaneMeshSphere({0, 0, 0}, 1, 3)), nullptr);
  EXPECT_EQ(std::unique_ptr<KV_Mesh>(UlvaneMeshSphere({0, 0, 0}, 0, 8)), nullptr);
}

TEST_F(ObjectDataTest, UserStringsTellWatchersAndTheCommandSetsThem) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneObject* box = doc->AddMeshObject(CubeMesh(0, 0, 0, 1));
  UserStringWatcher watcher;
  EXPECT_TRUE(doc->SetDocumentUserString(L"client", L"Ada"));
  EXPECT_TRUE(doc->SetObjectUserString(box, L"part", L"7"));
  // An empty key is refused, and the list compared below shows that no watcher hears of it.
  EXPECT_FALSE(doc->SetDocumentUserString(L"", L"x"));
  ASSERT_TRUE(UlvaneApp().RunScript(L"SetDocumentUserText studio north"));
  std::wstring value;
  ASSERT_TRUE(doc->GetDocumentUserString(L"studio", value));
  EXPECT_EQ(value, L"north");
  // Giving _Enter in place of a value removes the string: the lookup on the next line fails, where
  // it gave "north" before.
  ASSERT_TRUE(UlvaneApp().RunScript(L"SetDocumentUserText studio _Enter"));
  EXPECT_FALSE(doc->GetDocumentUserString(L"studio", value));
  EXPECT_EQ(box->Attributes().m_user_strings.at(L"part"), L"7");
  // Two direct changes come first, then three notices for each of the two command runs. The
  // string's notice falls between the begin and end of its command, and removing a string is
  // reported just like setting it.
  EXPECT_EQ(watcher.notices, (std::vector<std::string>{"document client", "object part", "begin SetDocumentUserText (active)",
                                                        "document studio", "end SetDocumentUserText 0",
                                                        "begin SetDocumentUserText (active)", "document studio",
                                                        "end SetDocumentUserText 0"}));
  // Each of these commands has to be found by name and finish with the result nothing. The
  // streamed name tells which one did not.
  for (const wchar_t* name : {L"Render", L"RenderPreview", L"RenderInWindow", L"RenderWindow", L"ReduceMesh"})
    EXPECT_EQ(UlvaneApp().RunCommand(name), CUlvaneCommand::nothing) << KV_Narrow(name);
}

TEST_F(ObjectDataTest, SunLightGroundPlaneAndDraggedLights) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlMpxDocSun& sun = doc->Sun();
  sun.m_on = true;
  sun.m_id = KV_CreateUuid();
  // At azimuth 90 and altitude 0 the sun stands on the horizon towards +x. The light runs from the
  // sun to the scene, so its direction is the reverse, (-1, 0, 0). The tolerance is there because
  // the cosine of 90 degrees does not come out as an exact zero.
  sun.m_azimuth = 90;  // east
  sun.m_altitude = 0;
  sun.m_color = KV_Color(255, 240, 200);
  const KV_Light light = sun.Light();
  EXPECT_EQ(light.m_light_id, sun.m_id);
  EXPECT_EQ(light.m_diffuse, KV_Color(255, 240, 200));
  EXPECT_TRUE(light.IsDirectionalLight());
  EXPECT_NEAR(light.m_direction.x, -1, 1e-12);  // travels west
  EXPECT_NEAR(light.m_direction.z, 0, 1e-12);

  doc->GroundPlane().m_altitude = -3;
  doc->GroundPlane().m_texture_rotation = 45;
  // A default-constructed ground plane answers with the active document's values, which is how -3
  // and 45 get here without doc being passed.
  EXPECT_EQ(CUlMpxGroundPlane().Altitude(), -3);  // the active document's
  EXPECT_EQ(CUlMpxGroundPlane().TextureRotation(), 45);
  // After the reset the altitude reads 0 instead of -3. The doc and sun variables belong to the
  // time before it and must not be used from here on.
  UlvaneApp().Reset();
  EXPECT_EQ(CUlMpxGroundPlane().Altitude(), 0);

  CUlvaneLight dragged{KV_Light()};
  KV_Light seen;
  // There is no dynamic location until one is set, and the call says so by returning false. Once
  // set, it fills in a light placed at the dragged point.
  EXPECT_FALSE(dragged.GetDynamicLightLocation(seen));
  dragged.SetDynamicLightLocation({4, 5, 6});
  EXPECT_TRUE(dragged.GetDynamicLightLocation(seen));
  EXPECT_EQ(seen.m_location, KV_3dPoint(4, 5, 6));
}

TEST_F(ObjectDataTest, ArchiveLiteralsGiveTheBytesOfTheirHexForm) {
  const std::string plugIn = "1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9";
  // The accented letter takes two bytes in UTF-8, so the utf8 word holds five bytes for four
  // letters.
  const std::string literal = "chunk 7 1 2 int -5 double 2.5 byte 255 bool 1 uuid " + plugIn +
                              " wstring \"hello\" utf8 \"caf\xc3\xa9\" end-chunk";
  // Builds by hand what the literal should produce, one write call per word and in the same order.
  // The exception is utf8, which takes two: the length 5 as an int, then the five bytes without a
  // terminator.
  KV_BinaryArchive inner;
  ASSERT_TRUE(inner.BeginWrite3dmChunk(7, 1, 2) && inner.WriteInt(-5) && inner.WriteDouble(2.5) && inner.WriteByte(255) &&
              inner.WriteBool(true) && inner.WriteUuid(KV_UuidFromString(plugIn.c_str())) && inner.WriteString(L"hello") &&
              inner.WriteInt(5) && inner.WriteChar(5, "caf\xc3\xa9") && inner.EndWrite3dmChunk());
  // The finished inner chunk goes in as raw bytes, so it keeps its own header inside the outer
  // chunk.
  KV_BinaryArchive wrapped;
  ASSERT_TRUE(wrapped.BeginWrite3dmChunk(kUlvanePlugInDataChunk, 1, 0) && wrapped.WriteBytes(inner.Data().data(), inner.Data().size()) &&
              wrapped.EndWrite3dmChunk());

  CUlvaneDoc doc;
  std::string error;
  ASSERT_TRUE(Read(Header() + "plugin-data " + plugIn + " archive " + literal + "\n", doc, error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(doc.GetPlugInData(KV_UuidFromString(plugIn.c_str()), bytes));
  EXPECT_EQ(bytes, wrapped.Data());  // wrapped in the host's chunk, as saving does
  // The writer keeps hex, which reads back to the same bytes.
  const std::string saved = UlvaneWriteDocumentText(doc, UlvaneDocumentViews{});
  // Literals are only a way to write input; the word must not turn up in saved text.
  EXPECT_EQ(saved.find("archive"), std::string::npos);
  CUlvaneDoc again;
  ASSERT_TRUE(Read(saved, again, error)) << error;
  std::vector<uint8_t> back;
  ASSERT_TRUE(again.GetPlugInData(KV_UuidFromString(plugIn.c_str()), back));
  EXPECT_EQ(back, bytes);

  // Each entry breaks one rule. 4294967296 is 2 to the 32nd, one past the largest unsigned 32-bit
  // value, and 256 is one past the largest byte. The 33 open chunks are never ended either, yet
  // the message is about depth, so the nesting limit is checked while the chunks are being opened.
  const struct {
    std::string words;
    std::string message;
  } bad[] = {
      {"chunk 1 1 0 int 3", "line 2: a chunk of the archive literal is not ended"},
      {"end-chunk", "line 2: end-chunk without chunk"},
      {"int 4294967296", "line 2: not an integer in range: 4294967296"},
      {"byte 256", "line 2: not an integer in range: 256"},
      {"double nan", "line 2: not a number: nan"},
      {"uuid nope", "line 2: not a uuid: nope"},
      {"float 1", "line 2: unknown archive word: float"},
      {"int", "line 2: the archive literal ends early"},
      {DeepChunks(33), "line 2: chunks nest too deep"},
  };
  // Each literal gets a fresh document, so nothing carries over from one refused read to the next.
  // The message is searched for, not compared whole, which leaves room for text around it.
  for (const auto& c : bad) {
    CUlvaneDoc refused;
    EXPECT_FALSE(Read(Header() + "plugin-data " + plugIn + " archive " + c.words + "\n", refused, error)) << c.words;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_F(ObjectDataTest, NewEntriesSurviveSaveAndOpen) {
  const std::string engine = "7C6B5A49-3827-4165-9F4E-3D2C1B0A9988";
  // The values are picked to differ from one another and to strain the format: strings with spaces
  // need their quotes, the layer "Child" refers to parent 2 before "Parent" has been read, and the
  // block holds no objects.
  const std::string text =
      Header() + "render-settings linear-workflow 1 gamma 2.4 units millimeters\n" + "render-engine " + engine + "\n" +
      "doc-string \"client\" \"Ada Works\"\n" + "layer \"Child\" parent 2\n" + "layer \"Parent\"\n" +
      "mapping \"A\" id " + kMappingA + " type planar\n" + "block \"Empty\"\nend-block\n" +
      "mesh \"Box\" id " + kBoxId + " cast-shadows 0 receive-shadows 0 material-source parent draw-color 10 20 30" +
      " user-string \"part\" \"7 b\" mapping 1 " + kMappingA + " xform 1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1 decal " + kDecal +
      " locked selected\n v 0 0 0\n v 1 0 0\n v 0 1 0\n c 255 0 0\n c 0 255 0\n c 0 0 255\n f 0 1 2\nend\n" +
      "sphere \"Ball\" center 0 0 5 radius 1.5 segments 12 hidden page\n" +
      "sun on 1 azimuth 30 altitude 40 intensity 1 skylight 0 id " + kDecal + " color 250 240 230\n" +
      "ground-plane on 1 altitude -2 material " + kMappingB +
      " texture-size 2 3 texture-offset 0.5 0.25 texture-rotation 30 show-underside 1\n" +
      "view \"Top\" location 0 -10 5 target 0 0 0 up 0 0 1 image \"trace.png\" gray hidden\n";
  CUlvaneDoc first;
  UlvaneDocumentViews views;
  std::string error;
  ASSERT_TRUE(UlvaneReadDocumentText(text, first, views, error)) << error;
  const std::string written = UlvaneWriteDocumentText(first, views);
  CUlvaneDoc doc;
  UlvaneDocumentViews views2;
  ASSERT_TRUE(UlvaneReadDocumentText(written, doc, views2, error)) << error << "\n" << written;
  // The two written texts are compared with each other, not with the input, whose order and
  // spelling need not be the writer's. The checks that follow look at the second document, whose
  // values have been read, written and read again.
  EXPECT_EQ(UlvaneWriteDocumentText(doc, views2), written);

  EXPECT_TRUE(doc.Properties().m_linear_workflow);
  // 2.4 has no exact binary form, so it is compared as a float with a small tolerance.
  EXPECT_FLOAT_EQ(doc.Properties().m_linear_workflow_gamma, 2.4f);
  EXPECT_EQ(doc.Properties().ModelUnits(), UL_millimeters);
  EXPECT_EQ(doc.RenderEngine(), KV_UuidFromString(engine.c_str()));
  std::wstring value;
  ASSERT_TRUE(doc.GetDocumentUserString(L"client", value));
  EXPECT_EQ(value, L"Ada Works");
  // Compares indices looked up by name, so the test holds wherever the two layers end up in the
  // table.
  EXPECT_EQ(doc.Layer(doc.FindLayer(L"Child"))->m_parent_index, doc.FindLayer(L"Parent"));
  ASSERT_EQ(doc.InstanceDefinitionCount(), 1);
  EXPECT_TRUE(doc.InstanceDefinition(0)->m_objects.empty());

  const CUlvaneObject* box = doc.LookupObject(KV_UuidFromString(kBoxId));
  ASSERT_NE(box, nullptr);
  const CUlvaneObjectAttributes& a = box->Attributes();
  EXPECT_FALSE(a.m_cast_shadows);
  EXPECT_FALSE(a.m_receive_shadows);
  EXPECT_EQ(a.m_material_source, CUlvaneObjectAttributes::material_from_parent);
  EXPECT_EQ(a.m_color, KV_Color(10, 20, 30));
  EXPECT_EQ(a.m_user_strings.at(L"part"), L"7 b");
  ASSERT_EQ(a.m_rendering.m_mappings.size(), 1u);
  EXPECT_EQ(a.m_rendering.m_mappings[0].m_object_xform, KV_Xform::Translation({5, 0, 0}));
  EXPECT_EQ(a.m_rendering.m_decals, std::vector<KV_UUID>{KV_UuidFromString(kDecal)});
  EXPECT_TRUE(box->IsLocked());
  EXPECT_TRUE(box->IsSelected());
  // The c lines give one colour per vertex in order, so index 1 is the second of them, green.
  EXPECT_EQ(CUlvaneMeshObject::Cast(box)->Mesh().m_C[1], KV_Color(0, 255, 0));

  // The text gives the ball no id, so it is found by walking the objects and keeping the first
  // that casts to a sphere; the cast gives null for the mesh.
  CUlvaneObjectIterator it(doc, 7, 3);
  const CUlvaneSphereObject* ball = nullptr;
  for (CUlvaneObject* o = it.First(); o; o = it.Next())
    if (!ball) ball = CUlvaneSphereObject::Cast(o);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->Radius(), 1.5);
  EXPECT_EQ(ball->Segments(), 12);
  EXPECT_FALSE(ball->IsVisible());
  EXPECT_TRUE(ball->IsPageObject());

  // The sun borrows the decal's id and the ground plane a mapping's. Any well-formed uuid will do,
  // as only its survival is tested.
  EXPECT_EQ(doc.Sun().m_id, KV_UuidFromString(kDecal));
  EXPECT_EQ(doc.Sun().m_color, KV_Color(250, 240, 230));
  const CUlMpxGroundPlane& g = doc.GroundPlane();
  EXPECT_TRUE(g.On());
  EXPECT_EQ(g.Altitude(), -2);
  EXPECT_EQ(g.MaterialInstanceId(), KV_UuidFromString(kMappingB));
  EXPECT_EQ(g.TextureSizeY(), 3);
  EXPECT_EQ(g.TextureOffsetX(), 0.5);
  EXPECT_EQ(g.TextureRotation(), 30);
  EXPECT_TRUE(g.ShowUnderside());
  // Views are kept beside the document, not in it, so they have to be handed to the writer and
  // collected from the reader separately.
  ASSERT_EQ(views2.views.size(), 1u);
  EXPECT_EQ(views2.views[0].m_image_file_name, KV_wString(L"trace.png"));
  EXPECT_TRUE(views2.views[0].m_image_gray);
  EXPECT_TRUE(views2.views[0].m_image_hidden);
}
TEST_F(ObjectDataTest, GripsReportMovesAndDetailViewsKeepTheirView) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneObject* box = doc->AddMeshObject(CubeMesh(0, 0, 0, 1));
  EXPECT_EQ(box->GripsOn(), 0);
  box->TurnGripsOn({{0, 0, 0}, {1, 0, 0}});
  box->SetGripsSelected(true);
  // GripsOn returns the number of grips, not a flag: two points were given, so it is 2.
  ASSERT_EQ(box->GripsOn(), 2);
  EXPECT_FALSE(box->Grips()[1].IsMoved());
  box->Grips()[1].MoveTo({2, 0, 0});
  EXPECT_TRUE(box->Grips()[1].IsMoved());
  EXPECT_EQ(box->Grips()[1].GripLocation(), KV_3dPoint(2, 0, 0));
  // Moving a grip leaves its base point at (1, 0, 0), so the distance dragged can still be worked
  // out.
  EXPECT_EQ(box->Grips()[1].BasePoint(), KV_3dPoint(1, 0, 0));
  // An empty list turns the grips off and clears their selection too, without a call to
  // SetGripsSelected.
  box->TurnGripsOn({});
  EXPECT_FALSE(box->GripsSelected());

  KV_3dmView view;
  view.m_name = KV_wString(L"Detail");
  auto detail = std::make_unique<CUlvaneDetailViewObject>(view);
  // The document takes ownership here and detail is empty afterwards, so only the returned pointer
  // may be used.
  CUlvaneObject* added = doc->AddObject(std::move(detail));
  ASSERT_NE(added, nullptr);
  const CUlvaneDetailViewObject* found = CUlvaneDetailViewObject::Cast(doc->LookupObject(added->Id()));
  ASSERT_NE(found, nullptr);
  // Nothing here asked for this: a detail view counts as a page object from the start.
  EXPECT_TRUE(found->IsPageObject());
  EXPECT_EQ(found->View().m_name, KV_wString(L"Detail"));
  EXPECT_EQ(CUlvaneDetailViewObject::Cast(box), nullptr);
}
