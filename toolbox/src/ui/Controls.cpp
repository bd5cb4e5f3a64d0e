// Controls in the model: values within their range, highlight, titles,
// pop-up menus, and where a point falls on a scroll bar.
#include <algorithm>

#include "Model.h"

namespace tb {
namespace {

constexpr std::int16_t kArrowSize = 16;

// Tests the owner window and reads it through `c`, so `c` must still point to an existing record.
bool Live(ControlHandle c) { return c != nullptr && M().IsLive(c->owner); }

void Changed(ControlHandle c) { M().Changed(c->owner); }

// A maximum below the minimum collapses the range to the minimum, since std::clamp needs ordered
// bounds: min 5 and max 3 give 5.
std::int16_t Clamp(const ControlRecord& c, std::int16_t v) {
    return std::clamp(v, c.min, std::max(c.min, c.max));
}

}  // namespace

std::int16_t PopupItemCount(const ControlRecord& control) { return CountMenuItems(control.menu); }

ControlHandle NewControl(WindowPtr window, const Rect& bounds, std::string_view title, bool visible,
                         std::int16_t value, std::int16_t min, std::int16_t max, std::int16_t procID,
                         std::int32_t refCon) {
    if (!M().IsLive(window)) return nullptr;
    auto control = std::make_unique<ControlRecord>();
    control->owner = window;
    control->bounds = bounds;
    control->title = std::string(title.substr(0, 255));
    control->procID = procID;
    control->visible = visible;
    control->refCon = refCon;
    // For a pop-up menu `min` carries the menu's ID, not a bound. Its range starts at 0 and
    // reaches at least the menu's item count.
    if (procID == popupMenuProc) {
        control->menu = GetMenu(min);
        control->min = 0;
        control->max = std::max<std::int16_t>(max, CountMenuItems(control->menu));
        control->value = std::clamp<std::int16_t>(value, 0, control->max);
    } else {
        control->min = min;
        control->max = max;
        control->value = Clamp(*control, value);
    }
    // The window owns the record. The handle stays valid while the list of controls grows, because
    // only the unique_ptr moves.
    ControlHandle raw = control.get();
    window->controls.push_back(std::move(control));
    M().Changed(window);
    return raw;
}

void DisposeControl(ControlHandle control) {
    if (!Live(control)) return;
    WindowPtr w = control->owner;
    // Dialog items that point at this control are cleared before it is destroyed, so none keeps a
    // dangling pointer. The owner is saved above because `control` is gone after the erase.
    for (auto& item : w->items)
        if (item.control == control) item.control = nullptr;
    std::erase_if(w->controls, [control](const auto& c) { return c.get() == control; });
    M().Changed(w);
}

std::int16_t GetControlValue(ControlHandle control) { return Live(control) ? control->value : 0; }

void SetControlValue(ControlHandle control, std::int16_t value) {
    if (!Live(control)) return;
    // The menu is counted again because items may have been added since the control was made. The
    // stored maximum only ever rises here.
    if (control->procID == popupMenuProc) {
        control->max = std::max(control->max, PopupItemCount(*control));
        control->value = std::clamp<std::int16_t>(value, 0, control->max);
    } else {
        control->value = Clamp(*control, value);
    }
    Changed(control);
}

std::int16_t GetControlMinimum(ControlHandle control) { return Live(control) ? control->min : 0; }

// Raising the minimum above the value pulls the value up with it: value 2 with a new minimum of 5
// becomes 5.
void SetControlMinimum(ControlHandle control, std::int16_t min) {
    if (!Live(control)) return;
    control->min = min;
    control->value = Clamp(*control, control->value);
    Changed(control);
}

// For a pop-up menu the answer covers items added later, without storing the new maximum.
std::int16_t GetControlMaximum(ControlHandle control) {
    if (!Live(control)) return 0;
    if (control->procID == popupMenuProc) return std::max(control->max, PopupItemCount(*control));
    return control->max;
}

void SetControlMaximum(ControlHandle control, std::int16_t max) {
    if (!Live(control)) return;
    control->max = max;
    control->value = Clamp(*control, control->value);
    Changed(control);
}

// Setting the same size again returns early, so it causes no redraw.
void SetControlViewSize(ControlHandle control, std::int32_t viewSize) {
    if (!Live(control) || control->viewSize == viewSize) return;
    control->viewSize = viewSize;
    Changed(control);
}

// kControlInactive also switches off hits: FindControl and TrackControl then answer
// kControlNoPart.
void HiliteControl(ControlHandle control, std::int16_t hilite) {
    if (!Live(control)) return;
    control->hilite = hilite;
    Changed(control);
}

std::int16_t GetControlHilite(ControlHandle control) { return Live(control) ? control->hilite : kControlInactive; }
std::string GetControlTitle(ControlHandle control) { return Live(control) ? control->title : std::string(); }

void SetControlTitle(ControlHandle control, std::string_view title) {
    if (!Live(control)) return;
    control->title = std::string(title.substr(0, 255));
    Changed(control);
}

std::int16_t GetControlProcID(ControlHandle control) { return Live(control) ? control->procID : 0; }
WindowPtr GetControlOwner(ControlHandle control) { return Live(control) ? control->owner : nullptr; }
Rect GetControlBounds(ControlHandle control) { return Live(control) ? control->bounds : Rect{}; }

void MoveControl(ControlHandle control, std::int16_t h, std::int16_t v) {
    if (!Live(control)) return;
    // Offsetting by the difference between the new and old corner keeps the width and height.
    OffsetRect(&control->bounds, h - control->bounds.left, v - control->bounds.top);
    Changed(control);
}

void SizeControl(ControlHandle control, std::int16_t width, std::int16_t height) {
    if (!Live(control)) return;
    control->bounds.right = static_cast<std::int16_t>(control->bounds.left + width);
    control->bounds.bottom = static_cast<std::int16_t>(control->bounds.top + height);
    Changed(control);
}

void ShowControl(ControlHandle control) {
    if (Live(control)) control->visible = true, Changed(control);
}
void HideControl(ControlHandle control) {
    if (Live(control)) control->visible = false, Changed(control);
}
// The reference is the caller's own number, so the window is not told of a change.
void SetControlReference(ControlHandle control, std::int32_t refCon) {
    if (Live(control)) control->refCon = refCon;
}
std::int32_t GetControlReference(ControlHandle control) { return Live(control) ? control->refCon : 0; }

MenuHandle GetControlPopupMenu(ControlHandle control) { return Live(control) ? control->menu : kNullHandle; }

void SetControlPopupMenu(ControlHandle control, MenuHandle menu) {
    if (!Live(control)) return;
    control->menu = menu;
    // The new menu's count replaces the old maximum outright, even when it is smaller.
    control->max = CountMenuItems(menu);
    Changed(control);
}

// The part of a scroll bar under a local point (vertical when taller than wide).
static std::int16_t ScrollBarPart(const ControlRecord& c, Point where) {
    // A square bar counts as vertical too.
    const bool vertical = c.bounds.height() >= c.bounds.width();
    const int pos = vertical ? where.v - c.bounds.top : where.h - c.bounds.left;
    const int length = vertical ? c.bounds.height() : c.bounds.width();
    // Tested first, so on a bar shorter than two arrows the up arrow wins where both would match.
    if (pos < kArrowSize) return inUpButton;
    if (pos >= length - kArrowSize) return inDownButton;
    // The distance the thumb can travel: the length less two arrows and the thumb itself, 16
    // pixels each. A bar of 148 pixels leaves 100.
    const int track = std::max(1, length - 3 * kArrowSize);
    const int range = std::max(1, c.max - c.min);
    // With that track of 100, a range of 0 to 200 and value 50, the thumb starts at 16 + 50 * 100
    // / 200 = 41. Points 16 to 40 page up, 41 to 56 are the thumb, and 57 to 131 page down.
    const int thumb = kArrowSize + (c.value - c.min) * track / range;
    if (pos < thumb) return inPageUp;
    if (pos >= thumb + kArrowSize) return inPageDown;
    return inThumb;
}

std::int16_t FindControl(Point where, WindowPtr window, ControlHandle* control) {
    if (control != nullptr) *control = nullptr;
    if (!M().IsLive(window)) return kControlNoPart;
    // Goes from the last control added to the first, so the later one wins where two overlap.
    for (auto it = window->controls.rbegin(); it != window->controls.rend(); ++it) {
        ControlRecord& c = **it;
        if (!c.visible || !PtInRect(where, c.bounds)) continue;
        if (control != nullptr) *control = &c;
        // The handle is already set here: the caller learns which inactive control was hit, though
        // no part is.
        if (c.hilite == kControlInactive) return kControlNoPart;
        const QueuedEvent& ev = M().current;
        // A part named by the current event replaces the geometry, but only once the point has hit
        // a visible, active control.
        if (ev.controlPart) return *ev.controlPart;
        switch (c.procID) {
            // A bar with nothing to scroll has no parts at all.
            case scrollBarProc: return c.max > c.min ? ScrollBarPart(c, where) : kControlNoPart;
            case checkBoxProc:
            case radioButProc: return inCheckBox;
            default: return inButton;
        }
    }
    return kControlNoPart;
}

std::int16_t TrackControl(ControlHandle control, Point where, ControlActionProc action) {
    if (!Live(control) || control->hilite == kControlInactive) return kControlNoPart;
    const QueuedEvent& ev = M().current;
    std::int16_t part = ev.controlPart ? *ev.controlPart : kControlNoPart;
    // Without a part from the event the point decides. If it falls on another control lying above
    // this one, nothing is tracked.
    if (part == kControlNoPart) {
        ControlHandle found = nullptr;
        part = FindControl(where, control->owner, &found);
        if (found != control) return kControlNoPart;
    }
    // The thumb takes its new value from the event, and the action is not called for it.
    if (part == inThumb) {
        if (ev.thumbValue) SetControlValue(control, *ev.thumbValue);
    } else if (action != nullptr && part != kControlNoPart && control->procID == scrollBarProc) {
        // Called once per TrackControl call. Only the local `part` is used afterwards, so the
        // action may change the control freely.
        action(control, part);
    }
    return part;
}

void DrawControls(WindowPtr window) { M().Changed(window); }
void Draw1Control(ControlHandle control) {
    if (Live(control)) Changed(control);
}

}  // namespace tb
