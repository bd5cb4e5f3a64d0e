// The trace hooks: each writes its lines into the debug window's text (see
// TraceEvents, TraceArguments, TraceResults) and tells a watching test what
// it was given.
#include "plugin/ui/TraceHooks.h"

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/TraceArguments.h"
#include "plugin/ui/TraceEvents.h"
#include "plugin/ui/TraceResults.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

namespace {

// The watching test, and whether there is one: a plain flag read first, so a
// hook costs a test or two while no test watches and the window is closed.
testing::TraceWatcher& Watcher() {
    static testing::TraceWatcher watcher;
    return watcher;
}
bool watching = false;

// The event text is composed only while a test watches.
template <typename Compose>
void Tell(Compose compose) {
    if (watching) Watcher()(compose());
}

// Nothing to write: the window neither exists nor was asked for.
bool Closed(const TraceState& trace) { return !TraceWritesLines(trace) && !trace.windowRequested; }

[[gnu::noinline]] void TellAndTraceCommandName(PluginContext& context, int selector) {
    Tell([&] { return "command " + std::to_string(selector); });
    TraceCommandName(context, context.trace, selector);
}

[[gnu::noinline]] void TellAndTraceArguments(const CommandCall& call) {
    Tell([&] { return "arguments " + std::to_string(call.selector()); });
    TraceCommandArguments(call, call.context().trace);
}

[[gnu::noinline]] void TellAndTraceResult(const CommandCall& call) {
    Tell([&] { return "result " + std::to_string(call.selector()); });
    TraceCommandResult(call, call.context().trace);
}

}  // namespace

// While no test watches and the window is closed, a hook returns after two
// tests (the trace calls below would write nothing then).
void TraceCommandName(PluginContext& context, int selector) {
    if (!watching && Closed(context.trace)) return;
    TellAndTraceCommandName(context, selector);
}

void TraceArguments(const CommandCall& call) {
    if (!watching && !TraceWritesLines(call.context().trace)) return;
    TellAndTraceArguments(call);
}

void TraceResult(const CommandCall& call) {
    if (!watching && !TraceWritesLines(call.context().trace)) return;
    TellAndTraceResult(call);
}

void TraceError(PluginContext& context, tb::Handle connection, int severity, int dberr, int oserr,
                std::string_view text) {
    Tell([&] {
        return "error " + std::to_string(dberr) + " severity " + std::to_string(severity) + " oserr " +
               std::to_string(oserr) + " connection " + std::to_string(connection) + " text " + std::string(text);
    });
    TraceClientError(context, TraceOf(context), connection, severity, dberr, oserr, text);
}

void TraceMessage(PluginContext& context, tb::Handle connection, int msgno, int msgstate, int severity,
                  std::string_view text) {
    Tell([&] {
        return "message " + std::to_string(msgno) + " state " + std::to_string(msgstate) + " severity " +
               std::to_string(severity) + " connection " + std::to_string(connection) + " text " + std::string(text);
    });
    TraceServerMessage(context, TraceOf(context), connection, msgno, msgstate, severity, text);
}

namespace testing {
void WatchTrace(TraceWatcher watcher) {
    watching = static_cast<bool>(watcher);
    Watcher() = std::move(watcher);
}
}  // namespace testing

}  // namespace kivo
