// The debug window on the screen: the window from its template (the saved
// place when it is on the screen), the scroll bar along the right edge, the
// styled text area that mirrors the trace text, the layout, and scrolling
// in whole lines so that every append shows the newest line.
#pragma once

#include <cstdint>

#include "toolbox/Quickdraw.h"
#include "toolbox/Windows.h"

namespace kivo {

struct PluginContext;
struct TraceState;

// The trace style: font 3 in size 11, plain, black; the system font and
// size on a system with a two-byte script.
tb::TextStyle TraceTextStyle(const PluginContext& context, std::uint8_t face);

// Step 4 of the window's procedure: creates and shows the window (template
// 13257 of the settings file when its title strip is on the screen, else
// 13256), its scroll bar (value 0, range 0), the layout and the text area,
// and makes the trace text follow into it. False when the window could not
// be created (no template, memory short); nothing is left behind then.
bool CreateDebugWindowView(PluginContext& context, TraceState& trace);

// Disposes of the text area and the window; the window reference becomes null.
void DisposeDebugWindowView(TraceState& trace);

// After creation, resizing and zooming: places the scroll bar and the text
// area in the window's content, re-wraps the text, recomputes the scroll
// range and places the text at the scroll bar's value.
void LayoutDebugWindow(TraceState& trace);

// Scrolls by `lines` (negative: towards the start), kept within 0..range.
void ScrollDebugWindow(TraceState& trace, std::int32_t lines);
// Places the text at the scroll bar's value (after the thumb moved).
void PlaceDebugText(TraceState& trace);
// Lines a page click scrolls: whole lines in the text area, less one.
std::int32_t DebugPageLines(const TraceState& trace);

// Update event: the resize box, the scroll bar and the text.
void DrawDebugWindow(TraceState& trace);
// Activation: the resize box, and the scroll bar enabled only while active.
void ActivateDebugWindow(TraceState& trace, bool active);
// Clear: the text area emptied, the layout redone, the window redrawn.
void RedrawDebugWindow(TraceState& trace);

// Where a window's title strip must lie partly on the desktop for its saved place to be used.
bool TitleStripOnDesktop(const tb::Rect& content);

}  // namespace kivo
