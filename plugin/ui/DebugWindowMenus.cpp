// The debug window's menus and their commands.
#include "plugin/ui/DebugWindowMenus.h"

#include "kivo/HostAbi.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/DebugWindowDialogs.h"
#include "plugin/ui/DebugWindowPrint.h"
#include "plugin/ui/DebugWindowProcess.h"
#include "plugin/ui/DebugWindowView.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Menus.h"

namespace kivo {

namespace {

constexpr std::uint32_t kAccessoryType = tb::FourCC("DRVR");

bool StatusNumberAvailable(const PluginContext& context) {
    return context.hostVersion >= abi::kHostVersionMethodNumbers;
}

void EnableIf(tb::MenuHandle menu, std::int16_t item, bool enabled) {
    if (enabled)
        tb::EnableMenuItem(menu, item);
    else
        tb::DisableMenuItem(menu, item);
}

void SetMainSwitches(TraceSwitches& s, bool on) { s.arguments = s.results = s.errors = s.messages = on; }

void RunFirstMenu(std::int16_t item) {
    if (item == debugmenu::kAbout) ShowDebugAboutBox();
    // Other items would open the platform's accessories; this platform has none.
}

void RunFileMenu(PluginContext& context, TraceState& trace, std::int16_t item) {
    switch (item) {
        case debugmenu::kStartLog: StartLoggingFromMenu(trace); break;
        case debugmenu::kStopLog: StopTraceLog(trace); break;
        case debugmenu::kClear:
            trace.text.Clear();
            RedrawDebugWindow(trace);
            break;
        case debugmenu::kPageSetUp: RunPageSetUp(trace); break;
        case debugmenu::kPrint: PrintDebugText(context, trace); break;
        case debugmenu::kClose: CloseDebugWindow(context); break;
        default: break;
    }
}

void RunOptionsMenu(PluginContext& context, TraceState& trace, std::int16_t item) {
    TraceSwitches& s = trace.switches;
    switch (item) {
        case debugmenu::kArguments: s.arguments = !s.arguments; break;
        case debugmenu::kResults: s.results = !s.results; break;
        case debugmenu::kErrors: s.errors = !s.errors; break;
        case debugmenu::kMessages: s.messages = !s.messages; break;
        case debugmenu::kStatusNumber: s.statusNumber = !s.statusNumber; break;
        case debugmenu::kSeverity: RunSeverityDialog(trace); break;
        case debugmenu::kAllOff:
            SetMainSwitches(s, false);
            s.statusNumber = false;
            break;
        case debugmenu::kAllOn:
            SetMainSwitches(s, true);
            s.statusNumber = StatusNumberAvailable(context);
            break;
        case debugmenu::kSpareMark: trace.screen.spareMark = !trace.screen.spareMark; break;
        default: break;
    }
}

}  // namespace

void InstallDebugMenus(DebugWindowState& screen) {
    if (tb::Handle bar = tb::GetNewMBar(kDebugMenuBar); bar != tb::kNullHandle) {
        tb::SetMenuBar(bar);
        tb::DisposeHandle(bar);
    }
    screen.firstMenu = tb::GetMenuHandle(kDebugFirstMenu);
    screen.fileMenu = tb::GetMenuHandle(kDebugFileMenu);
    screen.optionsMenu = tb::GetMenuHandle(kDebugOptionsMenu);
    if (screen.firstMenu != tb::kNullHandle) tb::AppendResMenu(screen.firstMenu, kAccessoryType);
    screen.spareMark = false;
    tb::DrawMenuBar();
}

void ReleaseDebugMenus(DebugWindowState& screen) {
    for (tb::MenuHandle* menu : {&screen.firstMenu, &screen.fileMenu, &screen.optionsMenu}) {
        if (*menu == tb::kNullHandle) continue;
        tb::DeleteMenu(tb::GetMenuID(*menu));
        tb::DisposeMenu(*menu);
        *menu = tb::kNullHandle;
    }
    tb::ClearMenuBar();
    tb::DrawMenuBar();
}

void UpdateLogMenuItems(TraceState& trace) {
    const DebugWindowState& screen = trace.screen;
    if (screen.fileMenu == tb::kNullHandle) return;
    const bool logging = IsTraceLogging(trace);
    EnableIf(screen.fileMenu, debugmenu::kStartLog, !logging);
    EnableIf(screen.fileMenu, debugmenu::kStopLog, logging);
}

void UpdateDebugMenus(const PluginContext& context, TraceState& trace) {
    const DebugWindowState& screen = trace.screen;
    UpdateLogMenuItems(trace);
    EnableIf(screen.fileMenu, debugmenu::kPrint, !trace.text.empty());

    TraceSwitches& s = trace.switches;
    if (!StatusNumberAvailable(context)) s.statusNumber = false;
    tb::MenuHandle options = screen.optionsMenu;
    tb::CheckMenuItem(options, debugmenu::kArguments, s.arguments);
    tb::CheckMenuItem(options, debugmenu::kResults, s.results);
    tb::CheckMenuItem(options, debugmenu::kErrors, s.errors);
    tb::CheckMenuItem(options, debugmenu::kMessages, s.messages);
    tb::CheckMenuItem(options, debugmenu::kStatusNumber, s.statusNumber);
    EnableIf(options, debugmenu::kStatusNumber, StatusNumberAvailable(context));
    const bool anyMain = s.arguments || s.results || s.errors || s.messages;
    const bool allMain = s.arguments && s.results && s.errors && s.messages;
    EnableIf(options, debugmenu::kAllOff, anyMain);
    EnableIf(options, debugmenu::kAllOn, !allMain);
    tb::CheckMenuItem(options, debugmenu::kSpareMark, screen.spareMark);
}

void RunDebugMenuChoice(PluginContext& context, TraceState& trace, std::int32_t choice) {
    const std::int16_t menu = tb::MenuIdOf(choice);
    const std::int16_t item = tb::MenuItemOf(choice);
    if (menu == kDebugFirstMenu)
        RunFirstMenu(item);
    else if (menu == kDebugFileMenu)
        RunFileMenu(context, trace, item);
    else if (menu == kDebugOptionsMenu)
        RunOptionsMenu(context, trace, item);
    tb::HiliteMenu(0);
}

}  // namespace kivo
