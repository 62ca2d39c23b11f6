/*
 * Holds the display modes of the host: a settings record that can be filled from an INI-style
 * profile, and one process-wide list of such records. Text flows from a file or from the built-in
 * string through DisplayModeSections, which picks the section names, to AddFromProfile, which has
 * CDisplayPipelineAttributes::LoadProfile fill a new record per section and puts it in the list.
 * The manager's lookups reach that list through Entries, which loads the built-in modes on first
 * use, so no explicit start-up call is needed. Records are told apart by Uuid, and loading a mode
 * whose Uuid is already listed replaces the older entry.
 */
#include <ulvane/UlvaneDisplayAttrs.h>

#include <cmath>
#include <cwchar>
#include <cwctype>

#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneFiles.h>

IMPLEMENT_DYNCREATE(CDisplayPipelineAttributes, CObject)

const KV_UUID UlvaneWireframeModeUuid = KV_UuidFromString("1E2D3C4B-5A69-4788-97A6-B5C4D3E2F101");
// Must match the Uuid line of the same mode in kBuiltInModes, or a search by this constant no
// longer finds the built-in entry.
const KV_UUID UlvaneShadedModeUuid = KV_UuidFromString("1E2D3C4B-5A69-4788-97A6-B5C4D3E2F102");

void CDisplayAttributeMaterial::Default() { *this = CDisplayAttributeMaterial(); }

// Name, id and pipeline are copied by value first, because CopySettingsFrom assigns the whole base
// part and would overwrite them along with the settings.
void CDisplayPipelineAttributes::Defaults() {
  const std::wstring name = m_name;
  const KV_UUID id = m_uuid;
  const CRuntimeClass* pipeline = m_pipeline;
  CopySettingsFrom(CDisplayPipelineAttributes());
  m_name = name, m_uuid = id, m_pipeline = pipeline;
}

// The base part only: a derived record keeps what it adds.
void CDisplayPipelineAttributes::CopySettingsFrom(const CDisplayPipelineAttributes& o) { CDisplayPipelineAttributes::operator=(o); }

// A stored mode outside the range from bg_viewport to bg_none reads as bg_viewport. LoadProfile
// stores integers unchecked, so a drawing routine should ask here and not use the member directly.
int CDisplayPipelineAttributes::FillMode() const {
  return m_BackgroundMode >= bg_viewport && m_BackgroundMode <= bg_none ? m_BackgroundMode : static_cast<int>(bg_viewport);
}

// Returns false and leaves the list as it is once kMaxLights lights are present.
bool CDisplayPipelineAttributes::AddLight(const KV_Light& light) {
  if (static_cast<int>(m_Lights.size()) >= kMaxLights) return false;
  m_Lights.push_back(light);
  return true;
}

namespace {
// Reads "x, y, z" and writes out only on success. The trailing %lc catches leftovers: "1, 2, 3"
// converts three fields and passes, "1, 2, 3 x" converts four and "1, 2" two, so both of those
// fail. Infinite and NaN parts are refused as well.
bool LoadVector(const CUlvaneProfileContext& p, const wchar_t* section, const std::wstring& key, KV_3dVector& out) {
  std::wstring text;
  if (!p.LoadString(section, key.c_str(), text)) return false;
  double x = 0, y = 0, z = 0;
  wchar_t tail = 0;
  if (std::swscanf(text.c_str(), L" %lf , %lf , %lf %lc", &x, &y, &z, &tail) != 3) return false;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  out = KV_3dVector(x, y, z);
  return true;
}

// The profile keys of one side: "Front..." or "Back...".
bool LoadSide(const CUlvaneProfileContext& p, const wchar_t* section, const std::wstring& side, CDisplayAttributeMaterial& m) {
  bool any = false;
  // The load stands left of the || on purpose: with any first, short-circuiting would skip every
  // key after the first one found.
  auto flag = [&](const wchar_t* key, bool& out) { any = p.LoadBool(section, (side + key).c_str(), out) || any; };
  auto colour = [&](const wchar_t* key, KV_Color& out) {
    uint32_t rgb = 0;
    if (p.LoadColor(section, (side + key).c_str(), rgb)) out = KV_Color::FromPacked(rgb), any = true;
  };
  flag(L"UseObjectMaterial", m.m_bUseObjectMaterial);
  flag(L"UseWholeMaterial", m.m_bUseWholeMaterial);
  flag(L"KeepColor", m.m_bKeepColor);
  colour(L"Color", m.m_Color);
  // Starts from the present diffuse colour, so a profile without the key writes the same colour
  // back.
  KV_Color diffuse = m.m_Material.Diffuse();
  colour(L"DiffuseColor", diffuse);
  m.m_Material.SetDiffuse(diffuse);
  double value = 0;
  if (p.LoadDouble(section, (side + L"Shine").c_str(), value) && std::isfinite(value)) m.m_Material.SetShine(value), any = true;
  if (p.LoadDouble(section, (side + L"Transparency").c_str(), value) && std::isfinite(value))
    m.m_Material.SetTransparency(value), any = true;
  return any;
}

// "Light1Direction" ... "Light8Direction" (a light exists when its direction
// is given; camera coordinates), "LightNColor", "LightNIntensity", "LightNOn".
bool LoadLights(const CUlvaneProfileContext& p, const wchar_t* section, std::vector<KV_Light>& lights) {
  // Gathered in a separate list, so the caller's lights are replaced as a whole or, when no
  // direction is given, left untouched. Gaps in the numbering are fine: Light1Direction and
  // Light3Direction give two lights, named "Light1" and "Light3".
  std::vector<KV_Light> read;
  for (int i = 1; i <= CDisplayPipelineAttributes::kMaxLights; ++i) {
    const std::wstring key = L"Light" + std::to_wstring(i);
    KV_Light light;
    if (!LoadVector(p, section, key + L"Direction", light.m_direction)) continue;
    light.m_style = KV_Light::camera_directional_light;
    light.m_light_name = KV_wString(key.c_str());
    uint32_t rgb = 0;
    if (p.LoadColor(section, (key + L"Color").c_str(), rgb)) light.m_diffuse = KV_Color::FromPacked(rgb);
    double intensity = 1;
    if (p.LoadDouble(section, (key + L"Intensity").c_str(), intensity) && std::isfinite(intensity)) light.m_intensity = intensity;
    p.LoadBool(section, (key + L"On").c_str(), light.m_bOn);
    read.push_back(light);
  }
  if (read.empty()) return false;
  lights = read;
  return true;
}
}  // namespace

// Overlays the keys found in the section on the present values; a missing key changes nothing,
// apart from the background rule below. The result tells whether at least one key was taken, which
// AddFromProfile uses to drop empty sections.
bool CDisplayPipelineAttributes::LoadProfile(const wchar_t* section, const CUlvaneProfileContext& p) {
  std::wstring text;
  bool any = false;
  if (p.LoadString(section, L"Name", text)) m_name = text, any = true;
  if (p.LoadString(section, L"Uuid", text)) {
    KV_UUID id;
    // Text that does not parse leaves the old id and does not count as a key found.
    if (KV_UuidParse(KV_Narrow(text), id)) m_uuid = id, any = true;
  }
  if (p.LoadString(section, L"Pipeline", text)) {
    KV_UUID id;
    // An id that FindDisplayPipeline does not know keeps the pipeline set before the call.
    // AddFromProfile sets the OGL one first, so its records fall back to that.
    if (KV_UuidParse(KV_Narrow(text), id) && FindDisplayPipeline(id)) m_pipeline = FindDisplayPipeline(id), any = true;
  }
  if (p.LoadString(section, L"BackgroundBitmap", text)) m_BackgroundBitmap = KV_wString(text.c_str()), any = true;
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
  flag(L"Faceted", m_bFlatShade);
  flag(L"SingleSided", m_bSingleSided);
  flag(L"SeparateBackFaces", m_bUseSeparateBack);
  flag(L"HiddenLights", m_bShowHiddenLights);
  // Read before LoadSide so that the newer key wins: UseObjectMaterial=1 together with
  // FrontUseObjectMaterial=0 ends as false.
  flag(L"UseObjectMaterial", m_FrontMaterial.m_bUseObjectMaterial);  // the front side's, as older profiles say it
  any = LoadSide(p, section, L"Front", m_FrontMaterial) || any;
  any = LoadSide(p, section, L"Back", m_BackMaterial) || any;
  integer(L"BackgroundMode", m_BackgroundMode);
  // Runs whether or not the key was present, so a 0 already in the record is turned into
  // bg_viewport too.
  if (m_BackgroundMode == 0) m_BackgroundMode = bg_viewport;
  integer(L"LightingScheme", m_LightingScheme);
  integer(L"ShadowMapSize", m_nShadowMapSize);
  integer(L"Samples", m_nNumSamples);
  integer(L"TransparencyPasses", m_nTransparencyPasses);
  colour(L"SolidBackgroundColor", m_SolidColor);
  colour(L"GradientTopColor", m_GradientColors[0]);
  colour(L"GradientBottomColor", m_GradientColors[1]);
  colour(L"GradientTopRightColor", m_GradientColors[2]);
  colour(L"GradientBottomRightColor", m_GradientColors[3]);
  colour(L"AmbientColor", m_AmbientColor);
  any = LoadLights(p, section, m_Lights) || any;
  return any;
}

// Chains both materials, the settings, the bitmap and the lights into the CRC passed in, so the
// order of the steps and of the lights matters. Name, id and pipeline take no part: two modes that
// differ in these alone give the same value.
uint32_t CDisplayPipelineAttributes::DataCRC(uint32_t crc) const {
  for (const CDisplayAttributeMaterial* side : {&m_FrontMaterial, &m_BackMaterial}) {
    crc = side->m_Material.DataCRC(crc);
    const int32_t s[] = {static_cast<int32_t>(side->m_Color.Packed()), side->m_bUseWholeMaterial, side->m_bKeepColor,
                         side->m_bUseObjectMaterial};
    crc = KV_CRC32(crc, sizeof s, s);
  }
  // Flags and colours are widened to int32_t so the array has no padding, and equal settings give
  // equal bytes to the CRC.
  const int32_t ints[] = {m_bShadeSurface, m_bShowEdges, m_bShowCurves, m_bCullBackfaces, m_bUseSeparateBack, m_bFlatShade,
                          m_bSingleSided, m_BackgroundMode, static_cast<int32_t>(m_SolidColor.Packed()),
                          static_cast<int32_t>(m_GradientColors[0].Packed()), static_cast<int32_t>(m_GradientColors[1].Packed()),
                          static_cast<int32_t>(m_GradientColors[2].Packed()), static_cast<int32_t>(m_GradientColors[3].Packed()),
                          m_LightingScheme, m_bShowHiddenLights, m_bUseLightColor, static_cast<int32_t>(m_AmbientColor.Packed())};
  crc = KV_CRC32(crc, sizeof ints, ints);
  crc = m_BackgroundBitmap.DataCRC(crc);
  for (const KV_Light& l : m_Lights) crc = l.DataCRC(crc);
  return crc;
}

bool DisplayAttrsMgrListDesc::LoadProfile(const wchar_t* section, const CUlvaneProfileContext& profile) {
  return m_pAttrs && m_pAttrs->LoadProfile(section, profile);
}

// Swaps the record for a new one of another class while keeping its settings. The base copy brings
// name, id and pipeline along, so the entry is still found under the same id. On failure the old
// record stays; on success pointers to it become invalid.
bool DisplayAttrsMgrListDesc::ReplaceAttributes(const CRuntimeClass* attributesClass) {
  if (!attributesClass || !attributesClass->IsDerivedFrom(RUNTIME_CLASS(CDisplayPipelineAttributes))) return false;
  CObject* made = attributesClass->CreateObject();
  auto* fresh = dynamic_cast<CDisplayPipelineAttributes*>(made);
  if (!fresh) {
    // The class made an object of the wrong type, or none at all; deleting null does nothing.
    delete made;
    return false;
  }
  // The copy has to come before reset, which destroys the source.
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
    // Set before the call, because ResetToBuiltIns comes back here through AddFromProfile and
    // DeleteEntry. Set afterwards, the first use would recurse without end.
    ready = true;
    CUlvaneDisplayAttrsMgr::ResetToBuiltIns();
  }
  return RawEntries();
}

// Read by the same parser as a mode file, so section names must begin with DisplayMode. The ids
// repeat the two constants at the top.
const char* const kBuiltInModes =
    "[DisplayMode Wireframe]\n"
    "Name=Wireframe\n"
    "Uuid=1E2D3C4B-5A69-4788-97A6-B5C4D3E2F101\n"
    "ShadeSurfaces=0\nShowEdges=1\nBackgroundMode=1\nLightingScheme=0\n"
    "[DisplayMode Shaded]\n"
    "Name=Shaded\n"
    "Uuid=1E2D3C4B-5A69-4788-97A6-B5C4D3E2F102\n"
    "ShadeSurfaces=1\nShowEdges=0\nBackgroundMode=1\nLightingScheme=1\n";

// Adds a record for each section that yields at least one key and a non-empty name, and returns
// how many it added. Two sections with the same Uuid both count, though the later one replaces the
// earlier.
int AddFromProfile(const CUlvaneIniProfileContext& profile, const std::vector<std::wstring>& sections) {
  int added = 0;
  for (const std::wstring& section : sections) {
    auto attrs = std::make_unique<CDisplayPipelineAttributes>();
    attrs->SetPipeline(RUNTIME_CLASS(CUlvaneDisplayPipeline_OGL));
    if (!attrs->LoadProfile(section.c_str(), profile) || attrs->Name().empty()) continue;
    if (KV_UuidIsNil(attrs->Uuid())) attrs->SetUuid(KV_CreateUuid());
    // Removing comes before adding, or the search by id could hit the new entry. On first use this
    // call also loads the built-in modes, so a file's mode can replace one of them.
    CUlvaneDisplayAttrsMgr::DeleteEntry(attrs->Uuid());
    auto entry = std::make_unique<DisplayAttrsMgrListDesc>();
    entry->m_pAttrs = std::move(attrs);
    RawEntries().push_back(std::move(entry));
    ++added;
  }
  return added;
}

// Collects the bracketed names that begin with "DisplayMode", in text order: "[DisplayMode
// Shaded]" gives "DisplayMode Shaded", while "[Other]" is passed over. An opening bracket without
// a closing one ends the scan.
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

// Ignores case and tries both the English and the plain name; with several matches the earliest in
// the list wins.
DisplayAttrsMgrListDesc* CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(const wchar_t* name) {
  if (!name) return nullptr;
  const KV_wString wanted(name);
  for (auto& e : Entries())
    if (e->m_pAttrs && (wanted.CompareNoCase(e->m_pAttrs->EnglishName()) == 0 || wanted.CompareNoCase(e->m_pAttrs->Name().c_str()) == 0))
      return e.get();
  return nullptr;
}

// The list holds pointers to entries, so the returned address stays good while the list grows,
// until the entry is deleted or the list is reset.
DisplayAttrsMgrListDesc* CUlvaneDisplayAttrsMgr::AppendNewEntry() {
  auto entry = std::make_unique<DisplayAttrsMgrListDesc>();
  entry->m_pAttrs = std::make_unique<CDisplayPipelineAttributes>();
  entry->m_pAttrs->SetUuid(KV_CreateUuid());
  entry->m_pAttrs->SetPipeline(RUNTIME_CLASS(CUlvaneDisplayPipeline_OGL));
  Entries().push_back(std::move(entry));
  return Entries().back().get();
}

// Destroys the entry and its record. Entries after it move down by one, so an index kept for At
// may then name another mode.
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

// Returns the number of modes added; a null name or a failed read gives 0 and leaves the list
// alone.
int CUlvaneDisplayAttrsMgr::LoadProfileFile(const wchar_t* fileName) {
  std::string text;
  if (!fileName || !UlvaneReadSmallFile(KV_Narrow(fileName), text, 1u << 20)) return 0;
  CUlvaneIniProfileContext profile(1);
  profile.SetIniText(text);
  return AddFromProfile(profile, DisplayModeSections(text));
}

// Destroys every entry, loaded ones included. Should this be the very first use, the nested call
// from Entries fills the list once, and the outer pass then replaces those two entries by id, so
// the result is still two modes.
void CUlvaneDisplayAttrsMgr::ResetToBuiltIns() {
  RawEntries().clear();
  CUlvaneIniProfileContext profile(0);
  profile.SetIniText(kBuiltInModes);
  AddFromProfile(profile, DisplayModeSections(kBuiltInModes));
}
