// Toolbox drawing: points and rectangles, the current port, text in a font,
// size and face with its measurement, pen and rectangles, inversion and
// pictures. Drawing goes to the current port (a window or dialog, or a
// printing port) and is recorded there so both drivers can show it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolbox/Memory.h"

namespace tb {

struct Point {
    std::int16_t v = 0, h = 0;  // vertical first, as the platform orders them
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
    std::int16_t width() const { return static_cast<std::int16_t>(right - left); }
    std::int16_t height() const { return static_cast<std::int16_t>(bottom - top); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

void SetRect(Rect* r, int left, int top, int right, int bottom);
void OffsetRect(Rect* r, int dh, int dv);
void InsetRect(Rect* r, int dh, int dv);               // negative values enlarge
bool PtInRect(Point pt, const Rect& r);                 // bottom and right edges are outside
bool EmptyRect(const Rect& r);
bool SectRect(const Rect& a, const Rect& b, Rect* out); // false (and *out empty) when they do not meet

// 16-bit colour components, as the platform's colour records hold them.
struct RGBColor {
    std::uint16_t red = 0, green = 0, blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

// Text faces (style bits).
using Style = std::uint8_t;
inline constexpr Style normal = 0;
inline constexpr Style bold = 1;
inline constexpr Style italic = 2;
inline constexpr Style underline = 4;

// Font numbers: 0 the system font, 1 the application font, 3 the small
// sans-serif font of lists and the trace, 4 a fixed-width font.
inline constexpr std::int16_t systemFont = 0;
inline constexpr std::int16_t applFont = 1;
inline constexpr std::int16_t geneva = 3;
inline constexpr std::int16_t monaco = 4;
inline constexpr std::int16_t kSystemFontSize = 12;

struct TextStyle {
    std::int16_t font = systemFont;
    std::int16_t size = kSystemFontSize;
    Style face = normal;
    RGBColor color{};  // black
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct FontInfo {
    std::int16_t ascent = 0, descent = 0, widMax = 0, leading = 0;
};

// The current drawing port: a WindowPtr or DialogPtr (see Windows.h), a
// printing port (Printing.h), or any other value, to which nothing draws.
// The host remembers and restores it around host calls.
using GrafPtr = void*;
GrafPtr GetPort();
void SetPort(GrafPtr port);

// Text state of the current port.
void TextFont(std::int16_t font);
void TextSize(std::int16_t size);
void TextFace(Style face);
TextStyle GetPortTextStyle();
void GetFontInfo(FontInfo* info);                       // of the port's font, size and face
std::int16_t StringWidth(std::string_view text);        // host character set
std::int16_t TextWidth(std::string_view text, std::int16_t first, std::int16_t count);
std::int16_t CharWidth(char c);

// Measurement without a port (the driver's metrics).
std::int16_t MeasureText(const TextStyle& style, std::string_view text);
FontInfo MeasureFont(const TextStyle& style);

// Pen.
void MoveTo(std::int16_t h, std::int16_t v);
void Move(std::int16_t dh, std::int16_t dv);
void LineTo(std::int16_t h, std::int16_t v);
void GetPen(Point* pt);
void PenSize(std::int16_t width, std::int16_t height);
void PenNormal();                                       // 1 by 1
struct PenState {
    Point location;
    Point size;  // v = height, h = width
};
void GetPenState(PenState* state);
void SetPenState(const PenState& state);

// Colours of the current port (drawing colour and background, white by default).
void RGBForeColor(const RGBColor& color);
void GetForeColor(RGBColor* color);
void RGBBackColor(const RGBColor& color);
void GetBackColor(RGBColor* color);

// Drawing at the pen (the pen moves to the end of the text).
void DrawString(std::string_view text);
void DrawChar(char c);

// Rectangles.
void EraseRect(const Rect& r);                          // fills with the background colour
void PaintRect(const Rect& r);                          // fills with the drawing colour
void InvertRect(const Rect& r);                         // inverting twice restores
void FrameRect(const Rect& r);                          // with the pen's size
void FrameRoundRect(const Rect& r, std::int16_t ovalWidth, std::int16_t ovalHeight);

// Pictures: 'PICT' resources (see PixelMap below for their content).
using PicHandle = Handle;
PicHandle GetPicture(std::int16_t id);                  // kNullHandle when missing; owned by the resource map
Rect PictureFrame(PicHandle picture);                   // the picture's own frame
void DrawPicture(PicHandle picture, const Rect& destination);

// A picture's pixels as a dialog's picture hook sees them (Dialogs.h):
// depth 32 with one 0x00RRGGBB value per pixel, or an indexed depth
// (1 to 8) with a colour table and one index per pixel.
struct PixelMap {
    std::int16_t depth = 32;
    std::int16_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels32;                // depth 32: width * height values
    std::vector<std::uint8_t> indices;                  // indexed: width * height indices
    std::vector<RGBColor> colourTable;                  // indexed: the colours
};

// Ports in screen terms.
void GlobalToLocal(Point* pt);                          // screen to the current port
void LocalToGlobal(Point* pt);
void InvalRect(const Rect& r);                          // asks for an update of that part of the current port
void ClipRect(const Rect& r);                           // drawing outside is dropped (a printing port ignores it)

// The main screen and the height of the menu bar at its top.
Rect ScreenBounds();
std::int16_t GetMBarHeight();

}  // namespace tb
