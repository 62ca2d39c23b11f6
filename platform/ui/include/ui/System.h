#pragma once
// Small system services: system colours, stock objects, debug output and
// sleeping.

#include <ui/Handles.h>

typedef void* HGDIOBJ;

constexpr DWORD INFINITE = 0xFFFFFFFF;

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNFACE = COLOR_3DFACE;
// RGB(240, 240, 240) for COLOR_3DFACE, white for COLOR_WINDOW, black for
// COLOR_WINDOWTEXT and every other index.
COLORREF GetSysColor(int index);

constexpr int DEFAULT_GUI_FONT = 17;
// DEFAULT_GUI_FONT is one font record (Text.h), the same every time; other
// numbers give null.
HGDIOBJ GetStockObject(int object);

// Appends the text to the debug-output recorder (TestControl.h); also
// written to stderr when ORVEX_DEBUG_OUTPUT is set to anything but "0".
void OutputDebugStringW(const wchar_t* text);
void OutputDebugString(const char* text);

void Sleep(DWORD milliseconds);
