#pragma once
// Mouse callbacks: plug-ins derive from CUlvaneMouseCallback and enable it;
// the host offers each mouse event to the enabled callbacks in the order
// they were enabled until one answers true (handled).

#include <ui/Handles.h>

class CUlvaneView;

class CUlvaneMouseCallback {
 public:
  enum Button { left_button = 1, right_button = 2, middle_button = 3 };
  CUlvaneMouseCallback() = default;
  virtual ~CUlvaneMouseCallback();
  CUlvaneMouseCallback(const CUlvaneMouseCallback&) = delete;
  CUlvaneMouseCallback& operator=(const CUlvaneMouseCallback&) = delete;
  void Enable(bool on);
  bool IsEnabled() const { return m_enabled; }
  virtual bool OnMouseDown(CUlvaneView& view, int button, unsigned int flags, const POINT& point) {
    (void)view, (void)button, (void)flags, (void)point;
    return false;
  }
  virtual bool OnMouseUp(CUlvaneView& view, int button, unsigned int flags, const POINT& point) {
    (void)view, (void)button, (void)flags, (void)point;
    return false;
  }

 private:
  bool m_enabled = false;
};

// Host side (and tests): deliver a click to the callbacks. Answers whether
// one handled it.
bool UlvaneSendMouseDown(CUlvaneView& view, int button, unsigned int flags, const POINT& point);
bool UlvaneSendMouseUp(CUlvaneView& view, int button, unsigned int flags, const POINT& point);
