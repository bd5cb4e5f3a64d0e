// Alerts: recorded, then answered by an installed answerer or run as a
// modal dialog built from the 'ALRT' template with the parameter texts in
// place; debugger messages, the beep and the delay.
#include "toolbox/Alerts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "toolbox/Dialogs.h"
#include "ui/Model.h"
#include "ui/TemplateFormat.h"

namespace tb {

DialogPtr NewAlertDialog(std::int16_t alertId, const Rect& bounds, const std::vector<DialogItemTemplate>& items);

namespace {

constexpr std::int16_t kFirstButton = 1;
constexpr std::int16_t kSecondButton = 2;
constexpr std::int16_t kLastAlertButton = 3;
constexpr int kTicksPerSecond = 60;
constexpr char kDebugStrEnv[] = "KIVO_DEBUGSTR";

struct AlertState {
    std::mutex mutex;
    std::array<std::string, 4> params;
    std::vector<RecordedAlert> recorded;
    AlertAnswerer answerer;
    AlertObserver observer;
    std::vector<std::string> debuggerMessages;
};

AlertState& TheAlerts() {
    static AlertState state;
    return state;
}

// ^0..^3 replaced by the parameter texts.
std::string WithParams(std::string_view text, const std::array<std::string, 4>& params) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += params[static_cast<std::size_t>(text[i + 1] - '0')];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out.substr(0, 255);
}

bool IsAlertButton(DialogPtr d, std::int16_t item) {
    std::int16_t kind = 0;
    GetDialogItem(d, item, &kind, nullptr, nullptr);
    return item >= kFirstButton && item <= kLastAlertButton && (kind & 0x7F) == (ctrlItem | btnCtrl);
}

// Return and Enter choose the first button; Escape and Command-period (the
// window's close button too) the second, or the first when it is the only one.
bool AlertFilter(DialogPtr d, EventRecord* event, std::int16_t* item) {
    if (event->what != keyDown && event->what != autoKey) return false;
    const char key = static_cast<char>(event->message & charCodeMask);
    if (key == kReturnChar || key == kEnterChar) {
        *item = kFirstButton;
        return true;
    }
    if (key != kEscapeChar && !(key == '.' && (event->modifiers & cmdKey) != 0)) return false;
    if (IsAlertButton(d, kSecondButton)) {
        *item = kSecondButton;
        return true;
    }
    if (IsAlertButton(d, kFirstButton) && !IsAlertButton(d, kLastAlertButton)) {
        *item = kFirstButton;
        return true;
    }
    return false;
}

bool IsTextItem(const DialogItemTemplate& item) {
    return (item.kind & 0x7F) == statText || (item.kind & 0x7F) == editText;
}

// The alert's item list with the parameter texts in place.
std::optional<std::vector<DialogItemTemplate>> AlertItems(std::int16_t id, const std::array<std::string, 4>& params) {
    const auto alertBytes = detail::LoadResourceBytes(detail::kAlertType, id);
    const auto alert = alertBytes ? detail::DecodeAlert(*alertBytes) : std::nullopt;
    const auto itemBytes = alert ? detail::LoadResourceBytes(detail::kItemListType, alert->itemsId) : std::nullopt;
    auto items = itemBytes ? detail::DecodeItems(*itemBytes) : std::nullopt;
    if (items)
        for (auto& item : *items)
            if (IsTextItem(item)) item.text = WithParams(item.text, params);
    return items;
}

std::int16_t RunAlert(std::int16_t id, const std::array<std::string, 4>& params) {
    auto items = AlertItems(id, params);
    if (!items) return kFirstButton;
    const Rect bounds = GetAlertBounds(id);
    DialogPtr d = NewAlertDialog(id, bounds, *items);
    if (d == nullptr) return kFirstButton;
    const GrafPtr savedPort = GetPort();
    ShowWindow(d);
    SelectWindow(d);
    SetPort(d);
    std::int16_t hit = 0;
    do {
        if (FrontWindow() != d) SelectWindow(d);
        ModalDialog(AlertFilter, &hit);
    } while (IsDialog(d) && !IsAlertButton(d, hit) && hit != kFirstButton);
    DisposeDialog(d);
    SetPort(savedPort);
    return hit;
}

std::int16_t ShowAlert(std::int16_t id) {
    AlertState& state = TheAlerts();
    RecordedAlert alert;
    AlertAnswerer answerer;
    AlertObserver observer;
    {
        std::lock_guard lock(state.mutex);
        alert = {id, state.params};
        state.recorded.push_back(alert);
        answerer = state.answerer;
        observer = state.observer;
    }
    // Called unlocked: an answerer or observer may itself look at the recorded alerts.
    if (observer) observer(alert);
    return answerer ? answerer(alert) : RunAlert(id, alert.params);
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

Rect GetAlertBounds(std::int16_t id) {
    if (auto it = M().alertBounds.find(id); it != M().alertBounds.end()) return it->second;
    const auto bytes = detail::LoadResourceBytes(detail::kAlertType, id);
    const auto alert = bytes ? detail::DecodeAlert(*bytes) : std::nullopt;
    return alert ? alert->bounds : Rect{};
}

void SetAlertBounds(std::int16_t id, const Rect& bounds) { M().alertBounds[id] = bounds; }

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

void SetAlertObserver(AlertObserver observer) {
    AlertState& state = TheAlerts();
    std::lock_guard lock(state.mutex);
    state.observer = std::move(observer);
}

std::string AlertText(const RecordedAlert& alert) {
    const auto items = AlertItems(alert.id, alert.params);
    std::string text;
    if (!items) return text;
    for (const auto& item : *items) {
        if (!IsTextItem(item) || item.text.empty()) continue;
        if (!text.empty()) text += ' ';
        text += item.text;
    }
    return text;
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

void SysBeep(std::int16_t) {
    ++M().beeps;
    M().driver().Beep();
}

std::int32_t BeepCount() { return M().beeps; }

void Delay(std::int32_t ticks) {
    if (ticks <= 0) return;
    Model& m = M();
    if (!m.driver().Headless()) {
        m.driver().Pump(0);  // show what changed first (a flashed button)
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t{ticks} * 1'000'000 / kTicksPerSecond));
}

}  // namespace tb
