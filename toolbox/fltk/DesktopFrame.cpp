// The program's name and the placing of dialogs on the desktop.
#include "DesktopFrame.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>

namespace tb::fltk {

// The C library derives the short name from the path the program was started with. A null or empty
// one falls back to the fixed name, so callers always get printable text.
const char* ProgramName() {
    const char* name = program_invocation_short_name;
    return name != nullptr && *name != '\0' ? name : "kivohost";
}

void PlaceDialog(Fl_Window& window, std::optional<Point> where) {
    if (where) {
        window.position(where->h, where->v);
        return;
    }
    int x = 0, y = 0, width = 0, height = 0;
    // The last argument picks screen 0. On a 1920 by 1080 work area at 0, 0 a 400 by 300 window
    // lands at 760, 260.
    Fl::screen_work_area(x, y, width, height, 0);
    // The clamp to zero keeps a window larger than the work area at its top left corner instead of
    // off the screen.
    window.position(x + std::max(0, (width - window.w()) / 2), y + std::max(0, (height - window.h()) / 3));
}

void MarkAsDialog(Fl_Window& window) {
    // An X window id exists only once FLTK has shown the window, so call this after show().
    if (!window.shown()) return;
    const Window xid = fl_xid(&window);
    const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib takes format 32 data as an array of longs, which is what an Atom is, so its address can
    // be passed directly.
    XChangeProperty(fl_display, xid, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    for (Fl_Window* owner = Fl::first_window(); owner != nullptr; owner = Fl::next_window(owner)) {
        if (owner == &window || !owner->shown() || owner->parent() != nullptr) continue;
        XSetTransientForHint(fl_display, xid, fl_xid(owner));
        break;
    }
    XFlush(fl_display);
}

}  // namespace tb::fltk
