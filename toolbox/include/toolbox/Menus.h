// Toolbox menus: a menu is an in-memory object (its id, title and item
// texts) kept in a relocatable block behind a handle. Dialogs fill pop-up
// menus through these calls; windows draw them from the same data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Memory.h"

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

// Appends one item after the last; the text is taken literally (no
// metacharacters) and cut to 255 characters. False, with the menu
// unchanged, when memory is short or the handle is not a menu.
bool AppendMenuItem(MenuHandle menu, std::string_view text);

// Replaces the text of item `item` (from 1); nothing for an item that does not exist.
void SetMenuItemText(MenuHandle menu, std::int16_t item, std::string_view text);

// The text of item `item` (from 1); empty for an item that does not exist.
std::string GetMenuItemText(MenuHandle menu, std::int16_t item);

// The number of items; 0 for a handle that is not a menu.
std::int16_t CountMenuItems(MenuHandle menu);

// Removes item `item` (from 1); the items after it move up by one.
void DeleteMenuItem(MenuHandle menu, std::int16_t item);

// The menu's id and title; 0 and empty for a handle that is not a menu.
std::int16_t GetMenuID(MenuHandle menu);
std::string GetMenuTitle(MenuHandle menu);

}  // namespace tb
