#pragma once
// The ordered notification callbacks of a render control. The list has a lock
// of its own, held only while the list itself is read or changed: callbacks
// are called outside it, over a copy, so a callback (or another thread) may
// register or remove callbacks while the render thread notifies. A callback
// removed meanwhile is skipped for the rest of that notification.
//
// Removing a callback does not wait for a call of it that is in progress on
// the render thread; clients delete a callback only when no pass loop runs.

#include <functional>
#include <vector>

#include <Orvex/Mutex.h>
#include <Orvex/Render/IRendererControl.h>

namespace Orvex::Render {

class NotifyCallbackList {
 public:
  // Appends; the same callback may be present more than once. False for null.
  bool Add(IRendererControlNotifyCallback* callback);
  // Removes every entry of the callback; false when there was none.
  bool Remove(IRendererControlNotifyCallback* callback);
  IRendererControlNotifyCallback* Head();
  void Clear();

  // Calls notify for every entry, in order.
  void ForEach(const std::function<void(IRendererControlNotifyCallback&)>& notify);
  // OnPreRenderPass on every entry; true when any answered true.
  bool AnyAsksForRestart();

 private:
  bool Contains(IRendererControlNotifyCallback* callback);

  Mutex m_lock;
  std::vector<IRendererControlNotifyCallback*> m_callbacks;
};

}  // namespace Orvex::Render
