// Custom render meshes: kept by the document per object and render plug-in,
// made by registered providers, asked for through the manager, and written
// with the document. Also: archive literals in plug-in data and user data
// reach the plug-in exactly as their hex form does.

#include "HostFixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <ulvane/KvUserData.h>
#include <ulvane/MpxCustomRenderMeshes.h>
#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvanePlugIn.h>

namespace {
const char* const kBoxId = "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0";
// The two plug-in ids differ only in their last digit, so a comparison that stops short of the
// whole id would mix up their meshes.
const char* const kPlugInA = "1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9";
const char* const kPlugInB = "1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8FA";
// As the plug-in of a custom-mesh entry, the nil id means the meshes are for every plug-in.
const char* const kNil = "00000000-0000-0000-0000-000000000000";

std::string BoxText() {
  return "ulvane-document 1\nmesh \"Box\" id " + std::string(kBoxId) + "\n v 0 0 0\n v 1 0 0\n v 0 1 0\n f 0 1 2\nend\n";
}

// All three vertices share the given x, so the first vertex is enough to tell which entry a mesh
// came from. The small whole numbers used here are exact as float, which lets the tests compare
// them directly.
std::string CustomMeshText(const char* plugIn, double x) {
  const std::string v = std::to_string(x);
  return "custom-mesh " + std::string(kBoxId) + ' ' + plugIn + "\n v " + v + " 0 0\n v " + v + " 1 0\n v " + v +
         " 0 1\n f 0 1 2\nend\n";
}

// The views that the text may hold are read and dropped; these tests look only at the document and
// the error.
bool Read(const std::string& text, CUlvaneDoc& doc, std::string& error) {
  UlvaneDocumentViews views;
  return UlvaneReadDocumentText(text, doc, views, error);
}

// x of the first vertex of each mesh.
std::vector<float> FirstX(const CUlMpxCustomRenderMeshes& meshes) {
  // Reads the first vertex without a check, so it is only for collections whose meshes all have
  // vertices.
  std::vector<float> xs;
  for (int i = 0; i < meshes.Count(); ++i) xs.push_back(meshes.Mesh(i)->m_V[0].x);
  return xs;
}

class RestartSink : public CUlMpxEventSink {
 public:
  // Enabled on construction, so a test decides what is counted by where it declares the sink.
  RestartSink() { Enable(true); }
  void OnRestartRequested() override { ++restarts; }
  int restarts = 0;
};

// Makes one triangle at x = 7 for objects named "Made" when plug-in A asks.
class NamedProvider : public CUlMpxCustomRenderMeshProvider {
 public:
  bool WillBuildCustomMeshes(const KV_3dmView&, const CUlvaneObject& object, const KV_UUID& plugInId) const override {
    return object.Attributes().m_name == KV_wString(L"Made") && plugInId == KV_UuidFromString(kPlugInA);
  }
  // Adds to the collection and does not clear it, because the document's own meshes may already be
  // in it.
  bool BuildCustomMeshes(const KV_3dmView&, const CUlvaneObject&, const KV_UUID&, CUlMpxCustomRenderMeshes& meshes) const override {
    KV_Mesh m;
    m.SetVertex(0, KV_3dPoint(7, 0, 0)), m.SetVertex(1, KV_3dPoint(7, 1, 0)), m.SetVertex(2, KV_3dPoint(7, 0, 1));
    m.SetTriangle(0, 0, 1, 2);
    meshes.Add(m);
    return true;
  }
};
}  // namespace

class CustomMeshTest : public HostTest {};

TEST_F(CustomMeshTest, TheManagerAnswersTheDocumentsMeshesForThePlugInAskingAndThoseForEveryPlugIn) {
  CUlvaneDoc doc;
  std::string error;
  ASSERT_TRUE(Read(BoxText() + CustomMeshText(kPlugInA, 1) + CustomMeshText(kPlugInA, 2) + CustomMeshText(kNil, 3), doc, error))
      << error;
  const CUlvaneObject& box = *doc.LookupObject(KV_UuidFromString(kBoxId));
  const KV_3dmView view;
  CUlMpxCustomRenderMeshManager& manager = UlMpxCustomRenderMeshManager();
  // Plug-in A gets 1 and 2 in the order of the text, but not 3: meshes kept for a plug-in replace
  // those for every plug-in and are not joined with them. B has none of its own and falls back to
  // 3.
  const struct {
    const char* plugIn;
    std::vector<float> xs;
  } cases[] = {{kPlugInA, {1, 2}}, {kPlugInB, {3}}};  // B gets the meshes for every plug-in
  for (const auto& c : cases) {
    CUlMpxCustomRenderMeshes meshes;
    EXPECT_TRUE(manager.HasCustomMeshes(view, box, KV_UuidFromString(c.plugIn))) << c.plugIn;
    EXPECT_TRUE(manager.GetCustomMeshes(view, box, KV_UuidFromString(c.plugIn), meshes)) << c.plugIn;
    EXPECT_EQ(FirstX(meshes), c.xs) << c.plugIn;
  }

  // Declared after the document was read, so only the changes below are counted.
  RestartSink sink;
  EXPECT_TRUE(doc.SetCustomRenderMeshes(box.Id(), KV_UUID(), {}));  // removes those for every plug-in
  EXPECT_EQ(sink.restarts, 1);
  CUlMpxCustomRenderMeshes meshes;
  // Put in beforehand so that the count of zero below proves something: a failed request still
  // empties the collection it is given.
  meshes.Add(KV_Mesh());
  EXPECT_FALSE(manager.HasCustomMeshes(view, box, KV_UuidFromString(kPlugInB)));
  EXPECT_FALSE(manager.GetCustomMeshes(view, box, KV_UuidFromString(kPlugInB), meshes));
  EXPECT_EQ(meshes.Count(), 0);  // emptied first
  EXPECT_EQ(meshes.Mesh(0), nullptr);
  EXPECT_FALSE(doc.SetCustomRenderMeshes(KV_CreateUuid(), KV_UUID(), {KV_Mesh()}));  // no such object
  // Still one, since a change refused for an unknown object must not restart any rendering.
  EXPECT_EQ(sink.restarts, 1);
}

TEST_F(CustomMeshTest, ProvidersAddTheirMeshesAfterTheDocumentsWhileRegistered) {
  CUlvaneDoc doc;
  std::string error;
  ASSERT_TRUE(Read(BoxText() + CustomMeshText(kPlugInA, 1), doc, error)) << error;
  CUlvaneObject* box = doc.LookupObject(KV_UuidFromString(kBoxId));
  // An object without a name or custom meshes, to show that the provider is asked about each
  // object and does not answer for all.
  const CUlvaneObject* other = doc.AddMeshObject(CubeMesh(0, 0, 0, 1), nullptr);
  box->AttributesForChange().m_name = KV_wString(L"Made");
  NamedProvider provider;
  CUlMpxCustomRenderMeshManager& manager = UlMpxCustomRenderMeshManager();
  // The manager is given the address of a local object, so the provider has to be unregistered
  // before the test ends. Registering it twice is refused; otherwise its triangle could come up
  // twice.
  ASSERT_TRUE(manager.Register(&provider));
  EXPECT_FALSE(manager.Register(&provider));
  EXPECT_FALSE(manager.Register(nullptr));
  const KV_3dmView view;
  CUlMpxCustomRenderMeshes meshes;
  EXPECT_TRUE(manager.GetCustomMeshes(view, *box, KV_UuidFromString(kPlugInA), meshes));
  EXPECT_EQ(FirstX(meshes), (std::vector<float>{1, 7}));
  EXPECT_FALSE(manager.HasCustomMeshes(view, *other, KV_UuidFromString(kPlugInA)));
  // The object has the right name here, but the provider answers only plug-in A, and the document
  // keeps nothing for B or for every plug-in.
  EXPECT_FALSE(manager.HasCustomMeshes(view, *box, KV_UuidFromString(kPlugInB)));
  EXPECT_TRUE(manager.Unregister(&provider));
  EXPECT_FALSE(manager.Unregister(&provider));
  EXPECT_TRUE(manager.GetCustomMeshes(view, *box, KV_UuidFromString(kPlugInA), meshes));
  EXPECT_EQ(FirstX(meshes), (std::vector<float>{1}));
}

TEST_F(CustomMeshTest, CustomMeshEntriesSurviveSaveAndOpenAndBadOnesNameTheLine) {
  CUlvaneDoc doc;
  std::string error;
  ASSERT_TRUE(Read(BoxText() + CustomMeshText(kPlugInA, 1) + CustomMeshText(kPlugInA, 2) + CustomMeshText(kNil, 3), doc, error))
      << error;
  const std::string saved = UlvaneWriteDocumentText(doc, UlvaneDocumentViews{});
  CUlvaneDoc again;
  ASSERT_TRUE(Read(saved, again, error)) << error;
  // Saving what was read back must give the same text, so nothing in the entries is lost or
  // reordered on the way.
  EXPECT_EQ(UlvaneWriteDocumentText(again, UlvaneDocumentViews{}), saved);
  // Three meshes but two entries: both meshes for plug-in A share one, and the mesh for every
  // plug-in has the other.
  ASSERT_EQ(again.AllCustomRenderMeshes().size(), 2u);
  const std::vector<KV_Mesh>* forA = again.CustomRenderMeshes(KV_UuidFromString(kBoxId), KV_UuidFromString(kPlugInA));
  ASSERT_NE(forA, nullptr);
  ASSERT_EQ(forA->size(), 2u);
  // The third vertex of the second mesh, written as "2 0 1", so its z is 1.
  EXPECT_EQ((*forA)[1].m_V[2].z, 1.0f);
  // The text built above gives no normals, so they are made when the meshes are read.
  EXPECT_TRUE((*forA)[0].HasVertexNormals());

  // Meshes of a deleted object are not written.
  ASSERT_TRUE(again.DeleteObject(again.LookupObject(KV_UuidFromString(kBoxId))));
  EXPECT_EQ(UlvaneWriteDocumentText(again, UlvaneDocumentViews{}).find("custom-mesh"), std::string::npos);

  // The box's id with its last digit changed, so it is well formed but names no object.
  const std::string unknown = "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F1";
  // Line numbers continue after the seven lines of BoxText. The mesh with a bad index is reported
  // at its end line, 8 + 3 = 11, because indices are checked once the mesh is complete. The block
  // line takes number 8, which moves the custom mesh to 9.
  const struct {
    std::string text;
    std::string message;
  } bad[] = {
      {"custom-mesh " + unknown + ' ' + kPlugInA + "\n", "line 8: no object " + unknown + " for the custom mesh"},
      {"custom-mesh " + std::string(kBoxId) + "\n", "line 8: a value is missing"},
      {"custom-mesh " + std::string(kBoxId) + ' ' + kPlugInA + " 3\n", "line 8: custom-mesh takes an object and a plug-in uuid"},
      {"custom-mesh " + std::string(kBoxId) + ' ' + kPlugInA + "\n v 0 0 0\n", "the file ends inside a mesh or block"},
      {"custom-mesh " + std::string(kBoxId) + ' ' + kPlugInA + "\n v 0 0 0\n f 0 1 2\nend\n",
       "line 11: the mesh is empty or an index is out of range"},
      {"block \"B\"\ncustom-mesh " + std::string(kBoxId) + ' ' + kPlugInA + "\n", "line 9: custom meshes cannot be part of a block"},
  };
  for (const auto& c : bad) {
    // A new document for each case, so nothing from an earlier refused text can affect the next
    // one.
    CUlvaneDoc refused;
    EXPECT_FALSE(Read(BoxText() + c.text, refused, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

namespace {
// Keeps every byte that ReadDocument is handed inside the host's chunk.
class BytesPlugIn : public CUlvanePlugIn {
 public:
  KV_UUID PlugInID() const override { return KV_UuidFromString(kPlugInA); }
  const wchar_t* PlugInName() const override { return L"BytesPlugIn"; }
  const wchar_t* PlugInVersion() const override { return L"1"; }
  // Takes everything the archive still holds, so the length shows whether the host's chunk was
  // opened and closed at the right places. Each call adds one entry, even for no bytes, so the
  // size of seen also counts the calls.
  bool ReadDocument(CUlvaneDoc&, KV_BinaryArchive& archive, const CUlvaneFileReadOptions&) override {
    std::vector<uint8_t> bytes(archive.Remaining());
    seen.push_back(bytes);
    return archive.ReadBytes(seen.back().data(), bytes.size());
  }
  std::vector<std::vector<uint8_t>> seen;
};

const char* const kClassUuid = "7A6B5C4D-3E2F-4011-9223-34455667788A";
// User data that keeps every byte it reads.
class BytesData : public KV_UserData {
 public:
  bool Archive() const override { return true; }
  bool Write(KV_BinaryArchive& a) const override { return a.WriteBytes(bytes.data(), bytes.size()); }
  bool Read(KV_BinaryArchive& a) override {
    // User data carries no length of its own here, so whatever remains in the archive is taken as
    // the content.
    bytes.resize(a.Remaining());
    return a.ReadBytes(bytes.data(), bytes.size());
  }
  std::vector<uint8_t> bytes;
};
KV_UserData* CreateBytes() { return new BytesData; }
// The casts hold because this function is registered only for the class whose objects CreateBytes
// makes.
bool CopyBytes(const KV_UserData* from, KV_UserData* to) {
  static_cast<BytesData*>(to)->bytes = static_cast<const BytesData*>(from)->bytes;
  return true;
}

// Two digits for each byte, keeping the leading zero, so 5 becomes "05". The buffer has room for
// both digits and the ending zero.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char pair[3];
  for (uint8_t b : bytes) std::snprintf(pair, sizeof pair, "%02X", b), out += pair;
  return out;
}
}  // namespace

TEST_F(CustomMeshTest, ArchiveLiteralsReachThePlugInAsTheirHexFormDoes) {
  BytesPlugIn plugIn;
  std::string error;
  ASSERT_TRUE(CUlvanePlugInManager::LoadPlugInObject(plugIn, error)) << error;
  // Has to exist before the files are opened, since the reader can only make BytesData through the
  // class registered under this id.
  KV_ClassId cls("BytesData", "KV_UserData", &CreateBytes, &CopyBytes, kClassUuid);

  // Covers each kind of value the archive calls below write, with an escaped quote and a character
  // outside ASCII. The last int stands after the end of the chunk, to show that data following a
  // nested chunk is kept as well.
  const std::string literal = "chunk 7 1 2 int -5 double 2.5 byte 255 bool 1 uuid " + std::string(kPlugInB) +
                              " wstring \"h\\\"i\" utf8 \"caf\xc3\xa9\" end-chunk int 9";
  KV_BinaryArchive inner;
  // Writes the same values by hand. The utf8 word stands for a byte count and then the bytes: the
  // text has four characters, but its last one takes two bytes, hence 5.
  ASSERT_TRUE(inner.BeginWrite3dmChunk(7, 1, 2) && inner.WriteInt(-5) && inner.WriteDouble(2.5) && inner.WriteByte(255) &&
              inner.WriteBool(true) && inner.WriteUuid(KV_UuidFromString(kPlugInB)) && inner.WriteString(L"h\"i") &&
              inner.WriteInt(5) && inner.WriteChar(5, "caf\xc3\xa9") && inner.EndWrite3dmChunk() && inner.WriteInt(9));
  KV_BinaryArchive wrapped;  // the plug-in data's hex form carries the host's chunk
  ASSERT_TRUE(wrapped.BeginWrite3dmChunk(kUlvanePlugInDataChunk, 1, 0) && wrapped.WriteBytes(inner.Data().data(), inner.Data().size()) &&
              wrapped.EndWrite3dmChunk());

  char dir[] = "/tmp/ulvane-literal-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string mesh = "mesh \"Box\" id " + std::string(kBoxId) + "\n v 0 0 0\n v 1 0 0\n v 0 1 0\n f 0 1 2\nend\n";
  // Only the hex form of the plug-in data is wrapped. The literal is written without the host's
  // chunk, and the plug-in must still be handed the same bytes. User data has no such chunk in
  // either form.
  const struct {
    const char* name;
    std::string pluginData, userData;
  } forms[] = {
      {"hex.uvd", Hex(wrapped.Data()), Hex(inner.Data())},
      {"literal.uvd", "archive " + literal, "archive " + literal},
  };
  std::vector<std::vector<uint8_t>> userBytes;
  for (const auto& f : forms) {
    const std::string path = std::string(dir) + '/' + f.name;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is opened below.
    std::ofstream(path) << "ulvane-document 1\n" << mesh << "plugin-data " << kPlugInA << ' ' << f.pluginData << "\nuserdata "
                        << kBoxId << ' ' << kClassUuid << ' ' << f.userData << "\n";
    CUlvaneDoc* doc = UlvaneApp().OpenDocument(path, error);
    ASSERT_NE(doc, nullptr) << error;
    auto* data = static_cast<BytesData*>(doc->LookupObject(KV_UuidFromString(kBoxId))->GetUserData(cls.Uuid()));
    ASSERT_NE(data, nullptr) << f.name;
    // Copied, so the comparison after the loop does not depend on the opened document staying
    // alive.
    userBytes.push_back(data->bytes);
    std::remove(path.c_str());
  }
  rmdir(dir);
  // One call for each opened file, in the order of the table: hex first, then the literal.
  ASSERT_EQ(plugIn.seen.size(), 2u);
  // The bytes equal the inner archive and not the wrapped one, so the host has taken its own chunk
  // off before calling the plug-in. Comparing the second entry with the first then shows that the
  // literal gives the same result.
  EXPECT_EQ(plugIn.seen[0], inner.Data());
  EXPECT_EQ(plugIn.seen[1], plugIn.seen[0]);
  EXPECT_EQ(userBytes[0], inner.Data());
  EXPECT_EQ(userBytes[1], userBytes[0]);
}
