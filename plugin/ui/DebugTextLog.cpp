// The debug window's log file, through the toolbox's files.
#include "plugin/ui/DebugTextLog.h"

#include "plugin/ui/DebugWindowMenus.h"
#include "plugin/ui/ToolkitAlerts.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Files.h"

namespace kivo {

namespace {

// Tells the user once that the log file `path` could not be written.
void ReportLogError(const std::string& path, std::int16_t err) {
    ReportFileError(kMessageLogNotWritten, path, err);
}

// Creates the file, replacing one of the same name as the rules allow.
LogStart CreateLogFile(const std::string& path, bool replaceOtherType) {
    std::int16_t err = tb::CreateFile(path, kLogFileType, kLogFileCreator);
    if (err == tb::dupFNErr) {
        tb::ResType type = 0;
        tb::ResType creator = 0;
        err = tb::GetFileInfo(path, &type, &creator);
        if (err == tb::noErr && type != kLogFileType && !replaceOtherType) return LogStart::AskToReplace;
        if (err == tb::noErr) err = tb::DeleteFile(path);
        if (err == tb::noErr) err = tb::CreateFile(path, kLogFileType, kLogFileCreator);
    }
    if (err == tb::noErr) return LogStart::Started;
    ReportLogError(path, err);
    return LogStart::Failed;
}

}  // namespace

LogStart StartTraceLog(TraceState& trace, const std::string& path, bool replaceOtherType) {
    StopTraceLog(trace);
    const LogStart created = CreateLogFile(path, replaceOtherType);
    if (created != LogStart::Started) return created;
    tb::FileRef ref = 0;
    if (const std::int16_t err = tb::OpenFile(path, tb::Permission::ReadWrite, &ref); err != tb::noErr) {
        ReportLogError(path, err);
        return LogStart::Failed;
    }
    trace.logFile = ref;
    trace.logPath = path;
    WriteTraceLog(trace, trace.text.chars());
    return IsTraceLogging(trace) ? LogStart::Started : LogStart::Failed;
}

void StopTraceLog(TraceState& trace) {
    if (trace.logFile == 0) return;
    tb::CloseFile(trace.logFile);
    trace.logFile = 0;
    trace.logPath.clear();
}

bool IsTraceLogging(const TraceState& trace) { return trace.logFile != 0; }

void WriteTraceLog(TraceState& trace, std::string_view text) {
    if (trace.logFile == 0 || text.empty()) return;
    auto count = static_cast<std::int32_t>(text.size());
    if (const std::int16_t err = tb::WriteFile(trace.logFile, text.data(), &count); err != tb::noErr) {
        const std::string path = trace.logPath;
        StopTraceLog(trace);  // first: the alert's own trace lines must not come back here
        UpdateLogMenuItems(trace);
        ReportLogError(path, err);
    }
}

}  // namespace kivo
