// The host's text document format.

#include "HostFixture.h"

#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvaneFiles.h>
#include <ulvane/UlvaneView.h>

#include <unistd.h>

#include <cstdio>

class DocumentFileTest : public HostTest {};

TEST_F(DocumentFileTest, TheExampleReadsAndWritesBackUnchanged) {
  std::string text, error;
  ASSERT_TRUE(UlvaneReadSmallFile(std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", text, 1 << 24));
  CUlvaneDoc first;
  UlvaneDocumentViews views;
  ASSERT_TRUE(UlvaneReadDocumentText(text, first, views, error)) << error;
  EXPECT_GT(first.ObjectCount(), 0);
  EXPECT_GT(first.InstanceDefinitionCount(), 0);
  ASSERT_FALSE(views.views.empty());
  // Every material renders through a render-kit content of the document.
  for (int i = 0; i < first.MaterialCount(); ++i)
    EXPECT_NE(first.FindContent(first.Material(i)->m_rdk_material_instance_id), nullptr) << i;

  const std::string written = UlvaneWriteDocumentText(first, views);
  CUlvaneDoc second;
  UlvaneDocumentViews views2;
  ASSERT_TRUE(UlvaneReadDocumentText(written, second, views2, error)) << error;
  EXPECT_EQ(UlvaneWriteDocumentText(second, views2), written);
  EXPECT_EQ(second.ObjectCount(), first.ObjectCount());
  EXPECT_EQ(second.Lights().size(), first.Lights().size());
}

TEST_F(DocumentFileTest, ErrorsNameTheLine) {
  const std::string header = "ulvane-document 1\n";
  struct Case {
    std::string text;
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
  };
  for (const Case& c : cases) {
    CUlvaneDoc doc;
    UlvaneDocumentViews views;
    std::string error;
    EXPECT_FALSE(UlvaneReadDocumentText(c.text, doc, views, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_F(DocumentFileTest, SaveAndOpenKeepObjectsViewsAndPlugInData) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  KV_Material m;
  m.m_material_name = KV_wString(L"Gold \"leaf\"");
  m.SetDiffuse(KV_Color(220, 180, 40));
  CUlvaneObjectAttributes a;
  a.m_name = KV_wString(L"Box");
  a.m_material_index = doc->AddMaterial(m);
  a.m_material_source = CUlvaneObjectAttributes::material_from_object;
  const KV_UUID boxId = doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a)->Id();
  const KV_UUID plugIn = KV_CreateUuid();
  doc->SetPlugInData(plugIn, {0x00, 0x7f, 0xff});
  KV_3dmView view;
  view.m_name = KV_wString(L"Front");
  view.m_vp.SetCameraFrame({0, -10, 0}, {0, 1, 0}, {0, 0, 1});
  UlvaneApp().NewView(*doc, view, 320, 200);

  char dir[] = "/tmp/ulvane-doc-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/saved.uvd";
  std::string error;
  ASSERT_TRUE(UlvaneApp().SaveDocument(*doc, path, error)) << error;
  CUlvaneDoc* opened = UlvaneApp().OpenDocument(path, error);
  ASSERT_NE(opened, nullptr) << error;
  CUlvaneObject* box = opened->LookupObject(boxId);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(opened->ObjectMaterial(*box).m_material_name, KV_wString(L"Gold \"leaf\""));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(opened->GetPlugInData(plugIn, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x7f, 0xff}));
  const auto views = UlvaneApp().ViewsOf(opened);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->Width(), 320);
  EXPECT_EQ(views[0]->MainViewport().View().m_name, KV_wString(L"Front"));
  std::remove(path.c_str());
  rmdir(dir);
  EXPECT_EQ(UlvaneApp().OpenDocument(path, error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}
