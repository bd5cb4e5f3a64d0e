// Lists in the model: cells and their data, selection, scrolling, clicks,
// and the cell-drawing procedure's calls, each recorded into that cell's
// own display list (replayed moved when the list scrolls).
#include <algorithm>

#include "Model.h"

namespace tb {
namespace {

constexpr std::int16_t kScrollBarWidth = 16;
constexpr std::size_t kMostOpsBeforeRedraw = 64;
constexpr std::int16_t kTextInset = 4;

void StandardListDef(std::int16_t message, bool selected, const Rect& cellRect, Cell cell, std::int16_t,
                     std::int16_t, ListHandle list) {
    if (message == lHiliteMsg) {
        InvertRect(cellRect);
        return;
    }
    if (message != lDrawMsg) return;
    EraseRect(cellRect);
    FontInfo info;
    GetFontInfo(&info);
    MoveTo(static_cast<std::int16_t>(cellRect.left + kTextInset), static_cast<std::int16_t>(cellRect.top + info.ascent));
    DrawString(LGetCellData(cell, list));
    if (selected) InvertRect(cellRect);
}

bool Live(ListHandle list) {
    if (list == nullptr || !M().IsLive(list->window)) return false;
    for (const auto& l : list->window->lists)
        if (l.get() == list) return true;
    return false;
}

std::size_t Index(const ListRecord& list, std::int16_t row, std::int16_t column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(list.columns) + static_cast<std::size_t>(column);
}

bool Valid(const ListRecord& list, Cell cell) {
    return cell.v >= 0 && cell.h >= 0 && cell.v < list.rows && cell.h < list.columns;
}

std::int16_t VisibleRows(const ListRecord& list) {
    return static_cast<std::int16_t>(std::max(1, list.view.height() / std::max<int>(1, list.cellSize.v)));
}

std::int16_t MaxTop(const ListRecord& list) {
    return static_cast<std::int16_t>(std::max(0, list.rows - VisibleRows(list)));
}

// Calls the list's procedure with the list's window as the port, recording into `into`.
void CallProc(ListRecord& list, std::int16_t message, bool selected, const Rect& rect, Cell cell, DisplayList* into) {
    if (list.proc == nullptr) return;
    Model& m = M();
    const GrafPtr savedPort = m.currentPort;
    DisplayList* savedTarget = m.recording;
    const PortState savedState = list.window->port;
    DisplayList scratch;
    m.currentPort = list.window;
    m.recording = into != nullptr ? into : &scratch;
    const auto length = Valid(list, cell) ? static_cast<std::int16_t>(list.cells[Index(list, cell.v, cell.h)].data.size()) : 0;
    list.proc(message, selected, rect, cell, 0, length, &list);
    m.recording = savedTarget;
    m.currentPort = savedPort;
    if (m.IsLive(list.window)) list.window->port = savedState;
}

void Hilite(ListRecord& list, Cell cell) {
    ListCell& stored = list.cells[Index(list, cell.v, cell.h)];
    if (!list.drawIt) return;
    if (stored.drawing.size() >= kMostOpsBeforeRedraw) {
        DrawListCellNow(list, cell.v, cell.h);
        return;
    }
    const Rect rect = CellRect(list, cell.v, cell.h);
    // The new ops are drawn at this rectangle; earlier ones at drawnAt: move them alike.
    DisplayList added;
    CallProc(list, lHiliteMsg, stored.selected, rect, cell, &added);
    ListCell& now = list.cells[Index(list, cell.v, cell.h)];
    const int dv = now.drawnAt.top - rect.top, dh = now.drawnAt.left - rect.left;
    for (DrawOp& op : added) {
        OffsetRect(&op.rect, dh, dv);
        op.pen.h = static_cast<std::int16_t>(op.pen.h + dh);
        op.pen.v = static_cast<std::int16_t>(op.pen.v + dv);
        now.drawing.push_back(std::move(op));
    }
    M().Changed(list.window);
}

void Select(ListRecord& list, Cell cell, bool on) {
    ListCell& stored = list.cells[Index(list, cell.v, cell.h)];
    if (stored.selected == on) return;
    stored.selected = on;
    Hilite(list, cell);
}

void DeselectAllBut(ListRecord& list, Cell keep) {
    for (std::int16_t r = 0; r < list.rows; ++r)
        for (std::int16_t c = 0; c < list.columns; ++c)
            if (!(r == keep.v && c == keep.h)) Select(list, Cell{r, c}, false);
}

}  // namespace

Rect CellRect(const ListRecord& list, std::int16_t row, std::int16_t column) {
    Rect r;
    r.top = static_cast<std::int16_t>(list.view.top + (row - list.topRow) * list.cellSize.v);
    r.left = static_cast<std::int16_t>(list.view.left + (column - list.leftColumn) * list.cellSize.h);
    r.bottom = static_cast<std::int16_t>(r.top + list.cellSize.v);
    r.right = static_cast<std::int16_t>(r.left + list.cellSize.h);
    return r;
}

void DrawListCellNow(ListRecord& list, std::int16_t row, std::int16_t column) {
    if (!list.drawIt || row < 0 || row >= list.rows || column < 0 || column >= list.columns) return;
    const std::size_t i = Index(list, row, column);
    const Rect rect = CellRect(list, row, column);
    DisplayList fresh;
    CallProc(list, lDrawMsg, list.cells[i].selected, rect, Cell{row, column}, &fresh);
    if (!Live(&list)) return;
    list.cells[i].drawing = std::move(fresh);
    list.cells[i].drawnAt = rect;
    M().Changed(list.window);
}

void RedrawAllCells(ListRecord& list) {
    for (std::int16_t r = 0; r < list.rows; ++r)
        for (std::int16_t c = 0; c < list.columns; ++c) DrawListCellNow(list, r, c);
}

void SyncListScrollBar(ListRecord& list) {
    if (list.scrollBar == nullptr) return;
    list.scrollBar->max = MaxTop(list);
    list.scrollBar->value = std::clamp<std::int16_t>(list.topRow, 0, list.scrollBar->max);
    M().Changed(list.window);
}

void RegisterListDefinition(std::int16_t procID, ListDefProc proc) { M().listDefinitions[procID] = proc; }

ListHandle LNew(const Rect& view, std::int16_t rows, std::int16_t columns, Point cellSize, std::int16_t procID,
                WindowPtr window, bool drawIt, bool, bool, bool scrollVert) {
    Model& m = M();
    if (!m.IsLive(window) || rows < 0 || columns < 0) return nullptr;
    ListDefProc proc = StandardListDef;
    if (procID != 0) {
        auto it = m.listDefinitions.find(procID);
        if (it == m.listDefinitions.end()) return nullptr;
        proc = it->second;
    }
    auto list = std::make_unique<ListRecord>();
    list->window = window;
    list->view = view;
    list->procID = procID;
    list->proc = proc;
    list->drawIt = drawIt;
    if (cellSize.v <= 0) {
        const FontInfo info = MeasureFont(window->port.text);
        cellSize.v = static_cast<std::int16_t>(info.ascent + info.descent + info.leading);
    }
    if (cellSize.h <= 0) cellSize.h = static_cast<std::int16_t>(view.width() / std::max<std::int16_t>(1, columns));
    list->cellSize = cellSize;
    ListHandle raw = list.get();
    window->lists.push_back(std::move(list));
    if (scrollVert) {
        const Rect bar{static_cast<std::int16_t>(view.top - 1), view.right, static_cast<std::int16_t>(view.bottom + 1),
                       static_cast<std::int16_t>(view.right + kScrollBarWidth)};
        raw->scrollBar = NewControl(window, bar, "", true, 0, 0, 0, scrollBarProc, 0);
    }
    CallProc(*raw, lInitMsg, false, Rect{}, Cell{}, nullptr);
    raw->initialised = true;
    LAddColumn(columns, 0, raw);
    LAddRow(rows, 0, raw);
    return raw;
}

void LDispose(ListHandle list) {
    if (!Live(list)) return;
    CallProc(*list, lCloseMsg, false, Rect{}, Cell{}, nullptr);
    WindowPtr w = list->window;
    if (list->scrollBar != nullptr) DisposeControl(list->scrollBar);
    std::erase_if(w->lists, [list](const auto& l) { return l.get() == list; });
    M().Changed(w);
}

std::int16_t LAddRow(std::int16_t count, std::int16_t rowNum, ListHandle list) {
    if (!Live(list) || count <= 0) return rowNum;
    rowNum = std::clamp<std::int16_t>(rowNum, 0, list->rows);
    const auto at = static_cast<std::ptrdiff_t>(Index(*list, rowNum, 0));
    const auto n = static_cast<std::size_t>(count) * static_cast<std::size_t>(list->columns);
    list->cells.insert(list->cells.begin() + at, n, ListCell{});
    list->rows = static_cast<std::int16_t>(list->rows + count);
    for (std::int16_t r = rowNum; r < rowNum + count; ++r)
        for (std::int16_t c = 0; c < list->columns; ++c) DrawListCellNow(*list, r, c);
    SyncListScrollBar(*list);
    return rowNum;
}

void LDelRow(std::int16_t count, std::int16_t rowNum, ListHandle list) {
    if (!Live(list)) return;
    if (count == 0) {
        rowNum = 0;
        count = list->rows;
    }
    if (rowNum < 0 || rowNum >= list->rows) return;
    count = std::min<std::int16_t>(count, static_cast<std::int16_t>(list->rows - rowNum));
    const auto from = static_cast<std::ptrdiff_t>(Index(*list, rowNum, 0));
    const auto to = static_cast<std::ptrdiff_t>(Index(*list, static_cast<std::int16_t>(rowNum + count), 0));
    list->cells.erase(list->cells.begin() + from, list->cells.begin() + to);
    list->rows = static_cast<std::int16_t>(list->rows - count);
    list->topRow = std::min(list->topRow, MaxTop(*list));
    SyncListScrollBar(*list);
}

namespace {

// Rebuilds the cells for `columns` columns; column c of each row moves to
// `where(c)`, or is dropped when that is negative. Every cell is drawn anew.
template <typename Where>
void Regrid(ListRecord& list, std::int16_t columns, Where where) {
    std::vector<ListCell> cells(static_cast<std::size_t>(list.rows) * static_cast<std::size_t>(columns));
    for (std::int16_t r = 0; r < list.rows; ++r)
        for (std::int16_t c = 0; c < list.columns; ++c) {
            const int to = where(c);
            if (to < 0) continue;
            ListCell& cell = cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(to)];
            cell.data = std::move(list.cells[Index(list, r, c)].data);
            cell.selected = list.cells[Index(list, r, c)].selected;
        }
    list.columns = columns;
    list.cells = std::move(cells);
    RedrawAllCells(list);
}

}  // namespace

std::int16_t LAddColumn(std::int16_t count, std::int16_t colNum, ListHandle list) {
    if (!Live(list) || count <= 0) return colNum;
    colNum = std::clamp<std::int16_t>(colNum, 0, list->columns);
    Regrid(*list, static_cast<std::int16_t>(list->columns + count), [&](int c) { return c < colNum ? c : c + count; });
    return colNum;
}

void LDelColumn(std::int16_t count, std::int16_t colNum, ListHandle list) {
    if (!Live(list)) return;
    if (count == 0) {
        colNum = 0;
        count = list->columns;
    }
    if (colNum < 0 || colNum >= list->columns) return;
    count = std::min<std::int16_t>(count, static_cast<std::int16_t>(list->columns - colNum));
    Regrid(*list, static_cast<std::int16_t>(list->columns - count),
           [&](int c) { return c < colNum ? c : c < colNum + count ? -1 : c - count; });
}

std::int16_t LRowCount(ListHandle list) { return Live(list) ? list->rows : 0; }
std::int16_t LColumnCount(ListHandle list) { return Live(list) ? list->columns : 0; }

void LSetCell(const void* data, std::int16_t length, Cell cell, ListHandle list) {
    if (!Live(list) || !Valid(*list, cell)) return;
    list->cells[Index(*list, cell.v, cell.h)].data =
        data != nullptr && length > 0 ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(length)) : std::string();
    DrawListCellNow(*list, cell.v, cell.h);
}

void LAddToCell(const void* data, std::int16_t length, Cell cell, ListHandle list) {
    if (!Live(list) || !Valid(*list, cell) || data == nullptr || length <= 0) return;
    list->cells[Index(*list, cell.v, cell.h)].data.append(static_cast<const char*>(data), static_cast<std::size_t>(length));
    DrawListCellNow(*list, cell.v, cell.h);
}

void LClrCell(Cell cell, ListHandle list) { LSetCell(nullptr, 0, cell, list); }

void LGetCell(void* data, std::int16_t* length, Cell cell, ListHandle list) {
    if (length == nullptr) return;
    if (!Live(list) || !Valid(*list, cell) || data == nullptr) {
        *length = 0;
        return;
    }
    const std::string& bytes = list->cells[Index(*list, cell.v, cell.h)].data;
    const auto n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max<std::int16_t>(0, *length)));
    std::copy_n(bytes.data(), n, static_cast<char*>(data));
    *length = static_cast<std::int16_t>(n);
}

std::string LGetCellData(Cell cell, ListHandle list) {
    if (!Live(list) || !Valid(*list, cell)) return {};
    return list->cells[Index(*list, cell.v, cell.h)].data;
}

void LSetSelect(bool selected, Cell cell, ListHandle list) {
    if (!Live(list) || !Valid(*list, cell)) return;
    if (selected && (list->selFlags & lOnlyOne) != 0) DeselectAllBut(*list, cell);
    Select(*list, cell, selected);
    if (selected) list->anchor = cell;
}

bool LGetSelect(bool next, Cell* cell, ListHandle list) {
    if (!Live(list) || cell == nullptr) return false;
    if (!next) return Valid(*list, *cell) && list->cells[Index(*list, cell->v, cell->h)].selected;
    for (std::int16_t r = std::max<std::int16_t>(0, cell->v); r < list->rows; ++r)
        for (std::int16_t c = r == cell->v ? std::max<std::int16_t>(0, cell->h) : 0; c < list->columns; ++c)
            if (list->cells[Index(*list, r, c)].selected) {
                *cell = Cell{r, c};
                return true;
            }
    return false;
}

void LSetSelFlags(std::uint8_t flags, ListHandle list) {
    if (Live(list)) list->selFlags = flags;
}

namespace {

// Where a shift-click extends from: the anchor while it is still selected,
// else the first selected cell, else the clicked one.
Cell RunAnchor(const ListRecord& list, Cell clicked) {
    if (Valid(list, list.anchor) && list.cells[Index(list, list.anchor.v, list.anchor.h)].selected) return list.anchor;
    for (std::int16_t r = 0; r < list.rows; ++r)
        for (std::int16_t c = 0; c < list.columns; ++c)
            if (list.cells[Index(list, r, c)].selected) return Cell{r, c};
    return clicked;
}

// Selects exactly the cells of the rectangle between `from` and `to`, as the
// List Manager extends a selection on a shift-click.
void SelectRun(ListRecord& list, Cell from, Cell to) {
    const auto [top, bottom] = std::minmax(from.v, to.v);
    const auto [left, right] = std::minmax(from.h, to.h);
    for (std::int16_t r = 0; r < list.rows; ++r)
        for (std::int16_t c = 0; c < list.columns; ++c)
            Select(list, Cell{r, c}, r >= top && r <= bottom && c >= left && c <= right);
    list.anchor = from;
}

}  // namespace

// A click in the list: the scroll bar scrolls; a cell is selected alone, or
// with the command key toggled, or with the shift key (and no command key)
// the run from the anchor to it is selected. True on a double click.
bool LClick(Point where, std::uint16_t modifiers, ListHandle list) {
    if (!Live(list)) return false;
    Model& m = M();
    if (list->scrollBar != nullptr && PtInRect(where, list->scrollBar->bounds)) {
        ControlHandle bar = list->scrollBar;
        const std::int16_t before = bar->value;
        const std::int16_t part = TrackControl(bar, where, nullptr);
        const std::int16_t page = static_cast<std::int16_t>(std::max(1, VisibleRows(*list) - 1));
        std::int16_t rows = 0;
        switch (part) {
            case inUpButton: rows = -1; break;
            case inDownButton: rows = 1; break;
            case inPageUp: rows = static_cast<std::int16_t>(-page); break;
            case inPageDown: rows = page; break;
            case inThumb: rows = static_cast<std::int16_t>(bar->value - before); list->topRow = before; break;
            default: break;
        }
        LScroll(0, rows, list);
        return false;
    }
    if (!PtInRect(where, list->view)) return false;
    const Cell cell{static_cast<std::int16_t>(list->topRow + (where.v - list->view.top) / std::max<int>(1, list->cellSize.v)),
                    static_cast<std::int16_t>(list->leftColumn + (where.h - list->view.left) / std::max<int>(1, list->cellSize.h))};
    const std::uint32_t when = m.current.event.when;
    const bool twice = cell == list->lastClick && when - list->lastClickWhen <= GetDblTime();
    list->lastClick = cell;
    list->lastClickWhen = when;
    if (!Valid(*list, cell)) {
        if ((list->selFlags & lOnlyOne) != 0 || (modifiers & (shiftKey | cmdKey)) == 0) DeselectAllBut(*list, Cell{-1, -1});
        return false;
    }
    const bool several = (list->selFlags & lOnlyOne) == 0;
    if (several && (modifiers & cmdKey) != 0) {
        Select(*list, cell, !list->cells[Index(*list, cell.v, cell.h)].selected);
        list->anchor = cell;
    } else if (several && (modifiers & shiftKey) != 0) {
        SelectRun(*list, RunAnchor(*list, cell), cell);
    } else {
        DeselectAllBut(*list, cell);
        Select(*list, cell, true);
        list->anchor = cell;
    }
    return twice;
}

Cell LLastClick(ListHandle list) { return Live(list) ? list->lastClick : Cell{-1, -1}; }

void LSetDrawingMode(bool drawIt, ListHandle list) {
    if (!Live(list)) return;
    const bool wasOff = !list->drawIt;
    list->drawIt = drawIt;
    if (drawIt && wasOff) RedrawAllCells(*list);
}

void LDraw(Cell cell, ListHandle list) {
    if (Live(list)) DrawListCellNow(*list, cell.v, cell.h);
}

void LUpdate(ListHandle list) {
    if (Live(list)) M().Changed(list->window);
}

void LActivate(bool active, ListHandle list) {
    if (!Live(list)) return;
    list->active = active;
    M().Changed(list->window);
}

void LScroll(std::int16_t, std::int16_t rows, ListHandle list) {
    if (!Live(list)) return;
    list->topRow = std::clamp<std::int16_t>(static_cast<std::int16_t>(list->topRow + rows), 0, MaxTop(*list));
    SyncListScrollBar(*list);
}

void LAutoScroll(ListHandle list) {
    Cell cell{0, 0};
    if (!Live(list) || !LGetSelect(true, &cell, list)) return;
    if (cell.v < list->topRow || cell.v >= list->topRow + VisibleRows(*list))
        LScroll(0, static_cast<std::int16_t>(cell.v - list->topRow), list);
}

void LSize(std::int16_t width, std::int16_t height, ListHandle list) {
    if (!Live(list)) return;
    list->view.right = static_cast<std::int16_t>(list->view.left + width);
    list->view.bottom = static_cast<std::int16_t>(list->view.top + height);
    list->topRow = std::min(list->topRow, MaxTop(*list));
    SyncListScrollBar(*list);
}

void SetListUserHandle(ListHandle list, Handle handle) {
    if (list != nullptr) list->userHandle = handle;  // also while the list is being made (lInitMsg)
}
Handle GetListUserHandle(ListHandle list) { return list != nullptr ? list->userHandle : kNullHandle; }
void SetListRefCon(ListHandle list, std::int32_t refCon) {
    if (list != nullptr) list->refCon = refCon;
}
std::int32_t GetListRefCon(ListHandle list) { return list != nullptr ? list->refCon : 0; }
Rect GetListViewBounds(ListHandle list) { return Live(list) ? list->view : Rect{}; }
Point GetListCellSize(ListHandle list) { return Live(list) ? list->cellSize : Point{}; }

void SetListCellSize(ListHandle list, Point size) {
    if (!Live(list) || size.v <= 0 || size.h <= 0) return;
    list->cellSize = size;
    list->topRow = std::min(list->topRow, MaxTop(*list));
    SyncListScrollBar(*list);
    RedrawAllCells(*list);
}

Rect GetListVisibleCells(ListHandle list) {
    if (!Live(list)) return {};
    const auto bottom = static_cast<std::int16_t>(std::min<int>(list->rows, list->topRow + VisibleRows(*list)));
    return Rect{list->topRow, list->leftColumn, bottom, list->columns};
}

WindowPtr GetListPort(ListHandle list) { return Live(list) ? list->window : nullptr; }
ControlHandle GetListVerticalScrollBar(ListHandle list) { return Live(list) ? list->scrollBar : nullptr; }

bool LRect(Rect* cellRect, Cell cell, ListHandle list) {
    if (!Live(list) || !Valid(*list, cell)) {
        if (cellRect != nullptr) *cellRect = Rect{};
        return false;
    }
    if (cellRect != nullptr) *cellRect = CellRect(*list, cell.v, cell.h);
    return true;
}

}  // namespace tb
