// Toolbox lists: scrolling lists of cells in a window (usually inside a
// dialog's user item), with a vertical scroll bar, selection, clicks and a
// cell-drawing procedure chosen by number. What each cell's procedure drew
// is kept per cell, so the headless model knows the text shown and the
// window driver draws it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Controls.h"
#include "toolbox/Memory.h"
#include "toolbox/Windows.h"

namespace tb {

struct ListRecord;  // owned by its window
using ListHandle = ListRecord*;
using Cell = Point;  // v = row, h = column, from 0

// Messages to a cell-drawing procedure.
inline constexpr std::int16_t lInitMsg = 0;
inline constexpr std::int16_t lDrawMsg = 1;
inline constexpr std::int16_t lHiliteMsg = 2;
inline constexpr std::int16_t lCloseMsg = 3;

// A cell-drawing procedure: prepare (lInitMsg, once per list), draw a cell
// (lDrawMsg: clear and draw it, inverted when `selected`), highlight a cell
// (lHiliteMsg: invert it), close (lCloseMsg). The port is the list's window;
// the cell's data are LGetCell's bytes.
using ListDefProc = void (*)(std::int16_t message, bool selected, const Rect& cellRect, Cell cell,
                             std::int16_t dataOffset, std::int16_t dataLength, ListHandle list);
// Registers the procedure lists created with `procID` use (0 is the
// standard procedure: the cell's bytes as text, inverted when selected).
void RegisterListDefinition(std::int16_t procID, ListDefProc proc);

// Selection flags.
inline constexpr std::uint8_t lOnlyOne = 0x80;
inline constexpr std::uint8_t lNoExtend = 0x20;

// A list drawing in `view` (local coordinates of `window`, scroll bars
// outside it), `rows` by `columns` cells of `cellSize` (0, 0: the view's
// width by the port font's line height). nullptr when memory is short or
// `procID` is not registered.
ListHandle LNew(const Rect& view, std::int16_t rows, std::int16_t columns, Point cellSize,
                std::int16_t procID, WindowPtr window, bool drawIt, bool hasGrow, bool scrollHoriz,
                bool scrollVert);
void LDispose(ListHandle list);

std::int16_t LAddRow(std::int16_t count, std::int16_t rowNum, ListHandle list);  // returns the first new row
void LDelRow(std::int16_t count, std::int16_t rowNum, ListHandle list);          // count 0: every row
std::int16_t LAddColumn(std::int16_t count, std::int16_t colNum, ListHandle list);
void LDelColumn(std::int16_t count, std::int16_t colNum, ListHandle list);
std::int16_t LRowCount(ListHandle list);
std::int16_t LColumnCount(ListHandle list);

void LSetCell(const void* data, std::int16_t length, Cell cell, ListHandle list);
void LAddToCell(const void* data, std::int16_t length, Cell cell, ListHandle list);
void LClrCell(Cell cell, ListHandle list);
// Copies up to *length bytes; *length becomes the count copied.
void LGetCell(void* data, std::int16_t* length, Cell cell, ListHandle list);
std::string LGetCellData(Cell cell, ListHandle list);

void LSetSelect(bool selected, Cell cell, ListHandle list);
// With `next` true, the first selected cell at or after *cell (rows first);
// otherwise whether *cell is selected.
bool LGetSelect(bool next, Cell* cell, ListHandle list);
void LSetSelFlags(std::uint8_t flags, ListHandle list);

// A mouse down at `where` (local coordinates) in the list: selects the cell
// under it (or scrolls, in the scroll bar); true on a double click (the
// second click on the same cell within GetDblTime ticks).
bool LClick(Point where, std::uint16_t modifiers, ListHandle list);
Cell LLastClick(ListHandle list);

void LSetDrawingMode(bool drawIt, ListHandle list);
void LDraw(Cell cell, ListHandle list);
void LUpdate(ListHandle list);            // draws every visible cell
void LActivate(bool active, ListHandle list);
void LScroll(std::int16_t columns, std::int16_t rows, ListHandle list);
void LAutoScroll(ListHandle list);        // brings the first selected cell into view
void LSize(std::int16_t width, std::int16_t height, ListHandle list);

// The list's own handle for its drawing procedure's data; the list does not own it.
void SetListUserHandle(ListHandle list, Handle handle);
Handle GetListUserHandle(ListHandle list);
void SetListRefCon(ListHandle list, std::int32_t refCon);
std::int32_t GetListRefCon(ListHandle list);

Rect GetListViewBounds(ListHandle list);
Point GetListCellSize(ListHandle list);
void SetListCellSize(ListHandle list, Point size);  // v = height, h = width
// Rows top..bottom-1 and columns left..right-1 in view.
Rect GetListVisibleCells(ListHandle list);
WindowPtr GetListPort(ListHandle list);
ControlHandle GetListVerticalScrollBar(ListHandle list);
bool LRect(Rect* cellRect, Cell cell, ListHandle list);  // false when the cell is outside the list

}  // namespace tb
