// The debug window's about box, severity dialog and log file choice.
#include "plugin/ui/DebugWindowDialogs.h"

#include <cstdint>
#include <string>

#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/SettingsFile.h"
#include "plugin/ui/StandardFilter.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ToolkitAlerts.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Resources.h"
#include "toolbox/StandardFile.h"

namespace kivo {

namespace {

constexpr std::int16_t kAboutTextItem = 2;
constexpr std::int16_t kAboutTextListItem = 22;  // of list 13260
constexpr std::int16_t kLogPromptListItem = 26;  // of list 13260
constexpr tb::Point kLogDialogPlace{50, 50};      // the put-file dialog's top left
constexpr std::int16_t kReplaceQuestion = 2;     // of list 13259
constexpr std::int16_t kFirstThresholdItem = 4;
// The short version text of version resource `id`; empty when missing.
std::string ShortVersionText(std::int16_t id) {
    tb::VersionInfo version;
    return tb::GetVersionInfo(id, &version) ? version.shortText : std::string();
}

void SetThresholdButton(tb::DialogPtr dialog, std::int16_t threshold, bool on) {
    SetItemValue(dialog, static_cast<std::int16_t>(kFirstThresholdItem + threshold), on ? 1 : 0);
}

// Escape and Command-period (the window's close button too) close the box as its button does.
bool AboutFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    if ((event->what == tb::keyDown || event->what == tb::autoKey) && IsCancelKey(*event)) {
        *itemHit = kOkItem;
        return true;
    }
    return StandardFilter(dialog, event, itemHit);
}

}  // namespace

void ShowDebugAboutBox() {
    ModalDialogScope about(kAboutDialog);
    if (!about) return;
    SetItemText(about.dialog(), kAboutTextItem,
                tb::GetIndString(kStrGeneralTexts, kAboutTextListItem) + ShortVersionText(kDebugVersion));
    about.Show();
    while (about.NextItem(AboutFilter) != kOkItem) {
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

void StartLoggingFromMenu(TraceState& trace) {
    tb::StandardFileReply reply;
    tb::StandardPutFile(tb::GetIndString(kStrGeneralTexts, kLogPromptListItem), {}, kLogFileType, &reply, kLogDialogPlace);
    if (!reply.sfGood) return;
    if (StartTraceLog(trace, reply.path, false) == LogStart::AskToReplace && AskConfirmation(kReplaceQuestion))
        StartTraceLog(trace, reply.path, true);
}

}  // namespace kivo
