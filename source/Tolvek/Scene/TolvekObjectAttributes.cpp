/*
 * Fills a record from a host object: identity and CRCs first, then the visibility flags, which can
 * also be read again or copied alone. The custom-mesh and baking flags keep their values through
 * all of this.
 */
#include "Scene/TolvekObjectAttributes.h"

#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneObject.h>

#include "Base/TolvekPelkLink.h"
#include "Base/TolvekSceneCRC.h"
#include "Base/TolvekUuid.h"

namespace {

// The older renderer's value of the key for the object; `absent` when it
// gives none (not loaded, not the render engine, or no such value).
bool ObjectFlag(const CTolvekPelkLink& link, const CUlvaneObject& object, const wchar_t* key, bool absent) {
  CUlMpxVariant value;
  link.GetObjectParameter(object, key, value);
  // Only a null value takes the default: a stored false is returned even when absent is true.
  return value.IsNull() ? absent : value.AsBool();
}

}  // namespace

void CTolvekObjectAttributes::Read(const CUlvaneObject& object) {
  m_uuid = TolvekUuid(object.Id());
  m_nDecalCRC = TolvekDecalCRC(&object);
  m_nMappingCRC = TolvekMappingCRC(&object);
  ReadVisibility(object);
}

void CTolvekObjectAttributes::ReadVisibility(const CUlvaneObject& object) { ReadVisibility(object, CTolvekPelkLink::Get()); }

void CTolvekObjectAttributes::ReadVisibility(const CUlvaneObject& object, const CTolvekPelkLink& link) {
  const CUlvaneObjectAttributes& attributes = object.Attributes();
  m_bReceivesShadows = attributes.m_receive_shadows;
  m_bVisiblePrimary = ObjectFlag(link, object, L"vis-primary", true);
  m_bVisibleIndirect = ObjectFlag(link, object, L"vis-indirect", true);
  m_bVisibleReflect = ObjectFlag(link, object, L"vis-reflect", true);
  m_bVisibleRefract = ObjectFlag(link, object, L"vis-refract", true);
  // The attribute is just the default: with m_cast_shadows false, a vis-shadow of true still makes
  // the object cast.
  m_bCastsShadows = ObjectFlag(link, object, L"vis-shadow", attributes.m_cast_shadows);
}

// The uuid, CRCs, custom-mesh and baking flags stay this record's own, so comparing the two
// records afterwards still shows those differences.
void CTolvekObjectAttributes::CopyVisibility(const CTolvekObjectAttributes& other) {
  m_bReceivesShadows = other.m_bReceivesShadows;
  m_bCastsShadows = other.m_bCastsShadows;
  m_bVisiblePrimary = other.m_bVisiblePrimary;
  m_bVisibleIndirect = other.m_bVisibleIndirect;
  m_bVisibleReflect = other.m_bVisibleReflect;
  m_bVisibleRefract = other.m_bVisibleRefract;
}
