/*
 * Reads a document from line-based text and writes one back in the same form. Reading splits lines
 * into words, demands the version header first and hands each later line to a Reader, which adds
 * the entry to the document at once; an open mesh or content takes the lines up to its end.
 * Entries refer to earlier ones by index, name or uuid, so the writer puts contents and materials
 * before layers, layers before blocks and objects, and objects before custom meshes and user data.
 * Layer parents are kept aside and set after the last line.
 */
#include <ulvane/UlvaneDocumentFile.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/KvUserData.h>
#include <ulvane/UlvaneDoc.h>

#include <ulvane/UlvaneMeshing.h>
#include <ulvane/UlvanePlugIn.h>

#include "UlvaneArchiveLiteral.h"
#include "UlvaneContentFile.h"
#include "UlvaneDocumentWords.h"

namespace {
// That is 16,777,216. The same number also bounds the count of entries, the face indices and the
// layer parent index.
constexpr int kMaxCount = 1 << 24;  // vertices, faces, objects of one document

// Splits one line into words; "quoted text" is one word with \" and \\.
// A zero byte has no place in the text: names and types holding one would
// be cut short and written back as a document that does not read.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  // For example, the line `mesh "a \"b\"" locked # note` gives three words: mesh, a "b" and
  // locked. The words do not tell whether they were quoted.
  words.clear();
  if (line.find('\0') != std::string::npos) {
    error = "a zero byte in the line";
    return false;
  }
  size_t i = 0;
  while (i < line.size()) {
    // The carriage return counts as a blank, so lines ending in CR LF split the same way as lines
    // ending in LF.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // This is tested only where a word starts: `a#b` stays one word, and a # inside quotes is
    // plain text.
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // The character after a backslash is taken as it is, whichever it is, and skips the test
        // for the closing quote. A backslash at the very end of the line has nothing to escape and
        // is kept, but the text is then unterminated.
        if (c == '\\' && i < line.size()) c = line[i++];
        else if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\r') c = ' ';  // read as quoted text is written: without line breaks
        word.push_back(c);
      }
      if (!closed) {
        error = "unterminated quoted text";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
    }
    // Quoted text with nothing in it still adds an empty word, so an entry with an empty name
    // keeps the position of the words after it.
    words.push_back(word);
  }
  return true;
}

std::string HexEncode(const std::vector<uint8_t>& bytes) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The high half of the byte comes first: 175 is 10 * 16 + 15 and gives "AF".
  for (uint8_t b : bytes) out.push_back(kHex[b >> 4]), out.push_back(kHex[b & 15]);
  return out;
}

bool HexDecode(const std::string& hex, std::vector<uint8_t>& bytes, std::string& error) {
  // The comma expression stores the message and then yields false. This short form is used for
  // failures throughout the file.
  if (hex.size() % 2) return error = "odd number of hexadecimal digits", false;
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(i, 2);
    const long b = std::strtol(pair.c_str(), &end, 16);
    // strtol stops at the first character that is no digit, so `*end` is not zero for a pair such
    // as "4G". It would accept a sign or a leading blank, which is why those are refused by hand;
    // "1F" passes and gives 31.
    if (*end || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return error = "not hexadecimal: " + pair, false;
    bytes.push_back(static_cast<uint8_t>(b));
  }
  return true;
}


// The count is tested before an item is added, so 64 items fit and the next one fails the line.
constexpr size_t kMaxPerObject = 64;  // mapping channels, decals, user strings
constexpr size_t kMaxCustomMeshes = 1024;  // of one object for one plug-in

bool ReadAttributes(LineReader& in, const std::string& key, CUlvaneObjectAttributes& a, const CUlvaneDoc& doc, bool& known,
                    bool& selected) {
  // There are two answers: the return value tells whether the value could be read, `known` whether
  // the key belongs to the attributes at all. An unknown key returns true with `known` false, so
  // that the caller can word the error for its own kind of entry.
  known = true;
  if (key == "id") return in.Uuid(a.m_uuid);
  if (key == "cast-shadows") return in.Flag(a.m_cast_shadows);
  if (key == "receive-shadows") return in.Flag(a.m_receive_shadows);
  if (key == "draw-color") return in.Color(a.m_color);
  // These bare words take no value. The assignment's own value serves as the result, so it must
  // come out true; for "hidden" the stored false is negated.
  if (key == "page") return a.m_page_space = true;
  if (key == "selected") return selected = true;
  if (key == "locked") return a.m_locked = true;
  if (key == "hidden") return !(a.m_visible = false);
  if (key == "material-source") {
    std::string source;
    if (!in.Word(source)) return false;
    if (source == "layer") a.m_material_source = CUlvaneObjectAttributes::material_from_layer;
    else if (source == "object") a.m_material_source = CUlvaneObjectAttributes::material_from_object;
    else if (source == "parent") a.m_material_source = CUlvaneObjectAttributes::material_from_parent;
    else return in.Fail("unknown material source: " + source);
    return true;
  }
  if (key == "user-string") {
    KV_wString k, v;
    if (!in.Text(k) || !in.Text(v)) return false;
    if (k.IsEmpty()) return in.Fail("a user string needs a key");
    if (a.m_user_strings.size() >= kMaxPerObject) return in.Fail("too many user strings");
    // A key that comes twice keeps the later value.
    a.m_user_strings[k.Str()] = v.Str();
    return true;
  }
  if (key == "mapping") {
    CUlvaneMappingChannel c;
    if (!in.Int(c.m_channel, 1, 0x7fffffff) || !in.Uuid(c.m_mapping_id)) return false;
    // The transform is optional and belongs to the channel only when it follows the mapping id
    // directly.
    if (in.Next("xform") && !in.Xform(c.m_object_xform)) return false;
    if (a.m_rendering.m_mappings.size() >= kMaxPerObject) return in.Fail("too many mapping channels");
    a.m_rendering.m_mappings.push_back(c);
    return true;
  }
  if (key == "decal") {
    KV_UUID id;
    if (!in.Uuid(id)) return false;
    if (a.m_rendering.m_decals.size() >= kMaxPerObject) return in.Fail("too many decals");
    a.m_rendering.m_decals.push_back(id);
    return true;
  }
  // The upper bound is the number of layers read so far: with three layers the index runs from 0
  // to 2. Layer lines therefore have to come before the objects on them; the same holds for
  // materials below.
  if (key == "layer") return in.Int(a.m_layer_index, 0, doc.LayerCount() - 1);
  if (key == "material") {
    // Naming a material also makes the object the source of its material, so no separate
    // material-source is needed. The index -1 is accepted too.
    a.m_material_source = CUlvaneObjectAttributes::material_from_object;
    return in.Int(a.m_material_index, -1, doc.MaterialCount() - 1);
  }
  if (key == "visible") {
    int v;
    if (!in.Int(v, 0, 1)) return false;
    a.m_visible = v != 0;
    return true;
  }
  known = false;
  return true;
}

constexpr double kPi = 3.14159265358979323846;

// A word of the file and the value it stands for. One table serves both directions, reading
// through ValueOf and writing through NameOf, so the two cannot drift apart.
struct NamedValue {
  const char* name;
  int value;
};
const NamedValue kTextureTypes[] = {{"bitmap", KV_Texture::bitmap_texture},
                                    {"bump", KV_Texture::bump_texture},
                                    {"transparency", KV_Texture::transparency_texture},
                                    {"environment", KV_Texture::environment_texture}};
const NamedValue kMappingTypes[] = {{"none", KV_TextureMapping::no_mapping},
                                    {"surface", KV_TextureMapping::surface_mapping},
                                    {"planar", KV_TextureMapping::planar_mapping},
                                    {"cylindrical", KV_TextureMapping::cylindrical_mapping},
                                    {"spherical", KV_TextureMapping::spherical_mapping},
                                    {"box", KV_TextureMapping::box_mapping},
                                    {"mesh", KV_TextureMapping::mesh_mapping},
                                    {"projection", KV_TextureMapping::projection_mapping},
                                    {"object", KV_TextureMapping::object_mapping}};

template <size_t N>
const char* NameOf(const NamedValue (&table)[N], int value) {
  for (const NamedValue& n : table)
    if (n.value == value) return n.name;
  // A value without a word gives null; callers must test for it before writing.
  return nullptr;
}
template <size_t N>
bool ValueOf(const NamedValue (&table)[N], const std::string& name, int& value) {
  for (const NamedValue& n : table)
    if (name == n.name) return value = n.value, true;
  // `value` is left alone when the name is not in the table.
  return false;
}

// texture bitmap|bump|transparency|environment "file" [on 0|1] [amount A]
bool ReadTexture(LineReader& in, KV_Material& m) {
  std::string kind;
  int type = 0;
  KV_Texture t;
  if (!in.Word(kind)) return false;
  if (!ValueOf(kTextureTypes, kind, type)) return in.Fail("unknown texture kind: " + kind);
  t.m_type = static_cast<KV_Texture::Type>(type);
  if (!in.Text(t.m_image_file_name)) return false;
  // Both settings are optional but their order is fixed. With `amount 0.5 on 1` the amount is read
  // here and `on` goes back to the material line, which refuses it as an unknown setting.
  if (in.Next("on") && !in.Flag(t.m_bOn)) return false;
  if (in.Next("amount") && !in.Double(t.m_blend_constant_A)) return false;
  if (m.m_textures.Count() >= 64) return in.Fail("too many textures");
  // The text carries no id for a texture, so each read makes a new one.
  t.m_texture_id = KV_CreateUuid();
  m.m_textures.Append(t);
  return true;
}

const NamedValue kUnits[] = {{"none", UL_no_unit},     {"millimeters", UL_millimeters}, {"centimeters", UL_centimeters},
                             {"meters", UL_meters},    {"inches", UL_inches},           {"feet", UL_feet}};
const char* UnitsName(UlvaneUnitSystem units) { return NameOf(kUnits, units); }
bool ReadUnits(LineReader& in, UlvaneUnitSystem& units) {
  std::string name;
  int value = 0;
  if (!in.Word(name)) return false;
  if (!ValueOf(kUnits, name, value)) return in.Fail("unknown units: " + name);
  units = static_cast<UlvaneUnitSystem>(value);
  return true;
}

bool ReadMappingType(LineReader& in, KV_TextureMapping::Type& type) {
  std::string name;
  int value = 0;
  if (!in.Word(name)) return false;
  if (!ValueOf(kMappingTypes, name, value)) return in.Fail("unknown mapping type: " + name);
  type = static_cast<KV_TextureMapping::Type>(value);
  return true;
}

// The sun's place lines: latitude, longitude, north, date Y M D HOURS and
// timezone HOURS. False when `key` is none of them; `ok` tells whether its
// values were read.
bool ReadSunPlace(LineReader& in, const std::string& key, CUlMpxSun& place, bool& ok) {
  double v = 0;
  // The setters check the range themselves and return false when a value is outside it. Fail
  // stores the message and returns false, so `ok` turns false both for an unreadable number and
  // for one out of range.
  if (key == "latitude") ok = in.Double(v) && (place.SetLatitude(v) || in.Fail("the latitude runs from -90 to 90"));
  else if (key == "longitude") ok = in.Double(v) && (place.SetLongitude(v) || in.Fail("the longitude runs from -180 to 180"));
  else if (key == "north") ok = in.Double(v), place.SetNorth(v);
  else if (key == "timezone") ok = in.Double(v) && (place.SetTimeZone(v) || in.Fail("the time zone runs from -12 to 13 hours"));
  else if (key == "date") {
    int year = 0, month = 0, day = 0;
    double hours = 0;
    // These ranges are deliberately wide; whether the numbers form a real date and time of day is
    // decided by SetLocalDateTime.
    ok = in.Int(year, -100000, 100000) && in.Int(month, -100, 100) && in.Int(day, -100, 100) && in.Double(hours);
    if (ok && !place.SetLocalDateTime(year, month, day, hours)) {
      char text[80];
      std::snprintf(text, sizeof text, "%d %d %d %.17g", year, month, day, hours);
      ok = in.Fail(std::string("not a date and time of day: ") + text);
    }
  } else {
    return false;
  }
  // True means that the key was one of these, even when its value was bad; the caller has to look
  // at `ok` for that.
  return true;
}

// Holds what must survive from one line to the next: an open mesh, block or content, the selection
// flag and the layer parents. It keeps references to the document, the views and the error text,
// so all three must outlive it.
struct Reader {
  Reader(CUlvaneDoc& d, UlvaneDocumentViews& v, std::string& e) : doc(d), views(v), error(e) {}
  CUlvaneDoc& doc;
  UlvaneDocumentViews& views;
  std::string& error;
  // Open mesh (between "mesh" or "custom-mesh" and "end") and open block.
  std::unique_ptr<CUlvaneMeshObject> mesh;
  // Object and plug-in of an open custom mesh.
  std::optional<CUlvaneDoc::CustomMeshKey> customMesh;
  bool inBlock = false;
  bool selected = false;  // of the entry being read
  int line = 0;
  // The line number is stored because a bad parent is noticed only after the last line, when
  // `line` has moved on.
  struct LayerParent {
    int layer, parent, line;
  };
  std::vector<LayerParent> layerParents;  // set once every layer is there
  std::wstring blockName;
  std::vector<std::unique_ptr<CUlvaneObject>> blockObjects;
  UlvaneContentReader contents;  // an open content block
  int count = 0;

  bool Line(const std::vector<std::string>& w);
  bool MeshLine(const std::vector<std::string>& w);
  bool FinishMesh();
  bool AddObject(std::unique_ptr<CUlvaneObject> object);
  bool Finish();
};

// Sets the parents once all layers have their index. A layer may thus name a parent that comes
// later in the file: layer 1 with parent 3 could not be set when its own line was read.
bool Reader::Finish() {
  for (const LayerParent& p : layerParents) {
    const CUlvaneLayer* l = doc.Layer(p.layer);
    if (!l) continue;
    // ModifyLayer takes a whole layer, so the present one is copied and only its parent is
    // changed.
    CUlvaneLayer changed = *l;
    changed.m_parent_index = p.parent;
    if (!doc.ModifyLayer(p.layer, changed))
      return error = "line " + std::to_string(p.line) + ": the layer cannot have parent " + std::to_string(p.parent), false;
  }
  return true;
}

// Runs at the "end" line. It checks the mesh, fills in what the file left out and hands the mesh
// either to AddObject or to the document's custom meshes. In both cases `mesh` is empty
// afterwards, which sends the next line back to Line.
bool Reader::FinishMesh() {
  // The check has to wait until here because face lines may name vertices that follow later. There
  // is no line to blame, so a LineReader without words just stores the message.
  if (!mesh->Mesh().IsValid()) return LineReader({}, error).Fail("the mesh is empty or an index is out of range");
  // A mesh read without normals is meshed as the host renders it: smooth
  // within the crease angle, with a vertex a face across creases; one read
  // without texture coordinates gets the host's default box projection.
  if (!mesh->Mesh().HasVertexNormals()) UlvaneMeshNormalsWithCreases(mesh->Mesh());
  if (!mesh->Mesh().HasTextureCoordinates()) UlvaneMeshDefaultTextureCoordinates(mesh->Mesh());
  if (!customMesh) return AddObject(std::move(mesh));
  // Entries of one object and plug-in add to its list.
  const CUlvaneDoc::CustomMeshKey key = *customMesh;
  // Without this reset the next ordinary mesh would be taken for a custom one.
  customMesh.reset();
  const auto kept = doc.AllCustomRenderMeshes().find(key);
  // The setter replaces the whole list, so the stored one is copied, extended and set again. Three
  // custom-mesh entries with the same object and plug-in end as one list of three meshes.
  std::vector<KV_Mesh> meshes = kept != doc.AllCustomRenderMeshes().end() ? kept->second : std::vector<KV_Mesh>();
  if (meshes.size() >= kMaxCustomMeshes) return LineReader({}, error).Fail("too many custom meshes for one object");
  meshes.push_back(std::move(mesh->Mesh()));
  mesh.reset();
  return doc.SetCustomRenderMeshes(key.first, key.second, std::move(meshes));
}

// Inside a block the object is put aside for end-block; otherwise it goes into the document. The
// selection is applied only after adding, since it is no part of the attributes, and members of a
// block are not selected.
bool Reader::AddObject(std::unique_ptr<CUlvaneObject> object) {
  if (inBlock) {
    blockObjects.push_back(std::move(object));
  } else if (CUlvaneObject* added = doc.AddObject(std::move(object))) {
    added->Select(selected);
  }
  // Cleared here so that the flag does not pass to the next entry.
  selected = false;
  return true;
}

bool Reader::MeshLine(const std::vector<std::string>& w) {
  LineReader in(w, error);
  KV_Mesh& m = mesh->Mesh();
  if (w[0] == "end") return FinishMesh();
  // Tested before anything is appended, and for each kind of line except "end", so neither the
  // vertices nor the faces can grow beyond the limit.
  if (m.VertexCount() >= kMaxCount || m.FaceCount() >= kMaxCount) return in.Fail("the mesh is too large");
  if (w[0] == "v") {
    KV_3dPoint p;
    // The index is the present count, so the vertex is added at the end; the order of the lines
    // gives the numbers that faces use.
    return in.Point(p) && m.SetVertex(m.VertexCount(), p) >= 0;
  }
  if (w[0] == "n") {
    KV_3dVector n;
    if (!in.Vector(n)) return false;
    // Normals are stored in single precision, unlike the point read for a vertex.
    m.m_N.Append({float(n.x), float(n.y), float(n.z)});
    return true;
  }
  if (w[0] == "c") {
    KV_Color c;
    if (!in.Color(c)) return false;
    m.m_C.Append(c);
    return true;
  }
  if (w[0] == "t") {
    double u, v;
    if (!in.Double(u) || !in.Double(v)) return false;
    m.m_T.Append({float(u), float(v)});
    return true;
  }
  if (w[0] == "f") {
    int idx[4];
    // The first word is the "f" itself, so `f 0 1 2` has four words and gives a triangle.
    const int n = static_cast<int>(w.size()) - 1;
    if (n != 3 && n != 4) return in.Fail("a face has 3 or 4 vertex indices");
    // Only the general limit is tested here, as the vertices may not all be read yet; FinishMesh
    // does the check against the mesh.
    for (int k = 0; k < n; ++k)
      if (!in.Int(idx[k], 0, kMaxCount)) return false;
    return n == 3 ? m.SetTriangle(m.FaceCount(), idx[0], idx[1], idx[2]) : m.SetQuad(m.FaceCount(), idx[0], idx[1], idx[2], idx[3]);
  }
  return in.Fail("unknown mesh line: " + w[0]);
}

// Handles one line that is not empty. An open mesh takes it first, then an open content; otherwise
// the first word selects the entry. A false result means that reading stops, and Fail has stored
// the reason.
bool Reader::Line(const std::vector<std::string>& w) {
  if (mesh) return MeshLine(w);
  LineReader in(w, error);
  const std::string& key = w[0];
  // Lines of an open mesh do not get this far and are not counted; lines of an open content are.
  if (++count > kMaxCount) return in.Fail("too many entries");
  if (contents.Active()) return contents.Line(w, doc, error);
  if (key == "content") return contents.Begin(w, error);
  if (key == "current") return UlvaneReadCurrentContent(w, doc, error);
  if (key == "render-settings") {
    // Reading starts from the document's present settings and works on copies, so a key that is
    // missing keeps its value and a line that fails changes none of them.
    KV_3dmRenderSettings rs = doc.Properties().RenderSettings();
    bool linear = doc.Properties().m_linear_workflow;
    double gamma = doc.Properties().m_linear_workflow_gamma;
    UlvaneUnitSystem units = doc.Properties().ModelUnits();
    std::string k;
    while (in.More()) {
      if (!in.Word(k)) return false;
      bool ok = true;
      if (k == "background") ok = in.Color(rs.m_background_color);
      else if (k == "background-bottom") ok = in.Color(rs.m_background_bottom_color);
      else if (k == "background-style") ok = in.Int(rs.m_background_style, 0, 3);
      else if (k == "ambient") ok = in.Color(rs.m_ambient_light);
      else if (k == "image-size") ok = in.Int(rs.m_image_width, 1, 16384) && in.Int(rs.m_image_height, 1, 16384);
      else if (k == "background-bitmap") ok = in.Text(rs.m_background_bitmap_filename);
      else if (k == "background-fit") ok = in.Flag(rs.m_bScaleBackgroundToFit);
      else if (k == "antialias") ok = in.Int(rs.m_antialias_style, 0, 3);
      else if (k == "linear-workflow") ok = in.Flag(linear);
      else if (k == "gamma") ok = in.Double(gamma) && ((gamma > 0 && gamma <= 10) || in.Fail("the gamma runs above 0 up to 10"));
      else if (k == "units") ok = ReadUnits(in, units);
      else return in.Fail("unknown render setting: " + k);
      if (!ok) return false;
    }
    doc.Properties().SetRenderSettings(rs);
    // Gamma and units go through the setters, which notify watchers only when a value really
    // differs. The range test above guarantees a gamma that SetLinearWorkflow accepts.
    doc.SetLinearWorkflow(linear, static_cast<float>(gamma));
    doc.SetModelUnits(units);
    return true;
  }
  if (key == "layer") {
    CUlvaneLayer layer;
    int parent = -1;
    std::string name, k;
    if (!in.Word(name)) return false;
    layer.m_name = KV_wString(KV_Widen(name));
    while (in.More()) {
      if (!in.Word(k)) return false;
      int v = 0;
      bool ok = true;
      // In the form `ok = read, store` the comma binds last: `ok` gets the result of the read, and
      // the store runs even if it failed. That does no harm, because the test after the chain then
      // ends the line.
      if (k == "color") ok = in.Color(layer.m_color);
      else if (k == "visible") ok = in.Int(v, 0, 1), layer.m_visible = v != 0;
      else if (k == "material") ok = in.Int(layer.m_material_index, -1, doc.MaterialCount() - 1);
      else if (k == "id") ok = in.Uuid(layer.m_uuid);
      else if (k == "parent") ok = in.Int(parent, -1, kMaxCount);
      else return in.Fail("unknown layer setting: " + k);
      if (!ok) return false;
    }
    const int existing = doc.FindLayer(layer.m_name);
    // A layer whose name the document already has is overwritten in place and keeps its index; a
    // new name is added.
    const int index = existing >= 0 ? (doc.ModifyLayer(existing, layer) ? existing : -1) : doc.AddLayer(layer);
    if (index < 0) return in.Fail("the layer cannot be added");
    // The parent is an index in the document, not a line of the file. It is kept for Finish, since
    // the layer it names may not exist yet.
    if (parent != -1) layerParents.push_back({index, parent, line});
    return true;
  }
  if (key == "material") {
    KV_Material m;
    std::string name, k;
    if (!in.Word(name)) return false;
    m.m_material_name = KV_wString(KV_Widen(name));
    KV_UUID contentId;
    while (in.More()) {
      if (!in.Word(k)) return false;
      KV_Color c;
      double v = 0;
      bool ok = true;
      if (k == "diffuse") ok = in.Color(c), m.SetDiffuse(c);
      else if (k == "specular") ok = in.Color(c), m.SetSpecular(c);
      else if (k == "ambient") ok = in.Color(c), m.SetAmbient(c);
      else if (k == "emission") ok = in.Color(c), m.SetEmission(c);
      else if (k == "shine") ok = in.Double(v), m.SetShine(v);
      else if (k == "transparency") ok = in.Double(v), m.SetTransparency(v);
      else if (k == "reflectivity") ok = in.Double(v), m.SetReflectivity(v);
      else if (k == "ior") ok = in.Double(m.m_index_of_refraction);
      else if (k == "id") ok = in.Uuid(m.m_material_id);
      else if (k == "content") ok = in.Uuid(contentId);
      else if (k == "reflection") ok = in.Color(m.m_reflection);
      else if (k == "transparent") ok = in.Color(m.m_transparent);
      else if (k == "library") ok = in.Text(m.m_material_library);
      else if (k == "texture") ok = ReadTexture(in, m);
      else return in.Fail("unknown material setting: " + k);
      if (!ok) return false;
    }
    // A material renders through the content it names, or else through a
    // basic render-kit material made from it.
    if (const CUlMpxContent* named = KV_UuidIsNil(contentId) ? nullptr : doc.FindContent(contentId)) {
      if (!CUlMpxMaterial::Cast(named)) return in.Fail("the material's content is not a material");
      m.m_rdk_material_instance_id = contentId;
      doc.AddMaterial(m);
      return true;
    }
    std::unique_ptr<CUlMpxContent> content(UlMpxNewBasicMaterial(m));
    if (!KV_UuidIsNil(contentId)) content->SetInstanceId(contentId);
    CUlMpxContent* attached = doc.AttachContent(std::move(content));
    // The document refuses a content whose id is already in use, and the material is then not
    // added either.
    if (!attached) return in.Fail("the material's content id is taken");
    // The id is taken from the attached content, so the material refers to it even when the line
    // named none. Saving writes this id as the "content" setting.
    m.m_rdk_material_instance_id = attached->InstanceId();
    doc.AddMaterial(m);
    return true;
  }
  if (key == "light") {
    KV_Light l;
    CUlvaneObjectAttributes a;
    std::string name, k;
    if (!in.Word(name)) return false;
    l.m_light_name = KV_wString(KV_Widen(name));
    // The name is kept twice, in the light record and in the attributes of the object that carries
    // it.
    a.m_name = l.m_light_name;
    while (in.More()) {
      if (!in.Word(k)) return false;
      // The light's own keys are tried first and the shared attributes last. `known` therefore
      // matters only after ReadAttributes has run.
      bool ok = true, known = false;
      int v = 0;
      double degrees = 0, v01 = 0;
      if (k == "style") {
        std::string s;
        ok = in.Word(s);
        if (s == "point") l.m_style = KV_Light::world_point_light;
        else if (s == "directional") l.m_style = KV_Light::world_directional_light;
        else if (s == "spot") l.m_style = KV_Light::world_spot_light;
        else if (s == "rectangular") l.m_style = KV_Light::world_rectangular_light;
        else if (s == "linear") l.m_style = KV_Light::world_linear_light;
        else if (ok) return in.Fail("unknown light style: " + s);
      } else if (k == "location") ok = in.Point(l.m_location);
      else if (k == "direction") ok = in.Vector(l.m_direction);
      else if (k == "length") ok = in.Vector(l.m_length);
      else if (k == "width") ok = in.Vector(l.m_width);
      else if (k == "color") ok = in.Color(l.m_diffuse);
      else if (k == "ambient") ok = in.Color(l.m_ambient);
      else if (k == "specular") ok = in.Color(l.m_specular);
      else if (k == "intensity") ok = in.Double(l.m_intensity);
      else if (k == "power") ok = in.Double(l.m_watts);
      else if (k == "attenuation") ok = in.Vector(l.m_attenuation);
      else if (k == "hotspot") {
        ok = in.Double(v01) && ((v01 >= 0 && v01 <= 1) || in.Fail("the hot spot runs from 0 to 1"));
        l.SetHotSpot(v01);
      }
      else if (k == "spot-exponent") ok = in.Double(l.m_spot_exponent);
      else if (k == "shadow-intensity") ok = in.Double(l.m_shadow_intensity);
      else if (k == "spot-angle")
        ok = in.Double(degrees) && (l.SetSpotAngleRadians(degrees * kPi / 180.0) || in.Fail("the spot angle runs above 0 up to 90 degrees"));
      else if (k == "on") ok = in.Int(v, 0, 1), l.m_bOn = v != 0;
      else if (!ReadAttributes(in, k, a, doc, known, selected)) return false;
      else if (!known) return in.Fail("unknown light setting: " + k);
      if (!ok) return false;
    }
    if (inBlock) return in.Fail("lights cannot be part of a block");
    if (CUlvaneLight* added = doc.AddLight(l, &a)) added->Select(selected);
    selected = false;
    return true;
  }
  if (key == "mesh") {
    std::string name, k;
    if (!in.Word(name)) return false;
    // From here on `mesh` is set, so the lines that follow go to MeshLine until "end". The object
    // is added only there, which is why the selection flag has to wait in the Reader.
    mesh = std::make_unique<CUlvaneMeshObject>();
    CUlvaneObjectAttributes& a = mesh->AttributesForChange();
    a.m_name = KV_wString(KV_Widen(name));
    while (in.More()) {
      bool known = false;
      if (!in.Word(k) || !ReadAttributes(in, k, a, doc, known, selected)) return false;
      if (!known) return in.Fail("unknown mesh setting: " + k);
    }
    return true;
  }
  if (key == "custom-mesh") {
    KV_UUID objectId, plugInId;
    if (!in.Uuid(objectId) || !in.Uuid(plugInId)) return false;
    if (in.More()) return in.Fail("custom-mesh takes an object and a plug-in uuid");
    if (inBlock) return in.Fail("custom meshes cannot be part of a block");
    // The object must have been read already. Testing it here reports the line that names it
    // instead of failing after the whole mesh has been read.
    if (!doc.LookupObject(objectId)) return in.Fail("no object " + KV_UuidToString(objectId) + " for the custom mesh");
    // This marks the mesh as a custom one for FinishMesh. The mesh object made next merely holds
    // the data and does not enter the document itself.
    customMesh = CUlvaneDoc::CustomMeshKey{objectId, plugInId};
    mesh = std::make_unique<CUlvaneMeshObject>();
    return true;
  }
  if (key == "block") {
    std::string name;
    if (inBlock) return in.Fail("blocks do not nest in the file");
    if (!in.Word(name)) return false;
    // Until end-block, AddObject collects the objects in `blockObjects` instead of putting them
    // into the document.
    inBlock = true;
    blockName = KV_Widen(name);
    blockObjects.clear();
    return true;
  }
  if (key == "end-block") {
    if (!inBlock) return in.Fail("end-block without block");
    inBlock = false;
    // The definition takes over the collected objects. A negative index means that it was refused.
    return doc.AddInstanceDefinition(blockName.c_str(), std::move(blockObjects)) >= 0 || in.Fail("the block name is taken");
  }
  if (key == "instance") {
    std::string name, k;
    if (!in.Word(name)) return false;
    // Instances find their block by name, so the block has to come earlier in the file.
    const int def = doc.FindInstanceDefinition(KV_Widen(name).c_str());
    if (def < 0) return in.Fail("no block named " + name);
    CUlvaneObjectAttributes a;
    KV_Xform xform = KV_Xform::Identity();
    while (in.More()) {
      bool known = false;
      if (!in.Word(k)) return false;
      // An xform that directly follows a mapping channel has been consumed by ReadAttributes. The
      // word gets here only as the placement of the instance itself.
      if (k == "xform") {
        if (!in.Xform(xform)) return false;
      } else if (!ReadAttributes(in, k, a, doc, known, selected)) {
        return false;
      } else if (!known) {
        return in.Fail("unknown instance setting: " + k);
      }
    }
    if (inBlock) return in.Fail("instances cannot be part of a block");
    CUlvaneInstanceObject* added = doc.AddInstanceObject(def, xform, &a);
    if (added) added->Select(selected);
    selected = false;
    return added != nullptr;
  }
  if (key == "view") {
    KV_3dmView v;
    std::string name, k;
    if (!in.Word(name)) return false;
    v.m_name = KV_wString(KV_Widen(name));
    // Values for a view that does not give its own. They are collected first and applied after the
    // loop, because the camera needs location, target and up together, whatever their order on the
    // line.
    KV_3dPoint location(0, -10, 5), target;
    KV_3dVector up(0, 0, 1);
    double lens = 50;
    int width = 640, height = 480;
    while (in.More()) {
      if (!in.Word(k)) return false;
      bool ok = true;
      if (k == "projection") {
        std::string p;
        ok = in.Word(p);
        if (p != "perspective" && p != "parallel") return in.Fail("unknown projection: " + p);
        v.m_vp.SetProjection(p == "perspective");
      } else if (k == "location") ok = in.Point(location);
      else if (k == "target") ok = in.Point(target);
      else if (k == "up") ok = in.Vector(up);
      else if (k == "lens") ok = in.Double(lens);
      else if (k == "size") ok = in.Int(width, 1, 16384) && in.Int(height, 1, 16384);
      else if (k == "id") ok = in.Uuid(v.m_vp.m_viewport_id);
      else if (k == "image") ok = in.Text(v.m_image_file_name);
      else if (k == "gray") v.m_image_gray = true;
      else if (k == "hidden") v.m_image_hidden = true;
      else if (k == "display-mode") {
        std::string mode;
        ok = in.Word(mode);
        // The word is tried as the name of a display mode first and then as a uuid, which is the
        // form the writer uses.
        const DisplayAttrsMgrListDesc* d = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(KV_Widen(mode).c_str());
        KV_UUID id;
        if (d && d->m_pAttrs) v.m_display_mode_id = d->m_pAttrs->Uuid();
        else if (KV_UuidParse(mode, id)) v.m_display_mode_id = id;
      } else return in.Fail("unknown view setting: " + k);
      if (!ok) return false;
    }
    if (KV_UuidIsNil(v.m_vp.m_viewport_id)) v.m_vp.m_viewport_id = KV_CreateUuid();
    v.m_vp.SetScreenPort(0, width, height, 0);
    // The view direction is the vector from the camera to the target. No frame can be built when
    // it runs along the up vector.
    if (!v.m_vp.SetCameraFrame(location, target - location, up)) return in.Fail("the camera looks along its up direction");
    v.m_vp.SetTargetPoint(target);
    if (v.m_vp.IsPerspectiveProjection() && !v.m_vp.SetCamera35mmLensLength(lens)) return in.Fail("bad lens length");
    if (v.m_vp.IsParallelProjection()) {
      // A parallel view has no lens, so the number is used to size its frustum. With the target 10
      // away and a lens of 50, half the height is 10 * 12 / 50 = 2.4; at 640 by 480 half the width
      // is 2.4 * 4 / 3 = 3.2. The writer turns this back into 50.
      const double half = (target - location).Length() * 12.0 / lens;
      const double aspect = double(width) / height;
      v.m_vp.SetFrustum(-half * aspect, half * aspect, -half, half, 0.01, 1.0e6);
    }
    views.views.push_back(v);
    // Both lists grow together, so the size of a view has the same index as the view.
    views.sizes.emplace_back(width, height);
    return true;
  }
  if (key == "environment") {
    std::string k;
    KV_Color background(160, 160, 160);
    KV_UUID id;
    while (in.More()) {
      if (!in.Word(k)) return false;
      bool ok = true;
      if (k == "background") ok = in.Color(background);
      else if (k == "id") ok = in.Uuid(id);
      else return in.Fail("unknown environment setting: " + k);
      if (!ok) return false;
    }
    std::unique_ptr<CUlMpxContent> env(UlMpxNewBasicEnvironment(CUlMpxColor(background)));
    if (!KV_UuidIsNil(id)) env->SetInstanceId(id);
    CUlMpxContent* attached = doc.AttachContent(std::move(env));
    if (!attached) return in.Fail("the environment's id is taken");
    // The environment read here becomes the current one, so with several such lines the last one
    // counts.
    doc.SetCurrentContentInstanceId(L"environment", attached->InstanceId());
    return true;
  }
  if (key == "sun") {
    std::string k;
    CUlMpxDocSun& sun = doc.Sun();
    // Latitude, date and the rest are set on a copy and applied in one go after the loop, as they
    // only make sense together. The other settings go into the document's sun directly.
    CUlMpxSun place = sun.m_place;
    // Starts from the present state, so a sun that already follows a place is set from it again
    // even when this line gives no place values.
    bool placed = sun.m_fromPlace;
    while (in.More()) {
      if (!in.Word(k)) return false;
      int v = 0;
      bool ok = true;
      if (k == "on") ok = in.Int(v, 0, 1), sun.m_on = v != 0;
      else if (k == "azimuth") ok = in.Double(sun.m_azimuth);
      else if (k == "altitude") ok = in.Double(sun.m_altitude);
      else if (k == "intensity") ok = in.Double(sun.m_intensity);
      else if (k == "skylight") ok = in.Int(v, 0, 1), sun.m_skylight = v != 0;
      else if (k == "id") ok = in.Uuid(sun.m_id);
      else if (k == "color") ok = in.Color(sun.m_color);
      else if (ReadSunPlace(in, k, place, ok)) placed = true;
      else return in.Fail("unknown sun setting: " + k);
      if (!ok) return false;
    }
    if (placed) sun.SetFromPlace(place);
    return true;
  }
  if (key == "sphere") {
    std::string name, k;
    if (!in.Word(name)) return false;
    CUlvaneObjectAttributes a;
    a.m_name = KV_wString(KV_Widen(name));
    KV_3dPoint center;
    double radius = 1;
    int segments = 32;
    while (in.More()) {
      bool known = false, ok = true;
      if (!in.Word(k)) return false;
      if (k == "center") ok = in.Point(center);
      else if (k == "radius") ok = in.Double(radius) && (radius > 0 || in.Fail("the radius must be above 0"));
      else if (k == "segments") ok = in.Int(segments, 4, kUlvaneMaxMeshDivisions);
      else if (!ReadAttributes(in, k, a, doc, known, selected)) return false;
      else if (!known) return in.Fail("unknown sphere setting: " + k);
      if (!ok) return false;
    }
    auto sphere = std::make_unique<CUlvaneSphereObject>(center, radius, segments);
    // The attributes are read into a separate copy because the sphere can be made only after
    // center, radius and segments are known.
    sphere->AttributesForChange() = a;
    return AddObject(std::move(sphere));
  }
  if (key == "render-engine") {
    KV_UUID id;
    if (!in.Uuid(id)) return false;
    doc.SetRenderEngine(id);
    return true;
  }
  if (key == "doc-string") {
    KV_wString k, v;
    if (!in.Text(k) || !in.Text(v)) return false;
    if (k.IsEmpty()) return in.Fail("a user string needs a key");
    return doc.SetDocumentUserString(k, v);
  }
  if (key == "ground-plane") {
    // A reference, so each setting takes effect as it is read and a key that is missing keeps the
    // document's value.
    CUlMpxGroundPlane& g = doc.GroundPlane();
    std::string k;
    while (in.More()) {
      if (!in.Word(k)) return false;
      bool ok = true;
      if (k == "on") ok = in.Flag(g.m_on);
      else if (k == "altitude") ok = in.Double(g.m_altitude);
      else if (k == "material") ok = in.Uuid(g.m_material);
      else if (k == "texture-size") ok = in.Double(g.m_texture_size[0]) && in.Double(g.m_texture_size[1]);
      else if (k == "texture-offset") ok = in.Double(g.m_texture_offset[0]) && in.Double(g.m_texture_offset[1]);
      else if (k == "texture-rotation") ok = in.Double(g.m_texture_rotation);
      else if (k == "show-underside") ok = in.Flag(g.m_show_underside);
      else return in.Fail("unknown ground-plane setting: " + k);
      if (!ok) return false;
    }
    return true;
  }
  if (key == "mapping") {
    KV_TextureMapping mapping;
    if (!in.Text(mapping.m_mapping_name)) return false;
    std::string k;
    while (in.More()) {
      if (!in.Word(k)) return false;
      bool ok = true;
      if (k == "id") ok = in.Uuid(mapping.m_mapping_id);
      else if (k == "type") ok = ReadMappingType(in, mapping.m_type);
      else if (k == "plane") {
        KV_3dPoint origin;
        KV_3dVector x, y;
        // Nine numbers are read: the origin, then the x and the y axis. Parallel axes span no
        // plane and fail the line.
        ok = in.Point(origin) && in.Vector(x) && in.Vector(y) &&
             (mapping.m_plane.CreateFromFrame(origin, x, y) || in.Fail("the mapping plane's axes are parallel"));
      } else if (k == "x-interval") ok = in.Interval(mapping.m_x_interval);
      else if (k == "y-interval") ok = in.Interval(mapping.m_y_interval);
      else if (k == "z-interval") ok = in.Interval(mapping.m_z_interval);
      else if (k == "xform") ok = in.Xform(mapping.m_uvw);
      else return in.Fail("unknown mapping setting: " + k);
      if (!ok) return false;
    }
    // Objects refer to a mapping by its id, so one without an id gets a new one before it is
    // added.
    if (KV_UuidIsNil(mapping.m_mapping_id)) mapping.m_mapping_id = KV_CreateUuid();
    return doc.AddTextureMapping(mapping) >= 0 || in.Fail("the mapping id is taken");
  }
  if (key == "plugin-data") {
    KV_UUID id;
    std::string hex;
    std::vector<uint8_t> bytes;
    if (!in.Uuid(id) || !in.Word(hex)) return false;
    // The data comes in two forms. The word "archive" is followed by single values that are packed
    // into bytes; anything else must be the hexadecimal bytes, which is what the writer puts out.
    if (hex == "archive") {
      // The plug-in's own bytes, wrapped in the host's chunk as saving does.
      std::vector<uint8_t> inner;
      // The archive values start at word 3, after plugin-data, the uuid and the word "archive".
      // For userdata below they start at 4, because the owner comes in addition.
      if (!UlvaneArchiveFromWords(w, 3, inner, error)) return false;
      KV_BinaryArchive wrapped;
      // The hexadecimal form already contains this chunk, so only the archive form is wrapped.
      wrapped.BeginWrite3dmChunk(kUlvanePlugInDataChunk, 1, 0);
      wrapped.WriteBytes(inner.data(), inner.size());
      wrapped.EndWrite3dmChunk();
      bytes = wrapped.Data();
    } else if (!HexDecode(hex, bytes, error)) {
      return false;
    }
    doc.SetPlugInData(id, bytes);
    return true;
  }
  if (key == "userdata") {
    std::string owner, hex;
    KV_UUID classUuid;
    std::vector<uint8_t> bytes;
    if (!in.Word(owner) || !in.Uuid(classUuid) || !in.Word(hex)) return false;
    // Both readers store their own message, so nothing is added here.
    if (hex == "archive" ? !UlvaneArchiveFromWords(w, 4, bytes, error) : !HexDecode(hex, bytes, error)) return false;
    CUlvaneObject* object = nullptr;
    if (owner != "document") {
      KV_UUID id;
      // The order is needed: the lookup runs only with an id that could be parsed, and its result
      // stays in `object` for attaching below. The object must have been read before its user
      // data.
      if (!KV_UuidParse(owner, id) || !(object = doc.LookupObject(id))) return in.Fail("no object " + owner + " for the user data");
    }
    const KV_ClassId* cls = KV_ClassId::ClassId(classUuid);
    if (!cls) {  // kept as it is until a plug-in that knows the class saves it
      // The bytes are not looked at, so data of a class unknown here is written back unchanged
      // when the document is saved.
      doc.UnknownUserData().push_back({owner, classUuid, bytes});
      return true;
    }
    std::unique_ptr<KV_UserData> data(cls->Create());
    KV_BinaryArchive archive(std::move(bytes));
    if (!data || !data->Read(archive) || archive.Failed())
      return in.Fail("the user data of class " + std::string(cls->ClassName()) + " cannot be read");
    // Attaching hands over the raw pointer while `data` still owns it. On refusal the unique_ptr
    // deletes the user data; on success release() must follow, or it would be deleted twice.
    const bool attached = object ? object->AttachUserData(data.get()) : doc.AttachUserData(data.get());
    if (!attached) return in.Fail("the user data of class " + std::string(cls->ClassName()) + " is there twice");
    data.release();
    return true;
  }
  return in.Fail("unknown entry: " + key);
}
}  // namespace

// Adds the entries of `text` to `doc` line by line and returns false at the first bad line, with
// its number in `error`. What earlier lines added stays in the document in that case.
bool UlvaneReadDocumentText(const std::string& text, CUlvaneDoc& doc, UlvaneDocumentViews& views, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> words;
  Reader reader(doc, views, error);
  int number = 0;
  bool header = false;
  while (std::getline(lines, line)) {
    ++number;
    std::string why;
    if (!SplitWords(line, words, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    // Blank lines and lines with only a comment are passed over, also before the header, but they
    // still count for the line numbers.
    if (words.empty()) continue;
    if (!header) {
      if (words.size() != 2 || words[0] != "ulvane-document" || words[1] != "1") {
        error = "line " + std::to_string(number) + ": not an Ulvane document (version 1)";
        return false;
      }
      header = true;
      continue;
    }
    reader.line = number;
    if (!reader.Line(words)) {
      // The Reader has stored its message in the same string, so the line number is put in front
      // of it.
      error = "line " + std::to_string(number) + ": " + error;
      return false;
    }
  }
  if (!header) return error = "the file is empty", false;
  // Without this test a file cut off in the middle would read as complete and lose its open entry.
  if (reader.mesh || reader.inBlock) return error = "the file ends inside a mesh or block", false;
  if (reader.contents.Active()) return error = "the file ends inside a content", false;
  return reader.Finish();
}

namespace {
void WriteColor(std::ostringstream& out, const char* key, KV_Color c) {
  out << ' ' << key << ' ' << c.Red() << ' ' << c.Green() << ' ' << c.Blue();
}
void WritePoint(std::ostringstream& out, const char* key, double x, double y, double z) {
  out << ' ' << key;
  WriteNumber(out, x), WriteNumber(out, y), WriteNumber(out, z);
}

// Mostly writes only what differs from the defaults, which is why the words may be missing when
// read. The id and the layer are always there, since plug-in data, custom meshes and the layer
// tree depend on them.
void WriteAttributes(std::ostringstream& out, const CUlvaneObject& o) {
  const CUlvaneObjectAttributes& a = o.Attributes();
  out << " id " << KV_UuidToString(a.m_uuid) << " layer " << a.m_layer_index;
  // The word "material" sets the source as well when it is read. A material taken from the layer
  // writes nothing and so relies on that being the default of new attributes.
  if (a.m_material_source == CUlvaneObjectAttributes::material_from_object) out << " material " << a.m_material_index;
  if (a.m_material_source == CUlvaneObjectAttributes::material_from_parent) out << " material-source parent";
  if (!a.m_visible) out << " visible 0";
  if (a.m_locked) out << " locked";
  if (a.m_page_space) out << " page";
  if (o.IsSelected()) out << " selected";
  if (!a.m_cast_shadows) out << " cast-shadows 0";
  if (!a.m_receive_shadows) out << " receive-shadows 0";
  if (a.m_color != KV_Color(0, 0, 0)) WriteColor(out, "draw-color", a.m_color);
  for (const auto& [k, v] : a.m_user_strings) out << " user-string " << Quote(k) << ' ' << Quote(v);
  for (const CUlvaneMappingChannel& c : a.m_rendering.m_mappings) {
    out << " mapping " << c.m_channel << ' ' << KV_UuidToString(c.m_mapping_id);
    if (!c.m_object_xform.IsIdentity()) {
      out << " xform";
      // Row by row: i = 6 is row 6 / 4 = 1, column 6 % 4 = 2.
      for (int i = 0; i < 16; ++i) WriteNumber(out, c.m_object_xform.m_xform[i / 4][i % 4]);
    }
  }
  for (const KV_UUID& d : a.m_rendering.m_decals) out << " decal " << KV_UuidToString(d);
}

// The lines of a mesh up to its "end".
void WriteMeshLines(std::ostringstream& out, const KV_Mesh& m) {
  // In double precision where the mesh has it: a mesh moved in the document
  // keeps its vertices in double precision, and what is derived from them
  // (the diagonal a quad is split along) must come out the same after an open.
  for (int i = 0; i < m.VertexCount(); ++i) {
    const KV_3dPoint v = m.Vertex(i);
    // WritePoint puts a space before its key, so together the line is indented by two. Splitting
    // ignores the indent.
    out << ' ';
    WritePoint(out, "v", v.x, v.y, v.z);
    out << '\n';
  }
  for (const KV_3fVector& n : m.m_N) {
    out << ' ';
    WritePoint(out, "n", n.x, n.y, n.z);
    out << '\n';
  }
  for (const KV_Color& c : m.m_C) out << "  c " << c.Red() << ' ' << c.Green() << ' ' << c.Blue() << '\n';
  for (const KV_2fPoint& t : m.m_T) {
    out << "  t";
    WriteNumber(out, t.x), WriteNumber(out, t.y);
    out << '\n';
  }
  for (const KV_MeshFace& f : m.m_F) {
    out << "  f " << f.vi[0] << ' ' << f.vi[1] << ' ' << f.vi[2];
    // The fourth index is written only for a quad; the reader tells the two kinds of face apart by
    // the number of words.
    if (f.IsQuad()) out << ' ' << f.vi[3];
    out << '\n';
  }
  out << "end\n";
}

void WriteMesh(std::ostringstream& out, const CUlvaneMeshObject& o) {
  out << "mesh " << Quote(o.Attributes().m_name.Str());
  WriteAttributes(out, o);
  out << '\n';
  WriteMeshLines(out, o.Mesh());
}
}  // namespace

// Writes the whole document in the order that reading needs. The document is not changed, and
// objects marked as deleted are left out.
std::string UlvaneWriteDocumentText(const CUlvaneDoc& doc, const UlvaneDocumentViews& views) {
  std::ostringstream out;
  out << "ulvane-document 1\n";
  const KV_3dmRenderSettings& rs = doc.Properties().RenderSettings();
  out << "render-settings";
  WriteColor(out, "background", rs.m_background_color);
  WriteColor(out, "background-bottom", rs.m_background_bottom_color);
  out << " background-style " << rs.m_background_style;
  WriteColor(out, "ambient", rs.m_ambient_light);
  out << " image-size " << rs.m_image_width << ' ' << rs.m_image_height;
  if (!rs.m_background_bitmap_filename.IsEmpty()) out << " background-bitmap " << Quote(rs.m_background_bitmap_filename.Str());
  out << " background-fit " << (rs.ScaleBackgroundToFit() ? 1 : 0) << " antialias " << rs.m_antialias_style;
  out << " linear-workflow " << (doc.Properties().m_linear_workflow ? 1 : 0) << " gamma";
  WriteNumber(out, doc.Properties().m_linear_workflow_gamma);
  // Units without a word in the table are left out, since the reader would refuse the line.
  if (const char* units = UnitsName(doc.Properties().ModelUnits())) out << " units " << units;
  out << '\n';
  if (!KV_UuidIsNil(doc.RenderEngine())) out << "render-engine " << KV_UuidToString(doc.RenderEngine()) << '\n';
  for (const auto& [k, v] : doc.DocumentUserStrings()) out << "doc-string " << Quote(k) << ' ' << Quote(v) << '\n';
  // Contents come before the materials, so that each "content" id below finds its content instead
  // of having a new basic material made for it.
  UlvaneWriteContents(out, doc);
  for (int i = 0; i < doc.MaterialCount(); ++i) {
    const KV_Material& m = *doc.Material(i);
    out << "material " << Quote(m.m_material_name.Str()) << " id " << KV_UuidToString(m.m_material_id);
    if (!KV_UuidIsNil(m.m_rdk_material_instance_id)) out << " content " << KV_UuidToString(m.m_rdk_material_instance_id);
    WriteColor(out, "diffuse", m.Diffuse());
    WriteColor(out, "specular", m.Specular());
    WriteColor(out, "ambient", m.Ambient());
    WriteColor(out, "emission", m.Emission());
    out << " shine", WriteNumber(out, m.Shine());
    out << " transparency", WriteNumber(out, m.Transparency());
    out << " reflectivity", WriteNumber(out, m.Reflectivity());
    out << " ior", WriteNumber(out, m.m_index_of_refraction);
    WriteColor(out, "reflection", m.m_reflection);
    WriteColor(out, "transparent", m.m_transparent);
    if (!m.m_material_library.IsEmpty()) out << " library " << Quote(m.m_material_library.Str());
    for (const KV_Texture& t : m.m_textures) {
      const char* kind = NameOf(kTextureTypes, t.m_type);
      // A texture of a kind that has no word is passed over; the reader could not take it.
      if (!kind) continue;
      out << " texture " << kind << ' ' << Quote(t.m_image_file_name.Str()) << " on " << (t.m_bOn ? 1 : 0) << " amount";
      WriteNumber(out, t.m_blend_constant_A);
    }
    out << '\n';
  }
  for (int i = 0; i < doc.TextureMappingCount(); ++i) {
    const KV_TextureMapping& m = *doc.TextureMapping(i);
    const KV_Plane& p = m.m_plane;
    out << "mapping " << Quote(m.m_mapping_name.Str()) << " id " << KV_UuidToString(m.m_mapping_id);
    if (const char* type = NameOf(kMappingTypes, m.m_type)) out << " type " << type;
    // WritePoint gives the key and the origin. The six numbers of the axes follow without a key of
    // their own, which makes the nine that the reader expects.
    WritePoint(out, "plane", p.origin.x, p.origin.y, p.origin.z);
    WriteNumber(out, p.xaxis.x), WriteNumber(out, p.xaxis.y), WriteNumber(out, p.xaxis.z);
    WriteNumber(out, p.yaxis.x), WriteNumber(out, p.yaxis.y), WriteNumber(out, p.yaxis.z);
    out << " x-interval", WriteNumber(out, m.m_x_interval.m_t[0]), WriteNumber(out, m.m_x_interval.m_t[1]);
    out << " y-interval", WriteNumber(out, m.m_y_interval.m_t[0]), WriteNumber(out, m.m_y_interval.m_t[1]);
    out << " z-interval", WriteNumber(out, m.m_z_interval.m_t[0]), WriteNumber(out, m.m_z_interval.m_t[1]);
    if (!m.m_uvw.IsIdentity()) {
      out << " xform";
      for (int k = 0; k < 16; ++k) WriteNumber(out, m.m_uvw.m_xform[k / 4][k % 4]);
    }
    out << '\n';
  }
  for (int i = 0; i < doc.LayerCount(); ++i) {
    const CUlvaneLayer& l = *doc.Layer(i);
    out << "layer " << Quote(l.m_name.Str()) << " id " << KV_UuidToString(l.m_uuid);
    WriteColor(out, "color", l.m_color);
    out << " visible " << (l.m_visible ? 1 : 0) << " material " << l.m_material_index;
    // The parent may have a higher index than the layer itself, as the reader sets parents last.
    if (l.m_parent_index != -1) out << " parent " << l.m_parent_index;
    out << '\n';
  }
  for (int i = 0; i < doc.InstanceDefinitionCount(); ++i) {
    const CUlvaneInstanceDefinition& d = *doc.InstanceDefinition(i);
    out << "block " << Quote(d.m_name.Str()) << '\n';
    // A member keeps its id, layer and material as any object does: opened
    // again, it is the same object to the plug-ins (which key what they make
    // of it by its id) and keeps its own material.
    for (const auto& o : d.m_objects)
      if (const CUlvaneMeshObject* m = CUlvaneMeshObject::Cast(o.get())) WriteMesh(out, *m);
    out << "end-block\n";
  }
  for (const auto& o : doc.AllObjects()) {
    if (o->IsDeleted()) continue;
    if (const CUlvaneMeshObject* m = CUlvaneMeshObject::Cast(o.get())) {
      WriteMesh(out, *m);
    } else if (const CUlvaneLight* l = CUlvaneLight::Cast(o.get())) {
      const KV_Light& k = l->Light();
      // The point light is the fallback for a light that is none of the other four.
      const char* style = k.IsDirectionalLight() ? "directional"
                          : k.IsSpotLight()      ? "spot"
                          : k.IsRectangularLight() ? "rectangular"
                          : k.IsLinearLight()    ? "linear"
                                                 : "point";
      out << "light " << Quote(k.m_light_name.Str()) << " style " << style;
      WritePoint(out, "location", k.m_location.x, k.m_location.y, k.m_location.z);
      WritePoint(out, "direction", k.m_direction.x, k.m_direction.y, k.m_direction.z);
      WritePoint(out, "length", k.m_length.x, k.m_length.y, k.m_length.z);
      WritePoint(out, "width", k.m_width.x, k.m_width.y, k.m_width.z);
      WriteColor(out, "color", k.m_diffuse);
      WriteColor(out, "ambient", k.m_ambient);
      WriteColor(out, "specular", k.m_specular);
      out << " intensity", WriteNumber(out, k.m_intensity);
      out << " power", WriteNumber(out, k.m_watts);
      WritePoint(out, "attenuation", k.m_attenuation.x, k.m_attenuation.y, k.m_attenuation.z);
      out << " hotspot", WriteNumber(out, k.m_hotspot);
      out << " spot-exponent", WriteNumber(out, k.m_spot_exponent);
      out << " shadow-intensity", WriteNumber(out, k.m_shadow_intensity);
      // Degrees to 15 digits, so that writing what was read gives the same text.
      char degrees[40];
      std::snprintf(degrees, sizeof degrees, " %.15g", k.SpotAngleDegrees());
      out << " spot-angle" << degrees;
      out << " on " << (k.m_bOn ? 1 : 0);
      WriteAttributes(out, *l);
      out << '\n';
    } else if (const CUlvaneInstanceObject* inst = CUlvaneInstanceObject::Cast(o.get())) {
      const CUlvaneInstanceDefinition* d = inst->InstanceDefinition();
      // An instance is written by the name of its block, so one without a definition cannot be
      // written.
      if (!d) continue;
      // The instance's own transform comes first: a mapping channel may
      // carry an xform too.
      out << "instance " << Quote(d->m_name.Str()) << " xform";
      for (int i = 0; i < 16; ++i) WriteNumber(out, inst->InstanceXform().m_xform[i / 4][i % 4]);
      WriteAttributes(out, *inst);
      out << '\n';
    } else if (const CUlvaneSphereObject* sphere = CUlvaneSphereObject::Cast(o.get())) {
      // A sphere is saved by its center, radius and segments, not as a mesh, so it is still a
      // sphere after an open.
      out << "sphere " << Quote(sphere->Attributes().m_name.Str());
      WritePoint(out, "center", sphere->Center().x, sphere->Center().y, sphere->Center().z);
      out << " radius", WriteNumber(out, sphere->Radius());
      out << " segments " << sphere->Segments();
      WriteAttributes(out, *sphere);
      out << '\n';
    }
  }
  for (const auto& [key, meshes] : doc.AllCustomRenderMeshes()) {
    // Custom meshes whose object is gone are dropped: the reader fails on a custom mesh without
    // its object.
    if (!doc.LookupObject(key.first)) continue;
    for (const KV_Mesh& m : meshes) {
      // Each mesh gets an entry of its own under the same two ids, and FinishMesh gathers them
      // into one list again in the same order.
      out << "custom-mesh " << KV_UuidToString(key.first) << ' ' << KV_UuidToString(key.second) << '\n';
      WriteMeshLines(out, m);
    }
  }
  const CUlMpxDocSun& sun = doc.Sun();
  out << "sun on " << (sun.m_on ? 1 : 0) << " azimuth";
  WriteNumber(out, sun.m_azimuth);
  out << " altitude", WriteNumber(out, sun.m_altitude);
  out << " intensity", WriteNumber(out, sun.m_intensity);
  out << " skylight " << (sun.m_skylight ? 1 : 0);
  if (!KV_UuidIsNil(sun.m_id)) out << " id " << KV_UuidToString(sun.m_id);
  WriteColor(out, "color", sun.m_color);
  // The place is written only for a sun that follows one, because any of these words makes the
  // reader set the sun from a place.
  if (sun.m_fromPlace) {
    const CUlMpxSun& p = sun.m_place;
    int year = 0, month = 0, day = 0;
    double hours = 0;
    p.GetLocalDateTime(year, month, day, hours);
    out << " latitude", WriteNumber(out, p.Latitude());
    out << " longitude", WriteNumber(out, p.Longitude());
    out << " north", WriteNumber(out, p.North());
    out << " date " << year << ' ' << month << ' ' << day;
    WriteNumber(out, hours);
    out << " timezone", WriteNumber(out, p.TimeZone());
  }
  out << '\n';
  const CUlMpxGroundPlane& g = doc.GroundPlane();
  out << "ground-plane on " << (g.m_on ? 1 : 0) << " altitude";
  WriteNumber(out, g.m_altitude);
  if (!KV_UuidIsNil(g.m_material)) out << " material " << KV_UuidToString(g.m_material);
  out << " texture-size", WriteNumber(out, g.m_texture_size[0]), WriteNumber(out, g.m_texture_size[1]);
  out << " texture-offset", WriteNumber(out, g.m_texture_offset[0]), WriteNumber(out, g.m_texture_offset[1]);
  out << " texture-rotation", WriteNumber(out, g.m_texture_rotation);
  out << " show-underside " << (g.m_show_underside ? 1 : 0) << '\n';
  for (size_t i = 0; i < views.views.size(); ++i) {
    const KV_3dmView& v = views.views[i];
    const KV_Viewport& vp = v.m_vp;
    out << "view " << Quote(v.m_name.Str()) << " id " << KV_UuidToString(vp.m_viewport_id) << " projection "
        << (vp.IsPerspectiveProjection() ? "perspective" : "parallel");
    const KV_3dPoint loc = vp.CameraLocation(), target = vp.TargetPoint();
    const KV_3dVector up = vp.CameraUp();
    WritePoint(out, "location", loc.x, loc.y, loc.z);
    WritePoint(out, "target", target.x, target.y, target.z);
    WritePoint(out, "up", up.x, up.y, up.z);
    double lens = vp.Camera35mmLensLength();
    if (vp.IsParallelProjection()) {
      double bottom = 0, top = 0;
      vp.GetFrustum(nullptr, nullptr, &bottom, &top, nullptr, nullptr);
      // The reverse of what reading does for a parallel view. With a distance of 10 and a frustum
      // from -2.4 to 2.4 the height is 4.8, and 10 * 24 / 4.8 gives the lens of 50 again. The
      // factor is 24 here and 12 there because this is the full height.
      lens = (target - loc).Length() * 24.0 / (top - bottom);
    }
    out << " lens", WriteNumber(out, lens);
    // The list of sizes may be shorter than the list of views; the size then comes from the view's
    // own screen port.
    const auto size = i < views.sizes.size() ? views.sizes[i] : std::make_pair(vp.ScreenPortWidth(), vp.ScreenPortHeight());
    out << " size " << size.first << ' ' << size.second;
    if (!KV_UuidIsNil(v.m_display_mode_id)) out << " display-mode " << KV_UuidToString(v.m_display_mode_id);
    if (!v.m_image_file_name.IsEmpty()) out << " image " << Quote(v.m_image_file_name.Str());
    if (v.m_image_gray) out << " gray";
    if (v.m_image_hidden) out << " hidden";
    out << '\n';
  }
  // The bytes are written as they are stored, chunk included, so reading them back as hexadecimal
  // needs no wrapping.
  for (const auto& [id, bytes] : doc.AllPlugInData()) out << "plugin-data " << KV_UuidToString(id) << ' ' << HexEncode(bytes) << '\n';
  auto writeUserData = [&](const std::string& owner, const KV_UserDataList& list) {
    for (int i = 0; i < list.Count(); ++i) {
      const KV_UserData* d = list.At(i);
      KV_BinaryArchive archive;
      // User data that does not want to be saved, or whose writing fails, is left out without
      // failing the document. It is written to an archive first, so nothing half finished gets
      // into the text.
      if (!d->Archive() || !d->Write(archive) || archive.Failed()) continue;
      out << "userdata " << owner << ' ' << KV_UuidToString(d->m_userdata_uuid) << ' ' << HexEncode(archive.Data()) << '\n';
    }
  };
  writeUserData("document", doc.UserData());
  for (const auto& o : doc.AllObjects())
    if (!o->IsDeleted()) writeUserData(KV_UuidToString(o->Id()), o->UserData());
  // Data of unknown classes goes back out with the bytes it came with, unless the object it
  // belongs to no longer exists; reading would fail on an owner that cannot be found.
  for (const auto& u : doc.UnknownUserData())
    if (u.owner == "document" || doc.LookupObject(KV_UuidFromString(u.owner.c_str())))
      out << "userdata " << u.owner << ' ' << KV_UuidToString(u.classUuid) << ' ' << HexEncode(u.bytes) << '\n';
  return out.str();
}
