// Where commands, client-library errors and server messages meet the trace.
// The entry point, dispatch and the handlers call these at the documented
// moments; the trace writes its lines here. A test may watch the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;
class CommandCall;

// The command-name line, written by the entry point for selectors 1 and up.
void TraceCommandName(PluginContext& context, int selector);
// The argument lines, before a command's result is cleared and its handles checked.
void TraceArguments(const CommandCall& call);
// The result line, after the command's work (or its failed check).
void TraceResult(const CommandCall& call);
// A client-library error block (connection: the plug-in's record, or null).
void TraceError(PluginContext& context, tb::Handle connection, int severity, int dberr, int oserr,
                std::string_view text);
// A server message block.
void TraceMessage(PluginContext& context, tb::Handle connection, int msgno, int msgstate, int severity,
                  std::string_view text);

namespace testing {
// Receives one short line per hook call ("command 5", "error 20009 ...",
// "message 5701 state 1 severity 0"); pass nullptr to stop.
using TraceWatcher = std::function<void(const std::string& event)>;
void WatchTrace(TraceWatcher watcher);
}  // namespace testing

}  // namespace kivo
