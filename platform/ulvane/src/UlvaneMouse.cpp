/*
 * Offers mouse presses and releases to the enabled callbacks in the order they were enabled, until
 * one answers true. Enable keeps the shared list and each callback's flag in step, and the
 * destructor disables the callback.
 */
#include <ulvane/UlvaneMouse.h>

#include <algorithm>
#include <vector>

namespace {
std::vector<CUlvaneMouseCallback*>& Callbacks() {
  // Never destroyed: static callbacks of plug-ins leave it at process exit.
  static auto* list = new std::vector<CUlvaneMouseCallback*>();
  return *list;
}

template <typename F>
bool Offer(F call) {
  const std::vector<CUlvaneMouseCallback*> snapshot = Callbacks();
  for (CUlvaneMouseCallback* c : snapshot) {
    const auto& live = Callbacks();
    // The live list is searched before the call, so a callback disabled or deleted by an earlier
    // one is skipped. True means the event was taken, and later callbacks do not hear of it.
    if (std::find(live.begin(), live.end(), c) != live.end() && call(*c)) return true;
  }
  return false;
}
}  // namespace

CUlvaneMouseCallback::~CUlvaneMouseCallback() { Enable(false); }

void CUlvaneMouseCallback::Enable(bool on) {
  auto& list = Callbacks();
  if (on && !m_enabled) list.push_back(this);
  if (!on && m_enabled) list.erase(std::remove(list.begin(), list.end(), this), list.end());
  m_enabled = on;
}

bool UlvaneSendMouseDown(CUlvaneView& view, int button, unsigned int flags, const POINT& point) {
  return Offer([&](CUlvaneMouseCallback& c) { return c.OnMouseDown(view, button, flags, point); });
}

bool UlvaneSendMouseUp(CUlvaneView& view, int button, unsigned int flags, const POINT& point) {
  return Offer([&](CUlvaneMouseCallback& c) { return c.OnMouseUp(view, button, flags, point); });
}
