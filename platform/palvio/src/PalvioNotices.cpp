/*
 * Turns user-string changes into calls of registered handlers. A change reaches the watcher, which
 * hands it to UserStringChanged; there the key decides between one document notice and a notice
 * per affected viewport, and CallAll runs the matching handler list. The exports at the end fill
 * and empty those lists, which StopNotices leaves as they are. The counters go up per notice, even
 * with no handler registered.
 */
#include "PalvioNotices.h"

#include <algorithm>
#include <string>
#include <vector>

#include <palvio/Palvio.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvaneView.h>

#include "PalvioValueText.h"

namespace palvio {
namespace {
std::vector<PalvioDocumentChangeHandler> g_documentHandlers;
std::vector<PalvioViewChangeHandler> g_viewHandlers;
int g_documentNotices = 0;
int g_viewNotices = 0;

template <typename H>
void Add(std::vector<H>& list, H handler) {
  // Null and already listed handlers are dropped, so registering twice still gives one call per
  // notice.
  if (handler && std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
}

template <typename H>
void Remove(std::vector<H>& list, H handler) {
  list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

// Calls every handler over a copy of the list; a handler removed by an
// earlier one in the same notice is skipped.
template <typename H, typename... Args>
void CallAll(const std::vector<H>& list, Args... args) {
  // A handler may register or unregister from inside its call, which could invalidate iterators
  // into the list itself; one added meanwhile waits for the next notice.
  const std::vector<H> copy = list;
  for (H handler : copy)
    if (std::find(list.begin(), list.end(), handler) != list.end()) handler(args...);
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  const std::wstring p(prefix);
  return text.size() >= p.size() && KeysEqual(text.substr(0, p.size()), p);
}

void NotifyView(const KV_Viewport& viewport) {
  ++g_viewNotices;
  CallAll(g_viewHandlers, &viewport);
}

class CPalvioWatcher : public CUlvaneEventWatcher {
 public:
  void OnUserStringChanged(CUlvaneDoc& doc, CUlvaneObject* object, const wchar_t* key) override {
    UserStringChanged(doc, object, key);
  }
};

CPalvioWatcher& Watcher() {
  static CPalvioWatcher* watcher = new CPalvioWatcher;  // lives as long as the module
  return *watcher;
}
}  // namespace

void StartNotices() {
  Watcher().Register();
  Watcher().Enable(true);
}

void StopNotices() {
  Watcher().Enable(false);
  Watcher().UnRegister();
}

void UserStringChanged(CUlvaneDoc& doc, const CUlvaneObject* object, const wchar_t* key) {
  if (!key) return;
  const std::wstring name(key);
  if (!StartsWith(name, PALVIO_KEY_PREFIX)) return;
  // An object's key counts as a document change even when it starts with the view prefix.
  if (object || !StartsWith(name, PALVIO_VIEW_KEY_PREFIX)) {
    ++g_documentNotices;
    CallAll(g_documentHandlers);
    return;
  }
  // "palvio/view/<viewport uuid>/key" names one view, "palvio/view/key" all.
  const std::wstring rest = name.substr(std::wstring(PALVIO_VIEW_KEY_PREFIX).size());
  const size_t slash = rest.find(L'/');
  KV_UUID viewportId;
  // Needs a uuid before the slash and at least one character after it; otherwise, as with
  // "palvio/view/a/b", every view of the document is notified.
  const bool oneView = slash != std::wstring::npos && rest.size() - slash > 1 &&
                       ParseUuidText(rest.substr(0, slash), viewportId);
  for (CUlvaneView* view : UlvaneApp().ViewsOf(&doc))
    if (!oneView || view->MainViewport().ViewportId() == viewportId) NotifyView(view->MainViewport().VP());
}

// A kind other than 0 or 1 gives 0.
int NoticeCount(int kind) { return kind == 0 ? g_documentNotices : kind == 1 ? g_viewNotices : 0; }

void ResetNoticeCounts() { g_documentNotices = g_viewNotices = 0; }
}  // namespace palvio

extern "C" {
void UlPvRegisterDocumentChangeHandler(PalvioDocumentChangeHandler handler) {
  palvio::Add(palvio::g_documentHandlers, handler);
}
void UlPvUnregisterDocumentChangeHandler(PalvioDocumentChangeHandler handler) {
  palvio::Remove(palvio::g_documentHandlers, handler);
}
void UlPvRegisterViewChangeHandler2(PalvioViewChangeHandler handler) {
  palvio::Add(palvio::g_viewHandlers, handler);
}
void UlPvUnregisterViewChangeHandler2(PalvioViewChangeHandler handler) {
  palvio::Remove(palvio::g_viewHandlers, handler);
}
}
