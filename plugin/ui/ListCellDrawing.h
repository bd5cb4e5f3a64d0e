// The two-column cell drawing of the link dialog's lists: each cell holds
// two length-prefixed texts (a server column and the host field bound to
// it); the first is drawn at the cell's left, the second from
// `secondColumnX` on, each cut at a tab and fitted with an ellipsis.
#pragma once

#include <cstdint>
#include <optional>

#include "toolbox/Lists.h"

namespace kivo {

// The list procedure number lists drawn this way are created with.
inline constexpr std::int16_t kTwoColumnCellDrawing = 13256;

// One per list, kept in the list's user handle from the list's preparation
// to its closing. The link dialog sets secondColumnX for each list.
struct CellDrawSettings {
    std::int16_t secondColumnX = 150;  // offset of the second column, and each column's width
    std::int16_t firstSize = 11;
    std::int16_t secondSize = 11;
    std::int16_t firstFont = 3;        // 1 with a two-byte script
    std::int16_t secondFont = 3;
    std::int16_t reserved = 0;
    std::uint8_t firstFace = 0;        // plain
    std::uint8_t secondFace = 1;       // bold
    std::int16_t listKind = 0;         // not set by the plug-in
    tb::Rect cellRect{};               // the cell drawn last
};

// The list procedure: request 0 prepares the list, 1 draws a cell, 2
// highlights one, 3 releases the settings; other requests are ignored.
void DrawListCell(std::int16_t request, bool selected, const tb::Rect& cellRect, tb::Cell cell,
                  std::int16_t dataOffset, std::int16_t dataLength, tb::ListHandle list);

// Registers DrawListCell as list procedure 13256 (again is harmless).
void RegisterListCellDrawing();

// A list's settings; nullopt for a list without them.
std::optional<CellDrawSettings> GetCellDrawSettings(tb::ListHandle list);
void SetCellDrawSettings(tb::ListHandle list, const CellDrawSettings& settings);

}  // namespace kivo
