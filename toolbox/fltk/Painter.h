// Drawing the model with FLTK: fonts for the toolbox's font numbers and
// faces, text in the host character set, and the replay of recorded drawing
// (DrawOp) at an offset. Called only inside an FLTK draw() or a printer page.
#pragma once

#include <string>
#include <string_view>

#include "toolbox/UiDriver.h"

namespace tb::fltk {

// Selects the FLTK font for a style (fl_font).
void SelectFont(const TextStyle& style);
int FontSizeOf(const TextStyle& style);
std::string ToUtf8(std::string_view hostText);

// Replays `ops` with every coordinate moved by (dx, dy); `moveFrom`/`moveTo`
// shift what was drawn for one rectangle to another (list cells that scrolled).
void Replay(const ui::DisplayList& ops, int dx, int dy);
// Draws a picture scaled into the rectangle at an offset.
void DrawPixels(const PixelMap& pixels, const Rect& into, int dx, int dy);

}  // namespace tb::fltk
