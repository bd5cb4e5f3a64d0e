// Lists in dialogs' user items: a one-column, single-selection list filling
// the item (its scroll bar inside the item's right edge), and the first
// selected cell.
#pragma once

#include <cstdint>
#include <optional>

#include "toolbox/Dialogs.h"
#include "toolbox/Lists.h"

namespace kivo {

inline constexpr std::int16_t kScrollBarWidth = 16;
inline constexpr std::int16_t kStandardCellDrawing = 0;

// A list without rows in user item `item`, drawn by list procedure
// `cellDrawing` (the standard one, or the two-column drawing of
// ListCellDrawing.h); `drawItem` becomes the item's procedure (it draws
// the list, usually with LUpdate). nullptr when the list cannot be made.
tb::ListHandle CreateItemList(tb::DialogPtr dialog, std::int16_t item, tb::UserItemProc drawItem,
                              std::int16_t cellDrawing = kStandardCellDrawing);

// The first selected cell, searching from the top-left cell; nullopt when none.
std::optional<tb::Cell> FirstSelectedCell(tb::ListHandle list);

}  // namespace kivo
