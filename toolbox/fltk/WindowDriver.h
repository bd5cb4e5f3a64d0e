// The window driver: the model's windows, dialogs and alerts as real FLTK
// 1.3 windows on an X11 display, file choosers, PostScript printing and
// screenshots.
//
// FLTK is entered from one thread at a time. The host runs its processes
// on threads that pass one baton, and every call into this driver comes
// from a Toolbox call made by the baton holder, so FLTK never sees two
// threads at once; nothing here may be called from any other thread.
//
// Without a display the driver behaves as the headless one (and says so once).
#pragma once

#include <memory>

#include "toolbox/UiDriver.h"

namespace tb::fltk {

std::unique_ptr<ui::Driver> MakeWindowDriver();

}  // namespace tb::fltk

// The entry a program finds with tb::CompanionEntry: a new window driver the
// caller owns.
#define KIVO_WINDOW_DRIVER_LIBRARY "libkivotoolbox_fltk.so"
#define KIVO_WINDOW_DRIVER_ENTRY "KivoMakeWindowDriver"
extern "C" tb::ui::Driver* KivoMakeWindowDriver();
