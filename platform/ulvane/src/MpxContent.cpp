/*
 * Implements the tree of render contents: each node holds named parameters, extra requirements per
 * parameter and owned children found by slot name, and reaches its document through its topmost
 * parent. Materials and environments are such nodes marked by a kind string, which the casts test.
 * Copying rebuilds a tree through the factory registry, while the checksum walks the same
 * parameters and children. The setters store silently; Changed is the step that updates the
 * document and then tells the event sinks. A child needs its slot name before it is added.
 */
#include <ulvane/MpxContent.h>

#include <algorithm>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneEvents.h>

const KV_UUID uuidBasicMaterialType = KV_UuidFromString("5A8D7B9C-3E21-4F6A-9B0C-1D2E3F405162");
const KV_UUID uuidBasicEnvironmentType = KV_UuidFromString("6B9E8CAD-4F32-4071-8C1D-2E3F40516273");
const KV_UUID uuidBlendMaterialType = KV_UuidFromString("5A8D7B9C-3E21-4F6A-9B0C-1D2E3F405163");
const KV_UUID uuidUniversalRenderEngine = KV_UuidFromString("99A0B1C2-D3E4-4F50-8162-738495A6B7C8");
const KV_UUID uuidRenderKitPlugIn = KV_UuidFromString("99A0B1C2-D3E4-4F50-8162-738495A6B7C9");

// Null strings become empty ones, as a std::wstring cannot be built from a null pointer. Each new
// content starts with a fresh instance id, which CopyStateFrom may later replace.
CUlMpxContent::CUlMpxContent(const wchar_t* kind, const KV_UUID& typeId, const wchar_t* typeName)
    : m_kind(kind ? kind : L""), m_typeId(typeId), m_typeName(typeName ? typeName : L""), m_instanceId(KV_CreateUuid()) {}

CUlMpxContent::~CUlMpxContent() = default;

KV_UUID CUlMpxContent::RenderEngineId() const { return uuidUniversalRenderEngine; }
KV_UUID CUlMpxContent::PlugInId() const { return uuidRenderKitPlugIn; }

// The instance id is copied too, so a copy answers to the same id as its source. Children, parent,
// document and slot name are not taken over; MakeCopy deals with the children and their slots.
void CUlMpxContent::CopyStateFrom(const CUlMpxContent& source) {
  m_instanceId = source.m_instanceId;
  m_name = source.m_name;
  m_params = source.m_params;
  m_extra = source.m_extra;
}

namespace {
// The class must match the kind string, because the Cast functions do a static_cast on the
// strength of that string alone. An unknown kind gives a plain content.
CUlMpxContent* NewOfKind(const std::wstring& kind, const KV_UUID& type, const std::wstring& name) {
  if (kind == L"material") return new CUlMpxMaterial(type, name.c_str());
  if (kind == L"texture") return new CUlMpxTexture(type, name.c_str());
  if (kind == L"environment") return new CUlMpxEnvironment(type, name.c_str());
  return new CUlMpxContent(kind.c_str(), type, name.c_str());
}
}  // namespace

CUlMpxContent* CUlMpxContent::MakeCopy() const {
  // The factory is asked first so that a registered subclass, such as the basic material with its
  // own SimulateMaterial, is copied as that subclass.
  std::unique_ptr<CUlMpxContent> copy(UlMpxContentFactories().NewContentFromType(TypeId()));
  // Covers a type without a factory as well as one whose factory makes another kind than the
  // source.
  if (!copy || copy->m_kind != m_kind) copy.reset(NewOfKind(m_kind, TypeId(), TypeName()));
  copy->CopyStateFrom(*this);
  // A factory may hand out content that already has children; they would occupy slots the source's
  // children need.
  copy->m_children.clear();
  for (const auto& child : m_children) {
    CUlMpxContent* c = child->MakeCopy();
    // One child that cannot be copied fails the whole copy, and the unique_ptr frees the part
    // built so far.
    if (!c) return nullptr;
    c->SetChildSlotName(child->m_childSlot.c_str());
    // Ownership passes only when AddChild returns true, so a refused child must be deleted here.
    if (!copy->AddChild(c)) delete c;
  }
  return copy.release();
}

// Covers the type, both parameter maps and the children in order, but not the instance id or name,
// so renaming a content leaves its checksum as it was.
uint32_t CUlMpxContent::RenderCRC() const {
  const KV_UUID type = TypeId();
  uint32_t crc = KV_CRC32(0x52444B43u, sizeof type, &type);
  auto addMap = [&crc](const std::map<std::wstring, CUlMpxVariant>& map) {
    // The count marks where one map ends and the next begins, and its fixed width keeps the hashed
    // bytes independent of size_t. The maps iterate sorted by name, so the order in which
    // parameters were set does not matter.
    const uint32_t count = static_cast<uint32_t>(map.size());
    crc = KV_CRC32(crc, sizeof count, &count);
    for (const auto& [name, value] : map) {
      crc = KV_wString(name).DataCRC(crc);
      crc = value.DataCRC(crc);
    }
  };
  addMap(m_params);
  addMap(m_extra);
  for (const auto& child : m_children) {
    // Hashing the slot name makes the same child in another slot give another result.
    crc = KV_wString(child->m_childSlot).DataCRC(crc);
    const uint32_t c = child->RenderCRC();
    crc = KV_CRC32(crc, sizeof c, &c);
  }
  return crc;
}

CUlMpxVariant CUlMpxContent::GetParameter(const wchar_t* name) const {
  auto it = name ? m_params.find(name) : m_params.end();
  return it == m_params.end() ? CUlMpxVariant() : it->second;
}

bool CUlMpxContent::SetParameter(const wchar_t* name, const CUlMpxVariant& value, int setContext) {
  (void)setContext;
  // A missing or empty name is refused, and nothing is stored.
  if (!name || !*name) return false;
  m_params[name] = value;
  return true;
}

std::vector<std::wstring> CUlMpxContent::ParameterNames() const {
  std::vector<std::wstring> names;
  for (const auto& [name, value] : m_params) names.push_back(name);
  return names;
}

bool CUlMpxContent::GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, CUlMpxVariant& value) const {
  if (!paramName || !requirement) return false;
  auto it = m_extra.find(std::wstring(paramName) + L"\n" + requirement);
  // On failure `value` is left untouched; the overload below turns that into a null variant.
  if (it == m_extra.end()) return false;
  value = it->second;
  return true;
}

CUlMpxVariant CUlMpxContent::GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement) const {
  CUlMpxVariant value;
  if (!GetExtraRequirementParameter(paramName, requirement, value)) value.SetNull();
  return value;
}

bool CUlMpxContent::SetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, const CUlMpxVariant& value,
                                                 int setContext) {
  (void)setContext;
  if (!paramName || !*paramName || !requirement || !*requirement) return false;
  // Both names are joined by a newline into one key, and ExtraRequirementNames splits at the first
  // newline, so a parameter name must not contain one itself.
  m_extra[std::wstring(paramName) + L"\n" + requirement] = value;
  return true;
}

std::vector<std::pair<std::wstring, std::wstring>> CUlMpxContent::ExtraRequirementNames() const {
  std::vector<std::pair<std::wstring, std::wstring>> names;
  for (const auto& [key, value] : m_extra) {
    const size_t split = key.find(L'\n');
    names.emplace_back(key.substr(0, split), key.substr(split + 1));
  }
  return names;
}

bool CUlMpxContent::AddChild(CUlMpxContent* child) {
  // Refuses null, a child that already has a parent, and a slot already in use. On false the
  // caller still owns the child.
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
      // Erasing destroys the child and its whole subtree, so pointers obtained from FindChild or
      // Child end here. The loop must stop at once, as the iterator is no longer valid.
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

// Only the root's document pointer counts; a child's own is never consulted here.
CUlvaneDoc* CUlMpxContent::Document() const { return TopLevelParent()->m_doc; }

void CUlMpxContent::Changed(int changeContext) {
  // The document follows first, so a sink that looks at it sees the new state. It is given the
  // root, while sinks get the very content that changed. Content outside a document still
  // notifies.
  if (CUlvaneDoc* doc = Document()) doc->FollowContent(*TopLevelParent());
  UlMpxNotifySinks([&](CUlMpxEventSinkBase& s) { s.OnContentModified(*this, changeContext); });
}

CUlMpxMaterial::CUlMpxMaterial(const KV_UUID& typeId, const wchar_t* typeName) : CUlMpxContent(L"material", typeId, typeName) {}
CUlMpxMaterial* CUlMpxMaterial::Cast(CUlMpxContent* c) { return c && c->IsKind(L"material") ? static_cast<CUlMpxMaterial*>(c) : nullptr; }
const CUlMpxMaterial* CUlMpxMaterial::Cast(const CUlMpxContent* c) {
  return c && c->IsKind(L"material") ? static_cast<const CUlMpxMaterial*>(c) : nullptr;
}

void CUlMpxMaterial::SimulateMaterial(KV_Material& out, bool forDataOnly) const {
  (void)forDataOnly;
  out.m_material_name = KV_wString(InstanceName());
  out.m_rdk_material_instance_id = InstanceId();
  const CUlMpxVariant diffuse = GetParameter(L"diffuse");
  // Without a "diffuse" parameter the colour already in `out` stays.
  if (!diffuse.IsNull()) out.SetDiffuse(diffuse.AsColor().OnColor());
}

CUlMpxEnvironment::CUlMpxEnvironment(const KV_UUID& typeId, const wchar_t* typeName)
    : CUlMpxContent(L"environment", typeId, typeName) {}
CUlMpxEnvironment* CUlMpxEnvironment::Cast(CUlMpxContent* c) {
  return c && c->IsKind(L"environment") ? static_cast<CUlMpxEnvironment*>(c) : nullptr;
}
const CUlMpxEnvironment* CUlMpxEnvironment::Cast(const CUlMpxContent* c) {
  return c && c->IsKind(L"environment") ? static_cast<const CUlMpxEnvironment*>(c) : nullptr;
}

const CUlMpxTexture* CUlMpxEnvironment::Texture() const {
  return CUlMpxTexture::Cast(FindChild(BackgroundTextureChildSlotName().c_str()));
}

CUlMpxEnvironment* UlMpxNewBasicEnvironment(const CUlMpxColor& background) {
  CUlMpxEnvironment* env = UlMpxNewContentAs<CUlMpxEnvironment>(uuidBasicEnvironmentType, L"basic-environment");
  env->SetParameter(L"background-color", background);
  return env;
}

namespace {
CUlMpxContent* FindIn(CUlMpxContent* c, const KV_UUID& id) {
  if (c->InstanceId() == id) return c;
  for (int i = 0; i < c->ChildCount(); ++i)
    if (CUlMpxContent* found = FindIn(c->Child(i), id)) return found;
  return nullptr;
}
}  // namespace

// Searches only contents held by open documents, each before its children. As copies share the
// instance id of their source, the first match in document order wins.
CUlMpxContent* UlMpxFindContentInstance(const KV_UUID& instanceId) {
  for (CUlvaneDoc* doc : UlvaneApp().Documents())
    for (const auto& c : doc->Contents())
      if (CUlMpxContent* found = FindIn(c.get(), instanceId)) return found;
  return nullptr;
}
