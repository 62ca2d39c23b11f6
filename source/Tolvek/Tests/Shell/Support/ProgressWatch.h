#pragma once
// Watches the plug-in's progress windows through the toolkit's send
// observer: the bar positions and status texts each window was given, in
// order, and whether it was destroyed. The progress thread sends them, so
// everything is kept under a lock and read through copies.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ui/Controls.h>
#include <ui/Dialog.h>
#include <ui/TestControl.h>
#include <ui/Window.h>

#include "Shell/TolvekThreadedProgress.h"

class ProgressWatch {
 public:
  struct Window {
    HWND dialog = nullptr;
    std::vector<int> positions;     // PBM_SETPOS of the bar
    std::vector<std::string> texts;  // texts of the status line
    bool destroyed = false;
  };

  ProgressWatch() {
    ui::test::SetSendObserver([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { Observe(hwnd, message, wParam, lParam); });
  }
  ~ProgressWatch() { ui::test::SetSendObserver(nullptr); }
  ProgressWatch(const ProgressWatch&) = delete;
  ProgressWatch& operator=(const ProgressWatch&) = delete;

  std::vector<Window> Windows() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_windows;
  }
  // Waits (pumping nothing) until the condition holds over the windows, at
  // most two minutes; answers whether it held.
  bool WaitFor(const std::function<bool(const std::vector<Window>&)>& condition) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
      if (condition(Windows())) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Waits until every progress thread has ended and every window seen was
  // destroyed: a thread whose handle is gone may make its window only then.
  bool WaitUntilAllClosed() const {
    return WaitFor([](const std::vector<Window>& windows) {
      if (CThreadedProgressThread::LiveThreads() != 0) return false;
      for (const Window& w : windows)
        if (!w.destroyed) return false;
      return true;
    });
  }

 private:
  void Observe(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
      const DialogTemplate* dialog = GetDialogTemplate(hwnd);
      if (dialog && dialog->resourceId == kTolvekProgressTemplate) {
        std::lock_guard<std::mutex> guard(m_lock);
        For(hwnd).destroyed = true;
      }
      return;
    }
    if (message != PBM_SETPOS && message != PBM_SETRANGE32 && message != WM_SETTEXT) return;
    const HWND parent = GetParent(hwnd);
    const DialogTemplate* dialog = GetDialogTemplate(parent);
    if (!dialog || dialog->resourceId != kTolvekProgressTemplate) return;
    const int id = GetDlgCtrlID(hwnd);
    std::lock_guard<std::mutex> guard(m_lock);
    Window& w = For(parent);
    if (message == PBM_SETPOS && id == kTolvekProgressBar) w.positions.push_back(static_cast<int>(wParam));
    if (message == WM_SETTEXT && id == kTolvekProgressText) w.texts.push_back(reinterpret_cast<const char*>(lParam));
  }
  Window& For(HWND dialog) {
    for (Window& w : m_windows)
      if (w.dialog == dialog) return w;
    m_windows.push_back(Window{dialog, {}, {}, false});
    return m_windows.back();
  }

  mutable std::mutex m_lock;
  std::vector<Window> m_windows;
};
