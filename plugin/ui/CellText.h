// The texts of a two-column list cell: the cell's data (two length-prefixed
// texts back to back), the visible part of each (up to a tab), and fitting
// a text to a column's width with the one-character ellipsis.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kivo {

// The ellipsis of the host's character set (Mac OS Roman).
inline constexpr char kEllipsis = static_cast<char>(0xC9);
inline constexpr std::string_view kThreeDots = "...";
inline constexpr int kFitMargin = 2;

struct CellTexts {
    std::string_view first;
    std::string_view second;
};

// The two texts of a cell's data; a text cut short by the data's end is
// taken as far as it goes, a missing one is empty.
CellTexts SplitCellData(std::string_view data);

// The cell data of two texts (each cut to 255 characters).
std::string JoinCellData(std::string_view first, std::string_view second);

// What is drawn of a text: everything before its first tab.
std::string_view VisiblePart(std::string_view text);

// The drawn width of a text in the current font, size and face.
using TextWidth = std::function<int(std::string_view)>;

// The text as drawn in a column `width` pixels wide: unchanged when its
// width plus 2 is less than `width`; otherwise shortened from the end while
// its width plus that of "..." plus 2 exceeds `width` and more than one
// character remains, then followed by the ellipsis character.
std::string FitText(std::string_view text, int width, const TextWidth& measure);

}  // namespace kivo
