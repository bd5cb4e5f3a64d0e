// Windows in the model: creation from templates, order, visibility, place,
// the parts of a window's frame (FindWindow) and updates.
#include <algorithm>

#include "Model.h"
#include "TextArea.h"

namespace tb {
namespace {

// The bar lies above `content`, which never includes it, so the frame's parts are found by
// counting up from content.top.
constexpr std::int16_t kTitleBarHeight = 20;
constexpr std::int16_t kBoxSize = 16;   // close and zoom boxes in the title bar
constexpr std::int16_t kGrowSize = 15;  // the resize box in the content's corner

// For other kinds FindWindow ignores the strip above the content, so a press there goes to
// whatever lies behind.
bool HasTitleBar(const WindowRecord& w) {
    return w.procID == documentProc || w.procID == noGrowDocProc || w.procID == zoomDocProc ||
           w.procID == movableDBoxProc;
}

// The window is stored twice: in the message for the program and in `target` for the queue's own
// matching. An activate event with activeFlag means activation, one with 0 deactivation.
void QueueWindowEvent(EventKind what, WindowPtr w, std::uint16_t modifiers) {
    QueuedEvent q;
    q.event.what = what;
    q.event.message = reinterpret_cast<std::uintptr_t>(w);
    q.event.when = TickCount();
    q.event.modifiers = modifiers;
    q.target = w;
    M().queue.push_back(q);
}

// Makes `w` the front window; the previous front one is deactivated.
void Raise(WindowPtr w, bool activate) {
    Model& m = M();
    // Read before the list is reordered, since the old front window could not be told afterwards.
    WindowPtr previous = m.Front();
    auto& list = m.windows;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    list.insert(list.begin(), w);
    // The new order stands in any case; events follow only when activation was asked for, `w` is
    // visible and it was not in front already. The deactivation is queued ahead of the activation.
    if (!activate || !w->visible || previous == w) return;
    if (previous != nullptr) {
        previous->hilited = false;
        QueueWindowEvent(activateEvt, previous, 0);
    }
    w->hilited = true;
    QueueWindowEvent(activateEvt, w, activeFlag);
}

// The frame event of a person's hand on `w`: a mouse down at `where`.
void QueueFrameEvent(WindowPtr w, Point where, std::optional<Rect> frame) {
    QueuedEvent q;
    q.event.what = mouseDown;
    q.event.where = where;
    q.event.when = TickCount();
    q.target = w;
    // Stays empty when the hand chose no rectangle, in which case FrameByHand returns nullptr.
    q.frame = frame;
    M().queue.push_back(std::move(q));
}

// The rectangle a person's hand chose for `window`, when the event being
// handled is such a hand on it.
const Rect* FrameByHand(WindowPtr window) {
    // The result points into the model's current event, so it must be used before another event
    // takes that place.
    const QueuedEvent& q = M().current;
    return q.target == window && q.frame ? &*q.frame : nullptr;
}

}  // namespace

// A noGrowDocProc or movableDBoxProc window has a title bar but neither a grow box nor a zoom box.
bool HasGrowBox(const WindowRecord& w) { return w.procID == documentProc || w.procID == zoomDocProc; }
bool HasZoomBox(const WindowRecord& w) { return w.procID == zoomDocProc || w.procID == documentProc; }

void QueueGrowByHand(WindowPtr window, const Rect& frame) {
    if (!M().IsLive(window) || !HasGrowBox(*window)) return;
    const Rect& c = window->content;
    // Aims at the middle of the grow box, so that FindWindow answers inGrow: with bottom 300 and
    // right 400 the press is at v 293, h 393, in a box that starts at 285 and 385.
    QueueFrameEvent(window, Point{static_cast<std::int16_t>(c.bottom - kGrowSize / 2), static_cast<std::int16_t>(c.right - kGrowSize / 2)},
                    frame);
}

void QueueZoomByHand(WindowPtr window, std::optional<Rect> frame) {
    if (!M().IsLive(window) || !HasZoomBox(*window)) return;
    const Rect& c = window->content;
    // Aims at the middle of the zoom box in the title bar: with content top 50 and right 400 the
    // press is at v 40, h 392, past the 384 where FindWindow starts the box.
    QueueFrameEvent(window, Point{static_cast<std::int16_t>(c.top - kTitleBarHeight / 2), static_cast<std::int16_t>(c.right - kBoxSize / 2)},
                    frame);
}

// A zoom queued without a rectangle, as Driver::ZoomByHand does, is not counted.
bool HasQueuedFrameEvent(WindowPtr window) {
    return std::any_of(M().queue.begin(), M().queue.end(),
                       [window](const QueuedEvent& q) { return q.target == window && q.frame.has_value(); });
}

// The record is allocated here, listed in the model and freed by DisposeWindow. The window starts
// hidden as far as ShowWindow is concerned, so a visible one goes through the same activation as
// one shown later.
WindowPtr NewWindow(const Rect& bounds, std::string_view title, bool visible, std::int16_t procID,
                    WindowPtr behind, bool goAwayFlag, std::int32_t refCon) {
    auto* w = new WindowRecord;
    w->title = std::string(title.substr(0, 255));
    w->content = bounds;
    w->procID = procID;
    w->goAway = goAwayFlag;
    w->refCon = refCon;
    w->needsUpdate = true;
    Model& m = M();
    // A null `behind`, or one that is no longer live, also puts the window in front.
    if (behind == kInFront || behind == nullptr || !m.IsLive(behind)) {
        m.windows.insert(m.windows.begin(), w);
    } else {
        auto at = std::find(m.windows.begin(), m.windows.end(), behind);
        // The list runs from front to back, so "behind" is one place further on.
        m.windows.insert(at + 1, w);
    }
    // Must follow the insertion, because ShowWindow asks the model whether the window is live and
    // whether it is the front one.
    if (visible) ShowWindow(w);
    m.Changed(w);
    return w;
}

WindowPtr GetNewWindow(std::int16_t id, WindowPtr behind) {
    WindowTemplate t;
    if (!GetWindowTemplate(id, &t)) return nullptr;
    return NewWindow(t.bounds, t.title, t.visible, t.procID, behind, t.goAway, t.refCon);
}

bool IsWindow(WindowPtr window) { return M().IsLive(window); }

// The script host, the driver and the list procedures are called while the record is still whole
// and in the model; only then is it removed and deleted. A window that is not live is ignored.
void DisposeWindow(WindowPtr window) {
    Model& m = M();
    if (!m.IsLive(window)) return;
    if (m.script != nullptr && window->tag != WindowKindTag::Document) m.script->DialogClosed(window);
    m.driver().WindowDisposed(window);
    // Taken before Remove, after which the window can no longer be compared with the front one.
    const bool wasFront = m.Front() == window;
    DetachTextAreas(*window);
    for (auto& list : window->lists)
        if (list->proc != nullptr && list->initialised) {
            // A list procedure may draw even while closing. That drawing goes to a scratch list,
            // and the recording in progress is put back afterwards, so nothing of it ends up in
            // another window's drawing.
            DisplayList scratch;
            DisplayList* saved = m.recording;
            m.recording = &scratch;
            list->proc(lCloseMsg, false, Rect{}, Cell{}, 0, 0, list.get());
            m.recording = saved;
        }
    m.Remove(window);
    delete window;
    if (wasFront) {
        if (WindowPtr next = m.Front()) {
            // The window that has moved up to the front takes over the highlight and is told so by
            // an event.
            next->hilited = true;
            QueueWindowEvent(activateEvt, next, activeFlag);
        }
    }
}

void ShowWindow(WindowPtr window) {
    if (!M().IsLive(window) || window->visible) return;
    window->visible = true;
    window->needsUpdate = true;
    // Asked after `visible` is set. A window shown behind others is only marked for update and is
    // not activated.
    if (M().Front() == window) {
        Raise(window, false);
        window->hilited = true;
        QueueWindowEvent(activateEvt, window, activeFlag);
    }
    M().Changed(window);
}

void HideWindow(WindowPtr window) {
    if (!M().IsLive(window) || !window->visible) return;
    window->visible = false;
    window->hilited = false;
    M().Changed(window);
}

bool IsWindowVisible(WindowPtr window) { return M().IsLive(window) && window->visible; }

void SelectWindow(WindowPtr window) {
    if (!M().IsLive(window)) return;
    Raise(window, true);
    M().Changed(window);
}

// Changes the order only; unlike SelectWindow it neither moves the highlight nor queues activate
// events.
void BringToFront(WindowPtr window) {
    if (!M().IsLive(window)) return;
    Raise(window, false);
    M().Changed(window);
}

WindowPtr FrontWindow() { return M().Front(); }

void SetWTitle(WindowPtr window, std::string_view title) {
    if (!M().IsLive(window)) return;
    window->title = std::string(title.substr(0, 255));
    M().Changed(window);
}

std::string GetWTitle(WindowPtr window) { return M().IsLive(window) ? window->title : std::string(); }

std::int16_t GetWindowKind(WindowPtr window) {
    if (!M().IsLive(window)) return 0;
    // Alerts count as dialogs here; only the tag tells them apart.
    return window->tag == WindowKindTag::Document ? userKind : dialogKind;
}

void SetWRefCon(WindowPtr window, std::int32_t refCon) {
    if (M().IsLive(window)) window->refCon = refCon;
}

std::int32_t GetWRefCon(WindowPtr window) { return M().IsLive(window) ? window->refCon : 0; }

Rect GetWindowContentRect(WindowPtr window) { return M().IsLive(window) ? window->content : Rect{}; }

Rect GetWindowPortRect(WindowPtr window) {
    if (!M().IsLive(window)) return {};
    // The content's size with its corner moved to 0, 0: content from 50, 100 to 250, 400 gives 0,
    // 0, 200, 300.
    return Rect{0, 0, window->content.height(), window->content.width()};
}

void MoveWindow(WindowPtr window, std::int16_t h, std::int16_t v, bool front) {
    if (!M().IsLive(window)) return;
    // OffsetRect takes distances, so the target place is turned into a shift: left 100 to h 130
    // moves by 30, and the size stays the same.
    OffsetRect(&window->content, h - window->content.left, v - window->content.top);
    if (front) SelectWindow(window);
    M().Changed(window);
}

// The top left corner stays fixed. A width or height of zero or less leaves the window as it was.
void SizeWindow(WindowPtr window, std::int16_t width, std::int16_t height, bool update) {
    if (!M().IsLive(window) || width <= 0 || height <= 0) return;
    window->content.right = static_cast<std::int16_t>(window->content.left + width);
    window->content.bottom = static_cast<std::int16_t>(window->content.top + height);
    if (update) window->needsUpdate = true;
    M().Changed(window);
}

// Tests the menu bar first, then the visible windows from front to back, so the first window hit
// hides those behind it. `*window` is null for the menu bar and the desk.
std::int16_t FindWindow(Point where, WindowPtr* window) {
    if (window != nullptr) *window = nullptr;
    // A choice made in a window's own menu bar (the window driver's) or by a script.
    const QueuedEvent& current = M().current;
    // The place must match as well, so that asking about another point while this event is current
    // still gets an ordinary answer.
    if (current.menuChoice && current.event.where == where) return inMenuBar;
    if (where.v >= 0 && where.v < GetMBarHeight() && where.v < ScreenBounds().top + GetMBarHeight()) return inMenuBar;
    for (WindowPtr w : M().windows) {
        if (!w->visible) continue;
        const Rect& c = w->content;
        if (PtInRect(where, c)) {
            if (window != nullptr) *window = w;
            const Rect grow{static_cast<std::int16_t>(c.bottom - kGrowSize), static_cast<std::int16_t>(c.right - kGrowSize),
                            c.bottom, c.right};
            return HasGrowBox(*w) && PtInRect(where, grow) ? inGrow : inContent;
        }
        const Rect bar{static_cast<std::int16_t>(c.top - kTitleBarHeight), c.left, c.top, c.right};
        if (HasTitleBar(*w) && PtInRect(where, bar)) {
            if (window != nullptr) *window = w;
            // The close box is the first 16 pixels of the bar and the zoom box the last 16; the
            // rest drags. With left 100, an h of 115 still closes and 116 does not.
            if (w->goAway && where.h < c.left + kBoxSize) return inGoAway;
            if (HasZoomBox(*w) && where.h >= c.right - kBoxSize) return w->zoomed ? inZoomIn : inZoomOut;
            return inDrag;
        }
    }
    return inDesk;
}

// There is no tracking of the mouse: the press alone counts as a completed click, which is why
// frame events need no release.
bool TrackGoAway(WindowPtr window, Point) { return M().IsLive(window); }
bool TrackBox(WindowPtr window, Point, std::int16_t) { return M().IsLive(window); }

void ZoomWindow(WindowPtr window, std::int16_t part, bool front) {
    if (!M().IsLive(window)) return;
    // A person who zoomed through the window system has the place it chose.
    const Rect* byHand = FrameByHand(window);
    // `part` must agree with the window's state. Otherwise the rectangle and `zoomed` stay as they
    // are, though the window is still marked for update.
    if (part == inZoomOut && !window->zoomed) {
        // Saved before `content` is overwritten, since zooming back in returns to it.
        window->zoomedFrom = window->content;
        Rect screen = ScreenBounds();
        // `content` excludes the title bar, so room is left for that as well as the menu bar: with
        // a screen top of 0 and a menu bar of 20, the content starts at 40.
        screen.top = static_cast<std::int16_t>(screen.top + GetMBarHeight() + kTitleBarHeight);
        InsetRect(&screen, 4, 0);
        screen.bottom = static_cast<std::int16_t>(screen.bottom - 4);
        window->content = byHand != nullptr ? *byHand : screen;
        window->zoomed = true;
    } else if (part == inZoomIn && window->zoomed) {
        window->content = byHand != nullptr ? *byHand : window->zoomedFrom;
        window->zoomed = false;
    }
    window->needsUpdate = true;
    if (front) SelectWindow(window);
    M().Changed(window);
}

// Only selects the window. A scripted move does not pass through here, as Driver::MoveByHand calls
// MoveWindow directly.
void DragWindow(WindowPtr window, Point, const Rect&) { SelectWindow(window); }

// Only works out the new size, for the caller to apply. Returns 0 when the current event carries
// no rectangle for this window or when the size would not change.
std::int32_t GrowWindow(WindowPtr window, Point, const Rect& sizeLimits) {
    const Rect* byHand = FrameByHand(window);
    if (byHand == nullptr || !M().IsLive(window)) return 0;
    // `sizeLimits` holds limits, not a place: left and right bound the width, top and bottom the
    // height. With 200 and 600, a width of 700 becomes 600. The max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    const int width = std::clamp<int>(byHand->width(), sizeLimits.left, std::max(sizeLimits.left, sizeLimits.right));
    const int height = std::clamp<int>(byHand->height(), sizeLimits.top, std::max(sizeLimits.top, sizeLimits.bottom));
    if (width == window->content.width() && height == window->content.height()) return 0;
    // Height in the high half, width in the low: 200 high and 300 wide gives 0x00C8012C.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(height) << 16) | static_cast<std::uint32_t>(width));
}

void DrawGrowIcon(WindowPtr window) {
    if (M().IsLive(window)) M().Changed(window);
}

// The rectangle is ignored, so the whole window is marked for redrawing.
void InvalWindowRect(WindowPtr window, const Rect&) {
    if (!M().IsLive(window)) return;
    window->needsUpdate = true;
    M().Changed(window);
}

// Drops the old drawing so that the program's redraw replaces it instead of adding to it. The
// change is not reported until EndUpdate, so each call needs its partner. As the flag is cleared
// at the start, an invalidation during the redraw still asks for another update.
void BeginUpdate(WindowPtr window) {
    if (!M().IsLive(window)) return;
    window->needsUpdate = false;
    window->drawing.clear();
}

void EndUpdate(WindowPtr window) { M().Changed(window); }

}  // namespace tb
