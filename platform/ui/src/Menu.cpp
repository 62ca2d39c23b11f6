// Menus with items, separators, sub-menus and check marks.
#include <map>
#include <vector>

#include <ui/Errors.h>
#include <ui/Menu.h>

#include "Internal.h"

namespace {

using namespace ui::detail;

// Stores menus as item lists in one table keyed by handle value; a sub-menu is a table entry of
// its own, which its parent item names by handle. FindItem() locates items by position within one
// menu or by command id through the whole tree. Its pointers lead into the table, so the public
// functions hold StateLock() for as long as they use them. Missing menus or items are reported
// through the return value.
struct MenuItem {
  UINT flags;  // MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP
  // Stays 0 for separators and sub-menus, which have no command.
  UINT_PTR id;
  HMENU subMenu;
  std::string text;
  // Set by CheckMenuRadioItem() and cleared by CheckMenuItem(). It is kept apart from the flags,
  // so GetMenuState() does not show it.
  bool radio;
};

struct Menu {
  std::vector<MenuItem> items;
};

std::map<uintptr_t, Menu>& Menus() {
  static auto& menus = *new std::map<uintptr_t, Menu>();
  return menus;
}

// The caller holds StateLock(). The pointer survives the creation of other menus, since map
// entries do not move, but not the destruction of this one.
Menu* FindMenu(HMENU menu) {
  auto found = Menus().find(HandleValue(menu));
  return found == Menus().end() ? nullptr : &found->second;
}

// The item by position, or by command id searched depth-first.
MenuItem* FindItem(HMENU handle, UINT item, UINT flags, Menu** owner = nullptr) {
  Menu* menu = FindMenu(handle);
  if (menu == nullptr) return nullptr;
  // A position counts only within the given menu; sub-menus are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    return &menu->items[item];
  }
  for (MenuItem& entry : menu->items) {
    // Sub-menu items and separators never match a command id. If an id occurs twice, the first in
    // depth-first order wins, and `owner` receives the menu that directly holds it.
    if (!(entry.flags & (MF_POPUP | MF_SEPARATOR)) && entry.id == item) {
      if (owner) *owner = menu;
      return &entry;
    }
    if (entry.flags & MF_POPUP)
      if (MenuItem* found = FindItem(entry.subMenu, item, flags, owner)) return found;
  }
  return nullptr;
}

HMENU NewMenu() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  HMENU handle = MakeHandle<HMENU>(NextHandleValue());
  Menus()[HandleValue(handle)] = Menu();
  return handle;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrSubMenu, const char* text) {
  // The mask keeps lasting item properties and drops bits such as MF_BYPOSITION, which only
  // describe the call.
  MenuItem item{flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP), 0, nullptr,
                text ? text : "", false};
  if (flags & MF_POPUP)
    item.subMenu = reinterpret_cast<HMENU>(idOrSubMenu);
  else if (!(flags & MF_SEPARATOR))
    item.id = idOrSubMenu;
  return item;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU handle) {
  std::vector<HMENU> subMenus;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    Menu* menu = FindMenu(handle);
    if (menu == nullptr) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    // The handles are collected first because erasing the menu destroys its items. As the entry is
    // gone before the recursion starts, a menu that contains itself is simply not found the second
    // time, and the recursion ends.
    for (const MenuItem& item : menu->items)
      if (item.flags & MF_POPUP) subMenus.push_back(item.subMenu);
    Menus().erase(HandleValue(handle));
  }
  for (HMENU sub : subMenus) DestroyMenu(sub);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return FindMenu(menu) != nullptr;
}

BOOL InsertMenu(HMENU handle, UINT position, UINT flags, UINT_PTR idOrSubMenu, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Menu* menu = FindMenu(handle);
  // A sub-menu must already exist when it is inserted; otherwise the menu stays unchanged.
  if (menu == nullptr || ((flags & MF_POPUP) && FindMenu(reinterpret_cast<HMENU>(idOrSubMenu)) == nullptr)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  size_t index = menu->items.size();
  if (flags & MF_BYPOSITION) {
    // A position past the end appends: with 3 items, position 7 becomes index 3.
    if (position < index) index = position;
  } else if (position != kMenuItemNotFound) {
    Menu* owner = nullptr;
    MenuItem* before = FindItem(handle, position, MF_BYCOMMAND, &owner);
    if (before == nullptr) return FALSE;
    // The item found by command may sit in a sub-menu, and the new one must go into that same
    // list, right before it.
    menu = owner;
    // Worked out as an index before the insertion, which may move the items and leave `before`
    // dangling.
    index = static_cast<size_t>(before - owner->items.data());
  }
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(index),
                     MakeItem(flags, idOrSubMenu, text));
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* text) {
  // kMenuItemNotFound serves as a position past the last item, which InsertMenu() turns into an
  // append.
  return InsertMenu(menu, kMenuItemNotFound, (flags & ~MF_BYPOSITION) | MF_BYPOSITION, idOrSubMenu,
                    text);
}

BOOL RemoveMenu(HMENU handle, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Menu* owner = nullptr;
  MenuItem* item = FindItem(handle, position, flags, &owner);
  if (item == nullptr) return FALSE;
  // Only the item goes. A sub-menu it named stays in the table under its own handle, to be reused
  // or destroyed by the caller.
  owner->items.erase(owner->items.begin() + (item - owner->items.data()));
  return TRUE;
}

int GetMenuItemCount(HMENU handle) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Menu* menu = FindMenu(handle);
  // -1 marks a dead handle, while an empty menu answers 0.
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  MenuItem* item = position < 0 ? nullptr : FindItem(handle, static_cast<UINT>(position), MF_BYPOSITION);
  if (item == nullptr || (item->flags & (MF_POPUP | MF_SEPARATOR))) return kMenuItemNotFound;
  return static_cast<UINT>(item->id);
}

HMENU GetSubMenu(HMENU handle, int position) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  MenuItem* item = position < 0 ? nullptr : FindItem(handle, static_cast<UINT>(position), MF_BYPOSITION);
  return (item && (item->flags & MF_POPUP)) ? item->subMenu : nullptr;
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  MenuItem* entry = FindItem(handle, item, flags);
  return entry ? entry->flags : kMenuItemNotFound;
}

std::string GetMenuString(HMENU handle, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  MenuItem* entry = FindItem(handle, item, flags);
  return entry ? entry->text : std::string();
}

UINT CheckMenuItem(HMENU handle, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  MenuItem* entry = FindItem(handle, item, flags);
  if (entry == nullptr) return kMenuItemNotFound;
  UINT previous = entry->flags & MF_CHECKED;
  // Only the check bit changes; flags without MF_CHECKED remove the mark.
  entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  entry->radio = false;
  return previous;
}

BOOL CheckMenuRadioItem(HMENU handle, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // The chosen item is looked up before anything changes, so a bad choice leaves the old marks in
  // place.
  if (check < first || check > last || FindItem(handle, check, flags) == nullptr) return FALSE;
  for (UINT item = first; item <= last; ++item) {
    MenuItem* entry = FindItem(handle, item, flags);
    // Gaps in the range are allowed: with items 10, 11 and 13 and a choice of 13, number 12 is
    // passed over and 10 and 11 lose their marks.
    if (entry == nullptr) continue;
    entry->radio = true;
    if (item == check)
      entry->flags |= MF_CHECKED;
    else
      entry->flags &= ~MF_CHECKED;
  }
  return TRUE;
}

BOOL IsMenuItemRadio(HMENU handle, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  MenuItem* entry = FindItem(handle, item, flags);
  return entry && entry->radio;
}

UINT EnableMenuItem(HMENU handle, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  MenuItem* entry = FindItem(handle, item, flags);
  if (entry == nullptr) return kMenuItemNotFound;
  UINT previous = entry->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are cleared and then taken from the call, so flags with neither of them enable the
  // item. The check mark is untouched.
  entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}
