// The FLTK window of a model window and its widgets.
#include "ModelWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cctype>

#include "DesktopFrame.h"
#include "Painter.h"
#include "toolbox/Scrap.h"
#include "toolbox/Text.h"
#include "ui/TextArea.h"

namespace tb::fltk {
namespace {

// Space at the top of the FLTK window that the model does not know about. The model's local
// coordinates start below it, so code here adds or subtracts barHeight_, which is this value or 0,
// whenever it crosses between the two.
constexpr int kMenuBarHeight = 25;
constexpr int kDialogTextSize = 12;
constexpr Fl_Color kDocumentBackground = FL_WHITE;
constexpr int kGripSize = 15;       // the size box in a resizable window's corner
constexpr int kSmallestContent = 50;
constexpr int kFocusRingGap = 2;   // the keyboard's ring around a control, outside it
constexpr int kWheelLines = 3;      // rows or lines a notch of the mouse wheel scrolls
constexpr int kBesideSlack = 8;     // how far from a text area's right edge its scroll bar may start
// A text area's selection: light blue while it is active, grey otherwise.
const Fl_Color kActiveSelection = fl_rgb_color(0xB4, 0xD5, 0xFE);
const Fl_Color kInactiveSelection = fl_rgb_color(0xD8, 0xD8, 0xD8);

// The model holds Mac Roman, one byte a character, and FLTK takes UTF-8, where one character may
// need several bytes. Offsets into a text therefore have to be converted along with it.
std::string Utf8(std::string_view host) { return MacRomanToUtf8(host); }

// Finds the list that owns the control by comparing pointers. `list` is written only when the
// result is true.
bool IsListScrollBar(const WindowRecord& w, const ControlRecord* c, ListRecord** list) {
    for (const auto& l : w.lists)
        if (l->scrollBar == c) {
            *list = l.get();
            return true;
        }
    return false;
}

// The part of a scroll bar a person's action stands for: an arrow moves
// the value by one, a press in the track beside the thumb by a page (the
// program decides how far a page goes), a drag of the thumb anywhere.
std::int16_t ScrollPart(int delta) {
    // The two single steps are tested before the kind of event, so a change of exactly one counts
    // as an arrow however it was made. Callers have already dropped a delta of zero.
    if (delta == -1) return inUpButton;
    if (delta == 1) return inDownButton;
    if (Fl::event() == FL_PUSH) return delta < 0 ? inPageUp : inPageDown;
    return inThumb;
}

// A page of a list: the rows it shows, less one.
int PageRows(const ListRecord& list) {
    // A view 160 high with rows of 16 shows 10, so a page is 9 and one row stays in sight. A cell
    // height of zero counts as one row, which avoids the division, and the result is never below
    // 1.
    const int shown = list.cellSize.v > 0 ? list.view.height() / list.cellSize.v : 1;
    return std::max(1, shown - 1);
}

}  // namespace

std::uint16_t ModifiersFromEvent() {
    const int state = Fl::event_state();
    std::uint16_t m = 0;
    // Ctrl stands in for the Command key and Alt for Option, so the model's own shortcuts work
    // from a PC keyboard.
    if (state & FL_CTRL) m |= cmdKey;
    if (state & FL_SHIFT) m |= shiftKey;
    if (state & FL_ALT) m |= optionKey;
    return m;
}

// Turns the current FLTK key event into one Mac Roman character. The modifiers are filled in even
// when the result is false, but `key` is then left untouched.
bool KeyFromEvent(char* key, std::uint16_t* modifiers) {
    *modifiers = ModifiersFromEvent();
    // Named keys come first because they map to the model's own control characters, whatever text
    // the event carries.
    switch (Fl::event_key()) {
        case FL_BackSpace: *key = kBackspaceChar; return true;
        case FL_Delete: *key = kDeleteChar; return true;
        case FL_Left: *key = kLeftArrowChar; return true;
        case FL_Right: *key = kRightArrowChar; return true;
        case FL_Up: *key = kUpArrowChar; return true;
        case FL_Down: *key = kDownArrowChar; return true;
        case FL_Enter: *key = kReturnChar; return true;
        case FL_KP_Enter: *key = kEnterChar; return true;
        case FL_Tab: *key = kTabChar; return true;
        case FL_Escape: *key = kEscapeChar; return true;
        default: break;
    }
    // With Ctrl held the event's text is a control character, so the key itself is used: Ctrl+V
    // gives 'v', not 0x16. Only printable ASCII is taken this way.
    if ((*modifiers & cmdKey) != 0) {
        const int k = Fl::event_key();
        if (k >= 32 && k < 127) {
            *key = static_cast<char>(k);
            return true;
        }
    }
    // Decoding the text first lets an accented letter through: é is two bytes in UTF-8 but a
    // single one in Mac Roman. A lone modifier key yields no text, and a longer text does not fit
    // one key event, so both are refused.
    const std::string mac = Utf8ToMacRoman(std::string_view(Fl::event_text(), static_cast<std::size_t>(Fl::event_length())));
    if (mac.size() != 1) return false;
    *key = mac[0];
    return true;
}

// The editable text of a dialog item: keys go to the model, which edits the text.
class ItemInput : public Fl_Input {
public:
    explicit ItemInput(ModelWindow& owner) : Fl_Input(0, 0, 10, 10), owner_(owner) {
        textsize(kDialogTextSize);
    }
    // The widget never edits its text by itself. Keys and clicks become model events, and
    // SyncInputs later writes the resulting text and selection back into it.
    int handle(int event) override {
        switch (event) {
            case FL_KEYBOARD:
                // The key counts as used even if it gave no character, so FLTK does not offer it
                // to another widget.
                owner_.PushKeyFromEvent();
                return 1;
            case FL_PUSH:  // a click where the pointer is, with the keys held
                // The base class runs first so that the input takes the focus. The press and the
                // release are then queued together, because the drag and the real release go to
                // Fl_Input and not to the model.
                Fl_Input::handle(event);
                owner_.PushMouse(mouseDown, Fl::event_x(), Fl::event_y(), ModifiersFromEvent());
                owner_.PushMouse(mouseUp, Fl::event_x(), Fl::event_y(), ModifiersFromEvent());
                return 1;
            case FL_PASTE: return 1;  // the model edits the text (Ctrl+V goes through it)
            default: return Fl_Input::handle(event);
        }
    }
private:
    ModelWindow& owner_;
};

// Draws everything of the model window that is not a native widget.
class Canvas : public Fl_Widget {
public:
    explicit Canvas(ModelWindow& owner) : Fl_Widget(0, 0, 10, 10), owner_(owner) {}

    // Paints back to front: background, items, focus ring, lists, text areas, the window's
    // recorded drawing, then the grip on top. The model's coordinates are local to the content,
    // and dx and dy move them to the canvas's place below the menu bar.
    void draw() override {
        WindowRecord& w = *owner_.model();
        const int dx = x(), dy = y();
        // Recorded drawing may reach past the content, so the clip keeps it off the menu bar. The
        // pop at the end must match it.
        fl_push_clip(x(), y(), this->w(), h());
        fl_color(w.tag == WindowKindTag::Document ? kDocumentBackground : FL_BACKGROUND_COLOR);
        fl_rectf(x(), y(), this->w(), h());
        for (const DialogItem& item : w.items) DrawItem(item, dx, dy);
        DrawFocusRing(w, dx, dy);
        for (const auto& list : w.lists) DrawList(*list, dx, dy);
        for (const TERecord* te : w.textAreas) DrawText(*te, dx, dy);
        Replay(w.drawing, dx, dy);
        if (HasGrip()) DrawGrip();
        fl_pop_clip();
    }

    int handle(int event) override {
        switch (event) {
            // Returning 1 for the press makes this widget the one that gets the drags and the
            // release that follow.
            case FL_PUSH:
                take_focus();
                if (HasGrip() && InGrip(Fl::event_x(), Fl::event_y())) {
                    // The pointer is kept in screen coordinates, which do not depend on the window
                    // that is changing size under it.
                    gripFrom_ = {owner_.w(), owner_.h(), Fl::event_x_root(), Fl::event_y_root()};
                    gripping_ = true;
                    return 1;
                }
                // The button and pointer state is updated at once, apart from the queued event, so
                // that code tracking the mouse in a loop sees the change without taking an event
                // from the queue.
                M().buttonDown = true;
                M().mouse = owner_.Global(Fl::event_x(), Fl::event_y());
                owner_.PushMouse(mouseDown, Fl::event_x(), Fl::event_y(), ModifiersFromEvent());
                return 1;
            case FL_DRAG:  // followed by a tracked click (StillDown, GetMouse)
                if (gripping_) {
                    DragGrip();
                    return 1;
                }
                M().mouse = owner_.Global(Fl::event_x(), Fl::event_y());
                return 1;
            case FL_RELEASE:
                // A press on the grip queued no mouseDown and did not set buttonDown, so its
                // release must not queue a mouseUp either.
                if (gripping_) {
                    gripping_ = false;
                    return 1;
                }
                M().buttonDown = false;
                M().mouse = owner_.Global(Fl::event_x(), Fl::event_y());
                owner_.PushMouse(mouseUp, Fl::event_x(), Fl::event_y(), ModifiersFromEvent());
                return 1;
            case FL_KEYBOARD: return owner_.PushKeyFromEvent() ? 1 : 0;
            // WheelAt expects content coordinates, so the height of the menu bar is taken off
            // first.
            case FL_MOUSEWHEEL: return owner_.WheelAt(Fl::event_x(), Fl::event_y() - owner_.barHeight(), Fl::event_dy()) ? 1 : 0;
            // Accepting the focus lets the canvas receive keys when no native input has it.
            case FL_FOCUS:
            case FL_UNFOCUS: return 1;
            default: return Fl_Widget::handle(event);
        }
    }

private:
    bool HasGrip() const {
        const WindowRecord& w = *owner_.model();
        return w.tag == WindowKindTag::Document && HasGrowBox(w);
    }
    // Only the left and top edges are tested, since the events come from within the canvas. With a
    // canvas 300 wide at 0, the grip starts at 285.
    bool InGrip(int ex, int ey) const { return ex >= x() + w() - kGripSize && ey >= y() + h() - kGripSize; }

    // The size box: a raised square with three ridges, as a person expects to drag it.
    void DrawGrip() {
        const int gx = x() + w() - kGripSize, gy = y() + h() - kGripSize;
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(gx, gy, kGripSize, kGripSize);
        fl_color(FL_DARK3);
        fl_line(gx, gy, gx + kGripSize - 1, gy);
        fl_line(gx, gy, gx, gy + kGripSize - 1);
        // Three diagonals at 4, 8 and 12 pixels from the corner, each dark with a white line one
        // pixel nearer the corner, which gives the raised look.
        for (int d = 4; d <= 12; d += 4) {
            fl_color(FL_DARK3);
            fl_line(gx + kGripSize - 2, gy + kGripSize - 1 - d, gx + kGripSize - 1 - d, gy + kGripSize - 2);
            fl_color(FL_WHITE);
            fl_line(gx + kGripSize - 2, gy + kGripSize - d, gx + kGripSize - d, gy + kGripSize - 2);
        }
    }

    // The window follows the pointer; Pump reports the new size to the program.
    void DragGrip() {
        const int bar = owner_.barHeight();
        // The size is worked out from the start of the drag, not from the last step, so going
        // below the minimum and back causes no drift. Pressed at 800 with a width of 400, the
        // pointer at 850 gives 450.
        const int width = std::max(kSmallestContent, gripFrom_.width + Fl::event_x_root() - gripFrom_.rootX);
        // The window's height includes the menu bar, so the smallest height does too.
        const int height = std::max(kSmallestContent + bar, gripFrom_.height + Fl::event_y_root() - gripFrom_.rootY);
        if (width != owner_.w() || height != owner_.h()) owner_.size(width, height);
    }

    // A dotted ring around the control that has the keyboard (a check box reached with Tab).
    static void DrawFocusRing(const WindowRecord& w, int dx, int dy) {
        // focusItem counts from 1, and values outside the items mean that no control has the
        // keyboard.
        if (w.focusItem < 1 || static_cast<std::size_t>(w.focusItem) > w.items.size()) return;
        const DialogItem& item = w.items[static_cast<std::size_t>(w.focusItem - 1)];
        // The mask removes the flag in the top bit and leaves the kind. An editable text is left
        // out because its native input shows a text cursor of its own.
        if ((item.t.kind & 0x7F) == editText || item.control == nullptr || item.hidden) return;
        const Rect& b = item.control->bounds;
        fl_color(FL_FOREGROUND_COLOR);
        fl_line_style(FL_DOT);
        fl_rect(b.left + dx - kFocusRingGap, b.top + dy - kFocusRingGap, b.width() + 2 * kFocusRingGap,
                b.height() + 2 * kFocusRingGap);
        // The line style is shared by all FLTK drawing, so it goes back to solid here, or later
        // lines would come out dotted.
        fl_line_style(0);
    }

    // Draws just the static text, pictures and recorded user items. Controls and editable texts
    // have native widgets, which lie above the canvas.
    void DrawItem(const DialogItem& item, int dx, int dy) {
        if (item.hidden) return;
        const Rect& b = item.t.box;
        const int kind = item.t.kind & 0x7F;
        if (kind == statText) {
            fl_font(FL_HELVETICA, kDialogTextSize);
            fl_color((item.t.kind & itemDisable) != 0 && false ? FL_INACTIVE_COLOR : FL_FOREGROUND_COLOR);
            const std::string text = Utf8(item.t.text);
            std::string lines;  // returns start new lines
            for (char c : text) lines += c == '\r' ? '\n' : c;
            // The zero at the end turns off FLTK's symbols, so an '@' in the text is drawn as it
            // stands.
            fl_draw(lines.c_str(), b.left + dx, b.top + dy, b.width(), b.height(),
                    static_cast<Fl_Align>(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_INSIDE), nullptr, 0);
        } else if (kind == picItem && item.picture) {
            DrawPixels(*item.picture, b, dx, dy);
        } else if (kind == userItem && !item.drawing.empty()) {
            Replay(item.drawing, dx, dy);
        }
    }

    // The rows and columns are walked in full, but the cells outside the view are skipped before
    // their drawing is replayed.
    void DrawList(const ListRecord& list, int dx, int dy) {
        const Rect& v = list.view;
        fl_push_clip(v.left + dx, v.top + dy, v.width(), v.height());
        fl_color(FL_WHITE);
        fl_rectf(v.left + dx, v.top + dy, v.width(), v.height());
        for (std::int16_t r = 0; r < list.rows; ++r)
            for (std::int16_t c = 0; c < list.columns; ++c) {
                const Rect now = CellRect(list, r, c);
                if (now.bottom <= v.top || now.top >= v.bottom) continue;
                // Cells are stored row by row: with 3 columns, row 2 and column 1 are at index 7.
                const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(list.columns) + static_cast<std::size_t>(c);
                const ListCell& cell = list.cells[i];
                // A cell's drawing keeps the coordinates it was recorded at, so it is moved by the
                // difference to its present place. Recorded with its top at 64 and now at 32, it
                // is drawn 32 higher, and scrolling needs no new recording.
                Replay(cell.drawing, dx + now.left - cell.drawnAt.left, dy + now.top - cell.drawnAt.top);
            }
        fl_pop_clip();
    }

    void DrawText(const TERecord& te, int dx, int dy) {
        const Rect& v = te.view;
        fl_push_clip(v.left + dx, v.top + dy, v.width(), v.height());
        fl_color(FL_WHITE);
        fl_rectf(v.left + dx, v.top + dy, v.width(), v.height());
        // The selection goes down before the text, since it is a filled background that would
        // cover the letters.
        DrawSelection(te, dx, dy);
        ForEachVisibleSegment(te, [&](std::string_view text, const TextStyle& style, Point base) {
            SelectFont(style);
            // The model's colours have 16 bits a channel and FLTK's have 8, so the high byte is
            // taken: 0xFFFF becomes 0xFF.
            fl_color(fl_rgb_color(static_cast<uchar>(style.color.red >> 8), static_cast<uchar>(style.color.green >> 8),
                                  static_cast<uchar>(style.color.blue >> 8)));
            const std::string utf8 = Utf8(text);
            fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), base.h + dx, base.v + dy);
        });
        // A caret shows only for an empty selection in an active text area. Otherwise the coloured
        // background marks the place.
        if (te.active && te.selStart == te.selEnd && te.window != nullptr) {
            const Point caret = TEGetPoint(te.selStart, const_cast<TEHandle>(&te));
            fl_color(FL_BLACK);
            // The point is on the baseline, so the caret starts an ascent above it. With the
            // baseline at 50, an ascent of 10 and a line height of 13, it runs from 40 to 52.
            fl_line(caret.h + dx, caret.v + dy - te.ascent, caret.h + dx, caret.v + dy - te.ascent + te.lineHeight - 1);
        }
        fl_pop_clip();
    }

    // The selected characters' background, line by line (only the visible lines).
    static void DrawSelection(const TERecord& te, int dx, int dy) {
        // The check on the line height also guards the divisions below.
        if (te.selStart == te.selEnd || te.lineHeight <= 0) return;
        auto* handle = const_cast<TEHandle>(&te);
        // The two ends may come in either order, so they are sorted before use.
        const std::int32_t from = std::min(te.selStart, te.selEnd), to = std::max(te.selStart, te.selEnd);
        const std::int32_t firstLine = TEGetLineOf(from, handle), lastLine = TEGetLineOf(to, handle);
        const std::int32_t topVisible = (te.view.top - te.dest.top) / te.lineHeight;
        const std::int32_t bottomVisible = (te.view.bottom - te.dest.top) / te.lineHeight;
        const int fromH = TEGetPoint(from, handle).h, toH = TEGetPoint(to, handle).h;
        fl_color(te.active ? kActiveSelection : kInactiveSelection);
        for (std::int32_t line = std::max(firstLine, topVisible); line <= std::min(lastLine, bottomVisible); ++line) {
            // The first line starts at the selection's start and the last stops at its end. Lines
            // between them are filled over the full text width.
            const int left = line == firstLine ? fromH : te.dest.left;
            const int right = line == lastLine ? toH : te.dest.right;
            const int top = te.dest.top + line * te.lineHeight;
            // A selection that ends at the very start of a line leaves nothing to fill on that
            // line.
            if (right > left) fl_rectf(left + dx, top + dy, right - left, te.lineHeight);
        }
    }

    // Window size and pointer position at the press on the grip, held fixed until the next one.
    struct GripStart {
        int width = 0, height = 0, rootX = 0, rootY = 0;
    };
    ModelWindow& owner_;
    GripStart gripFrom_;
    bool gripping_ = false;
};

// Builds an empty shell of arbitrary size that the first Sync gives its real place and widgets.
// The model record must outlive this window, which keeps just a pointer to it.
ModelWindow::ModelWindow(WindowPtr window) : Fl_Double_Window(10, 10, 10, 10), model_(window) {
    // Stops FLTK from adopting every widget created from here on, so each one is added explicitly.
    end();
    resizable(nullptr);  // Sync places every widget; a person's resize reaches the program as an event
    canvas_ = new Canvas(*this);
    // The canvas is the first child. FLTK draws children in order and offers mouse events from the
    // last one back, so the controls added later lie above it and get their clicks first.
    add(canvas_);
    if (window->tag != WindowKindTag::Document) set_modal();
    // Replaces FLTK's default, which would hide the window at once. The request is queued instead,
    // and the program decides whether the window closes.
    callback([](Fl_Widget* widget, void*) {
        auto* self = static_cast<ModelWindow*>(widget);
        WindowRecord& w = *self->model_;
        if (w.tag == WindowKindTag::Document) {
            QueuedEvent q;
            q.closeBox = true;
            q.event.what = mouseDown;
            // A point just above the content and near its left edge, where the title bar's close
            // box would be.
            q.event.where = Point{static_cast<std::int16_t>(w.content.top - 10), static_cast<std::int16_t>(w.content.left + 8)};
            q.event.when = TickCount();
            q.target = self->model_;
            M().queue.push_back(q);
        } else {
            QueuedEvent q;  // closing a dialog's window: Command-period
            q.event.what = keyDown;
            q.event.message = '.';
            q.event.modifiers = cmdKey;
            q.event.when = TickCount();
            q.target = self->model_;
            M().queue.push_back(q);
        }
    });
}

// The widgets passed to add() belong to FLTK's group, whose destructor deletes them.
ModelWindow::~ModelWindow() = default;

// Turns a point in the FLTK window into the model's screen coordinates. With the content at top
// 100 and a bar of 25, y 40 becomes 115, while a point in the bar comes out above the content.
Point ModelWindow::Global(int x, int y) const {
    return Point{static_cast<std::int16_t>(model_->content.top + y - barHeight_), static_cast<std::int16_t>(model_->content.left + x)};
}

void ModelWindow::MarkDirty() { M().driver().WindowChanged(model_); }

// The coordinates are those of the FLTK window, menu bar included. Place, time, modifiers and
// target in `extra` are overwritten, while its other fields, such as the part and thumb value, go
// through to the queue.
void ModelWindow::PushMouse(EventKind what, int x, int y, std::uint16_t modifiers, QueuedEvent extra) {
    extra.event.what = what;
    extra.event.where = Global(x, y);
    extra.event.modifiers = modifiers;
    extra.event.when = TickCount();
    extra.target = model_;
    M().queue.push_back(std::move(extra));
    MarkDirty();
}

// The wheel over a list scrolls the list; over a text area, the scroll bar
// at its right edge moves as a dragged thumb would move it (the program
// scrolls the text). Elsewhere the wheel goes on to the window's widgets.
bool ModelWindow::WheelAt(int x, int y, int notches) {
    // Takes content coordinates. True means the wheel was used, even when nothing could move any
    // further.
    if (notches == 0) return false;
    const Point local{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)};
    // One notch up is -1 and becomes -3 lines.
    const int lines = notches * kWheelLines;
    for (const auto& list : model_->lists) {
        if (!PtInRect(local, list->view)) continue;
        // The list is scrolled directly, with no event for the program. A text area below goes
        // through the queue because the program scrolls it.
        LScroll(0, static_cast<std::int16_t>(lines), list.get());
        MarkDirty();
        return true;
    }
    for (const TERecord* te : model_->textAreas) {
        if (!PtInRect(local, te->view)) continue;
        ControlRecord* bar = ScrollBarBeside(te->view);
        if (bar == nullptr) return false;
        const int value = std::clamp<int>(bar->value + lines, bar->min, bar->max);
        // Already at the end of the range: the notch is swallowed without queuing a click that
        // would change nothing.
        if (value == bar->value) return true;
        QueuedEvent extra;
        extra.controlPart = inThumb;
        extra.thumbValue = static_cast<std::int16_t>(value);
        PushClick(bar->bounds, std::move(extra));
        return true;
    }
    return false;
}

// The vertical scroll bar along the right edge of `view`, if there is one.
ControlRecord* ModelWindow::ScrollBarBeside(const Rect& view) const {
    for (const auto& c : model_->controls) {
        const Rect& b = c->bounds;
        // A bar wider than it is high is horizontal and cannot scroll the lines.
        if (c->procID != scrollBarProc || !c->visible || b.height() < b.width()) continue;
        // With the view's right edge at 300, a bar may start from 292 to 308, and it must also
        // overlap the view in height.
        if (b.left >= view.right - kBesideSlack && b.left <= view.right + kBesideSlack && b.top < view.bottom && b.bottom > view.top)
            return c.get();
    }
    return nullptr;
}

// Acts out a whole click at the middle of a box given in content coordinates. The bar's height is
// added here because PushMouse takes it off again. Only the press carries `extra`; the release is
// plain.
void ModelWindow::PushClick(const Rect& box, QueuedEvent extra) {
    const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2 + barHeight_;
    QueuedEvent up;
    PushMouse(mouseDown, x, y, ModifiersFromEvent(), std::move(extra));
    PushMouse(mouseUp, x, y, ModifiersFromEvent(), std::move(up));
}

// Queues the current key for the model and reports whether there was one. Ctrl+V takes a detour,
// since the desktop's clipboard has to be fetched before the model may paste.
bool ModelWindow::PushKeyFromEvent() {
    char key = 0;
    std::uint16_t modifiers = 0;
    if (!KeyFromEvent(&key, &modifiers)) return false;
    if ((modifiers & cmdKey) != 0 && (key == 'v' || key == 'V') && !awaitingPaste_) {
        PasteFromDesktop();
        return true;
    }
    PushKey(key, modifiers);
    return true;
}

void ModelWindow::PasteFromDesktop() {
    if (Fl::clipboard_contains(Fl::clipboard_plain_text)) {
        // The flag is set before the request because FLTK can deliver FL_PASTE from within
        // Fl::paste, when this program owns the clipboard itself.
        awaitingPaste_ = true;  // the text arrives as FL_PASTE
        // The 1 names the clipboard; 0 would be the primary selection.
        Fl::paste(*this, 1, Fl::clipboard_plain_text);
        return;
    }
    PushKey('v', cmdKey);  // nothing on the desktop's clipboard: the model pastes the scrap as it is
}

void ModelWindow::PushKey(char key, std::uint16_t modifiers) {
    QueuedEvent q;
    q.event.what = keyDown;
    // The cast keeps characters above 127 positive: 0x8E is queued as 142 and not as a negative
    // number.
    q.event.message = static_cast<unsigned char>(key);
    q.event.modifiers = modifiers;
    q.event.when = TickCount();
    q.target = model_;
    M().queue.push_back(q);
    MarkDirty();
}

int ModelWindow::handle(int event) {
    if (event == FL_PASTE) {
        // A paste that PasteFromDesktop did not ask for is taken and dropped, so it cannot reach
        // the model as a command.
        if (!awaitingPaste_) return 1;
        awaitingPaste_ = false;
        const std::string text =
            ScrapFromDesktop(Utf8ToMacRoman(std::string_view(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()))));
        if (!text.empty()) M().scrap = text;  // the desktop's clipboard is the newer one
        // Queued after the scrap is replaced, so the model pastes the new text. An empty clipboard
        // text leaves the earlier scrap in place.
        PushKey('v', cmdKey);
        return 1;
    }
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
        // FLTK's own handling goes first, which covers the child widgets and the menu shortcuts.
        // Just the keys it leaves unused are queued here.
        if (Fl_Double_Window::handle(event)) return 1;
        if (event == FL_SHORTCUT && Fl::event_key() == FL_Escape) return PushKeyFromEvent() ? 1 : 0;
        return PushKeyFromEvent() ? 1 : 0;
    }
    return Fl_Double_Window::handle(event);
}

// Makes the native widget for a control with a placeholder frame, and SyncControls gives it the
// real one right after. An unlisted kind becomes a push button.
Fl_Widget* ModelWindow::MakeControlWidget(ControlRecord* control) {
    Fl_Widget* widget = nullptr;
    switch (control->procID) {
        case checkBoxProc: widget = new Fl_Check_Button(0, 0, 10, 10); break;
        case radioButProc: widget = new Fl_Round_Button(0, 0, 10, 10); break;
        case popupMenuProc: widget = new Fl_Choice(0, 0, 10, 10); break;
        case scrollBarProc: widget = new Fl_Scrollbar(0, 0, 10, 10); break;
        default: widget = new Fl_Button(0, 0, 10, 10); break;
    }
    widget->labelsize(kDialogTextSize);
    if (auto* choice = dynamic_cast<Fl_Choice*>(widget)) choice->textsize(kDialogTextSize);
    widget->callback(
        [](Fl_Widget* w, void* data) {
            auto* self = static_cast<ModelWindow*>(w->window());
            auto* record = static_cast<ControlRecord*>(data);
            // The widget holds a bare pointer to the record, so it is looked up among the live
            // controls before it is read.
            const auto found = std::find_if(self->model_->controls.begin(), self->model_->controls.end(),
                                            [record](const auto& c) { return c.get() == record; });
            if (found == self->model_->controls.end()) return;
            QueuedEvent extra;
            if (auto* choice = dynamic_cast<Fl_Choice*>(w)) {
                // FLTK counts the choices from 0 and the model from 1: the third entry has value 2
                // and is sent as 3.
                extra.popupChoice = static_cast<std::int16_t>(choice->value() + 1);
            } else if (auto* bar = dynamic_cast<Fl_Scrollbar*>(w)) {
                ListRecord* list = nullptr;
                const int value = bar->value();
                const bool isList = IsListScrollBar(*self->model_, record, &list);
                // FLTK has already moved its bar by now, while the model still has the old value,
                // so the difference is what the person did.
                const int delta = value - (isList ? list->topRow : record->value);
                if (delta == 0) return;
                const std::int16_t part = ScrollPart(delta);
                if (isList) {
                    // A page moves by the rows shown and not by FLTK's own page step, so 10
                    // visible rows give 9 up or down. Arrows and drags use the difference as it
                    // is.
                    const int step = part == inPageUp ? -PageRows(*list) : part == inPageDown ? PageRows(*list) : delta;
                    LScroll(0, static_cast<std::int16_t>(step), list);
                    self->MarkDirty();
                    return;
                }
                extra.controlPart = part;
                extra.thumbValue = static_cast<std::int16_t>(value);
            }
            // The model gets a click and changes the value itself. A state FLTK has toggled on its
            // own is overwritten at the next SyncControls.
            self->PushClick(record->bounds, std::move(extra));
        },
        control);
    add(widget);
    return widget;
}

// A scroll bar's thumb is as long as the part shown is of the whole (a
// list's rows; otherwise the program's view size, when it gave one); with
// nothing to scroll the bar shows neither thumb nor an active track.
void ModelWindow::SyncScrollBar(Fl_Scrollbar& bar, const ControlRecord& c) {
    ListRecord* list = nullptr;
    int shown = c.viewSize;
    // For a list the visible rows replace the control's view size.
    if (IsListScrollBar(*model_, &c, &list) && list->cellSize.v > 0) shown = std::max(1, list->view.height() / list->cellSize.v);
    const bool nothingToScroll = c.max <= c.min;
    // Makes an arrow move by exactly one, which ScrollPart relies on to recognise it.
    bar.linesize(1);
    if (shown > 0 && !nothingToScroll) {
        // FLTK takes the whole length and subtracts the part shown to get the highest value. With
        // 0 to 20 and 10 shown, the total is 30, the thumb fills a third and the top value stays
        // 20.
        bar.value(c.value, shown, c.min, c.max - c.min + shown);
    } else {
        bar.bounds(c.min, std::max<int>(c.min + 1, c.max));  // an empty range: the start, not the middle
        bar.value(c.value);
    }
    bar.slider(nothingToScroll ? FL_NO_BOX : FL_UP_BOX);
    // Must come after SyncControls has set the active state, which it does anew at each pass, so
    // the bar wakes up once there is something to scroll.
    if (nothingToScroll) bar.deactivate();
}

// Matches the native widgets to the model's controls by record pointer. Widgets whose record is
// gone are removed first, then the rest are created or updated from the model.
void ModelWindow::SyncControls() {
    WindowRecord& w = *model_;
    for (auto it = controls_.begin(); it != controls_.end();) {
        const bool alive = std::any_of(w.controls.begin(), w.controls.end(), [&](const auto& c) { return c.get() == it->first; });
        if (alive) { ++it; continue; }
        remove(it->second);
        // Deletion is put off until FLTK's event loop can do it, because this may run while the
        // widget's own callback is still active.
        Fl::delete_widget(it->second);
        it = controls_.erase(it);
    }
    for (const auto& c : w.controls) {
        // A reference into the map, so a newly made widget is stored by the assignment below.
        Fl_Widget*& widget = controls_[c.get()];
        if (widget == nullptr) widget = MakeControlWidget(c.get());
        const Rect& b = c->bounds;
        widget->resize(b.left, b.top + barHeight_, b.width(), b.height());
        // FLTK must copy the label because the converted string is a temporary.
        if (c->procID != scrollBarProc && c->procID != popupMenuProc) widget->copy_label(Utf8(c->title).c_str());
        if (c->hilite == kControlInactive) widget->deactivate(); else widget->activate();
        if (c->visible) widget->show(); else widget->hide();
        if (auto* choice = dynamic_cast<Fl_Choice*>(widget)) {
            // The choice's menu is rebuilt from the model on each pass, so the value has to be set
            // after the entries.
            choice->clear();
            const std::int16_t n = CountMenuItems(c->menu);
            for (std::int16_t k = 1; k <= n; ++k) {
                std::string text = Utf8(GetMenuItemText(c->menu, k));
                std::string escaped;  // FLTK reads / \ & _ in menu labels
                for (char ch : text) {
                    if (ch == '/' || ch == '\\' || ch == '&' || ch == '_') escaped += '\\';
                    escaped += ch;
                }
                choice->add(escaped.c_str(), 0, nullptr, nullptr, IsMenuItemEnabled(c->menu, k) ? 0 : FL_MENU_INACTIVE);
            }
            // The model counts from 1, so 3 selects FLTK's entry 2. A value outside the menu shows
            // no choice.
            if (c->value >= 1 && c->value <= n) choice->value(c->value - 1);
            else choice->value(-1);
        } else if (auto* bar = dynamic_cast<Fl_Scrollbar*>(widget)) {
            bar->type(b.height() >= b.width() ? FL_VERTICAL : FL_HORIZONTAL);
            SyncScrollBar(*bar, *c);
        } else if (auto* button = dynamic_cast<Fl_Button*>(widget)) {
            if (c->procID == checkBoxProc || c->procID == radioButProc) button->value(c->value != 0);
            else button->value(c->hilite > kControlEnabled && c->hilite < kControlInactive);  // pressed (a flash)
        }
    }
}

// Keeps one input for each editable item, stored under the item's number, which counts from 1. An
// input is made when its item first turns up and is hidden, not removed, along with a hidden item.
void ModelWindow::SyncInputs() {
    WindowRecord& w = *model_;
    for (std::size_t n = 0; n < w.items.size(); ++n) {
        const DialogItem& item = w.items[n];
        if ((item.t.kind & 0x7F) != editText) continue;
        const auto number = static_cast<std::int16_t>(n + 1);
        ItemInput*& input = inputs_[number];
        if (input == nullptr) {
            input = new ItemInput(*this);
            add(input);
        }
        const Rect& b = item.t.box;
        input->resize(b.left, b.top + barHeight_, b.width(), b.height());
        input->input_type(item.masked ? FL_SECRET_INPUT : FL_NORMAL_INPUT);
        const std::string text = Utf8(item.t.text);
        // Setting the value moves the cursor, so it is done only for a new text and before the
        // selection, whose ends FLTK limits to the text's length.
        if (text != input->value()) input->value(text.c_str());
        const auto at = [&](int hostOffset) {
            // Converts a character offset to a byte offset by measuring the text before it: offset
            // 4 in "café" becomes 5. The offset must not pass the end of the text, or substr
            // throws.
            return static_cast<int>(Utf8(std::string_view(item.t.text).substr(0, static_cast<std::size_t>(std::max(0, hostOffset)))).size());
        };
        // FLTK takes the moving end first and the anchor second.
        input->position(at(item.selEnd), at(item.selStart));
        if (item.hidden) input->hide(); else input->show();
    }
}

// The keyboard goes to the model's focused editable text, with its text
// cursor showing, from the moment the window is shown.
void ModelWindow::SyncFocus() {
    // Focus can be given only in a window on the screen, so Sync calls this after show().
    if (!shown()) return;
    const auto it = inputs_.find(model_->focusItem);
    if (it != inputs_.end() && it->second->visible()) {
        // Asking again for a focus the input already has would cause needless focus events.
        if (Fl::focus() != it->second) it->second->take_focus();
        return;
    }
    // The focus is on a check box (its ring is drawn) or nowhere: no text cursor shows.
    if (dynamic_cast<ItemInput*>(Fl::focus()) != nullptr && Fl::focus()->window() == this) canvas_->take_focus();
}

// The menu bar's items as FLTK takes them: path, shortcut, choice, flags.
std::vector<ModelWindow::MenuEntry> ModelWindow::MenuEntries() {
    std::vector<MenuEntry> entries;
    for (std::int16_t id : M().menuBar.bar) {
        const MenuHandle menu = GetMenuHandle(id);
        if (menu == kNullHandle) continue;
        const std::string title = Utf8(GetMenuTitle(menu));
        // Marks where this menu starts, so that a separator at its top is not put under the last
        // item of the menu before.
        const std::size_t first = entries.size();
        const std::int16_t n = CountMenuItems(menu);
        for (std::int16_t k = 1; k <= n; ++k) {
            const std::string text = GetMenuItemText(menu, k);
            if (text == "-") {  // a separator line under the item above
                if (entries.size() > first) entries.back().flags |= FL_MENU_DIVIDER;
                continue;
            }
            MenuEntry e;
            e.path = title + "/";
            for (char ch : Utf8(text)) {
                // FLTK would read a slash in an item as the start of a submenu, so it and the
                // other special characters get a backslash.
                if (ch == '/' || ch == '\\' || ch == '&' || ch == '_') e.path += '\\';
                e.path += ch;
            }
            e.flags = IsMenuItemEnabled(menu, k) ? 0 : FL_MENU_INACTIVE;
            // Packs the menu's id into the high 16 bits and the item into the low ones: menu 129,
            // item 3 gives 8454147.
            e.choice = (static_cast<std::int32_t>(id) << 16) | k;
            // An item once checked is a switch: unchecked, it keeps its empty box.
            if (GetItemMark(menu, k) != noMark) {
                // The set outlives this call, so an item that loses its mark later is still known
                // as a switch.
                switches_.insert(e.choice);
                e.flags |= FL_MENU_VALUE;
            }
            if (switches_.contains(e.choice)) e.flags |= FL_MENU_TOGGLE;
            const char key = GetItemCmd(menu, k);
            // An upper-case letter in an FLTK shortcut also asks for Shift, so 'Q' becomes Ctrl
            // with 'q'. No key gives 0, which means no shortcut.
            e.shortcut = key != 0 ? FL_CTRL + (std::tolower(static_cast<unsigned char>(key))) : 0;
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

// The selected characters of the focused editable text or of an active
// text area are the desktop's primary selection (a middle click pastes them
// in another program); a masked text's never are.
void ModelWindow::SyncPrimarySelection() {
    if (!shown()) return;
    const WindowRecord& w = *model_;
    std::string selected;
    if (w.focusItem >= 1 && static_cast<std::size_t>(w.focusItem) <= w.items.size()) {
        const DialogItem& focus = w.items[static_cast<std::size_t>(w.focusItem - 1)];
        const auto from = static_cast<std::size_t>(std::max(0, std::min<int>(focus.selStart, focus.selEnd)));
        const auto to = static_cast<std::size_t>(std::max<int>(focus.selStart, focus.selEnd));
        // The range is checked against the text before it is cut, so a selection that runs past
        // the end is ignored.
        if ((focus.t.kind & 0x7F) == editText && !focus.masked && to > from && to <= focus.t.text.size())
            selected = focus.t.text.substr(from, to - from);
    }
    for (const TERecord* te : w.textAreas) {
        // The focused text wins, then the first active text area with a selection.
        if (!selected.empty()) break;
        const auto from = static_cast<std::size_t>(std::max(0, std::min(te->selStart, te->selEnd)));
        const auto to = static_cast<std::size_t>(std::max(te->selStart, te->selEnd));
        if (te->active && to > from && to <= te->text.size())
            selected.assign(te->text.begin() + static_cast<std::ptrdiff_t>(from), te->text.begin() + static_cast<std::ptrdiff_t>(to));
    }
    // An empty selection leaves the desktop's as it was. An unchanged one is not sent again, since
    // this runs at every Sync and would take the selection back from another program.
    if (selected.empty() || selected == primary_) return;
    primary_ = selected;
    const std::string utf8 = Utf8(ScrapToDesktop(selected));
    // The 0 names the primary selection, so the clipboard stays untouched.
    Fl::copy(utf8.c_str(), static_cast<int>(utf8.size()), 0);
}

// Settles barHeight_, on which every later placement depends, so Sync calls it first. A hidden bar
// gives up its space as well.
void ModelWindow::SyncMenuBar() {
    // The program's menu bar shows in its document windows a person works
    // in (those with a close box); a progress window without one has none.
    const auto& ids = M().menuBar.bar;
    if (model_->tag != WindowKindTag::Document || !model_->goAway || ids.empty()) {
        if (bar_ != nullptr) bar_->hide();
        barHeight_ = 0;
        return;
    }
    if (bar_ == nullptr) {
        bar_ = new Fl_Menu_Bar(0, 0, 10, kMenuBarHeight);
        bar_->textsize(kDialogTextSize);
        add(bar_);
    }
    barHeight_ = kMenuBarHeight;
    bar_->resize(0, 0, model_->content.width(), kMenuBarHeight);
    bar_->show();
    // Rebuilt only when it changed: a menu a person has open stays as it is.
    std::vector<MenuEntry> entries = MenuEntries();
    if (entries == menuEntries_) return;
    menuEntries_ = std::move(entries);
    // Clearing comes before adding, so entries of the earlier menus do not remain.
    bar_->clear();
    for (const MenuEntry& e : menuEntries_) {
        bar_->add(e.path.c_str(), e.shortcut,
                  [](Fl_Widget* w, void* data) {
                      auto* self = static_cast<ModelWindow*>(w->window());
                      QueuedEvent q;
                      // The packed choice travels in the callback's data pointer and is unpacked
                      // here.
                      q.menuChoice = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(data));
                      q.event.what = mouseDown;
                      // The event is a press inside the menu bar, as the model expects for a menu.
                      // menuChoice says which item was picked.
                      q.event.where = Point{static_cast<std::int16_t>(GetMBarHeight() / 2), 1};
                      q.event.when = TickCount();
                      q.target = self->model_;
                      M().queue.push_back(q);
                      self->MarkDirty();
                  },
                  reinterpret_cast<void*>(static_cast<std::intptr_t>(e.choice)), e.flags);
    }
}

// Brings the native window in line with the model: menu bar and title, frame, canvas, controls and
// inputs, then visibility, and last the focus and selection, which need a shown window. Traffic
// the other way is events and the two ReadBack methods.
void ModelWindow::Sync() {
    WindowRecord& w = *model_;
    SyncMenuBar();
    SyncTitle();
    // The content's top is where the model puts its own drawing area, so the FLTK window starts a
    // bar's height above it and is that much taller.
    int x = w.content.left, y = w.content.top - barHeight_;
    int width = std::max<int>(1, w.content.width()), height = std::max<int>(1, w.content.height() + barHeight_);
    // Without this the window would jump back to the model's old frame before the program has
    // handled the person's change.
    if (HasQueuedFrameEvent(model_) && shown()) {  // a person's new frame waits for the program
        x = this->x();
        y = this->y();
        width = this->w();
        height = this->h();
    }
    if (x != this->x() || y != this->y() || width != this->w() || height != this->h()) {
        resize(x, y, width, height);
        // The place last set by the program, against which ReadBackPlace measures a move by hand.
        placedX_ = x;
        placedY_ = y;
    }
    // After the resize: FLTK fixes the size range of a window it resizes.
    if (w.tag == WindowKindTag::Document && HasGrowBox(w)) size_range(kSmallestContent, kSmallestContent + barHeight_);
    // Recorded on every pass, so ReadBackFrame can tell a person's resize from one made here.
    syncedW_ = width;
    syncedH_ = height;
    canvas_->resize(0, barHeight_, width, height - barHeight_);
    SyncControls();
    SyncInputs();
    if (w.visible && !shown()) {
        show();
        // The dialog hints need the X window, which show() has just created.
        if (w.tag != WindowKindTag::Document) MarkAsDialog(*this);
    }
    if (!w.visible && shown()) hide();
    SyncFocus();
    SyncPrimarySelection();
    redraw();
}

// The window manager hears of a title only when it changes: every write
// makes it redraw the frame. An untitled alert carries the program's name.
void ModelWindow::SyncTitle() {
    const std::string title = model_->title.empty() && model_->tag == WindowKindTag::Alert ? ProgramName() : Utf8(model_->title);
    if (label() != nullptr && title == label()) return;
    // FLTK keeps its own copy, as `title` ends with this method.
    copy_label(title.c_str());
}

// Runs for a resize by hand as well as for one from Sync. The canvas and the bar follow at once,
// while the controls keep their places until the model has taken the new size and Sync runs again.
void ModelWindow::resize(int x, int y, int w, int h) {
    Fl_Double_Window::resize(x, y, w, h);
    if (canvas_ != nullptr) canvas_->resize(0, barHeight_, w, std::max(1, h - barHeight_));
    if (bar_ != nullptr) bar_->size(w, kMenuBarHeight);
}

// Reports a size changed by hand to the program as a zoom or a grow. The new size is noted first,
// so one change is queued once.
void ModelWindow::ReadBackFrame() {
    if (!shown() || syncedW_ < 0 || (w() == syncedW_ && h() == syncedH_)) return;
    syncedW_ = w();
    syncedH_ = h();
    WindowRecord& m = *model_;
    // A maximized state that differs from the model's means the person used the window manager's
    // maximize or restore, which the program sees as its zoom box.
    if (HasZoomBox(m) && Maximized() != m.zoomed) {
        // The zoom carries the place too: the model keeps its earlier place until then.
        placedX_ = x();
        placedY_ = y();
        // The model's rectangle is the content without the bar, so its top lies a bar's height
        // below the window's.
        QueueZoomByHand(model_, Rect{static_cast<std::int16_t>(y() + barHeight_), static_cast<std::int16_t>(x()),
                                     static_cast<std::int16_t>(y() + h()), static_cast<std::int16_t>(x() + w())});
    } else {
        // The place is read first because the new rectangle is built from the content's corner.
        // With the content at top 100, a window 425 high and a bar of 25, the bottom is 500.
        ReadBackPlace();
        QueueGrowByHand(model_, Rect{m.content.top, m.content.left, static_cast<std::int16_t>(m.content.top + h() - barHeight_),
                                     static_cast<std::int16_t>(m.content.left + w())});
    }
    MarkDirty();
}

// The window manager's record of a maximized window (_NET_WM_STATE).
namespace {
Atom WmAtom(const char* name) { return XInternAtom(fl_display, name, False); }
}  // namespace

// Asks the X server for the window's state list each time. A window not shown, a failed request or
// a missing property counts as not maximized.
bool ModelWindow::Maximized() {
    if (!shown()) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(fl_display, fl_xid(this), WmAtom("_NET_WM_STATE"), 0, 32, False, XA_ATOM, &type, &format,
                           &count, &after, &data) != Success || data == nullptr)
        return false;
    const Atom vertical = WmAtom("_NET_WM_STATE_MAXIMIZED_VERT"), horizontal = WmAtom("_NET_WM_STATE_MAXIMIZED_HORZ");
    bool v = false, h = false;
    // Xlib returns format 32 data as an array of longs, so it can be read as Atoms. The buffer is
    // Xlib's and goes back through XFree.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long n = 0; n < count; ++n) {
        v = v || atoms[n] == vertical;
        h = h || atoms[n] == horizontal;
    }
    XFree(data);
    // Both directions are needed: a window stretched only in height is not zoomed.
    return v && h;
}

void ModelWindow::MarkMaximized(bool maximized) {
    if (!shown()) return;
    const Atom state = WmAtom("_NET_WM_STATE");
    if (!maximized) {
        // Deletes the whole state list, not just the two maximized entries.
        XDeleteProperty(fl_display, fl_xid(this), state);
        return;
    }
    const Atom both[2] = {WmAtom("_NET_WM_STATE_MAXIMIZED_VERT"), WmAtom("_NET_WM_STATE_MAXIMIZED_HORZ")};
    // Replace mode puts these two atoms in place of whatever states were listed before.
    XChangeProperty(fl_display, fl_xid(this), state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(both), 2);
}

// Moves the model's content by as much as the person moved the window, without an event. Nothing
// is read until Sync has set a place.
void ModelWindow::ReadBackPlace() {
    if (!shown() || placedX_ < 0) return;
    if (x() == placedX_ && y() == placedY_) return;
    // Working with the difference keeps the bar's height out of it: placed at x 100 and found at
    // 130, the content moves 30 to the right.
    OffsetRect(&model_->content, x() - placedX_, y() - placedY_);
    placedX_ = x();
    placedY_ = y();
}

}  // namespace tb::fltk
