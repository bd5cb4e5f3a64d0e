// Page set-up and printing of the debug window's text: page after page of
// whole lines in the trace style, through the platform's printing.
#pragma once

namespace kivo {

struct PluginContext;
struct TraceState;

// File menu item 5: the print record (created with the defaults on first
// use), then the platform's page set-up dialog on it.
void RunPageSetUp(TraceState& trace);

// File menu item 6: the print dialog; when confirmed, the text wrapped to
// the printable width, as many whole lines a page as fit, until every line
// is printed or the platform reports an error. The text area is put back
// into the window as it was.
void PrintDebugText(const PluginContext& context, TraceState& trace);

}  // namespace kivo
