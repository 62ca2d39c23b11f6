// The four getters the render plug-in looks up by name. Every getter sets
// the value to null first; without an active document, with a deleted
// object or a null key it stays null.

#include <palvio/Palvio.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>

#include "PalvioGetterLog.h"
#include "PalvioSettings.h"

namespace {
bool ReadObjectSetting(const CUlvaneObject& object, const wchar_t* key, CUlMpxVariant& value) {
  value.SetNull();
  if (!key || object.IsDeleted()) return false;
  return palvio::ReadSetting(object.Attributes().m_user_strings, std::wstring(PALVIO_KEY_PREFIX) + key, value);
}
}  // namespace

extern "C" {
bool UlPvGetDocumentParameter(const wchar_t* key, CUlMpxVariant& value) {
  palvio::NoteGetterCall(palvio::Getter::kDocument, key);
  value.SetNull();
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  if (!key || !doc) return false;
  return palvio::ReadSetting(doc->DocumentUserStrings(), std::wstring(PALVIO_KEY_PREFIX) + key, value);
}

bool UlPvGetObjectParameter(const CUlvaneObject& object, const wchar_t* key,
                                                                    CUlMpxVariant& value) {
  palvio::NoteGetterCall(palvio::Getter::kObject, key);
  return ReadObjectSetting(object, key, value);
}

bool UlPvGetLightParameter(const CUlvaneLight& light, const wchar_t* key,
                                                                   CUlMpxVariant& value) {
  palvio::NoteGetterCall(palvio::Getter::kLight, key);
  return ReadObjectSetting(light, key, value);
}

// The view's own setting first, then the one for every view.
bool UlPvGetViewParameter(const KV_Viewport& viewport, const wchar_t* key,
                                                                  CUlMpxVariant& value) {
  palvio::NoteGetterCall(palvio::Getter::kView, key);
  value.SetNull();
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  if (!key || !doc) return false;
  const auto& strings = doc->DocumentUserStrings();
  const std::string narrowId = KV_UuidToString(viewport.m_viewport_id);
  const std::wstring id(narrowId.begin(), narrowId.end());
  const std::wstring own = std::wstring(PALVIO_VIEW_KEY_PREFIX) + id + L"/" + key;
  if (palvio::FindUserString(strings, own)) return palvio::ReadSetting(strings, own, value);
  return palvio::ReadSetting(strings, std::wstring(PALVIO_VIEW_KEY_PREFIX) + key, value);
}
}
