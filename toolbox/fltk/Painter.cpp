// Replay of recorded drawing with FLTK's drawing calls. Inversion uses the
// X server's invert function on the window's graphics context (the only way
// to invert what is already drawn); on a printer page it is skipped.
#include "Painter.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <vector>

#include "toolbox/Text.h"

namespace tb::fltk {
namespace {

Fl_Color ColourOf(const RGBColor& c) {
    return fl_rgb_color(static_cast<uchar>(c.red >> 8), static_cast<uchar>(c.green >> 8), static_cast<uchar>(c.blue >> 8));
}

void InvertArea(int x, int y, int w, int h) {
    if (fl_gc == nullptr || fl_window == 0 || Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return;
    XSetFunction(fl_display, fl_gc, GXinvert);
    XFillRectangle(fl_display, fl_window, fl_gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetFunction(fl_display, fl_gc, GXcopy);
}

// A frame with rounded corners of radius r (FLTK 1.3 has no call for it).
void RoundedFrame(int x, int y, int w, int h, int r) {
    const int d = std::min({2 * r, w, h});
    r = d / 2;
    fl_line(x + r, y, x + w - 1 - r, y);
    fl_line(x + r, y + h - 1, x + w - 1 - r, y + h - 1);
    fl_line(x, y + r, x, y + h - 1 - r);
    fl_line(x + w - 1, y + r, x + w - 1, y + h - 1 - r);
    if (d <= 0) return;
    fl_arc(x, y, d, d, 90, 180);
    fl_arc(x + w - d, y, d, d, 0, 90);
    fl_arc(x, y + h - d, d, d, 180, 270);
    fl_arc(x + w - d, y + h - d, d, d, 270, 360);
}

}  // namespace

int FontSizeOf(const TextStyle& style) { return style.size > 0 ? style.size : kSystemFontSize; }

void SelectFont(const TextStyle& style) {
    Fl_Font font = style.font == monaco ? FL_COURIER : FL_HELVETICA;
    if (style.face & bold) font += FL_BOLD;
    if (style.face & italic) font += FL_ITALIC;
    fl_font(font, FontSizeOf(style));
}

std::string ToUtf8(std::string_view hostText) { return MacRomanToUtf8(hostText); }

void DrawPixels(const PixelMap& pixels, const Rect& into, int dx, int dy) {
    const int w = into.width(), h = into.height();
    if (w <= 0 || h <= 0 || pixels.width <= 0 || pixels.height <= 0) return;
    std::vector<uchar> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x * pixels.width / w, sy = y * pixels.height / h;
            const std::size_t i = static_cast<std::size_t>(sy) * static_cast<std::size_t>(pixels.width) + static_cast<std::size_t>(sx);
            std::uint32_t value = 0;
            if (pixels.depth == 32) {
                value = i < pixels.pixels32.size() ? pixels.pixels32[i] : 0;
            } else if (i < pixels.indices.size() && pixels.indices[i] < pixels.colourTable.size()) {
                const RGBColor& c = pixels.colourTable[pixels.indices[i]];
                value = (static_cast<std::uint32_t>(c.red >> 8) << 16) | (static_cast<std::uint32_t>(c.green >> 8) << 8) | (c.blue >> 8);
            }
            uchar* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
            p[0] = static_cast<uchar>(value >> 16);
            p[1] = static_cast<uchar>(value >> 8);
            p[2] = static_cast<uchar>(value);
        }
    fl_draw_image(rgb.data(), into.left + dx, into.top + dy, w, h, 3);
}

void Replay(const ui::DisplayList& ops, int dx, int dy) {
    for (const ui::DrawOp& op : ops) {
        const int x = op.rect.left + dx, y = op.rect.top + dy, w = op.rect.width(), h = op.rect.height();
        switch (op.kind) {
            case ui::DrawOp::Kind::Text: {
                SelectFont(op.style);
                fl_color(ColourOf(op.style.color));
                const std::string text = ToUtf8(op.text);
                fl_draw(text.c_str(), static_cast<int>(text.size()), op.pen.h + dx, op.pen.v + dy);
                break;
            }
            case ui::DrawOp::Kind::Line:
                fl_color(ColourOf(op.fore));
                fl_line_style(FL_SOLID, std::max<int>(1, op.penWidth));
                fl_line(op.rect.left + dx, op.rect.top + dy, op.rect.right + dx, op.rect.bottom + dy);
                fl_line_style(0);
                break;
            case ui::DrawOp::Kind::Erase:
                fl_color(ColourOf(op.back));
                fl_rectf(x, y, w, h);
                break;
            case ui::DrawOp::Kind::Paint:
                fl_color(ColourOf(op.fore));
                fl_rectf(x, y, w, h);
                break;
            case ui::DrawOp::Kind::Invert: InvertArea(x, y, w, h); break;
            case ui::DrawOp::Kind::Frame:
                fl_color(ColourOf(op.fore));
                for (int i = 0; i < std::max<int>(1, op.penWidth) && 2 * i < std::min(w, h); ++i)
                    fl_rect(x + i, y + i, w - 2 * i, h - 2 * i);
                break;
            case ui::DrawOp::Kind::FrameRound: {
                fl_color(ColourOf(op.fore));
                const int pen = std::max<int>(1, op.penWidth);
                const int radius = std::max(0, std::min<int>(op.ovalWidth, op.ovalHeight) / 2);
                for (int i = 0; i < pen && 2 * i < std::min(w, h); ++i)
                    RoundedFrame(x + i, y + i, w - 2 * i, h - 2 * i, std::max(0, radius - i));
                break;
            }
            case ui::DrawOp::Kind::Picture:
                if (op.picture) DrawPixels(*op.picture, op.rect, dx, dy);
                break;
        }
    }
}

}  // namespace tb::fltk
