// Toolbox events: the event record, the next event with a time-out, the
// tick clock and the double-click time. Events come from the driver (a
// person's mouse and keys in windows) and from scripts (host.ui), through
// one queue.
#pragma once

#include <cstdint>

#include "toolbox/Quickdraw.h"

namespace tb {

using EventKind = std::uint16_t;
inline constexpr EventKind nullEvent = 0;
inline constexpr EventKind mouseDown = 1;
inline constexpr EventKind mouseUp = 2;
inline constexpr EventKind keyDown = 3;
inline constexpr EventKind keyUp = 4;
inline constexpr EventKind autoKey = 5;
inline constexpr EventKind updateEvt = 6;
inline constexpr EventKind activateEvt = 8;

using EventMask = std::uint16_t;
inline constexpr EventMask everyEvent = 0xFFFF;

// Modifier bits.
inline constexpr std::uint16_t activeFlag = 0x0001;  // activateEvt: activated (else deactivated)
inline constexpr std::uint16_t btnState = 0x0080;
inline constexpr std::uint16_t cmdKey = 0x0100;      // Ctrl on Linux keyboards
inline constexpr std::uint16_t shiftKey = 0x0200;
inline constexpr std::uint16_t alphaLock = 0x0400;
inline constexpr std::uint16_t optionKey = 0x0800;   // Alt
inline constexpr std::uint16_t controlKey = 0x1000;

inline constexpr std::uint32_t charCodeMask = 0x000000FF;

// Character codes the dialogs test.
inline constexpr char kEnterChar = 3;
inline constexpr char kBackspaceChar = 8;
inline constexpr char kTabChar = 9;
inline constexpr char kReturnChar = 13;
inline constexpr char kEscapeChar = 27;
inline constexpr char kLeftArrowChar = 28;
inline constexpr char kRightArrowChar = 29;
inline constexpr char kUpArrowChar = 30;
inline constexpr char kDownArrowChar = 31;
inline constexpr char kDeleteChar = 127;

struct EventRecord {
    EventKind what = nullEvent;
    // keyDown/autoKey: the character (host character set) in the low byte;
    // updateEvt/activateEvt: the window (a WindowPtr as an integer).
    std::uintptr_t message = 0;
    std::uint32_t when = 0;   // ticks
    Point where;              // screen coordinates
    std::uint16_t modifiers = 0;
};

// The next event of a kind in `mask`, waiting up to `sleepTicks` for one.
// False with a null event when none came (a headless run does not wait).
bool WaitNextEvent(EventMask mask, EventRecord* event, std::uint32_t sleepTicks);
// Whether an event is waiting (without taking it).
bool EventAvail(EventMask mask, EventRecord* event);
void FlushEvents(EventMask mask);

std::uint32_t TickCount();      // 60 a second since an arbitrary start
std::uint32_t GetDblTime();     // the most ticks between the two clicks of a double click
bool Button();                  // a person holds the mouse button down (window driver; false headless)

// Tracking a click while the button is held (a drag): StillDown lets the
// mouse move on first (a script's drag goes to its next point; a person's
// pointer is followed for a moment) and answers whether the button is still
// down; GetMouse tells where the mouse is now, in the current port.
bool StillDown();
void GetMouse(Point* where);

}  // namespace tb
