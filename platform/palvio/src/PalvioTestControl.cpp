// Test control exports (see palvio/PalvioTestControl.h).

#include <palvio/PalvioTestControl.h>
#include <ulvane/UlvaneDoc.h>

#include "PalvioNotices.h"
#include "PalvioSettings.h"

namespace {
// A nil uuid gives the key shared by every view, any other uuid the one-view form with the uuid
// and a slash before the key; UlPvGetViewParameter builds the same two forms.
std::wstring ViewKey(const KV_UUID& viewportId, const wchar_t* key) {
  if (KV_UuidIsNil(viewportId)) return std::wstring(PALVIO_VIEW_KEY_PREFIX) + key;
  const std::string id = KV_UuidToString(viewportId);
  return std::wstring(PALVIO_VIEW_KEY_PREFIX) + std::wstring(id.begin(), id.end()) + L"/" + key;
}

// Gives the raw text, so a test also sees text that ReadSetting would refuse. An absent key
// empties text; the return value tells that apart from a stored empty text.
bool Stored(const palvio::UserStrings& strings, const std::wstring& key, std::wstring& text) {
  const std::wstring* found = palvio::FindUserString(strings, key);
  text = found ? *found : L"";
  return found != nullptr;
}
}  // namespace

extern "C" {
bool PalvioTestSetDocumentValue(CUlvaneDoc& doc, const wchar_t* key, const wchar_t* text) {
  // The null check comes first because appending a null key to the prefix would be undefined; a
  // null text is passed on as empty.
  return key && doc.SetDocumentUserString((std::wstring(PALVIO_KEY_PREFIX) + key).c_str(), text ? text : L"");
}
bool PalvioTestSetObjectValue(CUlvaneObject& object, const wchar_t* key, const wchar_t* text) {
  CUlvaneDoc* doc = object.Document();
  // An object that belongs to no document gives false, as the change goes through the document.
  return key && doc && doc->SetObjectUserString(&object, (std::wstring(PALVIO_KEY_PREFIX) + key).c_str(), text ? text : L"");
}
bool PalvioTestSetViewValue(CUlvaneDoc& doc, const KV_UUID& viewportId, const wchar_t* key,
                                                                    const wchar_t* text) {
  return key && doc.SetDocumentUserString(ViewKey(viewportId, key).c_str(), text ? text : L"");
}
bool PalvioTestGetDocumentValue(const CUlvaneDoc& doc, const wchar_t* key, std::wstring& text) {
  // With a null key, text keeps what it held before.
  return key && Stored(doc.DocumentUserStrings(), std::wstring(PALVIO_KEY_PREFIX) + key, text);
}
bool PalvioTestGetObjectValue(const CUlvaneObject& object, const wchar_t* key, std::wstring& text) {
  return key && Stored(object.Attributes().m_user_strings, std::wstring(PALVIO_KEY_PREFIX) + key, text);
}
bool PalvioTestGetViewValue(const CUlvaneDoc& doc, const KV_UUID& viewportId, const wchar_t* key,
                                                                    std::wstring& text) {
  return key && Stored(doc.DocumentUserStrings(), ViewKey(viewportId, key), text);
}
int PalvioTestNoticeCount(int kind) { return palvio::NoticeCount(kind); }
// Leaves registered handlers and stored values alone.
void PalvioTestReset() {
  palvio::ResetNoticeCounts();
  palvio::ForgetWarnings();
}
}
