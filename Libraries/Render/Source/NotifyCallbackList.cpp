/*
 * Keeps callbacks in registration order and notifies them from a copy of the list, looking each
 * one up again just before its call. AnyAsksForRestart runs through ForEach and so follows the
 * same rule.
 */
#include "NotifyCallbackList.h"

#include <algorithm>

#include <Orvex/MutexLock.h>

namespace Orvex::Render {

bool NotifyCallbackList::Add(IRendererControlNotifyCallback* callback) {
  if (callback == nullptr) return false;
  MutexLock hold(m_lock);
  m_callbacks.push_back(callback);
  return true;
}

bool NotifyCallbackList::Remove(IRendererControlNotifyCallback* callback) {
  if (callback == nullptr) return false;
  MutexLock hold(m_lock);
  const auto removed = std::remove(m_callbacks.begin(), m_callbacks.end(), callback);
  // Must be worked out before the erase, which invalidates the iterator.
  const bool found = removed != m_callbacks.end();
  m_callbacks.erase(removed, m_callbacks.end());
  return found;
}

IRendererControlNotifyCallback* NotifyCallbackList::Head() {
  MutexLock hold(m_lock);
  return m_callbacks.empty() ? nullptr : m_callbacks.front();
}

void NotifyCallbackList::Clear() {
  MutexLock hold(m_lock);
  m_callbacks.clear();
}

bool NotifyCallbackList::Contains(IRendererControlNotifyCallback* callback) {
  MutexLock hold(m_lock);
  return std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end();
}

void NotifyCallbackList::ForEach(const std::function<void(IRendererControlNotifyCallback&)>& notify) {
  std::vector<IRendererControlNotifyCallback*> snapshot;
  {
    MutexLock hold(m_lock);
    snapshot = m_callbacks;
  }
  // Contains takes and releases the lock for each entry, so notify runs unlocked. A callback added
  // during the loop is not in the copy and waits for the next notification.
  for (IRendererControlNotifyCallback* callback : snapshot)
    if (Contains(callback)) notify(*callback);
}

bool NotifyCallbackList::AnyAsksForRestart() {
  bool restart = false;
  // The call stands left of the || so that an earlier true cannot short-circuit it away.
  ForEach([&](IRendererControlNotifyCallback& callback) { restart = callback.OnPreRenderPass() || restart; });
  return restart;
}

}  // namespace Orvex::Render
