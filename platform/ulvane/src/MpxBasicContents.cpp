// The host's basic material and what classic records see of materials and
// environments.

#include <ulvane/MpxContent.h>

#include <ulvane/MpxTexture.h>

#include "MpxProjection.h"

namespace {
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
  SetParameter(L"shine", 0.0);
  SetParameter(L"transparency", 0.0);
  SetParameter(L"reflectivity", 0.0);
  SetParameter(L"ior", 1.0);
  SetParameter(L"disable-lighting", false);
  for (const TextureSlot& s : kSlots) {
    SetExtraRequirementParameter(s.slot, L"texture-on", true, 2);
    SetExtraRequirementParameter(s.slot, L"texture-amount", 100.0, 2);
  }
}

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
  if (forDataOnly) return;
  out.m_textures.Empty();
  for (const TextureSlot& s : kSlots) {
    const CUlMpxTexture* t = CUlMpxTexture::Cast(FindChild(s.slot));
    if (!t || t->GetParameter(L"filename").AsString().empty()) continue;
    KV_Texture& k = out.m_textures.AppendNew();
    k.m_type = s.type;
    k.m_image_file_name = KV_wString(t->GetParameter(L"filename").AsString());
    k.m_bOn = GetExtraRequirementParameter(s.slot, L"texture-on").AsSmartBool(true, true);
    const CUlMpxVariant amount = GetExtraRequirementParameter(s.slot, L"texture-amount");
    k.m_blend_constant_A = amount.IsNull() ? 1.0 : amount.AsDouble() / 100.0;
    k.m_uvw = t->LocalMappingTransform();
  }
}

CUlMpxMaterial* UlMpxNewBasicMaterial(const KV_Material& m) {
  auto* c = new CUlMpxBasicMaterial();
  c->SetInstanceName(m.m_material_name);
  c->SetParameter(L"diffuse", CUlMpxColor(m.Diffuse()));
  c->SetParameter(L"reflectivity-color", CUlMpxColor(m.m_reflection));
  c->SetParameter(L"shine", m.Shine() / KV_Material::MaxShine);
  c->SetParameter(L"transparency", m.Transparency());
  c->SetParameter(L"reflectivity", m.Reflectivity());
  c->SetParameter(L"ior", m.m_index_of_refraction);
  c->SetParameter(L"emission", CUlMpxColor(m.Emission()));
  c->SetParameter(L"specular", CUlMpxColor(m.Specular()));
  c->SetParameter(L"transparency-color", CUlMpxColor(m.m_transparent));
  c->SetParameter(L"disable-lighting", m.m_bDisableLighting);
  for (const TextureSlot& s : kSlots) {
    const int index = m.FindTexture(s.type);
    if (index < 0) continue;
    const KV_Texture& k = m.m_textures[index];
    CUlMpxTexture* t = UlMpxNewBasicTexture(k.m_image_file_name.Array());
    t->SetChildSlotName(s.slot);
    c->AddChild(t);
    c->SetExtraRequirementParameter(s.slot, L"texture-on", k.m_bOn, 2);
    c->SetExtraRequirementParameter(s.slot, L"texture-amount", k.m_blend_constant_A * 100.0, 2);
  }
  return c;
}

void CUlMpxEnvironment::SimulateEnvironment(Simulation& out) const {
  out = Simulation();
  out.backgroundColor = GetParameter(L"background-color").AsColor();
  const CUlMpxTexture* t = Texture();
  if (!t) return;
  out.backgroundFile = t->GetParameter(L"filename").AsString();
  out.backgroundProjection = UlMpxProjectionFromVariant(GetParameter(L"background-projection"), CUlMpxTexture::env_automatic);
}
