/*
 * Holds the settings as an array of variants described by a constant table of key, default and
 * reading position. Each object builds a key list in reading order whose entries point into its
 * own values, so reading through the list fills the array. Texture copies are derived from the
 * values and must be refreshed after these change. Copying an object duplicates values and
 * textures but never the pointers.
 */
#include "Base/TolvekPelkDocumentData.h"

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include "Base/TolvekPelkKeys.h"
#include "Base/TolvekPelkLink.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// Chooses the variant type GetDefault writes. None marks keys that have no default, so their value
// can stay null.
enum class Default { None, Bool, Int, Float, String, NilUuid, White };

struct RowInfo {
  const wchar_t* key;
  Default kind;
  double number;  // bool, int and float defaults
  // Across the table these positions must be a permutation of 0 to kRowCount - 1, since
  // RegisterKeys uses them as indexes; a duplicate would overwrite one entry and leave another
  // without key and value.
  int readAt;     // reading position, 0 first
};

#define KEY(k) L"settings/renderer/" k
// Rows must stand in the order of the Row enum, because the row number indexes both this table and
// m_values. The reading order differs in one stretch: transparent-shadows is row 30 but is read at
// 25, so rows 25 to 29 are read at 26 to 30.
constexpr RowInfo kRows[CTolvekPelkDocumentData::kRowCount] = {
    {KEY("system/misc-rendering/force-2-sided"), Default::Bool, 1, 0},
    {KEY("ray-server/depth-control/reflected"), Default::Int, 3, 1},
    {KEY("ray-server/depth-control/refracted"), Default::Int, 8, 2},
    {KEY("ray-server/depth-control/total"), Default::Int, 11, 3},
    {KEY("ray-server/depth-control/cutoff-thresh"), Default::Float, 0.1, 4},
    {KEY("ray-server/options/secondary-effects"), Default::Bool, 1, 5},
    {KEY("ray-server/options/reflections"), Default::Bool, 1, 6},
    {KEY("ray-server/options/refractions"), Default::Bool, 1, 7},
    {KEY("ray-server/options/reflections-glossy"), Default::Bool, 1, 8},
    {KEY("ray-server/options/refractions-glossy"), Default::Bool, 1, 9},
    {KEY("environment/env-in-use"), Default::String, 0, 10},
    {KEY("environment/env-selected/instance"), Default::NilUuid, 0, 11},
    {KEY("environment/planar-background-on"), Default::None, 0, 12},
    {KEY("environment/planar-background-amount"), Default::None, 0, 13},
    {KEY("environment/planar-background/instance"), Default::None, 0, 14},
    {KEY("environment/reflection-map-on"), Default::None, 0, 15},
    {KEY("environment/reflection-map-amount"), Default::None, 0, 16},
    {KEY("environment/reflection-map/instance"), Default::None, 0, 17},
    {KEY("luma-server/general/default-lighting"), Default::Bool, 1, 18},
    {KEY("luma-server/general/shadows"), Default::Bool, 1, 19},
    {KEY("luma-server/direct-illumination/on"), Default::Bool, 1, 20},
    {KEY("luma-server/direct-illumination/point-lights"), Default::Bool, 1, 21},
    {KEY("luma-server/direct-illumination/area-lights"), Default::Bool, 1, 22},
    {KEY("luma-server/direct-illumination/sky-light"), Default::Bool, 0, 23},
    {KEY("luma-server/sky-light/color"), Default::White, 0, 24},
    {KEY("luma-server/sky-light/use-environment"), Default::Bool, 1, 26},
    {KEY("luma-server/sky-light/multiplier"), Default::Float, 1.0, 27},
    {KEY("luma-server/sky-light/skylight-map-subnode-on"), Default::None, 0, 28},
    {KEY("luma-server/sky-light/skylight-map-subnode-amount"), Default::None, 0, 29},
    {KEY("luma-server/sky-light/skylight-map/instance"), Default::None, 0, 30},
    {KEY("luma-server/sky-light/transparent-shadows"), Default::None, 0, 25},
    {KEY("luma-server/global-illumination/on"), Default::Bool, 0, 31},
    {KEY("luma-server/global-illumination/qmc-sampler/bounces"), Default::Int, 1, 32},
    {KEY("luma-server/global-illumination/qmc-sampler/sample-rate"), Default::Int, 3, 33},
    {KEY("luma-server/global-illumination/energy-tweaks/multiplier"), Default::Float, 1.0, 34},
};
#undef KEY

// Linear search through TolvekPelkSameKey; -1 stands for an unknown key and must be tested before
// indexing.
int RowOf(const wchar_t* key) {
  for (int row = 0; row < CTolvekPelkDocumentData::kRowCount; ++row)
    if (TolvekPelkSameKey(key, kRows[row].key)) return row;
  return -1;
}

}  // namespace

CTolvekPelkDocumentData::CTolvekPelkDocumentData() { RegisterKeys(); }

CTolvekPelkDocumentData::CTolvekPelkDocumentData(const CTolvekPelkDocumentData& other)
    : m_values(other.m_values),
      m_pPlanarBackground(TolvekCopyTexture(other.m_pPlanarBackground.get())),
      m_pReflectionMap(TolvekCopyTexture(other.m_pReflectionMap.get())),
      m_pSkylightMap(TolvekCopyTexture(other.m_pSkylightMap.get())) {
  // The key list is built anew instead of copied, because the other object's entries point to its
  // values and would dangle once it is gone.
  RegisterKeys();
}

// The key list needs no update: its pointers lead to this object's m_values, whose elements are
// assigned in place.
CTolvekPelkDocumentData& CTolvekPelkDocumentData::operator=(const CTolvekPelkDocumentData& other) {
  if (this == &other) return *this;
  m_values = other.m_values;
  m_pPlanarBackground = TolvekCopyTexture(other.m_pPlanarBackground.get());
  m_pReflectionMap = TolvekCopyTexture(other.m_pReflectionMap.get());
  m_pSkylightMap = TolvekCopyTexture(other.m_pSkylightMap.get());
  return *this;
}

CTolvekPelkDocumentData::~CTolvekPelkDocumentData() = default;

bool CTolvekPelkDocumentData::operator==(const CTolvekPelkDocumentData& other) const {
  // The values are compared first, so textures are looked at only when all settings agree.
  return m_values == other.m_values && TolvekTexturesRenderAlike(m_pPlanarBackground.get(), other.m_pPlanarBackground.get()) &&
         TolvekTexturesRenderAlike(m_pReflectionMap.get(), other.m_pReflectionMap.get()) &&
         TolvekTexturesRenderAlike(m_pSkylightMap.get(), other.m_pSkylightMap.get());
}

// Turns row order into reading order. Row 30 has readAt 25, so m_aKeys[25] receives its key and
// the address of m_values[30].
void CTolvekPelkDocumentData::RegisterKeys() {
  for (int row = 0; row < kRowCount; ++row) m_aKeys[kRows[row].readAt] = KeyEntry{kRows[row].key, &m_values[row]};
}

void CTolvekPelkDocumentData::Read() { Read(CTolvekPelkLink::Get()); }

// Results land in m_values through the pointers in m_aKeys. GetDefault is handed along to supply
// keys the link does not deliver.
void CTolvekPelkDocumentData::Read(const CTolvekPelkLink& link) {
  TolvekPelkReadKeys(
      m_aKeys, [&](const wchar_t* key, CUlMpxVariant& value) { link.GetDocumentParameter(key, value); }, &GetDefault);
  // Must follow the reading, since it uses the on and instance values just stored.
  RefreshTextures();
}

void CTolvekPelkDocumentData::RefreshTextures() {
  const struct {
    Row on;
    Row instance;
    // A reference to the member, so assigning through the row changes the object itself.
    std::unique_ptr<CUlMpxTexture>& copy;
  } textures[] = {{kPlanarBackgroundOn, kPlanarBackground, m_pPlanarBackground},
                  {kReflectionMapOn, kReflectionMap, m_pReflectionMap},
                  {kSkylightMapOn, kSkylightMap, m_pSkylightMap}};
  for (const auto& texture : textures) {
    // The old copy is released before the new one is made, so the two never exist at the same
    // time.
    texture.copy.reset();
    // Only the on and instance values are used; the amounts have no influence on the copy.
    texture.copy = TolvekCopyNamedTexture(m_values[texture.on], m_values[texture.instance]);
  }
}

void CTolvekPelkDocumentData::GetDefault(const wchar_t* key, CUlMpxVariant& value) {
  const int row = RowOf(key);
  // An unknown key leaves the value as the caller passed it, just like a key of kind None.
  if (row < 0) return;
  const RowInfo& info = kRows[row];
  switch (info.kind) {
    case Default::None: break;
    // The table stores every number as a double, so 1 becomes true here, 8 becomes an int for the
    // refracted depth, and 0.1 a float for the cutoff.
    case Default::Bool: value.SetValue(info.number != 0); break;
    case Default::Int: value.SetValue(static_cast<int>(info.number)); break;
    case Default::Float: value.SetValue(static_cast<float>(info.number)); break;
    // The text is fixed here rather than in the table because env-in-use is the only String row.
    case Default::String: value.SetValue(L"current"); break;
    case Default::NilUuid: value.SetValue(KV_UUID{}); break;
    case Default::White: value.SetValue(CUlMpxColor(1.0f, 1.0f, 1.0f)); break;
  }
}

// The pointer leads into m_values, so it stays valid as long as the object and shows later
// changes.
const CUlMpxVariant* CTolvekPelkDocumentData::Find(const wchar_t* key) const {
  const int row = RowOf(key);
  return row < 0 ? nullptr : &m_values[row];
}

// The range test also turns kRowCount, which is an enumerator but no row, into null.
const wchar_t* CTolvekPelkDocumentData::Key(Row row) { return row >= 0 && row < kRowCount ? kRows[row].key : nullptr; }

// Positions are not rows: position 25 gives the transparent-shadows key, while Key for row 25
// gives use-environment. The text belongs to this object's key list, so it must not be used after
// the object is gone.
const wchar_t* CTolvekPelkDocumentData::KeyInReadingOrder(int position) const {
  return position >= 0 && position < kRowCount ? m_aKeys[position].key.c_str() : nullptr;
}
