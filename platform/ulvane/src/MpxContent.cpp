#include <ulvane/MpxContent.h>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneEvents.h>

const KV_UUID uuidBasicMaterialType = KV_UuidFromString("5A8D7B9C-3E21-4F6A-9B0C-1D2E3F405162");
const KV_UUID uuidBasicEnvironmentType = KV_UuidFromString("6B9E8CAD-4F32-4071-8C1D-2E3F40516273");
const KV_UUID uuidBitmapTextureType = KV_UuidFromString("7CAF9DBE-5043-4182-9D2E-3F4051627384");
const KV_UUID uuidSimpleBitmapTextureType = KV_UuidFromString("8DB0AECF-6154-4293-8E3F-405162738495");

CUlMpxContent::CUlMpxContent(const wchar_t* kind, const KV_UUID& typeId, const wchar_t* typeName)
    : m_kind(kind ? kind : L""), m_typeId(typeId), m_typeName(typeName ? typeName : L""), m_instanceId(KV_CreateUuid()) {}

CUlMpxContent::~CUlMpxContent() = default;

CUlMpxVariant CUlMpxContent::GetParameter(const wchar_t* name) const {
  auto it = name ? m_params.find(name) : m_params.end();
  return it == m_params.end() ? CUlMpxVariant() : it->second;
}

bool CUlMpxContent::SetParameter(const wchar_t* name, const CUlMpxVariant& value, int setContext) {
  (void)setContext;
  if (!name || !*name) return false;
  m_params[name] = value;
  return true;
}

std::vector<std::wstring> CUlMpxContent::ParameterNames() const {
  std::vector<std::wstring> names;
  for (const auto& [name, value] : m_params) names.push_back(name);
  return names;
}

CUlMpxVariant CUlMpxContent::GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement) const {
  if (!paramName || !requirement) return {};
  auto it = m_extra.find(std::wstring(paramName) + L"\n" + requirement);
  return it == m_extra.end() ? CUlMpxVariant() : it->second;
}

bool CUlMpxContent::SetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, const CUlMpxVariant& value,
                                                 int setContext) {
  (void)setContext;
  if (!paramName || !*paramName || !requirement || !*requirement) return false;
  m_extra[std::wstring(paramName) + L"\n" + requirement] = value;
  return true;
}

bool CUlMpxContent::AddChild(CUlMpxContent* child) {
  if (!child || child->m_parent || FindChild(child->m_childSlot.c_str())) return false;
  child->m_parent = this;
  m_children.emplace_back(child);
  return true;
}

CUlMpxContent* CUlMpxContent::FindChild(const wchar_t* slot) const {
  if (!slot) return nullptr;
  for (const auto& c : m_children)
    if (c->m_childSlot == slot) return c.get();
  return nullptr;
}

bool CUlMpxContent::DeleteChild(const wchar_t* slot) {
  for (auto it = m_children.begin(); slot && it != m_children.end(); ++it)
    if ((*it)->m_childSlot == slot) {
      m_children.erase(it);
      return true;
    }
  return false;
}

CUlMpxContent* CUlMpxContent::Child(int index) const {
  return index >= 0 && index < ChildCount() ? m_children[static_cast<size_t>(index)].get() : nullptr;
}

const CUlMpxContent* CUlMpxContent::TopLevelParent() const {
  const CUlMpxContent* c = this;
  while (c->m_parent) c = c->m_parent;
  return c;
}

CUlMpxContent* CUlMpxContent::TopLevelParent() {
  CUlMpxContent* c = this;
  while (c->m_parent) c = c->m_parent;
  return c;
}

CUlvaneDoc* CUlMpxContent::Document() const { return TopLevelParent()->m_doc; }

void CUlMpxContent::Changed(int changeContext) {
  UlMpxNotifySinks([&](CUlMpxEventSinkBase& s) { s.OnContentModified(*this, changeContext); });
}

CUlMpxMaterial::CUlMpxMaterial(const KV_UUID& typeId, const wchar_t* typeName) : CUlMpxContent(L"material", typeId, typeName) {}
CUlMpxMaterial* CUlMpxMaterial::Cast(CUlMpxContent* c) { return c && c->IsKind(L"material") ? static_cast<CUlMpxMaterial*>(c) : nullptr; }
const CUlMpxMaterial* CUlMpxMaterial::Cast(const CUlMpxContent* c) {
  return c && c->IsKind(L"material") ? static_cast<const CUlMpxMaterial*>(c) : nullptr;
}

void CUlMpxMaterial::SimulateMaterial(KV_Material& out) const {
  out.SetDiffuse(GetParameter(L"color").AsColor().OnColor());
  out.SetShine(GetParameter(L"shine").AsDouble() * KV_Material::MaxShine);
  out.SetTransparency(GetParameter(L"transparency").AsDouble());
  out.SetReflectivity(GetParameter(L"reflectivity").AsDouble());
  const CUlMpxVariant ior = GetParameter(L"ior");
  if (!ior.IsNull()) out.m_index_of_refraction = ior.AsDouble();
  out.SetEmission(GetParameter(L"emission").AsColor().OnColor());
  out.m_material_name = KV_wString(InstanceName());
  out.m_rdk_material_instance_id = InstanceId();
}

CUlMpxTexture::CUlMpxTexture(const KV_UUID& typeId, const wchar_t* typeName) : CUlMpxContent(L"texture", typeId, typeName) {}
CUlMpxTexture* CUlMpxTexture::Cast(CUlMpxContent* c) { return c && c->IsKind(L"texture") ? static_cast<CUlMpxTexture*>(c) : nullptr; }

CUlMpxEnvironment::CUlMpxEnvironment(const KV_UUID& typeId, const wchar_t* typeName)
    : CUlMpxContent(L"environment", typeId, typeName) {}
CUlMpxEnvironment* CUlMpxEnvironment::Cast(CUlMpxContent* c) {
  return c && c->IsKind(L"environment") ? static_cast<CUlMpxEnvironment*>(c) : nullptr;
}

CUlMpxMaterial* UlMpxNewBasicMaterial(const KV_Material& m) {
  auto* c = new CUlMpxMaterial(uuidBasicMaterialType, L"Basic Material");
  c->SetInstanceName(m.m_material_name);
  c->SetParameter(L"color", CUlMpxColor(m.Diffuse()));
  c->SetParameter(L"shine", m.Shine() / KV_Material::MaxShine);
  c->SetParameter(L"transparency", m.Transparency());
  c->SetParameter(L"reflectivity", m.Reflectivity());
  c->SetParameter(L"ior", m.m_index_of_refraction);
  c->SetParameter(L"emission", CUlMpxColor(m.Emission()));
  return c;
}

CUlMpxEnvironment* UlMpxNewBasicEnvironment(const CUlMpxColor& background) {
  auto* c = new CUlMpxEnvironment(uuidBasicEnvironmentType, L"Basic Environment");
  c->SetParameter(L"background-color", background);
  return c;
}

CUlMpxTexture* UlMpxNewBasicTexture(const wchar_t* fileName) {
  auto* c = new CUlMpxTexture(uuidBitmapTextureType, L"Bitmap Texture");
  c->SetParameter(L"filename", CUlMpxVariant(fileName ? fileName : L""));
  return c;
}

namespace {
CUlMpxContent* FindIn(CUlMpxContent* c, const KV_UUID& id) {
  if (c->InstanceId() == id) return c;
  for (int i = 0; i < c->ChildCount(); ++i)
    if (CUlMpxContent* found = FindIn(c->Child(i), id)) return found;
  return nullptr;
}
}  // namespace

CUlMpxContent* UlMpxFindContentInstance(const KV_UUID& instanceId) {
  for (CUlvaneDoc* doc : UlvaneApp().Documents())
    for (const auto& c : doc->Contents())
      if (CUlMpxContent* found = FindIn(c.get(), instanceId)) return found;
  return nullptr;
}
