/*
 * Reads and writes named light properties in the XML tree of the light's user data. Reads go
 * through GetProperty and leave the light alone, while writes go through SetProperty, which first
 * asks GetUserDataForWrite for data that may be changed.
 */
#include "Scene/TolvekUlvaneLightWrapper.h"

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneObject.h>

#include "Utilities/QFT_XMLNode.h"

namespace {
constexpr const wchar_t* kPropertiesPath = L"plugin_data/properties";
constexpr const wchar_t* kShadowSoftness = L"shadow_softness";
}  // namespace

CTolvekUlvaneLightWrapper::CTolvekUlvaneLightWrapper(const KV_Light& light) : CQFTUlLightWrapper(light) {}

CTolvekUlvaneLightWrapper::CTolvekUlvaneLightWrapper(KV_Light& light) : CQFTUlLightWrapper(light) {}

CTolvekUlvaneLightWrapper::CTolvekUlvaneLightWrapper(const CUlvaneLight& light)
    : CQFTUlLightWrapper(light.Light()) {}

CTolvekUlvaneLightWrapper::CTolvekUlvaneLightWrapper(const CUlvaneLight& light, CUlvaneDoc& document)
    : CQFTUlLightWrapper(light.Light(), document) {}

int CTolvekUlvaneLightWrapper::GetShadowSoftness() const {
  // A stored 0 and a missing property give the same result; callers that must tell them apart need
  // GetProperty.
  CQFTVariant value = GetProperty(kShadowSoftness);
  return value.IsNull() ? 0 : value.AsInteger();
}

void CTolvekUlvaneLightWrapper::SetShadowSoftness(int softness) { SetProperty(kShadowSoftness, CQFTVariant(softness)); }

CQFTVariant CTolvekUlvaneLightWrapper::GetProperty(const wchar_t* name) const {
  const CTolvekEntityUserData* data = GetUserData(true);
  CQFT_XMLNode* properties = data ? data->Root()->GetNodeAtPath(kPropertiesPath) : nullptr;
  CQFT_XMLProperty* property = properties ? properties->GetNamedProperty(name) : nullptr;
  CQFTVariant value;
  // A missing property gives an explicit null, which GetShadowSoftness tests before it converts
  // the value.
  if (property)
    value = property->Value();
  else
    value.SetNull();
  return value;
}

void CTolvekUlvaneLightWrapper::SetProperty(const wchar_t* name, const CQFTVariant& value) {
  CTolvekEntityUserData* data = GetUserDataForWrite();
  CQFT_XMLNode* properties = data ? data->Root()->GetNodeAtPath(kPropertiesPath) : nullptr;
  // Only the property is created on demand; if the properties node is missing, the value is
  // dropped.
  if (!properties) return;
  CQFT_XMLProperty* property = properties->GetNamedProperty(name);
  if (!property) property = properties->AttachProperty(new CQFT_XMLProperty(CQFTString(name), value));
  if (property) property->SetValue(value);
}

CTolvekEntityUserData* CTolvekUlvaneLightWrapper::GetUserDataForWrite() {
  // Null makes SetProperty return without storing anything.
  if (!Document()) return nullptr;
  // The host copies the light (into the table, for undo) with its user data
  // only when the data's class is known to it.
  CTolvekEntityUserData::ClassId();
  return CQFTUlLightWrapper::GetUserDataForWrite();
}

const CTolvekEntityUserData& CTolvekUlvaneLightWrapper::GetSharedDefault() const {
  return CTolvekEntityUserData::DefaultInstance();
}
