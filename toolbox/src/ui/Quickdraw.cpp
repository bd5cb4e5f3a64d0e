// Drawing on the current port: the port's text and pen state, measurement
// through the driver, and every drawing call recorded as a DrawOp where
// the model says drawing goes (a window, a user item, a list cell, a page).
#include <algorithm>

#include "Model.h"
#include "TemplateFormat.h"
#include "toolbox/Resources.h"

namespace tb {
namespace {

void Record(DrawOp op) {
    Model& m = M();
    DisplayList* target = m.Target();
    // With nowhere to draw the operation is dropped, but changes the caller already made to the
    // pen remain.
    if (target == nullptr) return;
    const PortState& port = *m.Port();
    // Colours and pen size are copied into the operation, so later changes to the port do not
    // alter what is already recorded.
    op.fore = port.fore;
    op.back = port.back;
    op.penWidth = port.penWidth;
    op.penHeight = port.penHeight;
    target->push_back(std::move(op));
    // The driver hears of each change to a live window, also when the operation went into an
    // item's or cell's list. Printed pages reach it only when PrCloseDoc hands over the document.
    if (WindowPtr w = m.PortWindow()) m.Changed(w);
}

DrawOp RectOp(DrawOp::Kind kind, const Rect& r) {
    DrawOp op;
    op.kind = kind;
    op.rect = r;
    return op;
}

// An erase that covers the whole port forgets what was drawn under it.
void ForgetCovered(const Rect& r) {
    Model& m = M();
    WindowPtr w = m.PortWindow();
    // While recording, the erase belongs to another list, so the window's own drawing must stay.
    if (w == nullptr || m.recording != nullptr) return;
    const Rect port = GetWindowPortRect(w);
    // All four edges must reach the port's: for a port of {0, 0, 200, 300}, an erase of {-1, -1,
    // 201, 301} clears the list, while one ending at 299 on the right keeps it. This stops a
    // window that redraws itself wholly from piling up operations.
    if (r.top <= port.top && r.left <= port.left && r.bottom >= port.bottom && r.right >= port.right)
        w->drawing.clear();
}

}  // namespace

// The arguments come as left, top, right, bottom, but Rect stores top, left, bottom, right. Each
// value is narrowed to 16 bits.
void SetRect(Rect* r, int left, int top, int right, int bottom) {
    if (r == nullptr) return;
    *r = Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left), static_cast<std::int16_t>(bottom),
              static_cast<std::int16_t>(right)};
}

void OffsetRect(Rect* r, int dh, int dv) {
    if (r == nullptr) return;
    SetRect(r, r->left + dh, r->top + dv, r->right + dh, r->bottom + dv);
}

void InsetRect(Rect* r, int dh, int dv) {
    if (r == nullptr) return;
    // Positive amounts shrink the rectangle and negative ones grow it: edges 10 and 50 inset by 5
    // become 15 and 45. Too large an inset crosses the edges, which EmptyRect reports as empty.
    SetRect(r, r->left + dh, r->top + dv, r->right - dh, r->bottom - dv);
}

bool PtInRect(Point pt, const Rect& r) {
    // The right and bottom edges are outside: a rectangle from 0 to 10 holds 0 and 9 but not 10.
    return pt.h >= r.left && pt.h < r.right && pt.v >= r.top && pt.v < r.bottom;
}

bool EmptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool SectRect(const Rect& a, const Rect& b, Rect* out) {
    // Rectangles that only touch do not meet: 0 to 10 and 10 to 20 give left and right both 10, so
    // out becomes a zero Rect. The result is worked out before out is written, so out may be one
    // of the inputs.
    Rect s{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
    const bool meet = !EmptyRect(s);
    if (out != nullptr) *out = meet ? s : Rect{};
    return meet;
}

GrafPtr GetPort() { return Model::currentPort.load(); }
// The pointer is stored unchecked; PortWindow and PortPrinter test it each time it is used.
void SetPort(GrafPtr port) { Model::currentPort.store(port); }

void TextFont(std::int16_t font) { M().Port()->text.font = font; }
void TextSize(std::int16_t size) { M().Port()->text.size = size; }
void TextFace(Style face) { M().Port()->text.face = face; }
TextStyle GetPortTextStyle() { return M().Port()->text; }

// Widths come from the installed driver, so the same text may measure differently under another
// one.
std::int16_t MeasureText(const TextStyle& style, std::string_view text) {
    return M().driver().TextWidth(style, text);
}

FontInfo MeasureFont(const TextStyle& style) { return M().driver().Metrics(style); }

void GetFontInfo(FontInfo* info) {
    if (info != nullptr) *info = MeasureFont(M().Port()->text);
}

std::int16_t StringWidth(std::string_view text) { return MeasureText(M().Port()->text, text); }

std::int16_t TextWidth(std::string_view text, std::int16_t first, std::int16_t count) {
    // Rejecting a start past the end keeps substr from throwing. A count that runs over is cut
    // short: "hello" from 3 for 10 measures "lo".
    if (first < 0 || count <= 0 || static_cast<std::size_t>(first) >= text.size()) return 0;
    return StringWidth(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

std::int16_t CharWidth(char c) { return StringWidth(std::string_view(&c, 1)); }

void MoveTo(std::int16_t h, std::int16_t v) { M().Port()->pen = Point{v, h}; }

void Move(std::int16_t dh, std::int16_t dv) {
    Point& pen = M().Port()->pen;
    pen.h = static_cast<std::int16_t>(pen.h + dh);
    pen.v = static_cast<std::int16_t>(pen.v + dv);
}

void LineTo(std::int16_t h, std::int16_t v) {
    PortState& port = *M().Port();
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    // The rectangle holds two end points, start in top and left, end in bottom and right, and is
    // not put in order. A line from h 50, v 40 to h 10, v 20 is stored as {40, 50, 20, 10}.
    op.rect = Rect{port.pen.v, port.pen.h, v, h};
    port.pen = Point{v, h};
    Record(std::move(op));
}

void GetPen(Point* pt) {
    if (pt != nullptr) *pt = M().Port()->pen;
}

void PenSize(std::int16_t width, std::int16_t height) {
    PortState& port = *M().Port();
    port.penWidth = width;
    port.penHeight = height;
}

void PenNormal() { PenSize(1, 1); }

void GetPenState(PenState* state) {
    if (state == nullptr) return;
    const PortState& port = *M().Port();
    state->location = port.pen;
    // The size travels as a Point with height in v and width in h; SetPenState unpacks it the same
    // way.
    state->size = Point{port.penHeight, port.penWidth};
}

void SetPenState(const PenState& state) {
    PortState& port = *M().Port();
    port.pen = state.location;
    port.penWidth = state.size.h;
    port.penHeight = state.size.v;
}

void RGBForeColor(const RGBColor& color) { M().Port()->fore = color; }
void GetForeColor(RGBColor* color) {
    if (color != nullptr) *color = M().Port()->fore;
}
void RGBBackColor(const RGBColor& color) { M().Port()->back = color; }
void GetBackColor(RGBColor* color) {
    if (color != nullptr) *color = M().Port()->back;
}

void DrawString(std::string_view text) {
    PortState& port = *M().Port();
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    // The operation keeps the pen from before the advance below: text 30 wide drawn at h 10 is
    // recorded at 10 and leaves the pen at 40, ready for the next string.
    op.pen = port.pen;
    op.style = port.text;
    op.style.color = port.fore;
    op.text = std::string(text);
    port.pen.h = static_cast<std::int16_t>(port.pen.h + MeasureText(port.text, text));
    Record(std::move(op));
}

void DrawChar(char c) { DrawString(std::string_view(&c, 1)); }

void EraseRect(const Rect& r) {
    // Must come before Record, so that after a full erase the erase itself is the first operation
    // left in the list.
    ForgetCovered(r);
    Record(RectOp(DrawOp::Kind::Erase, r));
}
void PaintRect(const Rect& r) { Record(RectOp(DrawOp::Kind::Paint, r)); }
void InvertRect(const Rect& r) { Record(RectOp(DrawOp::Kind::Invert, r)); }
void FrameRect(const Rect& r) { Record(RectOp(DrawOp::Kind::Frame, r)); }

void FrameRoundRect(const Rect& r, std::int16_t ovalWidth, std::int16_t ovalHeight) {
    DrawOp op = RectOp(DrawOp::Kind::FrameRound, r);
    op.ovalWidth = ovalWidth;
    op.ovalHeight = ovalHeight;
    Record(std::move(op));
}

PicHandle GetPicture(std::int16_t id) { return GetResource(detail::kPictureType, id); }

namespace {
std::optional<PixelMap> ReadPicture(PicHandle picture) {
    if (!IsValidHandle(picture)) return std::nullopt;
    // The decoder reads through a view straight into the handle's memory, so the lock has to last
    // until it returns.
    HandleLock lock(picture);
    return detail::DecodePicture(std::string_view(reinterpret_cast<const char*>(lock.data()), GetHandleSize(picture)));
}
}  // namespace

Rect PictureFrame(PicHandle picture) {
    const auto pixels = ReadPicture(picture);
    // A picture that cannot be read gives an empty rectangle.
    return pixels ? Rect{0, 0, pixels->height, pixels->width} : Rect{};
}

void DrawPicture(PicHandle picture, const Rect& destination) {
    auto pixels = ReadPicture(picture);
    if (!pixels) return;
    Model& m = M();
    // The window's hook gets the freshly decoded pixels before they are moved into the shared
    // const copy, so it runs on each draw and must come first.
    if (WindowPtr w = m.PortWindow(); w != nullptr && w->pictureHook != nullptr) w->pictureHook(w, *pixels);
    DrawOp op = RectOp(DrawOp::Kind::Picture, destination);
    op.picture = std::make_shared<const PixelMap>(std::move(*pixels));
    Record(std::move(op));
}

void GlobalToLocal(Point* pt) {
    // With no live window as the port, a printing port included, the point is left unchanged.
    if (pt != nullptr) *pt = ScreenToLocal(M().PortWindow(), *pt);
}

void LocalToGlobal(Point* pt) {
    if (pt != nullptr) *pt = LocalToScreen(M().PortWindow(), *pt);
}

void InvalRect(const Rect& r) {
    if (WindowPtr w = M().PortWindow()) InvalWindowRect(w, r);
}

void ClipRect(const Rect&) {}

}  // namespace tb
