// Trace lines that do not come from a command's arguments or result: the
// command's name (with the host yields that let a requested window appear),
// the text of each batch, the link's steps, and the blocks of client-library
// errors and server messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;
struct TraceState;

// Host yields that give a requested debug window's process time to create it.
inline constexpr int kWindowStartYields = 100;

// For selectors 1 and up: yields to the host while the window is requested
// but not yet created; then, when it exists, a blank line, the command's
// name in bold (item `selector` of string list 13256, cut before its first
// "(" or else its first ":" after the first character), and the host's
// status number when TraceStatusNumber is on.
void TraceCommandName(PluginContext& context, TraceState& trace, int selector);

// The name as the trace shows it (see TraceCommandName).
std::string_view CommandNameForTrace(std::string_view item);

// The text of a batch executed on a registered connection (its LastCommand),
// under TraceArguments.
void TraceBatchText(PluginContext& context, TraceState& trace, std::string_view lastCommand);
// The same for a registered connection, read from its record's LastCommand.
void TraceLastCommand(PluginContext& context, TraceState& trace, tb::Handle connection);

// A step of a link (label 52 or 53) as a line of its own, under TraceArguments.
void TraceLinkStep(PluginContext& context, TraceState& trace, std::int16_t item);

// A server message block, when TraceMessages is on and the severity reaches
// the threshold. `connection` is the plug-in's record or null.
void TraceServerMessage(PluginContext& context, TraceState& trace, tb::Handle connection, std::int32_t msgno,
                        std::int32_t msgstate, std::int32_t severity, std::string_view text);

// A client-library error block, when TraceErrors is on and the severity
// reaches the threshold. `text` is the error's text (the plug-in message's
// for numbers 1001 to 1073, DB-Library's otherwise).
void TraceClientError(PluginContext& context, TraceState& trace, tb::Handle connection, std::int32_t severity,
                      std::int32_t dberr, std::int32_t oserr, std::string_view text);

}  // namespace kivo
