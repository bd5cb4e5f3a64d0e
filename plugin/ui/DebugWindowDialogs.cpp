// The debug window's about box, severity dialog and log file choice.
#include "plugin/ui/DebugWindowDialogs.h"

#include <cstdint>
#include <string>

#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/SettingsFile.h"
#include "toolbox/Alerts.h"
#include "toolbox/Dialogs.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Memory.h"
#include "toolbox/Resources.h"
#include "toolbox/StandardFile.h"

namespace kivo {

namespace {

constexpr std::int16_t kAboutTextItem = 2;
constexpr std::int16_t kAboutTextListItem = 22;  // of list 13260
constexpr std::int16_t kLogPromptListItem = 26;  // of list 13260
constexpr std::int16_t kReplaceQuestion = 2;     // of list 13259
constexpr std::int16_t kFirstThresholdItem = 4;
constexpr tb::ResType kVersionType = tb::FourCC("vers");
// A version resource: major, minor and fix bytes, then the short text (length-prefixed).
constexpr std::size_t kVersionShortText = 3;

// The short version text of version resource `id`; empty when missing.
std::string ShortVersionText(std::int16_t id) {
    const tb::Handle version = tb::GetResource(kVersionType, id);
    if (version == tb::kNullHandle) return {};
    const tb::HandleLock lock(version);
    const std::size_t size = tb::GetHandleSize(version);
    if (size <= kVersionShortText) return {};
    const auto* bytes = lock.data();
    const std::size_t length = std::min<std::size_t>(bytes[kVersionShortText], size - kVersionShortText - 1);
    return std::string(reinterpret_cast<const char*>(bytes) + kVersionShortText + 1, length);
}

void SetThresholdButton(tb::DialogPtr dialog, std::int16_t threshold, bool on) {
    tb::SetControlValue(tb::GetDialogItemControl(dialog, static_cast<std::int16_t>(kFirstThresholdItem + threshold)),
                        on ? 1 : 0);
}

constexpr std::int16_t kOkItem = 1;
constexpr std::int16_t kCancelItem = 2;

// TEMPORARY until the dialog toolkit lands: a modal dialog for a scope.
class ModalDialogScope {
public:
    explicit ModalDialogScope(std::int16_t number) : dialog_(tb::GetNewDialog(number)) {}
    ~ModalDialogScope() { tb::DisposeDialog(dialog_); }
    tb::DialogPtr dialog() const { return dialog_; }
    explicit operator bool() const { return dialog_ != nullptr; }
    void Show() const { tb::ShowWindow(dialog_); }
    std::int16_t NextItem() const {
        std::int16_t item = 0;
        tb::ModalDialog(nullptr, &item);
        return item;
    }

private:
    tb::DialogPtr dialog_;
};

bool AskConfirmation(PluginContext&, std::int16_t message) {
    tb::ParamText(tb::GetIndString(13259, message), {}, {}, {});
    return tb::CautionAlert(13258) == 1;
}

}  // namespace

void ShowDebugAboutBox(PluginContext&) {
    ModalDialogScope about(kAboutDialog);
    if (!about) return;
    tb::SetDialogItemText(about.dialog(), kAboutTextItem,
                tb::GetIndString(kStrGeneralTexts, kAboutTextListItem) + ShortVersionText(kDebugVersion));
    about.Show();
    while (about.NextItem() != kOkItem) {
    }
}

void RunSeverityDialog(TraceState& trace) {
    ModalDialogScope severity(kSeverityDialog);
    if (!severity) return;
    const std::int16_t start = trace.severityThreshold;
    SetThresholdButton(severity.dialog(), start, true);
    severity.Show();
    for (;;) {
        const std::int16_t item = severity.NextItem();
        if (item == kOkItem) return;
        if (item == kCancelItem) {
            trace.severityThreshold = start;
            return;
        }
        if (item >= kFirstThresholdItem) {
            SetThresholdButton(severity.dialog(), trace.severityThreshold, false);
            trace.severityThreshold = static_cast<std::int16_t>(item - kFirstThresholdItem);
            SetThresholdButton(severity.dialog(), trace.severityThreshold, true);
        }
    }
}

void StartLoggingFromMenu(PluginContext& context, TraceState& trace) {
    tb::StandardFileReply reply;
    tb::StandardPutFile(tb::GetIndString(kStrGeneralTexts, kLogPromptListItem), {}, kLogFileType, &reply);
    if (!reply.sfGood) return;
    if (StartTraceLog(trace, reply.path, false) == LogStart::AskToReplace && AskConfirmation(context, kReplaceQuestion))
        StartTraceLog(trace, reply.path, true);
}

}  // namespace kivo
