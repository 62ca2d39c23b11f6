// The host's text document format.

#include "HostFixture.h"

#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvaneFiles.h>
#include <ulvane/UlvaneView.h>

#include <unistd.h>

#include <cstdio>

// Checks that text documents survive being read, written and read again, and that faulty text is
// refused with a message saying what is wrong. A round trip turns text into a CUlvaneDoc and its
// views with UlvaneReadDocumentText, turns those back into text with UlvaneWriteDocumentText, and
// reads that text into a second document to compare with the first. One test takes the
// application's SaveDocument and OpenDocument through a real file instead. Views travel beside the
// document in their own structure, so a caller has to pass both on for a full save.
class DocumentFileTest : public HostTest {};

// The stable form is what the writer produces, not the example file itself: the text read from
// disk is never compared with the output, so its own layout may differ from the writer's.
TEST_F(DocumentFileTest, TheExampleReadsAndWritesBackUnchanged) {
  std::string text, error;
  ASSERT_TRUE(UlvaneReadSmallFile(std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", text, 1 << 24));
  CUlvaneDoc first;
  UlvaneDocumentViews views;
  ASSERT_TRUE(UlvaneReadDocumentText(text, first, views, error)) << error;
  // These checks keep the test from passing on an empty result: without objects, blocks and views
  // the comparisons below would have nothing to compare.
  EXPECT_GT(first.ObjectCount(), 0);
  EXPECT_GT(first.InstanceDefinitionCount(), 0);
  ASSERT_FALSE(views.views.empty());
  // Every material renders through a render-kit content of the document.
  for (int i = 0; i < first.MaterialCount(); ++i)
    EXPECT_NE(first.FindContent(first.Material(i)->m_rdk_material_instance_id), nullptr) << i;

  // The first output is the reference. If reading lost or changed something the writer puts out,
  // the second output at the end of the chain would differ from this one.
  const std::string written = UlvaneWriteDocumentText(first, views);
  CUlvaneDoc second;
  UlvaneDocumentViews views2;
  ASSERT_TRUE(UlvaneReadDocumentText(written, second, views2, error)) << error;
  EXPECT_EQ(UlvaneWriteDocumentText(second, views2), written);
  EXPECT_EQ(second.ObjectCount(), first.ObjectCount());
  EXPECT_EQ(second.Lights().size(), first.Lights().size());
  // A block's members keep their ids, layers and materials: a plug-in that
  // keys what it makes of an object by its id finds the same object again.
  ASSERT_EQ(second.InstanceDefinitionCount(), first.InstanceDefinitionCount());
  // Blocks are paired by index and their members by position, so the order of both has to survive
  // as well as the contents.
  for (int i = 0; i < first.InstanceDefinitionCount(); ++i) {
    const auto& before = first.InstanceDefinition(i)->m_objects;
    const auto& after = second.InstanceDefinition(i)->m_objects;
    // A fatal check, because the loop below indexes after with positions taken from before.
    ASSERT_EQ(after.size(), before.size()) << i;
    for (size_t k = 0; k < before.size(); ++k) {
      // Layer and material are compared as table indices, so the tables have to come back in the
      // same order for these references to mean the same thing.
      const CUlvaneObjectAttributes &a = before[k]->Attributes(), &b = after[k]->Attributes();
      EXPECT_EQ(KV_UuidToString(b.m_uuid), KV_UuidToString(a.m_uuid)) << i << " " << k;
      EXPECT_EQ(b.m_layer_index, a.m_layer_index) << i << " " << k;
      EXPECT_EQ(b.m_material_source, a.m_material_source) << i << " " << k;
      EXPECT_EQ(b.m_material_index, a.m_material_index) << i << " " << k;
    }
  }
}

TEST_F(DocumentFileTest, AMeshReadWithoutNormalsAndCoordinatesIsMeshedWithCreasesAndTheBoxProjection) {
  // The text gives a unit cube as 8 shared vertices and 6 quads. Face indices count from 0 and run
  // counter-clockwise seen from outside: "f 4 5 7 6" is the top at z = 1. No normals or texture
  // coordinates are given, which is what makes the reader supply them.
  const std::string text =
      "ulvane-document 1\nmesh \"Box\"\n v 0 0 0\n v 1 0 0\n v 0 1 0\n v 1 1 0\n v 0 0 1\n v 1 0 1\n v 0 1 1\n v 1 1 1\n"
      " f 0 2 3 1\n f 4 5 7 6\n f 0 1 5 4\n f 1 3 7 5\n f 3 2 6 7\n f 2 0 4 6\nend\n";
  CUlvaneDoc doc;
  UlvaneDocumentViews views;
  std::string error;
  ASSERT_TRUE(UlvaneReadDocumentText(text, doc, views, error)) << error;
  ASSERT_EQ(doc.ObjectCount(), 1);
  std::vector<const KV_Mesh*> meshes;
  CUlvaneObjectIterator it(doc);
  // GetMeshes adds to the same vector for each object visited, so the size check that follows
  // counts the meshes of the whole document.
  for (CUlvaneObject* o = it.First(); o; o = it.Next()) o->GetMeshes(meshes);
  ASSERT_EQ(meshes.size(), 1u);
  // The cube's edges are creases, so no corner can be shared between faces: 6 faces with 4 corners
  // each give 24 vertices in place of the 8 in the text.
  EXPECT_EQ(meshes[0]->VertexCount(), 24);
  EXPECT_TRUE(meshes[0]->HasVertexNormals());
  EXPECT_TRUE(meshes[0]->HasTextureCoordinates());
}

TEST_F(DocumentFileTest, ErrorsNameTheLine) {
  const std::string header = "ulvane-document 1\n";
  struct Case {
    std::string text;
    // Only a part of the error is given here, so wording around it may change without breaking the
    // case. The text that stops inside a mesh is matched without a line number.
    std::string message;
  } cases[] = {
      {"", "empty"},
      {"ulvane-document 2\n", "line 1: not an Ulvane document"},
      {header + "teapot 1\n", "line 2: unknown entry: teapot"},
      {header + "mesh \"a\"\n v 0 0 0\n f 0 1 2\nend\n", "line 5: the mesh is empty or an index is out of range"},
      {header + "mesh \"a\"\n v 0 0 x\n", "line 3: not a number: x"},
      {header + "material \"open\n", "line 2: unterminated quoted text"},
      {header + "mesh \"a\" material 3\n", "line 2: not an integer in range: 3"},
      {header + "instance \"Nowhere\"\n", "line 2: no block named Nowhere"},
      {header + "mesh \"a\"\n v 0 0 0\n", "ends inside a mesh"},
      {header + "layer \"L\" color 300 0 0\n", "line 2: not an integer in range: 300"},
      {header + "plugin-data 3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10 ABC\n", "line 2: odd number"},
      {header + "view \"v\" location 0 0 5 target 0 0 0 up 0 0 1\n", "line 2: the camera looks along its up direction"},
      {header + "material \"m\" texture glow \"a.png\"\n", "line 2: unknown texture kind: glow"},
      {header + "material \"m\" texture bump \"a.png\" on 2\n", "line 2: not an integer in range: 2"},
      {header + "light \"l\" hotspot 1.5\n", "line 2: the hot spot runs from 0 to 1"},
      {header + "light \"l\" spot-angle 95\n", "line 2: the spot angle runs above 0 up to 90 degrees"},
      {header + "mapping \"p\" type planar plane 0 0 0 1 0 0 2 0 0\n", "line 2: the mapping plane's axes are parallel"},
      {header + "mapping \"p\" type warped\n", "line 2: unknown mapping type: warped"},
      {header + "mapping \"p\" id 3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10\nmapping \"q\" id 3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10\n",
       "line 3: the mapping id is taken"},
      {header + "render-settings background-fit yes\n", "line 2: not an integer in range: yes"},
      {header + "layer \"A\" parent 1\n", "line 2: the layer cannot have parent 1"},
      {header + "sphere \"s\" radius 0\n", "line 2: the radius must be above 0"},
      {header + "mesh \"m\" material-source nowhere\n", "line 2: unknown material source: nowhere"},
      {header + "userdata document 3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10 archive int\n", "line 2: the archive literal ends early"},
  };
  // A new document for each case keeps what a refused text may have left behind, such as a layer
  // or a mapping id, from affecting the next one.
  for (const Case& c : cases) {
    CUlvaneDoc doc;
    UlvaneDocumentViews views;
    std::string error;
    EXPECT_FALSE(UlvaneReadDocumentText(c.text, doc, views, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Found by fuzzing: a layer name holding "\xC0\x80" (an overlong form of 0)
// read as a name with a zero character, which was saved as a zero byte and
// the document did not open again. Bytes that are not UTF-8 read as U+FFFD.
TEST_F(DocumentFileTest, NamesThatAreNotUtf8ReadAsReplacementCharactersAndSurviveSaveAndOpen) {
  // Each byte that cannot belong to a valid sequence gives one U+FFFD: E2 82 cut short gives two,
  // the surrogate ED A0 80 three. A good byte after a bad one is kept, so C1 41 ends in A. The "b"
  // is a literal of its own because b is a hex digit and would otherwise be taken into the escape
  // before it.
  const struct {
    const char* bytes;
    std::wstring name;
  } cases[] = {
      {"a\xC0\x80" "b", L"a\xFFFD\xFFFD" L"b"}, {"\xC1\x41", L"\xFFFD" L"A"},       {"\xE0\x80\x80", L"\xFFFD\xFFFD\xFFFD"},
      {"\xE2\x82", L"\xFFFD\xFFFD"},          {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"}, {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"\xE2\x82\xAC", L"\x20AC"},              {"\xF0\x9F\x98\x80", L"\x1F600"},
  };
  for (const auto& c : cases) {
    // The name is appended as a C string, which works because no case holds a real zero byte; C0
    // 80 is two bytes that are not zero.
    const std::string text = std::string("ulvane-document 1\nlayer \"") + c.bytes + "\"\n";
    CUlvaneDoc doc;
    UlvaneDocumentViews views;
    std::string error;
    ASSERT_TRUE(UlvaneReadDocumentText(text, doc, views, error)) << error;
    ASSERT_GE(doc.LayerCount(), 1);
    // The layer just read is taken to be the last in the table, so the test does not depend on
    // whether the document has other layers before it.
    EXPECT_EQ(doc.Layer(doc.LayerCount() - 1)->m_name.Str(), c.name) << c.bytes;
    CUlvaneDoc again;
    // The second read takes text that the writer made from the replaced name. It has to give the
    // same characters again, so U+FFFD itself must be written as valid UTF-8.
    ASSERT_TRUE(UlvaneReadDocumentText(UlvaneWriteDocumentText(doc, views), again, views, error)) << error;
    ASSERT_EQ(again.LayerCount(), doc.LayerCount());
    EXPECT_EQ(again.Layer(again.LayerCount() - 1)->m_name.Str(), c.name) << c.bytes;
  }
}

// A moved mesh holds its vertices in double precision; what a renderer
// derives from them (the diagonal a quad is split along, where both are
// equal but for rounding) must come out the same after save and open.
TEST_F(DocumentFileTest, AMovedMeshKeepsItsDoublePrecisionVerticesThroughSaveAndOpen) {
  // With normals and texture coordinates, so that it reads back as it is.
  KV_Mesh cube = CubeMesh(0, 0, 0, 1);
  // Without normals the reader would split the cube at its creases, 8 vertices becoming 24, and
  // the vertex by vertex comparison at the end would no longer line up.
  ASSERT_TRUE(cube.ComputeVertexNormals());
  // One coordinate for each vertex is enough for the mesh to count as having them; their values
  // play no part in this test.
  for (int i = 0; i < cube.VertexCount(); ++i) cube.m_T.Append({0.0f, 0.0f});
  CUlvaneDoc doc;
  CUlvaneObject* box = doc.AddMeshObject(cube);
  ASSERT_NE(box, nullptr);
  // The id is taken before the move, and from then on the object is found by it rather than
  // through box, in the moved document and in the opened one alike.
  const KV_UUID id = box->Id();
  ASSERT_EQ(doc.TransformObjects({box}, KV_Xform::Translation(KV_3dVector(0.1, 0.2, 0.3))), 1);
  const KV_Mesh& moved = CUlvaneMeshObject::Cast(doc.LookupObject(id))->Mesh();
  ASSERT_TRUE(moved.HasDoublePrecisionVertices());
  // The move leaves doubles that single precision does not hold.
  bool finerThanFloat = false;
  // A corner at x = 0 moves to 0.1. As a float and back that is about 0.1000000015, a different
  // double, so one such vertex is enough to set the flag.
  for (int i = 0; i < moved.VertexCount(); ++i)
    finerThanFloat = finerThanFloat || moved.Vertex(i).x != double(float(moved.Vertex(i).x));
  // If the moved vertices all fitted in a float, a file holding only single precision would pass
  // the comparison below and the test would prove nothing.
  ASSERT_TRUE(finerThanFloat);

  const std::string text = UlvaneWriteDocumentText(doc, UlvaneDocumentViews());
  std::string error;
  CUlvaneDoc opened;
  UlvaneDocumentViews views;
  ASSERT_TRUE(UlvaneReadDocumentText(text, opened, views, error)) << error;
  // The object is looked up by its id and cast to a mesh object; the check on read covers a
  // missing id and an object of another kind at once.
  const CUlvaneMeshObject* read = CUlvaneMeshObject::Cast(opened.LookupObject(id));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Mesh().VertexCount(), moved.VertexCount());
  for (int i = 0; i < moved.VertexCount(); ++i) {
    const KV_3dPoint a = moved.Vertex(i), b = read->Mesh().Vertex(i);
    // The comparison is exact on purpose. A tolerance would hide a change in the last bits, which
    // is what can tip a quad to its other diagonal. The text must therefore carry enough digits to
    // give back the same double.
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << i;
  }
}

TEST_F(DocumentFileTest, SaveAndOpenKeepObjectsViewsAndPlugInData) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  KV_Material m;
  // The quotes inside the name check that the writer escapes them; unescaped, the first would end
  // the quoted text early.
  m.m_material_name = KV_wString(L"Gold \"leaf\"");
  m.SetDiffuse(KV_Color(220, 180, 40));
  CUlvaneObjectAttributes a;
  a.m_name = KV_wString(L"Box");
  a.m_material_index = doc->AddMaterial(m);
  // The source has to be set along with the index. With the material taken from the layer, the
  // index would be ignored and ObjectMaterial would not return the gold one.
  a.m_material_source = CUlvaneObjectAttributes::material_from_object;
  const KV_UUID boxId = doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a)->Id();
  const KV_UUID plugIn = KV_CreateUuid();
  // The bytes include 0x00, so the data cannot be handled as a zero-terminated string, and 0xff,
  // which a signed char would turn negative.
  doc->SetPlugInData(plugIn, {0x00, 0x7f, 0xff});
  KV_3dmView view;
  view.m_name = KV_wString(L"Front");
  view.m_vp.SetCameraFrame({0, -10, 0}, {0, 1, 0}, {0, 0, 1});
  UlvaneApp().NewView(*doc, view, 320, 200);

  // mkdtemp writes the directory's real name over the X characters, so dir has to be a writable
  // array and not a pointer to a literal.
  char dir[] = "/tmp/ulvane-doc-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/saved.uvd";
  std::string error;
  ASSERT_TRUE(UlvaneApp().SaveDocument(*doc, path, error)) << error;
  // The first document is still open here, so the opened one is a separate document next to it
  // that keeps the same object id.
  CUlvaneDoc* opened = UlvaneApp().OpenDocument(path, error);
  ASSERT_NE(opened, nullptr) << error;
  CUlvaneObject* box = opened->LookupObject(boxId);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(opened->ObjectMaterial(*box).m_material_name, KV_wString(L"Gold \"leaf\""));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(opened->GetPlugInData(plugIn, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x7f, 0xff}));
  // The application holds a view for both documents by now. Asking for the views of the opened one
  // must give its own view alone.
  const auto views = UlvaneApp().ViewsOf(opened);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->Width(), 320);
  EXPECT_EQ(views[0]->MainViewport().View().m_name, KV_wString(L"Front"));
  // The file goes first because rmdir removes only empty directories. With the file gone, the same
  // path then serves to check the failure: a null document and a message.
  std::remove(path.c_str());
  rmdir(dir);
  EXPECT_EQ(UlvaneApp().OpenDocument(path, error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// The first reading is compared with the second through the written text, then the fields are
// checked one by one on the second. The text check alone would miss a field that both the reader
// and the writer leave out.
TEST_F(DocumentFileTest, LightMaterialMappingAndRenderSettingFieldsSurviveSaveAndOpen) {
  const std::string text =
      "ulvane-document 1\n"
      "render-settings background-bitmap \"sky \\\"blue\\\".png\" background-fit 1 antialias 2\n"
      "material \"Wood\" reflection 10 20 30 transparent 40 50 60 library \"lib/woods\""
      " texture bitmap \"Wood.png\" texture bump \"grain.png\" on 0 amount 0.25 texture environment \"env.hdr\"\n"
      "mapping \"Floor\" id 3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10 type spherical plane 1 2 3 0 1 0 -1 0 0"
      " x-interval 0 2 y-interval 1 -1 z-interval -3 3 xform 2 0 0 0 0 2 0 0 0 0 1 0 0 0 0 1\n"
      "light \"Spot\" style spot spot-angle 30 hotspot 0.4 ambient 1 2 3 specular 4 5 6 power 60"
      " attenuation 1 0.5 0.25 spot-exponent 8 shadow-intensity 0.7\n";
  std::string error;
  CUlvaneDoc first;
  UlvaneDocumentViews views;
  ASSERT_TRUE(UlvaneReadDocumentText(text, first, views, error)) << error;
  const std::string written = UlvaneWriteDocumentText(first, views);
  CUlvaneDoc doc;
  ASSERT_TRUE(UlvaneReadDocumentText(written, doc, views, error)) << error << "\n" << written;
  EXPECT_EQ(UlvaneWriteDocumentText(doc, views), written);

  const KV_3dmRenderSettings& rs = doc.Properties().RenderSettings();
  EXPECT_EQ(rs.m_background_bitmap_filename, KV_wString(L"sky \"blue\".png"));
  EXPECT_TRUE(rs.ScaleBackgroundToFit());
  EXPECT_EQ(rs.m_antialias_style, 2);

  ASSERT_EQ(doc.MaterialCount(), 1);
  const KV_Material& m = *doc.Material(0);
  EXPECT_EQ(m.m_reflection, KV_Color(10, 20, 30));
  EXPECT_EQ(m.m_transparent, KV_Color(40, 50, 60));
  EXPECT_EQ(m.m_material_library, KV_wString(L"lib/woods"));
  ASSERT_EQ(m.m_textures.Count(), 3);
  // File names match without regard to case, so WOOD.PNG finds "Wood.png". The result is an index
  // into m_textures, or -1 when nothing matches.
  EXPECT_EQ(m.FindTexture(KV_Texture::bitmap_texture, L"WOOD.PNG"), 0);
  EXPECT_EQ(m.FindTexture(KV_Texture::bitmap_texture, L"other.png"), -1);
  // Without a file name the search goes by type alone and gives 1, the place of the bump texture
  // in the entry's order.
  const int bump = m.FindTexture(KV_Texture::bump_texture);
  ASSERT_EQ(bump, 1);
  EXPECT_FALSE(m.m_textures[bump].m_bOn);
  EXPECT_EQ(m.m_textures[bump].m_blend_constant_A, 0.25);
  // The bitmap texture has no "on" in the text, so this is the default; only the bump texture was
  // switched off with "on 0".
  EXPECT_TRUE(m.m_textures[0].m_bOn);
  EXPECT_EQ(m.FindTexture(KV_Texture::environment_texture), 2);
  EXPECT_EQ(m.FindTexture(KV_Texture::transparency_texture), -1);

  ASSERT_EQ(doc.TextureMappingCount(), 1);
  const KV_TextureMapping& mapping = *doc.TextureMapping(0);
  EXPECT_EQ(doc.FindTextureMapping(KV_UuidFromString("3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10")), 0);
  EXPECT_EQ(mapping.m_mapping_name, KV_wString(L"Floor"));
  EXPECT_EQ(mapping.m_type, KV_TextureMapping::spherical_mapping);
  EXPECT_EQ(mapping.m_plane.origin, KV_3dPoint(1, 2, 3));
  // The text gives the origin and two axes, and the third is derived: x (0, 1, 0) cross y (-1, 0,
  // 0) is (0, 0, 1).
  EXPECT_EQ(mapping.m_plane.zaxis, KV_3dVector(0, 0, 1));
  // The interval runs downwards from 1 to -1 and must stay that way; sorting its ends would turn
  // the mapping around in that direction.
  EXPECT_EQ(mapping.m_y_interval, KV_Interval(1, -1));
  // The 16 numbers of the entry have 2, 2, 1, 1 on the diagonal, which is a scale by 2 in x and y.
  EXPECT_EQ(mapping.m_uvw, KV_Xform::Scale(2, 2, 1));
  EXPECT_EQ(mapping.MappingCRC(), first.TextureMapping(0)->MappingCRC());

  const std::vector<CUlvaneLight*> lights = doc.Lights();
  ASSERT_EQ(lights.size(), 1u);
  const KV_Light& l = lights[0]->Light();
  // The text holds 30 degrees and the record radians, 30 * pi / 180 = pi / 6. The tolerance covers
  // rounding in that conversion; the values below are not converted and are compared exactly.
  EXPECT_NEAR(l.m_spot_angle, 3.14159265358979323846 / 6, 1e-12);  // radians in the record
  EXPECT_EQ(l.m_hotspot, 0.4);
  EXPECT_EQ(l.m_ambient, KV_Color(1, 2, 3));
  EXPECT_EQ(l.m_specular, KV_Color(4, 5, 6));
  EXPECT_EQ(l.m_watts, 60);
  EXPECT_EQ(l.m_attenuation, KV_3dVector(1, 0.5, 0.25));
  EXPECT_EQ(l.m_spot_exponent, 8);
  EXPECT_EQ(l.m_shadow_intensity, 0.7);
}
