#pragma once
// The render library's module handle, which its window classes and windows
// are registered and created with.

#include <ui/Window.h>

namespace Orvex::Render {

// Null only when the library could not find itself.
HMODULE GetRenderModuleHandle();

// The object a window of this library belongs to: WM_CREATE stores it from
// the creation parameters in the window's user data (and answers null); every
// later message reads it back.
inline void* WindowObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return nullptr;
  }
  return reinterpret_cast<void*>(GetWindowLongPtr(window, GWLP_USERDATA));
}

}  // namespace Orvex::Render
