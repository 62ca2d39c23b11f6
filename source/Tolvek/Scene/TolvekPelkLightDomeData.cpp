/*
 * Keeps one light dome's settings as an array of values plus its own copy of the texture. Read
 * takes the object's id, asks the link for the keys with fixed defaults as fallback, and last
 * copies the texture that the values just read name. The key table points into the object's own
 * values, so each constructor registers it and assignment leaves it alone. Read does not touch the
 * projection, which keeps whatever was set before.
 */
#include "Scene/TolvekPelkLightDomeData.h"

#include <utility>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneObject.h>

#include "Base/TolvekPelkKeys.h"
#include "Base/TolvekPelkLink.h"

namespace {

using Data = CTolvekPelkLightDomeData;

#define KEY(k) L"light-dome/" k
constexpr const wchar_t* kKeys[Data::kRowCount] = {
    KEY("main_param/on"),        KEY("main_param/color"),       KEY("main_param/multiplier"),
    KEY("texture/on"),           KEY("texture/texture/instance"), KEY("texture/filtering-on"),
    KEY("texture/filtering-amount"), KEY("texture/resolution"), KEY("texture/use-environment"),
    KEY("shadows/on"),           KEY("shadows/transparency-on"), KEY("shadows/bias"),
    KEY("sampling-quality/min-samples"),
};
#undef KEY

int RowOf(const wchar_t* key) {
  for (int row = 0; row < Data::kRowCount; ++row)
    if (TolvekPelkSameKey(key, kKeys[row])) return row;
  return -1;
}

}  // namespace

CTolvekPelkLightDomeData::CTolvekPelkLightDomeData() { RegisterKeys(); }

CTolvekPelkLightDomeData::CTolvekPelkLightDomeData(const CTolvekPelkLightDomeData& other)
    : m_uuidDome(other.m_uuidDome),
      m_iProjection(other.m_iProjection),
      m_values(other.m_values),
      m_pTexture(TolvekCopyTexture(other.m_pTexture.get())) {
  RegisterKeys();
}

CTolvekPelkLightDomeData& CTolvekPelkLightDomeData::operator=(const CTolvekPelkLightDomeData& other) {
  // Spares a needless texture copy on self-assignment.
  if (this == &other) return *this;
  m_uuidDome = other.m_uuidDome;
  m_iProjection = other.m_iProjection;
  m_values = other.m_values;
  m_pTexture = TolvekCopyTexture(other.m_pTexture.get());
  return *this;
}

// Defined here, where the texture type is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CTolvekPelkLightDomeData::~CTolvekPelkLightDomeData() = default;

void CTolvekPelkLightDomeData::SetTexture(std::unique_ptr<CUlMpxTexture> texture) { m_pTexture = std::move(texture); }

bool CTolvekPelkLightDomeData::operator==(const CTolvekPelkLightDomeData& other) const {
  // A texture edited under the same instance id leaves m_values equal, so the copies themselves
  // are compared as well.
  return m_uuidDome == other.m_uuidDome && m_iProjection == other.m_iProjection && m_values == other.m_values &&
         TolvekTexturesRenderAlike(m_pTexture.get(), other.m_pTexture.get());
}

void CTolvekPelkLightDomeData::RegisterKeys() {
  for (int row = 0; row < kRowCount; ++row) m_aKeys[row] = KeyEntry{kKeys[row], &m_values[row]};
}

void CTolvekPelkLightDomeData::Read(const CUlvaneObject& object) { Read(object, CTolvekPelkLink::Get()); }

void CTolvekPelkLightDomeData::Read(const CUlvaneObject& object, const CTolvekPelkLink& link) {
  m_uuidDome = object.Id();
  TolvekPelkReadKeys(
      m_aKeys, [&](const wchar_t* key, CUlMpxVariant& value) { link.GetObjectParameter(object, key, value); },
      &GetDefault);
  // Frees the old copy before the new one is made, so the two are not held at once. The copying
  // has to follow the key reading because it depends on the texture switch and instance.
  m_pTexture.reset();
  m_pTexture = TolvekCopyNamedTexture(m_values[kTextureOn], m_values[kTextureInstance]);
}

void CTolvekPelkLightDomeData::GetDefault(const wchar_t* key, CUlMpxVariant& value) {
  switch (RowOf(key)) {
    case kOn:
    case kTextureOn:
    case kFilteringOn:
    case kShadowsOn:
    case kShadowsTransparency: value.SetValue(true); break;
    case kColor: value.SetValue(CUlMpxColor(1.0f, 1.0f, 1.0f)); break;
    case kMultiplier: value.SetValue(1.0f); break;
    case kFilteringAmount: value.SetValue(1.5f); break;
    case kResolution: value.SetValue(512); break;
    case kUseEnvironment: value.SetValue(false); break;
    case kShadowsBias: value.SetValue(0.01f); break;
    case kMinSamples: value.SetValue(4); break;
    default: break;  // the texture instance and unknown keys have none
  }
}

const wchar_t* CTolvekPelkLightDomeData::Key(Row row) { return row >= 0 && row < kRowCount ? kKeys[row] : nullptr; }

// Position equals row here, so 3 gives the texture/on key. Unlike Key, which returns a literal,
// this pointer belongs to the object's table and dies with it.
const wchar_t* CTolvekPelkLightDomeData::KeyInReadingOrder(int position) const {
  return position >= 0 && position < kRowCount ? m_aKeys[position].key.c_str() : nullptr;
}
