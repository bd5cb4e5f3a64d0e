// Toolbox alerts and debugger messages. Until windows exist every alert is
// recorded (and answered with its first button) so that the host and tests
// can see what the user would have seen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tb {

// The four parameter texts (^0..^3) of the next alert, host character set.
void ParamText(const std::string& p0, const std::string& p1, const std::string& p2,
               const std::string& p3);

// Shows alert `id` with the current parameter texts; returns the item hit (1 = first button).
std::int16_t Alert(std::int16_t id);
std::int16_t StopAlert(std::int16_t id);
std::int16_t NoteAlert(std::int16_t id);
std::int16_t CautionAlert(std::int16_t id);

struct RecordedAlert {
    std::int16_t id;
    std::array<std::string, 4> params;
};
std::vector<RecordedAlert> RecordedAlerts();
void ClearRecordedAlerts();
// A host or test may answer alerts itself (return the item hit).
using AlertAnswerer = std::function<std::int16_t(const RecordedAlert&)>;
void SetAlertAnswerer(AlertAnswerer answerer);

// The debugger-message entry: a length-prefixed text.
void DebugStr(const std::uint8_t* str255);
std::vector<std::string> DebuggerMessages();

// The current drawing port, remembered and restored around host calls.
using GrafPtr = void*;
GrafPtr GetPort();
void SetPort(GrafPtr port);

void SysBeep(std::int16_t duration);
void Delay(std::int32_t ticks);

}  // namespace tb
