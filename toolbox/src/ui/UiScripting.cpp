// The scripted person of Ui.h: reading what dialogs, lists and windows show,
// and queuing a person's actions as events for the loops that take them.
#include <algorithm>

#include "Model.h"
#include "TextArea.h"

namespace tb::ui {
namespace {

// Half of the 20 pixels FindWindow allows for a title bar, so content.top - 10 falls inside the
// bar.
constexpr std::int16_t kTitleBarMiddle = 10;   // a click in the close box: this far above the content
// Measured from the content's left edge; it must stay below the 16 pixels FindWindow gives the
// close box.
constexpr std::int16_t kCloseBoxMiddle = 8;

// Item boxes are in window coordinates but queued events carry screen coordinates, hence
// LocalToScreen. The sum is halved as an int before narrowing: top 10 and bottom 31 give 20.
Point ItemCentre(WindowPtr d, const Rect& box) {
    return LocalToScreen(d, Point{static_cast<std::int16_t>((box.top + box.bottom) / 2),
                                  static_cast<std::int16_t>((box.left + box.right) / 2)});
}

// A time for a scripted click that cannot pair with an earlier one into a double click.
std::uint32_t FreshClickTime() {
    Model& m = M();
    // Moves at least one tick beyond the double-click time after the last scripted click, however
    // little TickCount() has advanced. With that click at 1000 and a double-click time of 30, the
    // next is at 1031, or at the real tick count if that is later.
    m.scriptedClock = std::max(TickCount(), m.scriptedClock + GetDblTime() + 1);
    return m.scriptedClock;
}

// `down` may arrive with extras already set, such as popupChoice or dragPath; they survive because
// only its event fields and target are filled in here. The release copies the event alone, so the
// extras stay with the press. The release must be pushed last, as QueueDrag corrects the queue's
// last entry.
void QueueMouse(WindowPtr target, Point where, std::uint32_t when, std::uint16_t modifiers, QueuedEvent down) {
    down.event.what = mouseDown;
    down.event.where = where;
    down.event.when = when;
    down.event.modifiers = modifiers;
    down.target = target;
    QueuedEvent up;
    up.event = down.event;
    up.event.what = mouseUp;
    up.target = target;
    M().queue.push_back(std::move(down));
    M().queue.push_back(std::move(up));
}

// Reads one length-prefixed string at `at` and moves `at` past it, so a second call reads the next
// one. The length is cut to the bytes that remain: a length byte of 5 followed by "ab" yields "ab"
// and leaves `at` at 3. At the end of the data the result is empty and `at` stays put.
std::string PString(std::string_view bytes, std::size_t& at) {
    if (at >= bytes.size()) return {};
    const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(bytes[at]), bytes.size() - at - 1);
    std::string s(bytes.substr(at + 1, n));
    at += 1 + n;
    return s;
}

}  // namespace

// Only the pointer is kept, and DisposeWindow calls through it later, so the host must outlive its
// registration. With nullptr, DisposeWindow skips the call.
void SetScriptHost(ScriptHost* host) { M().script = host; }

// A copy, front window first and hidden ones included, so a caller can dispose of windows while
// walking it.
std::vector<WindowPtr> OpenWindows() { return M().windows; }
bool IsAlert(DialogPtr dialog) { return M().IsLive(dialog) && dialog->tag == WindowKindTag::Alert; }
std::int16_t AlertNumber(DialogPtr dialog) { return IsAlert(dialog) ? dialog->alertId : 0; }

// Later layers override earlier ones: the item's own fields, then the text of a text area lying in
// a user item, then the state of the item's control. For an item that is not found, the info comes
// back as constructed.
ItemInfo DescribeItem(DialogPtr dialog, std::int16_t item) {
    ItemInfo info;
    const DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return info;
    info.exists = true;
    info.kind = static_cast<std::int16_t>(i->t.kind & 0x7F);
    info.visible = !i->hidden;
    info.masked = i->masked;
    info.box = i->t.box;
    info.text = i->t.text;
    info.enabled = !i->hidden && (i->t.kind & itemDisable) == 0;
    if ((i->t.kind & 0x7F) == userItem) {  // a text area drawn in the item shows its text
        for (TERecord* te : dialog->textAreas) {
            Rect meet;
            // The overlap equals the view only when the whole area lies inside the item, so a
            // partly overlapping area is passed over. If several fit, the last one's text stays.
            if (te != nullptr && SectRect(te->view, i->t.box, &meet) && meet == te->view) info.text = TEGetText(te);
        }
    }
    if (const ControlRecord* c = i->control) {
        // Replaces the value worked out from the item's flags: for a control, its own hilite and
        // visibility decide.
        info.enabled = c->hilite != kControlInactive && c->visible;
        info.text = c->title;
        info.value = c->value;
        info.min = c->min;
        info.max = GetControlMaximum(const_cast<ControlRecord*>(c));
        // Menu items count from 1, so info.menu[0] holds item 1.
        for (std::int16_t n = 1; n <= CountMenuItems(c->menu); ++n) info.menu.push_back(GetMenuItemText(c->menu, n));
    }
    return info;
}

// Lists hang on the dialog with no link to an item, so they are matched by place: the first list
// whose view lies wholly within the item's box. The dialog keeps ownership of the list returned.
ListHandle ItemList(DialogPtr dialog, std::int16_t item) {
    const DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return nullptr;
    for (const auto& list : dialog->lists) {
        Rect meet;
        if (SectRect(list->view, i->t.box, &meet) && meet == list->view) return list.get();
    }
    return nullptr;
}

std::vector<ListRow> ListRows(ListHandle list) {
    std::vector<ListRow> rows;
    if (list == nullptr || !M().IsLive(list->window)) return rows;
    for (std::int16_t r = 0; r < list->rows; ++r) {
        // Cells are stored row by row and only the first column is read: with 3 columns, row 2
        // starts at cell 6.
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(list->columns);
        if (list->columns == 0) break;
        ListRow row;
        const std::string& data = list->cells[at].data;
        std::size_t pos = 0;
        // The cell's data is read as two length-prefixed strings in a row; if it ends after the
        // first, `second` is empty.
        row.first = PString(data, pos);
        row.second = PString(data, pos);
        int texts = 0;
        for (const DrawOp& op : list->cells[at].drawing) {
            // What the row shows can differ from its data, so the first two text operations of its
            // drawing are reported separately.
            if (op.kind != DrawOp::Kind::Text) continue;
            (texts++ == 0 ? row.shownFirst : row.shownSecond) = op.text;
            if (texts == 2) break;
        }
        row.selected = list->cells[at].selected;
        rows.push_back(std::move(row));
    }
    return rows;
}

void QueueClick(DialogPtr dialog, std::int16_t item, std::uint16_t modifiers) {
    const DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    QueueMouse(dialog, ItemCentre(dialog, i->t.box), FreshClickTime(), modifiers, QueuedEvent{});
}

void QueueKey(DialogPtr dialog, char key, std::uint16_t modifiers) {
    QueuedEvent q;
    q.event.what = keyDown;
    // The unsigned cast keeps characters above 127 in the range 128 to 255 instead of
    // sign-extending them.
    q.event.message = static_cast<unsigned char>(key);
    q.event.when = TickCount();
    q.event.modifiers = modifiers;
    q.target = dialog;
    M().queue.push_back(std::move(q));
}

// Queues one key down per character. For an editable item only the first event names the item in
// focusItem; for other kinds none does. An empty text queues a single backspace for an editable
// item and nothing for the rest.
void QueueTyping(DialogPtr dialog, std::int16_t item, std::string_view text) {
    const DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    const bool editable = (i->t.kind & 0x7F) == editText;
    if (editable && text.empty()) {
        QueuedEvent q;  // an empty text: select everything and delete it
        q.event.what = keyDown;
        q.event.message = static_cast<unsigned char>(kBackspaceChar);
        q.event.when = TickCount();
        q.target = dialog;
        q.focusItem = item;
        M().queue.push_back(std::move(q));
        return;
    }
    bool first = true;
    for (char c : text) {
        QueuedEvent q;
        q.event.what = keyDown;
        q.event.message = static_cast<unsigned char>(c == '\n' ? kReturnChar : c);
        q.event.when = TickCount();
        q.target = dialog;
        if (first && editable) q.focusItem = item;
        first = false;
        M().queue.push_back(std::move(q));
    }
}

// The choice travels on the mouse down, and `index` is passed on unchecked.
void QueuePopupChoice(DialogPtr dialog, std::int16_t item, std::int16_t index) {
    const DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    QueuedEvent down;
    down.popupChoice = index;
    QueueMouse(dialog, ItemCentre(dialog, i->t.box), FreshClickTime(), 0, std::move(down));
}

// Returns false, with nothing queued or scrolled, when the item holds no list or `row` is outside
// 0 to rows - 1.
bool QueueListClick(DialogPtr dialog, std::int16_t item, std::int16_t row, bool doubleClick, std::uint16_t modifiers) {
    ListHandle list = ItemList(dialog, item);
    if (list == nullptr || row < 0 || row >= list->rows) return false;
    const Rect visible = GetListVisibleCells(list);
    // Scrolls at once rather than through an event, and before LRect, so that the click is aimed
    // at the cell's place after scrolling. LScroll takes a distance: with topRow 5, row 12 scrolls
    // by 7.
    if (row < visible.top || row >= visible.bottom) LScroll(0, static_cast<std::int16_t>(row - list->topRow), list);
    Rect cell;
    LRect(&cell, Cell{row, 0}, list);
    const Point where = ItemCentre(dialog, cell);
    const std::uint32_t when = FreshClickTime();
    QueueMouse(dialog, where, when, modifiers, QueuedEvent{});
    // One tick after the first press, to fall within the double-click time; another
    // FreshClickTime() would keep the two apart.
    if (doubleClick) QueueMouse(dialog, where, when + 1, modifiers, QueuedEvent{});
    return true;
}

// `path` is in window coordinates: its first point is the press and the others become dragPath in
// screen coordinates. A single point makes a plain click.
void QueueDrag(DialogPtr dialog, const std::vector<Point>& path, std::uint16_t modifiers) {
    if (!M().IsLive(dialog) || path.empty()) return;
    QueuedEvent down;
    for (std::size_t i = 1; i < path.size(); ++i) down.dragPath.push_back(LocalToScreen(dialog, path[i]));
    const Point pressed = LocalToScreen(dialog, path.front());
    const Point released = down.dragPath.empty() ? pressed : down.dragPath.back();
    QueueMouse(dialog, pressed, FreshClickTime(), modifiers, std::move(down));
    // QueueMouse gave the release the same place as the press, so it is moved to the end of the
    // path.
    M().queue.back().event.where = released;  // the mouse up
}

void QueueMenuChoice(WindowPtr window, std::int16_t menuId, std::int16_t item) {
    QueuedEvent q;
    q.event.what = mouseDown;
    // A point in the menu bar. FindWindow compares it with the current event's place and, as that
    // event has a menuChoice, answers inMenuBar.
    q.event.where = Point{static_cast<std::int16_t>(GetMBarHeight() / 2), 1};
    q.event.when = FreshClickTime();
    q.target = window;
    // Menu in the high half, item in the low: menu 3, item 2 gives 0x00030002. The unsigned cast
    // stops a negative item from overwriting the menu's half.
    q.menuChoice = (static_cast<std::int32_t>(menuId) << 16) | static_cast<std::uint16_t>(item);
    M().queue.push_back(std::move(q));
}

// No release is queued, since TrackGoAway answers without waiting for one.
void QueueClose(WindowPtr window) {
    if (!M().IsLive(window)) return;
    QueuedEvent q;
    q.event.what = mouseDown;
    // With content at top 50 and left 100 this is v 40, h 108, inside the bar (30 to 50) and left
    // of the close box's limit at 116.
    q.event.where = Point{static_cast<std::int16_t>(window->content.top - kTitleBarMiddle),
                          static_cast<std::int16_t>(window->content.left + kCloseBoxMiddle)};
    q.event.when = FreshClickTime();
    q.target = window;
    q.closeBox = true;
    M().queue.push_back(std::move(q));
}

// Update and activate events are left out because they follow from changes to windows, not from a
// person's action.
bool HasQueuedEvents(WindowPtr window) {
    return std::any_of(M().queue.begin(), M().queue.end(), [window](const QueuedEvent& q) {
        return q.target == window && q.event.what != updateEvt && q.event.what != activateEvt;
    });
}

void MoveWindowByHand(WindowPtr window, std::int16_t left, std::int16_t top) {
    // Point takes v before h, so top comes first.
    if (M().IsLive(window)) M().driver().MoveByHand(window, Point{top, left});
}

// True means the request reached the driver, not that the size has changed. With
// Driver::ResizeByHand the change waits until the program handles the queued press and calls
// GrowWindow.
bool ResizeWindowByHand(WindowPtr window, std::int16_t width, std::int16_t height) {
    if (!M().IsLive(window) || !HasGrowBox(*window) || width <= 0 || height <= 0) return false;
    M().driver().ResizeByHand(window, width, height);
    return true;
}

bool ZoomWindowByHand(WindowPtr window) {
    if (!M().IsLive(window) || !HasZoomBox(*window)) return false;
    M().driver().ZoomByHand(window);
    return true;
}

void Driver::MoveByHand(WindowPtr window, Point topLeft) { MoveWindow(window, topLeft.h, topLeft.v, false); }

void Driver::ResizeByHand(WindowPtr window, std::int16_t width, std::int16_t height) {
    Rect frame = window->content;
    frame.right = static_cast<std::int16_t>(frame.left + width);
    frame.bottom = static_cast<std::int16_t>(frame.top + height);
    QueueGrowByHand(window, frame);
}

// Without a frame, ZoomWindow picks the rectangle itself: the screen's when zooming out, the saved
// one when zooming in.
void Driver::ZoomByHand(WindowPtr window) { QueueZoomByHand(window, std::nullopt); }

std::string WindowText(WindowPtr window) {
    if (!M().IsLive(window)) return {};
    std::string text;
    for (TERecord* te : window->textAreas) text += TEGetText(te);
    return text;
}

// Looks at the first text area only. A window that is not live, has no text area or has no lines
// counts as scrolled to its end.
bool ScrolledToEnd(WindowPtr window) {
    if (!M().IsLive(window) || window->textAreas.empty()) return true;
    const TERecord& te = *window->textAreas.front();
    const std::int32_t lines = static_cast<std::int32_t>(te.lineStarts.size());
    if (lines == 0) return true;
    const int lastTop = te.dest.top + (lines - 1) * te.lineHeight;
    // The last line must start within the view and may stick out below by half a line. With
    // dest.top -80 and 10 lines of 12, it spans 28 to 40, which passes for a view from 0 to 40.
    return lastTop >= te.view.top && lastTop + te.lineHeight <= te.view.bottom + te.lineHeight / 2;
}

std::string WindowKindName(WindowPtr window) {
    if (!M().IsLive(window)) return {};
    switch (window->tag) {
        case WindowKindTag::Document: return "document";
        case WindowKindTag::Dialog: return "dialog";
        case WindowKindTag::Alert: return "alert";
    }
    return {};
}

bool SaveScreenshot(WindowPtr window, const std::string& path) {
    return M().IsLive(window) && M().driver().Screenshot(window, path);
}

void Flush() { M().driver().Pump(0); }

void Reset() {
    Model& m = M();
    while (!m.windows.empty()) DisposeWindow(m.windows.front());
    // Cleared after the windows are gone, because disposing of the front window queues an activate
    // event for the next one.
    m.queue.clear();
    m.fileAnswers.clear();
    m.menuBar = MenuBarState{};
    m.loadedMenus.clear();
    m.currentPort = nullptr;
}

}  // namespace tb::ui
