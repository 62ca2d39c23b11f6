// The host's basic material and what classic records see of materials and
// environments.

#include <ulvane/MpxContent.h>

#include <ulvane/MpxTexture.h>

#include "MpxProjection.h"

namespace {
// One row ties a classic texture type to the child slot that shows it. The slot string does double
// duty: it finds the child texture, and it is also the parameter name under which "texture-on" and
// "texture-amount" are kept as extra requirements on the material itself.
struct TextureSlot {
  KV_Texture::Type type;
  const wchar_t* slot;
};
const TextureSlot kSlots[] = {{KV_Texture::bitmap_texture, L"bitmap-texture"},
                              {KV_Texture::bump_texture, L"bump-texture"},
                              {KV_Texture::transparency_texture, L"transparency-texture"},
                              {KV_Texture::environment_texture, L"environment-texture"}};
}  // namespace

CUlMpxBasicMaterial::CUlMpxBasicMaterial() : CUlMpxMaterial(uuidBasicMaterialType, L"basic-material") {
  SetParameter(L"diffuse", CUlMpxColor(0.5f, 0.5f, 0.5f));
  SetParameter(L"reflectivity-color", CUlMpxColor(1, 1, 1));
  SetParameter(L"transparency-color", CUlMpxColor(1, 1, 1));
  SetParameter(L"emission", CUlMpxColor(0, 0, 0));
  SetParameter(L"specular", CUlMpxColor(1, 1, 1));
  // Kept as a fraction of KV_Material::MaxShine: 0.5 becomes half of MaxShine in SimulateMaterial,
  // and kValues divides by MaxShine to get 0.5 back.
  SetParameter(L"shine", 0.0);
  SetParameter(L"transparency", 0.0);
  SetParameter(L"reflectivity", 0.0);
  SetParameter(L"ior", 1.0);
  SetParameter(L"disable-lighting", false);
  for (const TextureSlot& s : kSlots) {
    SetExtraRequirementParameter(s.slot, L"texture-on", true, 2);
    // A percentage, set before the slot has a child: 100.0 here is a classic blend constant of
    // 1.0.
    SetExtraRequirementParameter(s.slot, L"texture-amount", 100.0, 2);
  }
}

// The base call fills the name, instance id and diffuse colour, and the lines after it add what
// only the basic material has. A field added here needs a matching row in kColours or kValues and
// a line in UlMpxFollowBasicMaterial and UlMpxKeepFollowedValues, or edits to it will not travel
// both ways.
void CUlMpxBasicMaterial::SimulateMaterial(KV_Material& out, bool forDataOnly) const {
  CUlMpxMaterial::SimulateMaterial(out, forDataOnly);
  out.m_reflection = GetParameter(L"reflectivity-color").AsColor().OnColor();
  out.SetShine(GetParameter(L"shine").AsDouble() * KV_Material::MaxShine);
  out.SetTransparency(GetParameter(L"transparency").AsDouble());
  out.SetReflectivity(GetParameter(L"reflectivity").AsDouble());
  out.m_index_of_refraction = GetParameter(L"ior").AsDouble();
  out.SetEmission(GetParameter(L"emission").AsColor().OnColor());
  out.SetSpecular(GetParameter(L"specular").AsColor().OnColor());
  out.m_transparent = GetParameter(L"transparency-color").AsColor().OnColor();
  out.m_bDisableLighting = GetParameter(L"disable-lighting").AsBool();
  // Returns before the textures are emptied, so a data-only call leaves whatever textures the
  // caller's material already had.
  if (forDataOnly) return;
  out.m_textures.Empty();
  for (const TextureSlot& s : kSlots) {
    const CUlMpxTexture* t = CUlMpxTexture::Cast(FindChild(s.slot));
    // A slot without a texture child, or whose texture has an empty file name, gives no classic
    // texture at all rather than one without an image.
    if (!t || t->GetParameter(L"filename").AsString().empty()) continue;
    KV_Texture& k = out.m_textures.AppendNew();
    k.m_type = s.type;
    k.m_image_file_name = KV_wString(t->GetParameter(L"filename").AsString());
    k.m_bOn = GetExtraRequirementParameter(s.slot, L"texture-on").AsSmartBool(true, true);
    const CUlMpxVariant amount = GetExtraRequirementParameter(s.slot, L"texture-amount");
    // Percent to fraction: 35 becomes 0.35. With no stored amount the texture counts in full.
    k.m_blend_constant_A = amount.IsNull() ? 1.0 : amount.AsDouble() / 100.0;
    k.m_uvw = t->LocalMappingTransform();
  }
}

namespace {
// The classic material's colours and values as the basic material's
// parameters.
struct ColourParameter {
  const wchar_t* name;
  KV_Color (*get)(const KV_Material&);
};
// Each getter must read the field that SimulateMaterial fills from the parameter of the same row,
// otherwise a carried edit would come back in another field. The lambdas capture nothing, which is
// what lets them convert to plain function pointers.
const ColourParameter kColours[] = {{L"diffuse", [](const KV_Material& m) { return m.Diffuse(); }},
                                    {L"reflectivity-color", [](const KV_Material& m) { return m.m_reflection; }},
                                    {L"emission", [](const KV_Material& m) { return m.Emission(); }},
                                    {L"specular", [](const KV_Material& m) { return m.Specular(); }},
                                    {L"transparency-color", [](const KV_Material& m) { return m.m_transparent; }}};
struct ValueParameter {
  const wchar_t* name;
  double (*get)(const KV_Material&);
};
const ValueParameter kValues[] = {{L"shine", [](const KV_Material& m) { return m.Shine() / KV_Material::MaxShine; }},
                                  {L"transparency", [](const KV_Material& m) { return m.Transparency(); }},
                                  {L"reflectivity", [](const KV_Material& m) { return m.Reflectivity(); }},
                                  {L"ior", [](const KV_Material& m) { return m.m_index_of_refraction; }}};

// The pointer leads into the material's own texture array, so it must not be used after that array
// changes or the material is gone.
const KV_Texture* TextureOf(const KV_Material& m, KV_Texture::Type type) {
  const int index = m.FindTexture(type);
  return index < 0 ? nullptr : &m.m_textures[index];
}

// What of a classic texture a basic material's slot shows.
bool SameInSlot(const KV_Texture* a, const KV_Texture* b) {
  // With at least one side missing, the pointers are equal only when both are null, so two empty
  // slots agree and an empty and a filled one differ.
  if (!a || !b) return a == b;
  // The mapping is left out of this test; SameShown adds it where it matters.
  return a->m_image_file_name == b->m_image_file_name && a->m_bOn == b->m_bOn &&
         a->m_blend_constant_A == b->m_blend_constant_A;
}
}  // namespace

// Writes to the content only what differs between the two classic materials, so parameters the
// edit did not touch keep their present values. A null `before` means there is nothing to compare
// with, and every colour and value is written.
void UlMpxCarryMaterialEdit(CUlMpxMaterial& c, const KV_Material* before, const KV_Material& m) {
  if (!before || before->m_material_name != m.m_material_name)
    c.SetInstanceName(m.m_material_name);
  for (const ColourParameter& p : kColours)
    if (!before || !(p.get(*before) == p.get(m))) c.SetParameter(p.name, CUlMpxColor(p.get(m)));
  for (const ValueParameter& p : kValues)
    if (!before || p.get(*before) != p.get(m)) c.SetParameter(p.name, p.get(m));
  if (!before || before->m_bDisableLighting != m.m_bDisableLighting) c.SetParameter(L"disable-lighting", m.m_bDisableLighting);
  for (const TextureSlot& s : kSlots) {
    const KV_Texture* k = TextureOf(m, s.type);
    // With a `before`, a slot that did not change is skipped. Without one, only a slot lacking a
    // texture in `m` is skipped. A texture present before and gone now gets past this test with a
    // null `k`, and its child is deleted below.
    if (before ? SameInSlot(TextureOf(*before, s.type), k) : !k) continue;
    if (!k) {
      c.DeleteChild(s.slot);
      continue;
    }
    CUlMpxTexture* t = CUlMpxTexture::Cast(c.FindChild(s.slot));
    // A child that already has a file name parameter is kept along with its type and other
    // settings, and just gets the new file. Any other child has nowhere to put the file and is
    // replaced.
    if (t && t->HasParameter(L"filename")) {
      t->SetParameter(L"filename", CUlMpxVariant(k->m_image_file_name.Array()));
    } else {
      // The slot has to be free first, because AddChild refuses one that is taken. On an empty
      // slot this does nothing.
      c.DeleteChild(s.slot);
      t = UlMpxNewBasicTexture(k->m_image_file_name.Array());
      // Must come before AddChild, which checks the child's slot name for duplicates.
      t->SetChildSlotName(s.slot);
      c.AddChild(t);
    }
    c.SetExtraRequirementParameter(s.slot, L"texture-on", k->m_bOn, 2);
    // Back to percent, the inverse of the division in SimulateMaterial: 0.35 is stored as 35.
    c.SetExtraRequirementParameter(s.slot, L"texture-amount", k->m_blend_constant_A * 100.0, 2);
  }
}

// The caller owns the result. Passing no earlier material makes the carry write every value over
// the constructor's defaults.
CUlMpxMaterial* UlMpxNewBasicMaterial(const KV_Material& m) {
  auto* c = new CUlMpxBasicMaterial();
  UlMpxCarryMaterialEdit(*c, nullptr, m);
  return c;
}

namespace {
// What a classic texture takes of the one its basic material's slot shows.
void TakeShownTexture(KV_Texture& k, const KV_Texture& t) {
  // Just these four fields are taken; the type and whatever else the classic texture holds stay as
  // they were.
  k.m_image_file_name = t.m_image_file_name;
  k.m_bOn = t.m_bOn;
  k.m_blend_constant_A = t.m_blend_constant_A;
  k.m_uvw = t.m_uvw;
}

// Whether two classic textures of a slot agree in what TakeShownTexture
// takes (both absent agree).
bool SameShown(const KV_Texture* a, const KV_Texture* b) { return SameInSlot(a, b) && (!a || a->m_uvw == b->m_uvw); }

// The first texture of the type in `classic` becomes `shown` (what it
// shows of it), is added, or is removed when `shown` is null.
void PutShownTexture(KV_Material& classic, KV_Texture::Type type, const KV_Texture* shown) {
  const int mine = classic.FindTexture(type);
  if (!shown) {
    if (mine >= 0) classic.m_textures.Remove(mine);
  } else if (mine < 0) {
    // There is nothing to merge into, so the whole texture is copied, its type included.
    classic.m_textures.Append(*shown);
  } else {
    TakeShownTexture(classic.m_textures[mine], *shown);
  }
}
}  // namespace

// Simulates into a scratch material and copies field by field instead of simulating into `classic`
// directly, which would replace its name and instance id and empty its texture list. This way
// textures of types outside kSlots survive.
void UlMpxFollowBasicMaterial(KV_Material& classic, const CUlMpxMaterial& basic) {
  KV_Material seen;
  basic.SimulateMaterial(seen);
  classic.SetDiffuse(seen.Diffuse());
  classic.SetSpecular(seen.Specular());
  classic.SetEmission(seen.Emission());
  classic.SetShine(seen.Shine());
  classic.SetTransparency(seen.Transparency());
  classic.SetReflectivity(seen.Reflectivity());
  classic.m_index_of_refraction = seen.m_index_of_refraction;
  classic.m_reflection = seen.m_reflection;
  classic.m_transparent = seen.m_transparent;
  classic.m_bDisableLighting = seen.m_bDisableLighting;
  for (const TextureSlot& s : kSlots) PutShownTexture(classic, s.type, TextureOf(seen, s.type));
}

// A three-way merge: `before` is where the edit began, `edited` is its result and `now` is the
// current state. If transparency was 0.2, the edit left it at 0.2 and it is now 0.5, the result is
// 0.5; had the edit set 0.7, then 0.7 would stay.
void UlMpxKeepFollowedValues(KV_Material& edited, const KV_Material& before, const KV_Material& now) {
  // Each value the edit left alone takes its value now.
  const auto keep = [&](auto get, auto set) {
    if (get(before) == get(edited)) set(edited, get(now));
  };
  using M = KV_Material;
  keep([](const M& m) { return m.Diffuse(); }, [](M& m, KV_Color c) { m.SetDiffuse(c); });
  keep([](const M& m) { return m.Specular(); }, [](M& m, KV_Color c) { m.SetSpecular(c); });
  keep([](const M& m) { return m.Emission(); }, [](M& m, KV_Color c) { m.SetEmission(c); });
  keep([](const M& m) { return m.Shine(); }, [](M& m, double v) { m.SetShine(v); });
  keep([](const M& m) { return m.Transparency(); }, [](M& m, double v) { m.SetTransparency(v); });
  keep([](const M& m) { return m.Reflectivity(); }, [](M& m, double v) { m.SetReflectivity(v); });
  keep([](const M& m) { return m.m_index_of_refraction; }, [](M& m, double v) { m.m_index_of_refraction = v; });
  keep([](const M& m) { return m.m_reflection; }, [](M& m, KV_Color c) { m.m_reflection = c; });
  keep([](const M& m) { return m.m_transparent; }, [](M& m, KV_Color c) { m.m_transparent = c; });
  keep([](const M& m) { return m.m_bDisableLighting; }, [](M& m, bool b) { m.m_bDisableLighting = b; });
  // A texture is merged as one unit: if the edit changed only its file name, its on state, amount
  // and mapping also stay as edited, whatever `now` says.
  for (const TextureSlot& s : kSlots)
    if (SameShown(TextureOf(before, s.type), TextureOf(edited, s.type))) PutShownTexture(edited, s.type, TextureOf(now, s.type));
}

void CUlMpxEnvironment::SimulateEnvironment(Simulation& out) const {
  // Clears what a reused `out` may still hold, since the return below leaves the file and
  // projection unset when there is no background texture.
  out = Simulation();
  out.backgroundColor = GetParameter(L"background-color").AsColor();
  const CUlMpxTexture* t = Texture();
  if (!t) return;
  out.backgroundFile = t->GetParameter(L"filename").AsString();
  out.backgroundProjection = UlMpxProjectionFromVariant(GetParameter(L"background-projection"), CUlMpxTexture::env_automatic);
}
