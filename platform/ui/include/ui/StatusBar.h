#pragma once
// The status-bar control "msctls_statusbar32", registered by
// InitCommonControls: a row of parts, each with a right edge and a text.

#include <ui/Handles.h>
#include <ui/Messages.h>

constexpr const char* STATUSCLASSNAME = "msctls_statusbar32";
constexpr DWORD SBARS_SIZEGRIP = 0x0100;

// wParam: the part (low byte) with drawing flags; lParam: the text.
constexpr UINT SB_SETTEXT = WM_USER + 1;
// wParam: the part; lParam: a buffer large enough for the text (see
// SB_GETTEXTLENGTH). Answers the text's length.
constexpr UINT SB_GETTEXT = WM_USER + 2;
constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;
// wParam: the number of parts (at most 256); lParam: their right edges.
constexpr UINT SB_SETPARTS = WM_USER + 4;
// wParam: room in lParam; lParam: receives the right edges. Answers the
// number of parts.
constexpr UINT SB_GETPARTS = WM_USER + 6;
constexpr UINT SBT_NOBORDERS = 0x0100;

// The bar's height in pixels.
constexpr int kStatusBarHeight = 20;

// Registers the common controls (idempotent).
void InitCommonControls();
