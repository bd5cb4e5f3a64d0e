// The debug window's process: its procedure, its event loop and closing.
#include "plugin/ui/DebugWindowProcess.h"

#include <cstdint>

#include "kivo/HostAbi.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/host/HostProcesses.h"
#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/DebugTextWindow.h"
#include "plugin/ui/DebugWindowMenus.h"
#include "plugin/ui/DebugWindowPlace.h"
#include "plugin/ui/DebugWindowView.h"
#include "plugin/ui/SettingsFile.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Alerts.h"
#include "toolbox/Controls.h"
#include "toolbox/Dialogs.h"
#include "toolbox/Events.h"
#include "toolbox/Menus.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

constexpr std::int16_t kProcessNameItem = 23;   // of list 13260
constexpr int kMessageCannotStartProcess = 1068;
constexpr int kStartYields = 4;
constexpr std::uint32_t kWaitTicks = 60;        // one second
constexpr char kBeepKey = 16;
constexpr std::int16_t kDragLimit = 5000;
constexpr std::int16_t kMinWindowSize = 50;
constexpr std::int16_t kMaxWindowSize = 4000;

// Clicks in the scroll bar's arrows and page areas, once per step.
void ScrollAction(tb::ControlHandle, std::int16_t part) {
    TraceState& trace = TraceOf(CurrentContext());
    switch (part) {
        case tb::inUpButton: ScrollDebugWindow(trace, -1); break;
        case tb::inDownButton: ScrollDebugWindow(trace, 1); break;
        case tb::inPageUp: ScrollDebugWindow(trace, -DebugPageLines(trace)); break;
        case tb::inPageDown: ScrollDebugWindow(trace, DebugPageLines(trace)); break;
        default: break;
    }
}

void ContentClick(TraceState& trace, const tb::EventRecord& event) {
    const DebugWindowState& s = trace.screen;
    if ((event.modifiers & tb::cmdKey) != 0) return;
    tb::SetPort(s.window);
    tb::Point local = event.where;
    tb::GlobalToLocal(&local);
    tb::ControlHandle control = nullptr;
    const std::int16_t part = tb::FindControl(local, s.window, &control);
    if (control != s.scrollBar || part == tb::kControlNoPart) return;  // clicks in the text do nothing
    if (part == tb::inThumb) {
        if (tb::TrackControl(control, local, nullptr) != 0) PlaceDebugText(trace);
    } else {
        tb::TrackControl(control, local, &ScrollAction);
    }
}

void MouseDown(PluginContext& context, TraceState& trace, const tb::EventRecord& event) {
    DebugWindowState& s = trace.screen;
    tb::WindowPtr window = nullptr;
    const std::int16_t part = tb::FindWindow(event.where, &window);
    if (part == tb::inMenuBar) {
        RunDebugMenuChoice(context, trace, tb::MenuSelect(event.where));
        UpdateDebugMenus(context, trace);
        return;
    }
    if (window == nullptr) return;
    if (part == tb::inContent && window != tb::FrontWindow()) {
        tb::WindowPtr front = tb::FrontWindow();
        if (front == nullptr || !tb::IsDialog(front)) tb::SelectWindow(window);
        return;
    }
    if (window != s.window) return;
    switch (part) {
        case tb::inContent: ContentClick(trace, event); break;
        case tb::inDrag: {
            tb::Rect limits;
            tb::SetRect(&limits, 0, 0, kDragLimit, kDragLimit);
            tb::DragWindow(window, event.where, limits);
            break;
        }
        case tb::inGrow: {
            tb::Rect limits;
            tb::SetRect(&limits, kMinWindowSize, kMinWindowSize, kMaxWindowSize, kMaxWindowSize);
            if (const std::int32_t size = tb::GrowWindow(window, event.where, limits); size != 0) {
                tb::SizeWindow(window, static_cast<std::int16_t>(size & 0xFFFF), static_cast<std::int16_t>(size >> 16), true);
                RedrawDebugWindow(trace);
            }
            break;
        }
        case tb::inGoAway:
            if (tb::TrackGoAway(window, event.where)) CloseDebugWindow(context);
            break;
        case tb::inZoomIn:
        case tb::inZoomOut:
            if (tb::TrackBox(window, event.where, part)) {
                tb::ZoomWindow(window, part, false);
                RedrawDebugWindow(trace);
            }
            break;
        default: break;
    }
}

void HandleEvent(PluginContext& context, TraceState& trace, const tb::EventRecord& event) {
    const auto target = reinterpret_cast<tb::WindowPtr>(event.message);
    switch (event.what) {
        case tb::mouseDown: MouseDown(context, trace, event); break;
        case tb::keyDown:
        case tb::autoKey:
            if (static_cast<char>(event.message & tb::charCodeMask) == kBeepKey) tb::SysBeep(1);
            break;
        case tb::updateEvt:
            if (target == trace.screen.window && target != nullptr) DrawDebugWindow(trace);
            break;
        case tb::activateEvt:
            if (target == trace.screen.window && target != nullptr)
                ActivateDebugWindow(trace, (event.modifiers & tb::activeFlag) != 0);
            break;
        default: break;
    }
}

// One pass of the loop: the host's processes run, the next event (or a
// second without one), the host's stop request, the event.
void LoopPass(PluginContext& context, TraceState& trace) {
    DebugWindowState& s = trace.screen;
    tb::UseResFile(s.hostResFile);                                                     // 1
    HostYield(context);
    tb::UseResFile(context.pluginResFile);
    if (!s.running) return;  // closed by a command meanwhile
    tb::EventRecord event;                                                             // 2
    tb::WaitNextEvent(tb::everyEvent, &event, kWaitTicks);
    if (HostCheckStop(context)) s.running = false;                                     // 3
    HandleEvent(context, trace, event);                                                // 4
}

// Step 7: the host stopped the process while the window exists.
void CloseStoppedWindow(PluginContext& context, TraceState& trace) {
    StopTraceLog(trace);
    SaveDebugWindowPlace(context, trace);
    CloseDebugText(trace);
    DisposeDebugWindowView(trace);
    ReleaseDebugMenus(trace.screen);
}

// The window's process, run by the host.
void DebugWindowProcedure() {
    PluginContext& context = CurrentContext();
    TraceState& trace = TraceOf(context);
    DebugWindowState& s = trace.screen;
    for (int i = 0; i < kStartYields; ++i) HostYield(context);                       // 1
    s.hostResFile = tb::CurResFile();                                                  // 2
    tb::UseResFile(context.pluginResFile);
    InstallDebugMenus(s);                                                              // 3
    if (s.running && CreateDebugWindowView(context, trace)) {                         // 4
        OpenDebugText(trace);                                                          // 5
        UpdateDebugMenus(context, trace);
        while (s.running) LoopPass(context, trace);                                    // 6
        if (s.window != nullptr) CloseStoppedWindow(context, trace);                   // 7
    } else {
        // No window (closed before it was made, or no template): nothing waits for it.
        ReleaseDebugMenus(s);
        s.running = false;
        trace.windowRequested = false;
    }
    tb::UseResFile(s.hostResFile);
    HostEndProcess(context);                                                           // 8
}

}  // namespace

void OpenDebugWindow(PluginContext& context) {
    TraceState& trace = TraceOf(context);
    DebugWindowState& s = trace.screen;
    trace.windowRequested = true;
    if (s.window != nullptr) {
        tb::SelectWindow(s.window);
        return;
    }
    if (context.hostVersion < abi::kHostVersionMethodNumbers) return;
    if (s.running) return;  // the process is starting: one window only
    const std::string name = tb::GetIndString(kStrGeneralTexts, kProcessNameItem);
    if (HostStartProcess(context, &DebugWindowProcedure, name) == 0)
        ReportPluginMessage(context, kMessageCannotStartProcess, kSeverityError);
    else
        s.running = true;
}

void CloseDebugWindow(PluginContext& context) {
    TraceState& trace = TraceOf(context);
    DebugWindowState& s = trace.screen;
    s.running = false;  // also a process still starting: it then makes no window
    if (s.window != nullptr) {
        CloseDebugText(trace);
        DisposeDebugWindowView(trace);
        ReleaseDebugMenus(s);
    }
    trace.windowRequested = false;
}

}  // namespace kivo
