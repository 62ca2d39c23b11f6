/*
 * Reads render contents from a document's lines and writes them back in the same format.
 * UlvaneContentReader keeps a stack of contents under construction: Begin pushes the top-level
 * one, a child line pushes another, and setting lines change the one on top. An end-child line
 * hands the top to the content below it, and end-content passes the finished tree to the document.
 * The writer walks the document's contents recursively and puts the current ids last, because
 * reading such an id needs its content to be attached already.
 */
#include "UlvaneContentFile.h"

#include <algorithm>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneDoc.h>

#include "UlvaneDocumentWords.h"

namespace {
constexpr size_t kMaxDepth = 32;  // nested children
const wchar_t* const kKinds[] = {L"material", L"environment", L"texture"};

// The comparison is exact, so "Material" is refused; on success `kind` holds one of the spellings
// in kKinds.
bool ReadKind(LineReader& in, std::wstring& kind) {
  std::string w;
  if (!in.Word(w)) return false;
  for (const wchar_t* k : kKinds)
    if (KV_Widen(w) == k) return kind = k, true;
  return in.Fail("unknown content kind: " + w);
}

// "type TYPE [id UUID] [name "Name"]" after the kind; a type of no factory
// is kept by its uuid.
std::unique_ptr<CUlMpxContent> ReadContentHead(LineReader& in, const std::wstring& kind, const std::string& name, bool named) {
  std::string k, type;
  if (!in.Word(k)) return nullptr;
  // The comma form records the error through Fail and then returns null, which callers take as
  // failure of the line.
  if (k != "type") return in.Fail("the content's type is missing"), nullptr;
  if (!in.Word(type)) return nullptr;
  KV_UUID typeId;
  const CUlMpxContentFactory* f = KV_UuidParse(type, typeId) ? UlMpxContentFactories().FindFactory(typeId)
                                                              : UlMpxContentFactories().FindFactory(KV_Widen(type).c_str());
  std::unique_ptr<CUlMpxContent> c;
  if (f) {
    // A registered type must agree with the kind word; otherwise a block announced as a material
    // could hold a texture.
    if (f->Kind() != kind) return in.Fail("the type " + type + " is not of kind " + KV_Narrow(kind)), nullptr;
    c.reset(f->NewContent());
  } else {
    // A type no factory makes (its plug-in is not loaded): kept as a plain
    // content of its kind, under its uuid or its name, and written back as
    // it was read.
    if (type.empty()) return in.Fail("the content's type is empty"), nullptr;
    if (kind == L"material") c.reset(new CUlMpxMaterial(typeId, KV_Widen(type).c_str()));
    else if (kind == L"texture") c.reset(new CUlMpxTexture(typeId, KV_Widen(type).c_str()));
    else c.reset(new CUlMpxEnvironment(typeId, KV_Widen(type).c_str()));
    // Names from the file are printed as text, not through a format: text
    // that is not UTF-8 would fail the format and print nothing.
    UlvaneApp().PrintText(L"Warning: the " + kind + L" type " + KV_Widen(type) +
                          L" is not registered (its plug-in is not loaded); the content \"" + KV_Widen(name) +
                          L"\" is kept unchanged\n");
  }
  // Also covers a factory whose NewContent gives null; from here on c is used without further
  // checks.
  if (!c) return in.Fail("the content of type " + type + " cannot be made"), nullptr;
  c->SetInstanceName(KV_Widen(name).c_str());
  // Settings may come in any order. With `named` set, as for a top-level content whose name stands
  // before the type, a "name" setting is refused as unknown.
  while (in.More()) {
    KV_UUID id;
    std::string text;
    if (!in.Word(k)) return nullptr;
    if (k == "id" && in.Uuid(id)) c->SetInstanceId(id);
    else if (k == "name" && !named && in.Word(text)) c->SetInstanceName(KV_Widen(text).c_str());
    else return in.Fail("unknown content setting: " + k), nullptr;
  }
  return c;
}

// Each branch tests the type word before it reads, so only the matching one takes words off the
// line. The && chains read colour and vector components left to right and stop at the first that
// fails.
bool ReadValue(LineReader& in, CUlMpxVariant& value) {
  std::string type, text;
  if (!in.Word(type)) return false;
  double a = 0, b = 0, c = 0;
  float f[4] = {};
  int n = 0;
  KV_UUID id;
  // A null takes no further word, so this branch cannot fail, and the list of known types near the
  // end can leave it out. A known type with a bad value reaches the last else, which adds no
  // message of its own.
  if (type == "null") value.SetNull();
  else if (type == "bool" && in.Int(n, 0, 1)) value.SetValue(n != 0);
  else if (type == "int" && in.Int(n, -2147483647L - 1, 2147483647L)) value.SetValue(n);
  else if (type == "float" && in.Float(f[0])) value.SetValue(f[0]);
  else if (type == "double" && in.Double(a)) value.SetValue(a);
  else if (type == "color" && in.Float(f[0]) && in.Float(f[1]) && in.Float(f[2]) && in.Float(f[3]))
    value.SetValue(CUlMpxColor(f[0], f[1], f[2], f[3]));
  else if (type == "vector" && in.Double(a) && in.Double(b) && in.Double(c)) value.SetValue(KV_3dVector(a, b, c));
  else if (type == "string" && in.Word(text)) value.SetValue(KV_Widen(text).c_str());
  else if (type == "uuid" && in.Uuid(id)) value.SetValue(id);
  else if (type != "bool" && type != "int" && type != "float" && type != "double" && type != "color" && type != "vector" &&
           type != "string" && type != "uuid")
    return in.Fail("unknown value type: " + type);
  else
    return false;
  // For "int 5 6" value is already 5 when this fails, so callers must go by the result and not by
  // the value.
  return in.More() ? in.Fail("more words than the value takes") : true;
}

// Ties an adjustment word to a member of the texture's Adjustments. Exactly one of the two member
// pointers is set in each row, and that decides whether the word takes a flag or a number.
struct Adjustment {
  const char* name;
  bool CUlMpxTexture::Adjustments::*flag;
  double CUlMpxTexture::Adjustments::*number;
};
// A new adjustment needs just a row here: ReadTextureLine looks the word up in the table and
// WriteBody loops over it.
const Adjustment kAdjustments[] = {{"invert", &CUlMpxTexture::Adjustments::invert, nullptr},
                                   {"grayscale", &CUlMpxTexture::Adjustments::grayscale, nullptr},
                                   {"clamp", &CUlMpxTexture::Adjustments::clamp, nullptr},
                                   {"scale-to-clamp", &CUlMpxTexture::Adjustments::scaleToClamp, nullptr},
                                   {"multiplier", nullptr, &CUlMpxTexture::Adjustments::multiplier},
                                   {"clamp-min", nullptr, &CUlMpxTexture::Adjustments::clampMin},
                                   {"clamp-max", nullptr, &CUlMpxTexture::Adjustments::clampMax},
                                   {"gain", nullptr, &CUlMpxTexture::Adjustments::gain},
                                   {"gamma", nullptr, &CUlMpxTexture::Adjustments::gamma},
                                   {"saturation", nullptr, &CUlMpxTexture::Adjustments::saturation},
                                   {"hue-shift", nullptr, &CUlMpxTexture::Adjustments::hueShift}};

// Lines only textures have; false when `key` is none of them.
bool ReadTextureLine(LineReader& in, const std::string& key, CUlMpxContent& c, bool& ok) {
  static const char* const kKeys[] = {"projection", "env-mapping", "mapping-channel", "repeat", "offset", "rotation", "adjust"};
  // True means that the key was handled here, even if badly; `ok` carries the outcome. So a
  // texture key on a material fails with its own message instead of Line's error for unknown
  // lines.
  if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) return false;
  CUlMpxTexture* t = CUlMpxTexture::Cast(&c);
  if (!t) return ok = in.Fail("only textures have " + key), true;
  int n = 0;
  KV_3dVector v;
  // The last else stands for "adjust", so a key added to kKeys needs its own branch before it, or
  // it would be read as an adjustment.
  if (key == "projection") ok = in.Int(n, CUlMpxTexture::mapping_channel, CUlMpxTexture::screen), t->SetProjectionMode(n);
  else if (key == "env-mapping") ok = in.Int(n, CUlMpxTexture::env_automatic, CUlMpxTexture::env_hemispherical), t->SetEnvironmentMappingMode(n);
  else if (key == "mapping-channel") ok = in.Int(n, 0, 1 << 20), t->SetMappingChannel(n);
  else if (key == "repeat") ok = in.Vector(v), t->SetRepeat(v);
  else if (key == "offset") ok = in.Vector(v), t->SetOffset(v);
  else if (key == "rotation") ok = in.Vector(v), t->SetRotation(v);
  else {
    std::string name;
    ok = in.Word(name);
    if (!ok) return true;
    // The whole set is fetched, one member changed and the set put back, so earlier adjust lines
    // of the same texture keep their effect.
    CUlMpxTexture::Adjustments a = t->GetAdjustments();
    const Adjustment* found = nullptr;
    for (const Adjustment& adj : kAdjustments)
      if (name == adj.name) found = &adj;
    if (!found) return ok = in.Fail("unknown adjustment: " + name), true;
    bool flag = false;
    double number = 0;
    ok = found->flag ? in.Flag(flag) : in.Double(number);
    if (found->flag) a.*(found->flag) = flag;
    else a.*(found->number) = number;
    t->SetAdjustments(a);
  }
  return true;
}
}  // namespace

// Expects no block to be open, since it pushes without looking and Line takes a stack of one as
// the top level. A bad head pushes nothing, so Active() stays false.
bool UlvaneContentReader::Begin(const std::vector<std::string>& w, std::string& error) {
  LineReader in(w, error);
  std::wstring kind;
  std::string name;
  if (!ReadKind(in, kind) || !in.Word(name)) return false;
  std::unique_ptr<CUlMpxContent> c = ReadContentHead(in, kind, name, true);
  if (!c) return false;
  m_open.push_back(std::move(c));
  return true;
}

bool UlvaneContentReader::Line(const std::vector<std::string>& w, CUlvaneDoc& doc, std::string& error) {
  LineReader in(w, error);
  // Call this only while Active() holds and with at least one word; w[0] and m_open.back() rely on
  // that.
  const std::string& key = w[0];
  CUlMpxContent& c = *m_open.back();
  if (key == "end-content") {
    // More than one entry means that some child still lacks its end-child.
    if (m_open.size() != 1) return in.Fail("end-content inside a child");
    std::unique_ptr<CUlMpxContent> done = std::move(m_open.back());
    // The stack is emptied before the attach is tried, so the block is closed even when the
    // document refuses the content.
    m_open.clear();
    return doc.AttachContent(std::move(done)) || in.Fail("the content's id is taken");
  }
  if (key == "end-child") {
    if (m_open.size() < 2) return in.Fail("end-child outside a child");
    std::unique_ptr<CUlMpxContent> child = std::move(m_open.back());
    m_open.pop_back();
    // After the pop, back() is the parent. AddChild gets a plain pointer while `child` still owns
    // the object: on refusal the message can read the slot name and the child is then freed, on
    // success release() gives up ownership.
    if (!m_open.back()->AddChild(child.get())) return in.Fail("the slot " + KV_Narrow(child->ChildSlotName()) + " is taken");
    child.release();
    return true;
  }
  if (key == "child") {
    // The stack counts the top-level content too: with 33 entries, 32 children are nested and
    // another is refused, while with 32 entries one more still fits.
    if (m_open.size() > kMaxDepth) return in.Fail("children nest too deep");
    std::string slot;
    std::wstring kind;
    if (!in.Word(slot) || !ReadKind(in, kind)) return false;
    if (slot.empty()) return in.Fail("a child needs a slot name");
    std::unique_ptr<CUlMpxContent> child = ReadContentHead(in, kind, "", false);
    if (!child) return false;
    // The slot has to be set now, because AddChild at the end-child line is given the child alone.
    child->SetChildSlotName(KV_Widen(slot).c_str());
    m_open.push_back(std::move(child));
    return true;
  }
  if (key == "param" || key == "extra") {
    std::string name, requirement;
    CUlMpxVariant value;
    // The tests follow the order of words on the line: the name, then the requirement for "extra"
    // alone, then the value. Nothing is set on the content until all have been read.
    if (!in.Word(name) || (key == "extra" && !in.Word(requirement)) || !ReadValue(in, value)) return false;
    if (name.empty() || (key == "extra" && requirement.empty())) return in.Fail("a parameter needs a name");
    return key == "param" ? c.SetParameter(KV_Widen(name).c_str(), value)
                          : c.SetExtraRequirementParameter(KV_Widen(name).c_str(), KV_Widen(requirement).c_str(), value, 2);
  }
  bool ok = true;
  if (ReadTextureLine(in, key, c, ok)) return ok && (!in.More() || in.Fail("more words than " + key + " takes"));
  return in.Fail("unknown content line: " + key);
}

bool UlvaneReadCurrentContent(const std::vector<std::string>& w, CUlvaneDoc& doc, std::string& error) {
  LineReader in(w, error);
  std::wstring kind;
  KV_UUID id;
  if (!ReadKind(in, kind) || !in.Uuid(id)) return false;
  const CUlMpxContent* c = doc.FindContent(id);
  // The kind must match as well, so a material's id cannot become the current texture.
  if (!c || c->Kind() != kind) return in.Fail("no " + KV_Narrow(kind) + " content " + KV_UuidToString(id));
  doc.SetCurrentContentInstanceId(kind.c_str(), id);
  return true;
}

namespace {
void WriteValue(std::ostream& out, const CUlMpxVariant& v) {
  using T = CUlMpxVariant::Type;
  // The words written here must stay the ones ReadValue compares with, and each starts with a
  // space because the caller has just written a name.
  switch (v.VariantType()) {
    case T::Bool: out << " bool " << (v.AsBool() ? 1 : 0); return;
    case T::Integer: out << " int " << v.AsInteger(); return;
    case T::Float: out << " float", WriteNumber(out, v.AsDouble()); return;
    case T::Double: out << " double", WriteNumber(out, v.AsDouble()); return;
    case T::Color: {
      const CUlMpxColor c = v.AsColor();
      out << " color", WriteNumber(out, c.FRed()), WriteNumber(out, c.FGreen()), WriteNumber(out, c.FBlue()), WriteNumber(out, c.FAlpha());
      return;
    }
    case T::Vector3d:
    case T::Point4d: {
      // Both types go through AsVector3d, so a Point4d is written as three numbers and is read
      // back as a vector.
      const KV_3dVector x = v.AsVector3d();
      out << " vector", WriteNumber(out, x.x), WriteNumber(out, x.y), WriteNumber(out, x.z);
      return;
    }
    case T::String: out << " string " << Quote(v.AsString()); return;
    case T::Uuid: out << " uuid " << KV_UuidToString(v.AsUuid()); return;
    default: out << " null"; return;  // null, and values the file cannot keep (pointers, matrices)
  }
}

void WriteVector(std::ostream& out, const std::string& indent, const char* key, const KV_3dVector& v) {
  out << indent << key, WriteNumber(out, v.x), WriteNumber(out, v.y), WriteNumber(out, v.z), out << '\n';
}

// Picks a word ReadContentHead can look up again: the registered name if a factory has the id,
// else the uuid, else the stored name.
std::string TypeWord(const CUlMpxContent& c) {
  const CUlMpxContentFactory* f = UlMpxContentFactories().FindFactory(c.TypeId());
  if (f) return KV_Narrow(f->TypeName());
  if (!KV_UuidIsNil(c.TypeId())) return KV_UuidToString(c.TypeId());
  // A type known only by its name, as it was read.
  const std::string name = KV_Narrow(c.TypeName());
  // "Wood" goes out as it is, while "Wood Grain" and an empty name go through Quote, so that they
  // remain one word.
  return name.find_first_of(" \t\"\\#") == std::string::npos && !name.empty() ? name : Quote(c.TypeName());
}

// The caller writes the opening and closing lines, since they differ between a content and a
// child; this writes what lies between and calls itself for children, two spaces deeper.
void WriteBody(std::ostream& out, const CUlMpxContent& c, const std::string& indent) {
  for (const std::wstring& name : c.ParameterNames()) {
    out << indent << "param " << Quote(name);
    WriteValue(out, c.GetParameter(name.c_str()));
    out << '\n';
  }
  for (const auto& [param, requirement] : c.ExtraRequirementNames()) {
    out << indent << "extra " << Quote(param) << ' ' << Quote(requirement);
    WriteValue(out, c.GetExtraRequirementParameter(param.c_str(), requirement.c_str()));
    out << '\n';
  }
  if (const CUlMpxTexture* t = CUlMpxTexture::Cast(&c)) {
    out << indent << "projection " << t->ProjectionMode() << '\n' << indent << "env-mapping " << t->EnvironmentMappingMode() << '\n';
    out << indent << "mapping-channel " << t->MappingChannel() << '\n';
    WriteVector(out, indent, "repeat", t->Repeat());
    WriteVector(out, indent, "offset", t->Offset());
    WriteVector(out, indent, "rotation", t->Rotation());
    // neutral is a default Adjustments. A member equal to it gets no line, so an unadjusted
    // texture has no adjust lines, while the six settings above are written regardless.
    const CUlMpxTexture::Adjustments a = t->GetAdjustments(), neutral;
    for (const Adjustment& adj : kAdjustments) {
      if (adj.flag && a.*(adj.flag) != neutral.*(adj.flag)) out << indent << "adjust " << adj.name << ' ' << (a.*(adj.flag) ? 1 : 0) << '\n';
      if (adj.number && a.*(adj.number) != neutral.*(adj.number))
        out << indent << "adjust " << adj.name, WriteNumber(out, a.*(adj.number)), out << '\n';
    }
  }
  for (int i = 0; i < c.ChildCount(); ++i) {
    const CUlMpxContent& child = *c.Child(i);
    out << indent << "child " << Quote(child.ChildSlotName()) << ' ' << KV_Narrow(child.Kind()) << " type " << TypeWord(child)
        << " id " << KV_UuidToString(child.InstanceId());
    // An empty name can be left out, because the reader starts a child with an empty name until a
    // name setting comes.
    if (!child.InstanceName().empty()) out << " name " << Quote(child.InstanceName());
    out << '\n';
    WriteBody(out, child, indent + "  ");
    out << indent << "end-child\n";
  }
}
}  // namespace

void UlvaneWriteContents(std::ostream& out, const CUlvaneDoc& doc) {
  for (const auto& c : doc.Contents()) {
    out << "content " << KV_Narrow(c->Kind()) << ' ' << Quote(c->InstanceName()) << " type " << TypeWord(*c) << " id "
        << KV_UuidToString(c->InstanceId()) << '\n';
    WriteBody(out, *c, "  ");
    out << "end-content\n";
  }
  for (const wchar_t* kind : kKinds) {
    const KV_UUID id = doc.CurrentContentInstanceId(kind);
    // An id without a content in the document is skipped, since UlvaneReadCurrentContent would
    // fail on such a line.
    if (doc.FindContent(id)) out << "current " << KV_Narrow(kind) << ' ' << KV_UuidToString(id) << '\n';
  }
}
