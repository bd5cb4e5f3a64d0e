// How the program's windows present themselves to the desktop: named after
// the program (their class, and the title of an untitled alert), placed
// where the program asks or centred on the screen.
#pragma once

#include <optional>
#include <string>

#include "toolbox/Quickdraw.h"

class Fl_Window;

namespace tb::fltk {

// The program's name, as the desktop groups and names its windows.
const char* ProgramName();

// Puts `window` with its top left at `where` on the screen,
// or centred on the work area (a third down) without one.
void PlaceDialog(Fl_Window& window, std::optional<Point> where);

// Tells the window manager that the shown `window` is a dialog (no
// minimize or maximize), transient for the program's window below it.
void MarkAsDialog(Fl_Window& window);

}  // namespace tb::fltk
