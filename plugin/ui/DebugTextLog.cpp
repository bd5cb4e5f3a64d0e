// The debug window's log file, through the toolbox's files.
#include "plugin/ui/DebugTextLog.h"

#include "plugin/ui/TraceState.h"
#include "toolbox/Files.h"

namespace kivo {

namespace {

// Creates the file, replacing one of the same name as the rules allow.
LogStart CreateLogFile(const std::string& path, bool replaceOtherType) {
    std::int16_t err = tb::CreateFile(path, kLogFileType, kLogFileCreator);
    if (err == tb::dupFNErr) {
        tb::ResType type = 0;
        tb::ResType creator = 0;
        if (tb::GetFileInfo(path, &type, &creator) != tb::noErr) return LogStart::Failed;
        if (type != kLogFileType && !replaceOtherType) return LogStart::AskToReplace;
        if (tb::DeleteFile(path) != tb::noErr) return LogStart::Failed;
        err = tb::CreateFile(path, kLogFileType, kLogFileCreator);
    }
    return err == tb::noErr ? LogStart::Started : LogStart::Failed;
}

}  // namespace

LogStart StartTraceLog(TraceState& trace, const std::string& path, bool replaceOtherType) {
    StopTraceLog(trace);
    const LogStart created = CreateLogFile(path, replaceOtherType);
    if (created != LogStart::Started) return created;
    tb::FileRef ref = 0;
    if (tb::OpenFile(path, tb::Permission::ReadWrite, &ref) != tb::noErr) return LogStart::Failed;
    trace.logFile = ref;
    WriteTraceLog(trace, trace.text.chars());
    return LogStart::Started;
}

void StopTraceLog(TraceState& trace) {
    if (trace.logFile == 0) return;
    tb::CloseFile(trace.logFile);
    trace.logFile = 0;
}

bool IsTraceLogging(const TraceState& trace) { return trace.logFile != 0; }

void WriteTraceLog(TraceState& trace, std::string_view text) {
    if (trace.logFile == 0 || text.empty()) return;
    auto count = static_cast<std::int32_t>(text.size());
    tb::WriteFile(trace.logFile, text.data(), &count);
}

}  // namespace kivo
