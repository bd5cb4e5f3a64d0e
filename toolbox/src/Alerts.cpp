// Alerts recorded instead of shown (answered by an installed answerer or
// with the first button), debugger messages, the current port, the beep
// and the delay.
#include "toolbox/Alerts.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

namespace tb {
namespace {

constexpr std::int16_t kFirstButton = 1;
constexpr int kTicksPerSecond = 60;
constexpr char kDebugStrEnv[] = "KIVO_DEBUGSTR";

struct AlertState {
    std::mutex mutex;
    std::array<std::string, 4> params;
    std::vector<RecordedAlert> recorded;
    AlertAnswerer answerer;
    std::vector<std::string> debuggerMessages;
    std::atomic<GrafPtr> port{nullptr};  // read and written without the mutex
};

AlertState& TheAlerts() {
    static AlertState state;
    return state;
}

std::int16_t ShowAlert(std::int16_t id) {
    AlertState& state = TheAlerts();
    RecordedAlert alert;
    AlertAnswerer answerer;
    {
        std::lock_guard lock(state.mutex);
        alert = {id, state.params};
        state.recorded.push_back(alert);
        answerer = state.answerer;
    }
    // Called unlocked: an answerer may itself look at the recorded alerts.
    return answerer ? answerer(alert) : kFirstButton;
}

}  // namespace

void ParamText(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3) {
    AlertState& state = TheAlerts();
    std::lock_guard lock(state.mutex);
    state.params = {p0, p1, p2, p3};
}

std::int16_t Alert(std::int16_t id) { return ShowAlert(id); }
std::int16_t StopAlert(std::int16_t id) { return ShowAlert(id); }
std::int16_t NoteAlert(std::int16_t id) { return ShowAlert(id); }
std::int16_t CautionAlert(std::int16_t id) { return ShowAlert(id); }

std::vector<RecordedAlert> RecordedAlerts() {
    AlertState& state = TheAlerts();
    std::lock_guard lock(state.mutex);
    return state.recorded;
}

void ClearRecordedAlerts() {
    AlertState& state = TheAlerts();
    std::lock_guard lock(state.mutex);
    state.recorded.clear();
}

void SetAlertAnswerer(AlertAnswerer answerer) {
    AlertState& state = TheAlerts();
    std::lock_guard lock(state.mutex);
    state.answerer = std::move(answerer);
}

void DebugStr(const std::uint8_t* str255) {
    const std::string text = str255 == nullptr ? std::string()
                                               : std::string(reinterpret_cast<const char*>(str255 + 1), str255[0]);
    if (std::getenv(kDebugStrEnv) != nullptr) std::fprintf(stderr, "DebugStr: %s\n", text.c_str());
    AlertState& state = TheAlerts();
    std::lock_guard lock(state.mutex);
    state.debuggerMessages.push_back(text);
}

std::vector<std::string> DebuggerMessages() {
    AlertState& state = TheAlerts();
    std::lock_guard lock(state.mutex);
    return state.debuggerMessages;
}

GrafPtr GetPort() { return TheAlerts().port.load(); }

void SetPort(GrafPtr port) { TheAlerts().port.store(port); }

void SysBeep(std::int16_t) {}

void Delay(std::int32_t ticks) {
    if (ticks <= 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t{ticks} * 1'000'000 / kTicksPerSecond));
}

}  // namespace tb
