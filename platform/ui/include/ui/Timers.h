#pragma once
// Timers delivered by the pump of the thread that set them. A timer whose
// callback is still running (because the callback pumps) is not fired again
// until it returns.

#include <ui/Handles.h>

typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT_PTR id, DWORD timeMs);

// Without a window the id is chosen here and answered (never 0); `id` is
// ignored. With a window, the window's timer `id` is (re)started and `id` is
// answered; without a callback the window gets WM_TIMER with the id.
// A period of 0 is raised to 1 ms. Answers 0 for a dead window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC callback);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Milliseconds of the toolkit's clock (see TestControl.h for a manual clock).
DWORD GetTickCount();
