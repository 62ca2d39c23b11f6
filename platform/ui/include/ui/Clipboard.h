#pragma once
// The process clipboard: one owner at a time between OpenClipboard and
// CloseClipboard; data are byte blocks per format.

#include <cstddef>
#include <string>

#include <ui/Handles.h>

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_DIB = 8;  // a bitmap: its info header, then the pixels
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;

// Fails (FALSE) while another window holds it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Copies the bytes; needs the clipboard open and emptied by the caller.
BOOL SetClipboardData(UINT format, const void* data, size_t size);
BOOL IsClipboardFormatAvailable(UINT format);
// The bytes of a format (empty when missing); needs no open clipboard.
std::string GetClipboardBytes(UINT format);
