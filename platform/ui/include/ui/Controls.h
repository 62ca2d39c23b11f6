#pragma once
// Messages and notifications of the built-in controls: the edit control
// ("EDIT": text, selection, typing through WM_CHAR, EN_* notices to the
// parent), buttons ("BUTTON": check state, BN_CLICKED), the progress bar
// ("msctls_progress32") and the trackbar ("msctls_trackbar32").

#include <ui/Handles.h>
#include <ui/Messages.h>

constexpr const char* PROGRESS_CLASS = "msctls_progress32";
constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";

// Edit control. EM_SETSEL (start, end): end -1 selects to the end, start -1
// removes the selection. EM_GETSEL answers MAKELONG(start, end) and writes
// them through wParam and lParam when those point to DWORDs.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_REPLACESEL = 0x00C2;
// Notices to the parent (WM_COMMAND, code in the high word of wParam).
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// Buttons.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BST_INDETERMINATE = 2;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_OWNERDRAW = 0x000B;

// Progress bar.
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;  // wParam TRUE: low limit, else high
constexpr UINT PBM_GETPOS = WM_USER + 8;

// Trackbar. Positions are kept inside the range.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;  // lParam MAKELONG(min, max)
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
// Scroll codes a trackbar sends its parent (WM_HSCROLL).
constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_ENDTRACK = 8;

constexpr LPARAM MAKELONG(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
