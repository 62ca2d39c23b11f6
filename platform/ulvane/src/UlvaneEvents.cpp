/*
 * Keeps process-wide lists of watchers, extended watchers, event sinks and render plug-ins, and
 * sends notices to the objects on them. Watchers and sinks put themselves on a list through
 * Register or Enable, and their destructors take them off; a flag in the object records whether it
 * is listed. The sending functions walk a copy of a list and look each pointer up in the live list
 * before using it. The lists hold plain pointers and own nothing, so a render plug-in, which has
 * no such destructor here, must be unregistered before it is deleted.
 */
#include <ulvane/UlvaneEvents.h>

#include <algorithm>
#include <vector>

#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneApp.h>

namespace {
std::vector<CUlvaneEventWatcher*>& Watchers() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<CUlvaneEventWatcher*>();
  return *list;
}
std::vector<CUlMpxEventSink*>& Sinks() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<CUlMpxEventSink*>();
  return *list;
}
std::vector<CUlvaneEventWatcherEx*>& WatchersEx() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<CUlvaneEventWatcherEx*>();
  return *list;
}
std::vector<CUlMpxRenderPlugIn*>& RenderPlugIns() {
  static auto* list = new std::vector<CUlMpxRenderPlugIn*>();
  return *list;
}
}  // namespace

CUlvaneEventWatcherEx::~CUlvaneEventWatcherEx() { UnRegister(); }

void CUlvaneEventWatcherEx::Register() {
  // The flag keeps a watcher on the list at most once, so a second Register does not make it hear
  // a notice twice.
  if (m_registered) return;
  WatchersEx().push_back(this);
  m_registered = true;
}

void CUlvaneEventWatcherEx::UnRegister() {
  if (!m_registered) return;
  auto& list = WatchersEx();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  m_registered = false;
}

void UlvaneNotifyWatchersEx(CUlvaneEventWatcherEx::Kind kind, const CUlvaneTransformObjectsParams& params) {
  // A copy, so that a watcher may unregister itself from inside.
  const std::vector<CUlvaneEventWatcherEx*> snapshot = WatchersEx();
  for (CUlvaneEventWatcherEx* w : snapshot) {
    const auto& now = WatchersEx();
    // The lookup compares addresses only and comes before any use of w, which may already be
    // deleted. A watcher added during the notice is not in the copy and first hears the next one.
    if (std::find(now.begin(), now.end(), w) == now.end()) continue;
    if (w->IsEnabled() && w->WatcherKind() == kind) w->Notify(params);
  }
}

CUlvaneEventWatcher::~CUlvaneEventWatcher() { UnRegister(); }

void CUlvaneEventWatcher::Register() {
  if (m_registered) return;
  Watchers().push_back(this);
  m_registered = true;
}

void CUlvaneEventWatcher::UnRegister() {
  if (!m_registered) return;
  auto& list = Watchers();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  m_registered = false;
}

void UlvaneForEachWatcher(void (*call)(CUlvaneEventWatcher&, void*), void* data) {
  // A snapshot, checked again before each call, so that watchers may leave
  // (or be deleted by a notice) while the notice goes round.
  const std::vector<CUlvaneEventWatcher*> snapshot = Watchers();
  for (CUlvaneEventWatcher* w : snapshot) {
    const auto& live = Watchers();
    if (std::find(live.begin(), live.end(), w) == live.end()) continue;
    // A disabled watcher keeps its place on the list and is merely passed over.
    if (w->IsEnabled()) call(*w, data);
  }
}

CUlMpxEventSink::~CUlMpxEventSink() { Enable(false); }

void CUlMpxEventSink::Enable(bool on) {
  auto& list = Sinks();
  // Only a change of state touches the list. Turning a sink off and on again moves it to the end
  // of the calling order.
  if (on && !m_enabled) list.push_back(this);
  if (!on && m_enabled) list.erase(std::remove(list.begin(), list.end(), this), list.end());
  m_enabled = on;
}

void UlMpxForEachSink(void (*call)(CUlMpxEventSinkBase&, void*), void* data) {
  const std::vector<CUlMpxEventSink*> snapshot = Sinks();
  for (CUlMpxEventSink* s : snapshot) {
    const auto& live = Sinks();
    // Being listed is the same as being enabled for a sink, so no separate check is needed.
    if (std::find(live.begin(), live.end(), s) != live.end()) call(*s, data);
  }
}

const KV_UUID uuidFeatureSun = KV_UuidFromString("A1B2C3D4-0001-4E5F-8A9B-0C1D2E3F4051");
const KV_UUID uuidFeatureGroundPlane = KV_UuidFromString("A1B2C3D4-0002-4E5F-8A9B-0C1D2E3F4051");
const KV_UUID uuidFeatureSkyLight = KV_UuidFromString("A1B2C3D4-0003-4E5F-8A9B-0C1D2E3F4051");

bool UlMpxRegisterRenderPlugIn(CUlMpxRenderPlugIn* plugIn) {
  // Null is refused before the id is read. When the id is already taken, the earlier plug-in stays
  // and the new one is not added.
  if (!plugIn || UlMpxFindRenderPlugIn(plugIn->PlugInId())) return false;
  RenderPlugIns().push_back(plugIn);
  return true;
}

void UlMpxUnregisterRenderPlugIn(CUlMpxRenderPlugIn* plugIn) {
  auto& list = RenderPlugIns();
  // Compares pointers without reading the plug-in; one that is not listed, or null, changes
  // nothing.
  list.erase(std::remove(list.begin(), list.end(), plugIn), list.end());
}

CUlMpxRenderPlugIn* UlMpxFindRenderPlugIn(const KV_UUID& plugInId) {
  for (CUlMpxRenderPlugIn* p : RenderPlugIns())
    if (p->PlugInId() == plugInId) return p;
  return nullptr;
}

// Looked up afresh on each call, so a change of the default takes effect at once; null when no
// registered plug-in has that id.
CUlMpxRenderPlugIn* FindCurrentRenderPlugIn() { return UlMpxFindRenderPlugIn(UlvaneApp().GetDefaultRenderApp()); }
