// Toolbox alerts, the beep, the delay and debugger messages. An alert is
// built from its 'ALRT' template and item list and run as a modal dialog
// (Dialogs.h) with the four parameter texts put in place of ^0..^3; every
// alert shown is also recorded, so the host and tests see what the user saw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolbox/Quickdraw.h"

namespace tb {

// The four parameter texts (^0..^3) of the next alert, host character set.
void ParamText(const std::string& p0, const std::string& p1, const std::string& p2,
               const std::string& p3);

// Shows alert `id` with the current parameter texts and returns the item hit
// (1 = the first button). A missing template is recorded and answered with 1.
// Nobody answering (headless, no script): the first button.
std::int16_t Alert(std::int16_t id);
std::int16_t StopAlert(std::int16_t id);
std::int16_t NoteAlert(std::int16_t id);
std::int16_t CautionAlert(std::int16_t id);

// The rectangle (screen coordinates) at which alert `id` will open: the
// template's, unless set for this run with SetAlertBounds. Empty when the
// template is missing.
Rect GetAlertBounds(std::int16_t id);
void SetAlertBounds(std::int16_t id, const Rect& bounds);

struct RecordedAlert {
    std::int16_t id;
    std::array<std::string, 4> params;
};
std::vector<RecordedAlert> RecordedAlerts();
void ClearRecordedAlerts();
// A test may answer alerts itself (return the item hit); the alert is then
// recorded but not shown. An empty function removes the answerer.
using AlertAnswerer = std::function<std::int16_t(const RecordedAlert&)>;
void SetAlertAnswerer(AlertAnswerer answerer);
// The host may be told of every alert as it is recorded, before it is shown
// (kivohost prints them on the terminal). An empty function removes it.
using AlertObserver = std::function<void(const RecordedAlert&)>;
void SetAlertObserver(AlertObserver observer);
// The texts of the alert's template (static and editable items, in item
// order) with the parameters in place, joined by blanks; empty when the
// template is missing.
std::string AlertText(const RecordedAlert& alert);

// The debugger-message entry: a length-prefixed text.
void DebugStr(const std::uint8_t* str255);
std::vector<std::string> DebuggerMessages();

// The platform beep: counted (BeepCount), and sounded by the window driver.
void SysBeep(std::int16_t duration);
std::int32_t BeepCount();
void Delay(std::int32_t ticks);  // 60 ticks a second; windows stay drawn meanwhile

}  // namespace tb
