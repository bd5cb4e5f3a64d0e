// The trace's state, one set for the whole plug-in: whether the debug window
// exists or was asked for, the switches of its options menu, the severity
// threshold, its text and its log file. Owned by the plug-in's context.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/ui/DebugText.h"
#include "plugin/ui/DebugWindowState.h"
#include "plugin/ui/TraceStrings.h"
#include "toolbox/Files.h"

namespace kivo {

struct PluginContext;

// Which kinds of trace lines are written (options menu items 1 to 5).
struct TraceSwitches {
    bool arguments = false;     // argument lines, batch texts, notes
    bool results = false;       // result lines
    bool errors = false;        // client-library error blocks
    bool messages = false;      // server message blocks
    bool statusNumber = false;  // the host's status number under each command name
};

// SeverityThreshold when the plug-in starts.
inline constexpr std::int16_t kInitialSeverityThreshold = 1;

struct TraceState {
    bool windowExists = false;     // the debug window is open and receives trace lines
    bool toFile = false;           // a trace file named by KIVO_TRACE receives them, window or not
    bool windowRequested = false;  // DebugWindowRequested: set by command 94, cleared at closing
    TraceSwitches switches;
    std::int16_t severityThreshold = kInitialSeverityThreshold;  // errors and messages below it are not traced
    DebugText text;
    TraceStrings strings;          // labels and command names, read while the window is open
    tb::FileRef logFile = 0;       // 0 when not logging
    std::string logPath;           // the log file's path while logging
    DebugWindowState screen;       // the window on the screen, its menus and its process
};

// Whether trace lines are written at all: into the window's text, or to the trace file.
inline bool TraceWritesLines(const TraceState& trace) { return trace.windowExists || trace.toFile; }

// The trace state of the running plug-in.
TraceState& TraceOf(PluginContext& context);

}  // namespace kivo
