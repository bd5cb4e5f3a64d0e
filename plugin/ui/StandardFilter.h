// The event filter every dialog of the plug-in passes to the modal loop:
// Return and Enter press the default button, Escape and Command-period
// (Ctrl+. on Linux; a dialog's close button sends it) the cancel button, an update redraws the dialog with the default
// button's outline, and mouse clicks are remembered for lists.
#pragma once

#include <cstdint>

#include "toolbox/Dialogs.h"

namespace kivo {

// The last mouse down or up the standard filter saw.
struct LastClick {
    tb::Point where;               // the dialog's coordinates
    std::uint16_t modifiers = 0;
    std::uint32_t when = 0;        // ticks
};
const LastClick& LastDialogClick();

// Whether a key-down is Escape or Command-period, the keys that cancel.
bool IsCancelKey(const tb::EventRecord& event);

// The filter (tb::ModalFilterProc). Answers true with *itemHit for an
// event it handled; a Return, Enter, Escape or Command-period whose button is
// disabled becomes a null event and is not handled.
bool StandardFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit);

// Frames item 1 of `dialog` with a 3-pixel pen, 4 pixels outside its
// rectangle, corners rounded by 16 pixels.
void DrawDefaultButtonOutline(tb::DialogPtr dialog);

}  // namespace kivo
