// The debug window's log file: a plain text file that receives the window's
// text when logging starts and a copy of every later append, so its lines
// end with a carriage return and a line feed as the window's do.
#pragma once

#include <string>
#include <string_view>

#include "toolbox/Resources.h"

namespace kivo {

struct TraceState;

inline constexpr tb::ResType kLogFileType = tb::FourCC("TEXT");
inline constexpr tb::ResType kLogFileCreator = tb::FourCC("ttxt");

enum class LogStart {
    Started,            // the file is open; the window's text is in it
    AskToReplace,       // a file of another type has that name: ask the user, then call again with replace set
    Failed,             // the file could not be created, opened or written (the user was told); not logging
};

// Creates the log file at `path` (type 'TEXT', creator 'ttxt') and opens it
// for writing. An existing 'TEXT' file is replaced without asking; a file of
// another type only when `replaceOtherType` is set. An open log is stopped first.
LogStart StartTraceLog(TraceState& trace, const std::string& path, bool replaceOtherType);

// Closes the log file; nothing happens when not logging.
void StopTraceLog(TraceState& trace);

bool IsTraceLogging(const TraceState& trace);

// Writes `text` to the log file when one is open. A write that fails (a full
// disk) stops logging and tells the user once, naming the file and the error.
void WriteTraceLog(TraceState& trace, std::string_view text);

}  // namespace kivo
