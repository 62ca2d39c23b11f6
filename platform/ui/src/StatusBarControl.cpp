// The status-bar control: parts with right edges and texts, kept per window.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <ui/StatusBar.h>
#include <ui/Window.h>

namespace {

// The two vectors keep one entry per part and are resized together by SB_SETPARTS. A new bar has a
// single empty part whose edge of -1 means it runs to the right border.
struct Parts {
  std::vector<int> edges{-1};
  std::vector<std::string> texts{""};
};

std::mutex& PartsLock() {
  static std::mutex lock;
  return lock;
}

std::map<HWND, Parts>& AllParts() {
  static std::map<HWND, Parts> parts;
  return parts;
}

LRESULT StatusBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(PartsLock());
  // The first message for a window creates its entry with the default single part; WM_NCDESTROY
  // erases it again.
  Parts& parts = AllParts()[hwnd];
  const size_t part = wParam & 0xff;
  switch (message) {
    case SB_SETPARTS: {
      const auto* edges = reinterpret_cast<const int*>(lParam);
      if (edges == nullptr || wParam == 0 || wParam > 256) return FALSE;
      parts.edges.assign(edges, edges + wParam);
      parts.texts.resize(wParam);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* edges = reinterpret_cast<int*>(lParam);
      // Copies no more edges than were asked for or exist, yet returns the full count, so a null
      // lParam simply queries the number of parts.
      if (edges != nullptr) std::copy_n(parts.edges.begin(), std::min<size_t>(wParam, parts.edges.size()), edges);
      return static_cast<LRESULT>(parts.edges.size());
    }
    case SB_SETTEXT:
      if (part >= parts.texts.size()) return FALSE;
      parts.texts[part] = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case SB_GETTEXTLENGTH:
      return part < parts.texts.size() ? static_cast<LRESULT>(parts.texts[part].size()) : 0;
    case SB_GETTEXT:
      if (part >= parts.texts.size()) return 0;
      // The terminator is copied but not counted: "Ready" writes six bytes and returns 5, so the
      // buffer needs one byte more than SB_GETTEXTLENGTH reports.
      if (lParam != 0) std::memcpy(reinterpret_cast<char*>(lParam), parts.texts[part].c_str(), parts.texts[part].size() + 1);
      return static_cast<LRESULT>(parts.texts[part].size());
    case WM_NCDESTROY:
      AllParts().erase(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void InitCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = StatusBarProc;
    windowClass.lpszClassName = STATUSCLASSNAME;
    RegisterClass(&windowClass);
  });
}
