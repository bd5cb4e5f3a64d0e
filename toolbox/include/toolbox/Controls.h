// Toolbox controls: buttons, check boxes, radio buttons, pop-up menus and
// scroll bars, in dialogs (as items) or in windows (made directly). A
// control has a value in a range and a highlight (255 = disabled).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Menus.h"
#include "toolbox/Windows.h"

namespace tb {

struct ControlRecord;  // owned by its window
using ControlHandle = ControlRecord*;

// Control definitions (procID).
inline constexpr std::int16_t pushButProc = 0;
inline constexpr std::int16_t checkBoxProc = 1;
inline constexpr std::int16_t radioButProc = 2;
inline constexpr std::int16_t scrollBarProc = 16;
inline constexpr std::int16_t popupMenuProc = 1008;

// Part codes (FindControl, TrackControl).
inline constexpr std::int16_t kControlNoPart = 0;
inline constexpr std::int16_t inButton = 10;
inline constexpr std::int16_t inCheckBox = 11;
inline constexpr std::int16_t inUpButton = 20;
inline constexpr std::int16_t inDownButton = 21;
inline constexpr std::int16_t inPageUp = 22;
inline constexpr std::int16_t inPageDown = 23;
inline constexpr std::int16_t inThumb = 129;

// Highlight values.
inline constexpr std::int16_t kControlEnabled = 0;
inline constexpr std::int16_t kControlInactive = 255;

// A control in `window` (local coordinates). For a pop-up, `min` is the id
// of its menu (GetMenu) and the value the chosen item (from 1, 0 = none).
ControlHandle NewControl(WindowPtr window, const Rect& bounds, std::string_view title, bool visible,
                         std::int16_t value, std::int16_t min, std::int16_t max, std::int16_t procID,
                         std::int32_t refCon);
void DisposeControl(ControlHandle control);

// Values are kept within min..max.
std::int16_t GetControlValue(ControlHandle control);
void SetControlValue(ControlHandle control, std::int16_t value);
std::int16_t GetControlMinimum(ControlHandle control);
void SetControlMinimum(ControlHandle control, std::int16_t min);
std::int16_t GetControlMaximum(ControlHandle control);
void SetControlMaximum(ControlHandle control, std::int16_t max);
// A scroll bar's view size: how much of the whole its window shows, in the
// units of its value; the thumb's length shows it. 0 (the start): not known.
void SetControlViewSize(ControlHandle control, std::int32_t viewSize);
void HiliteControl(ControlHandle control, std::int16_t hilite);  // 0 enabled, 255 disabled, 1..253 a part pressed
std::int16_t GetControlHilite(ControlHandle control);
std::string GetControlTitle(ControlHandle control);
void SetControlTitle(ControlHandle control, std::string_view title);
std::int16_t GetControlProcID(ControlHandle control);
WindowPtr GetControlOwner(ControlHandle control);
Rect GetControlBounds(ControlHandle control);
void MoveControl(ControlHandle control, std::int16_t h, std::int16_t v);
void SizeControl(ControlHandle control, std::int16_t width, std::int16_t height);
void ShowControl(ControlHandle control);
void HideControl(ControlHandle control);
void SetControlReference(ControlHandle control, std::int32_t refCon);
std::int32_t GetControlReference(ControlHandle control);

// Pop-up controls: the menu they show (loaded with GetMenu from its id, so
// a program that fills that menu fills the pop-up).
MenuHandle GetControlPopupMenu(ControlHandle control);
void SetControlPopupMenu(ControlHandle control, MenuHandle menu);

// The control under a point (local coordinates) and its part; 0 when none.
std::int16_t FindControl(Point where, WindowPtr window, ControlHandle* control);
// Follows a mouse down in a control. Scroll bars: the arrows and page
// parts call `action` (with the part) once per step while pressed; the
// thumb sets the value where it was released. Returns the part released
// in, 0 when released outside.
using ControlActionProc = void (*)(ControlHandle control, std::int16_t part);
std::int16_t TrackControl(ControlHandle control, Point where, ControlActionProc action);

void DrawControls(WindowPtr window);
void Draw1Control(ControlHandle control);

}  // namespace tb
