#pragma once
// Menus: items with ids and texts, separators, sub-menus, check and radio
// marks, enabled state. A window shows its menu bar through SetMenu.

#include <string>

#include <ui/Handles.h>

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
// Answered by the query functions for a missing item.
constexpr UINT kMenuItemNotFound = 0xFFFFFFFFu;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, `idOrSubMenu` is the sub-menu (then owned by this menu).
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, const char* text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
// The id at a position; -1 (as UINT) for sub-menus, separators or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// MF_CHECKED / MF_GRAYED / MF_SEPARATOR / MF_POPUP bits, kMenuItemNotFound
// when the item does not exist. With MF_BYCOMMAND sub-menus are searched.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
std::string GetMenuString(HMENU menu, UINT item, UINT flags);
// Answers the previous check state, kMenuItemNotFound when missing.
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` and unchecks the other items between first and last.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL IsMenuItemRadio(HMENU menu, UINT item, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);

BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// Counts the calls (see TestControl.h); nothing is drawn.
BOOL DrawMenuBar(HWND hwnd);
