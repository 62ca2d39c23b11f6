#pragma once
// Showing a window without activating it and keeping it above the others:
// the further show command and the z-order values and flags of
// SetWindowPos (Window.h).
//
// HWND_TOPMOST as the insert-after window gives the window the extended
// style WS_EX_TOPMOST, HWND_NOTOPMOST takes it away, any other keeps it;
// SWP_SHOWWINDOW and SWP_HIDEWINDOW show and hide the window.

#include <cstdint>

#include <ui/Window.h>

constexpr UINT SW_SHOWNA = 8;  // shown without being activated
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
