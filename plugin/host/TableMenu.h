// Menus of host tables for the dialogs: every table with a name, in table
// order, and emptying a menu again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "toolbox/Menus.h"

namespace kivo {

struct PluginContext;

// Appends the name of every table 1..CountTables whose name is not empty.
// Answers the table number of each item appended, in menu order (a table
// without a name has no item, so item and table numbers may differ). When
// memory runs out for an item, nullopt after message 1006: the menu lacks it.
std::optional<std::vector<std::int16_t>> FillTableMenu(PluginContext& context, tb::MenuHandle menu);

// Removes every item, the last first.
void ClearMenu(tb::MenuHandle menu);

}  // namespace kivo
