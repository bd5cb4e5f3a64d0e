// ReportPluginMessage: the one routine through which every subsystem reports a
// numbered plug-in message (1001 to 1073) with a severity. It routes the
// message through the message or the error handler, which decide whether the
// user sees an alert or the host method named by command 1 or 2 runs.
#pragma once

#include <cstdint>

namespace kivo {

struct PluginContext;

// Severities the plug-in uses.
inline constexpr int kSeverityError = 12;
inline constexpr int kSeverityBadHostObject = 7;
inline constexpr int kSeveritySilent = 0;

void ReportPluginMessage(PluginContext& context, int number, int severity);

}  // namespace kivo
