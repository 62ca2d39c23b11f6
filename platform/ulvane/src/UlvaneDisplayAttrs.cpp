#include <ulvane/UlvaneDisplayAttrs.h>

#include <cwctype>

#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneFiles.h>

IMPLEMENT_DYNCREATE(CDisplayPipelineAttributes, CObject)

const KV_UUID UlvaneWireframeModeUuid = KV_UuidFromString("1E2D3C4B-5A69-4788-97A6-B5C4D3E2F101");
const KV_UUID UlvaneShadedModeUuid = KV_UuidFromString("1E2D3C4B-5A69-4788-97A6-B5C4D3E2F102");

void CDisplayAttributeMaterial::Default() {
  m_FrontMaterial.Default();
  m_bUseObjectMaterial = true;
  m_bFlipFaces = false;
}

void CDisplayPipelineAttributes::Defaults() {
  const std::wstring name = m_name;
  const KV_UUID id = m_uuid;
  const CRuntimeClass* pipeline = m_pipeline;
  CopySettingsFrom(CDisplayPipelineAttributes());
  m_name = name, m_uuid = id, m_pipeline = pipeline;
}

void CDisplayPipelineAttributes::CopySettingsFrom(const CDisplayPipelineAttributes& o) {
  m_FrontMaterial = o.m_FrontMaterial;
  m_BackMaterial = o.m_BackMaterial;
  m_bShadeSurface = o.m_bShadeSurface;
  m_bShowEdges = o.m_bShowEdges;
  m_bShowCurves = o.m_bShowCurves;
  m_bCullBackfaces = o.m_bCullBackfaces;
  m_bUseSeparateBack = o.m_bUseSeparateBack;
  m_BackgroundMode = o.m_BackgroundMode;
  m_SolidColor = o.m_SolidColor;
  m_GradientTop = o.m_GradientTop;
  m_GradientBottom = o.m_GradientBottom;
  m_LightingScheme = o.m_LightingScheme;
  m_bUseLightColor = o.m_bUseLightColor;
  m_Lights = o.m_Lights;
  m_AmbientColor = o.m_AmbientColor;
  m_nShadowMapSize = o.m_nShadowMapSize;
  m_nNumSamples = o.m_nNumSamples;
  m_nTransparencyPasses = o.m_nTransparencyPasses;
  m_ShadowBias = o.m_ShadowBias;
  m_nShadowBitDepth = o.m_nShadowBitDepth;
  m_nStipplePattern = o.m_nStipplePattern;
  m_name = o.m_name;
  m_uuid = o.m_uuid;
  m_pipeline = o.m_pipeline;
}

bool CDisplayPipelineAttributes::LoadProfile(const wchar_t* section, const CUlvaneProfileContext& p) {
  std::wstring text;
  bool any = false;
  if (p.LoadString(section, L"Name", text)) m_name = text, any = true;
  if (p.LoadString(section, L"Uuid", text)) {
    KV_UUID id;
    if (KV_UuidParse(KV_Narrow(text), id)) m_uuid = id, any = true;
  }
  if (p.LoadString(section, L"Pipeline", text)) {
    KV_UUID id;
    if (KV_UuidParse(KV_Narrow(text), id) && FindDisplayPipeline(id)) m_pipeline = FindDisplayPipeline(id), any = true;
  }
  auto flag = [&](const wchar_t* key, bool& out) { any = p.LoadBool(section, key, out) || any; };
  auto integer = [&](const wchar_t* key, int& out) { any = p.LoadInt(section, key, out) || any; };
  auto colour = [&](const wchar_t* key, KV_Color& out) {
    uint32_t rgb = 0;
    if (p.LoadColor(section, key, rgb)) out = KV_Color::FromPacked(rgb), any = true;
  };
  flag(L"ShadeSurfaces", m_bShadeSurface);
  flag(L"ShowEdges", m_bShowEdges);
  flag(L"ShowCurves", m_bShowCurves);
  flag(L"CullBackfaces", m_bCullBackfaces);
  flag(L"UseObjectMaterial", m_FrontMaterial.m_bUseObjectMaterial);
  integer(L"BackgroundMode", m_BackgroundMode);
  integer(L"LightingScheme", m_LightingScheme);
  integer(L"ShadowMapSize", m_nShadowMapSize);
  integer(L"Samples", m_nNumSamples);
  integer(L"TransparencyPasses", m_nTransparencyPasses);
  colour(L"SolidBackgroundColor", m_SolidColor);
  colour(L"GradientTopColor", m_GradientTop);
  colour(L"GradientBottomColor", m_GradientBottom);
  colour(L"AmbientColor", m_AmbientColor);
  KV_Color diffuse = m_FrontMaterial.m_FrontMaterial.Diffuse();
  colour(L"FrontDiffuseColor", diffuse);
  m_FrontMaterial.m_FrontMaterial.SetDiffuse(diffuse);
  double value = 0;
  if (p.LoadDouble(section, L"FrontShine", value)) m_FrontMaterial.m_FrontMaterial.SetShine(value), any = true;
  if (p.LoadDouble(section, L"FrontTransparency", value)) m_FrontMaterial.m_FrontMaterial.SetTransparency(value), any = true;
  return any;
}

uint32_t CDisplayPipelineAttributes::DataCRC(uint32_t crc) const {
  crc = m_FrontMaterial.m_FrontMaterial.DataCRC(crc);
  crc = m_BackMaterial.m_FrontMaterial.DataCRC(crc);
  const int32_t ints[] = {m_bShadeSurface, m_bShowEdges, m_bShowCurves, m_bCullBackfaces, m_bUseSeparateBack, m_BackgroundMode,
                          static_cast<int32_t>(m_SolidColor.Packed()), static_cast<int32_t>(m_GradientTop.Packed()),
                          static_cast<int32_t>(m_GradientBottom.Packed()), m_LightingScheme, m_bUseLightColor,
                          static_cast<int32_t>(m_AmbientColor.Packed()), m_FrontMaterial.m_bUseObjectMaterial};
  crc = KV_CRC32(crc, sizeof ints, ints);
  for (const KV_Light& l : m_Lights) crc = l.DataCRC(crc);
  return crc;
}

bool DisplayAttrsMgrListDesc::LoadProfile(const wchar_t* section, const CUlvaneProfileContext& profile) {
  return m_pAttrs && m_pAttrs->LoadProfile(section, profile);
}

bool DisplayAttrsMgrListDesc::ReplaceAttributes(const CRuntimeClass* attributesClass) {
  if (!attributesClass || !attributesClass->IsDerivedFrom(RUNTIME_CLASS(CDisplayPipelineAttributes))) return false;
  CObject* made = attributesClass->CreateObject();
  auto* fresh = dynamic_cast<CDisplayPipelineAttributes*>(made);
  if (!fresh) {
    delete made;
    return false;
  }
  if (m_pAttrs) fresh->CopySettingsFrom(*m_pAttrs);
  m_pAttrs.reset(fresh);
  return true;
}

namespace {
std::vector<std::unique_ptr<DisplayAttrsMgrListDesc>>& RawEntries() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* entries = new std::vector<std::unique_ptr<DisplayAttrsMgrListDesc>>();
  return *entries;
}

// The list, with the host's own modes added on first use.
std::vector<std::unique_ptr<DisplayAttrsMgrListDesc>>& Entries() {
  static bool ready = false;
  if (!ready) {
    ready = true;
    CUlvaneDisplayAttrsMgr::ResetToBuiltIns();
  }
  return RawEntries();
}

const char* const kBuiltInModes =
    "[DisplayMode Wireframe]\n"
    "Name=Wireframe\n"
    "Uuid=1E2D3C4B-5A69-4788-97A6-B5C4D3E2F101\n"
    "ShadeSurfaces=0\nShowEdges=1\nBackgroundMode=0\nLightingScheme=0\n"
    "[DisplayMode Shaded]\n"
    "Name=Shaded\n"
    "Uuid=1E2D3C4B-5A69-4788-97A6-B5C4D3E2F102\n"
    "ShadeSurfaces=1\nShowEdges=0\nBackgroundMode=0\nLightingScheme=1\n";

int AddFromProfile(const CUlvaneIniProfileContext& profile, const std::vector<std::wstring>& sections) {
  int added = 0;
  for (const std::wstring& section : sections) {
    auto attrs = std::make_unique<CDisplayPipelineAttributes>();
    attrs->SetPipeline(RUNTIME_CLASS(CUlvaneDisplayPipeline_OGL));
    if (!attrs->LoadProfile(section.c_str(), profile) || attrs->Name().empty()) continue;
    if (KV_UuidIsNil(attrs->Uuid())) attrs->SetUuid(KV_CreateUuid());
    CUlvaneDisplayAttrsMgr::DeleteEntry(attrs->Uuid());
    auto entry = std::make_unique<DisplayAttrsMgrListDesc>();
    entry->m_pAttrs = std::move(attrs);
    RawEntries().push_back(std::move(entry));
    ++added;
  }
  return added;
}

std::vector<std::wstring> DisplayModeSections(const std::string& text) {
  std::vector<std::wstring> sections;
  size_t pos = 0;
  while ((pos = text.find('[', pos)) != std::string::npos) {
    const size_t end = text.find(']', pos);
    if (end == std::string::npos) break;
    const std::string name = text.substr(pos + 1, end - pos - 1);
    if (name.rfind("DisplayMode", 0) == 0) sections.push_back(KV_Widen(name));
    pos = end;
  }
  return sections;
}
}  // namespace

DisplayAttrsMgrListDesc* CUlvaneDisplayAttrsMgr::FindDisplayAttrsDesc(const KV_UUID& id) {
  for (auto& e : Entries())
    if (e->m_pAttrs && e->m_pAttrs->Uuid() == id) return e.get();
  return nullptr;
}

DisplayAttrsMgrListDesc* CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(const wchar_t* name) {
  if (!name) return nullptr;
  const KV_wString wanted(name);
  for (auto& e : Entries())
    if (e->m_pAttrs && (wanted.CompareNoCase(e->m_pAttrs->EnglishName()) == 0 || wanted.CompareNoCase(e->m_pAttrs->Name().c_str()) == 0))
      return e.get();
  return nullptr;
}

DisplayAttrsMgrListDesc* CUlvaneDisplayAttrsMgr::AppendNewEntry() {
  auto entry = std::make_unique<DisplayAttrsMgrListDesc>();
  entry->m_pAttrs = std::make_unique<CDisplayPipelineAttributes>();
  entry->m_pAttrs->SetUuid(KV_CreateUuid());
  entry->m_pAttrs->SetPipeline(RUNTIME_CLASS(CUlvaneDisplayPipeline_OGL));
  Entries().push_back(std::move(entry));
  return Entries().back().get();
}

bool CUlvaneDisplayAttrsMgr::DeleteEntry(const KV_UUID& id) {
  auto& list = Entries();
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)->m_pAttrs && (*it)->m_pAttrs->Uuid() == id) {
      list.erase(it);
      return true;
    }
  return false;
}

int CUlvaneDisplayAttrsMgr::Count() { return static_cast<int>(Entries().size()); }

DisplayAttrsMgrListDesc* CUlvaneDisplayAttrsMgr::At(int index) {
  return index >= 0 && index < Count() ? Entries()[static_cast<size_t>(index)].get() : nullptr;
}

int CUlvaneDisplayAttrsMgr::LoadProfileFile(const wchar_t* fileName) {
  std::string text;
  if (!fileName || !UlvaneReadSmallFile(KV_Narrow(fileName), text, 1u << 20)) return 0;
  CUlvaneIniProfileContext profile(1);
  profile.SetIniText(text);
  return AddFromProfile(profile, DisplayModeSections(text));
}

void CUlvaneDisplayAttrsMgr::ResetToBuiltIns() {
  RawEntries().clear();
  CUlvaneIniProfileContext profile(0);
  profile.SetIniText(kBuiltInModes);
  AddFromProfile(profile, DisplayModeSections(kBuiltInModes));
}
