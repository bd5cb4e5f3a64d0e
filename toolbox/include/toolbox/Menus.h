// Toolbox menus: a menu is an in-memory object (its id, title, item texts,
// enabled states, marks and command keys) kept in a relocatable block behind
// a handle; 'MENU' resources load into such menus, 'MBAR' lists the menus of
// a menu bar. Dialogs fill pop-up menus through these calls; windows show
// the same data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Memory.h"
#include "toolbox/Quickdraw.h"

namespace tb {

using MenuHandle = Handle;

// Item texts and the title keep at most this many characters.
inline constexpr std::size_t kMaxMenuText = 255;

// A new menu without items; kNullHandle when memory is short.
MenuHandle NewMenu(std::int16_t menuId, std::string_view title);

// Releases the menu; a null, stale or non-menu handle is ignored.
void DisposeMenu(MenuHandle menu);

// Whether the handle is a live menu.
bool IsMenu(MenuHandle menu);

// Appends one item after the last, enabled and unmarked; the text is taken
// literally (no metacharacters) and cut to 255 characters. False, with the menu
// unchanged, when memory is short or the handle is not a menu.
bool AppendMenuItem(MenuHandle menu, std::string_view text);

// Replaces the text of item `item` (from 1); nothing for an item that does not exist.
void SetMenuItemText(MenuHandle menu, std::int16_t item, std::string_view text);

// The text of item `item` (from 1); empty for an item that does not exist.
std::string GetMenuItemText(MenuHandle menu, std::int16_t item);

// The number of items; 0 for a handle that is not a menu.
std::int16_t CountMenuItems(MenuHandle menu);

// The last item whose text equals `text` byte for byte; 0 when none.
std::int16_t LastMenuItemNamed(MenuHandle menu, std::string_view text);

// Removes item `item` (from 1); the items after it move up by one.
void DeleteMenuItem(MenuHandle menu, std::int16_t item);

// The menu's id and title; 0 and empty for a handle that is not a menu.
std::int16_t GetMenuID(MenuHandle menu);
std::string GetMenuTitle(MenuHandle menu);

// A menu loaded from 'MENU' `id`: the same handle for every call while it
// lives, so a program that fills a menu fills every pop-up showing it.
// kNullHandle when the resource is missing or memory is short.
MenuHandle GetMenu(std::int16_t id);

// Enabled states (item 0: the whole menu) and marks.
void EnableMenuItem(MenuHandle menu, std::int16_t item);
void DisableMenuItem(MenuHandle menu, std::int16_t item);
bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item);  // false for a missing item or a disabled menu
inline constexpr char checkMark = 18;
inline constexpr char noMark = 0;
void CheckMenuItem(MenuHandle menu, std::int16_t item, bool checked);
void SetItemMark(MenuHandle menu, std::int16_t item, char mark);
char GetItemMark(MenuHandle menu, std::int16_t item);
void SetItemCmd(MenuHandle menu, std::int16_t item, char key);  // 0 = none
char GetItemCmd(MenuHandle menu, std::int16_t item);

// The menu bar. A menu list ('MBAR'): int16 count, then the menu ids.
Handle GetNewMBar(std::int16_t id);             // the menu list, with its menus loaded (GetMenu); null when missing
void SetMenuBar(Handle menuList);               // the current menu bar becomes the list's menus
Handle GetMenuBar();                            // a copy of the current menu list
void ClearMenuBar();
void InsertMenu(MenuHandle menu, std::int16_t beforeId);  // 0: at the end of the bar; -1: a pop-up/sub-menu list
void DeleteMenu(std::int16_t menuId);
MenuHandle GetMenuHandle(std::int16_t menuId);  // a menu in the bar or the pop-up list; null otherwise
void DrawMenuBar();
void HiliteMenu(std::int16_t menuId);           // 0 removes the highlight
void AppendResMenu(MenuHandle menu, std::uint32_t type);  // the platform's accessories: none on this platform

// A person's choice after a mouse down in the menu bar (or a scripted
// choice): menu id in the high word, item in the low word; 0 when nothing
// (or a disabled item) was chosen.
std::int32_t MenuSelect(Point where);
// The item whose command key is `key` (with the command modifier), as MenuSelect.
std::int32_t MenuKey(char key);
// A pop-up menu at a screen point, `popUpItem` shown at it; as MenuSelect.
std::int32_t PopUpMenuSelect(MenuHandle menu, std::int16_t top, std::int16_t left, std::int16_t popUpItem);

inline constexpr std::int16_t MenuIdOf(std::int32_t choice) { return static_cast<std::int16_t>(choice >> 16); }
inline constexpr std::int16_t MenuItemOf(std::int32_t choice) { return static_cast<std::int16_t>(choice & 0xFFFF); }

}  // namespace tb
