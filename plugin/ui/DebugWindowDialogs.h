// The dialogs the debug window's menus open: the about box (13272), the
// severity threshold (13270) and the put-file dialog that starts the log.
#pragma once

namespace kivo {

struct TraceState;

// Dialog 13272: item 2 shows item 22 of list 13260 and the short version
// text of version resource 13256; it stays until item 1 is pressed.
void ShowDebugAboutBox();

// Dialog 13270: radio item 4 + t stands for threshold t. Item 1 keeps the
// choice, item 2 restores the threshold the dialog started with.
void RunSeverityDialog(TraceState& trace);

// File menu item 1: the put-file dialog for a text file; a file of another
// type of that name is replaced only when the user confirms (question 2).
void StartLoggingFromMenu(TraceState& trace);

}  // namespace kivo
