// Command names, batch texts, link steps, error and message blocks.
#include "plugin/ui/TraceEvents.h"

#include <string>

#include "kivo/HostAbi.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/HostProcesses.h"
#include "plugin/ui/TraceLabels.h"
#include "plugin/ui/TraceState.h"
#include "plugin/ui/TraceWriter.h"
#include "toolbox/Text.h"

namespace kivo {

namespace {

std::int16_t HostStatusNumber(const PluginContext& context) {
    HostBlock block;
    CallHost(context, abi::HostService::GetStatusNumber, block);
    return abi::Get16(block.data() + abi::hb::Result);
}

// Cuts `name` before the first `mark` when it comes after the first character.
bool CutBefore(std::string_view& name, char mark) {
    const std::size_t at = name.find(mark);
    if (at == std::string_view::npos || at == 0) return false;
    name = name.substr(0, at);
    return true;
}

// The last line of a message or error block: label 28 and the text.
void TextLine(TraceWriter& out, std::string_view text) {
    out.Label(label::kText, kFaceItalic, false);
    out.Text(text, kFacePlain, true);
}

bool ReachesThreshold(const TraceState& trace, std::int32_t severity) {
    return severity >= trace.severityThreshold;
}

}  // namespace

std::string_view CommandNameForTrace(std::string_view item) {
    std::string_view name = item;
    if (!CutBefore(name, '(')) CutBefore(name, ':');
    return name;
}

void TraceCommandName(PluginContext& context, TraceState& trace, int selector) {
    if (selector < 1) return;                                                       // 1
    if (!trace.windowExists && trace.windowRequested)                                // 2
        for (int i = 0; i < kWindowStartYields && !trace.windowExists; ++i) HostYield(context);
    if (!TraceWritesLines(trace)) return;
    TraceWriter out(context, trace);                                                // 3
    out.EndLine();
    const std::string& item = trace.strings.Get(kCommandNameList, static_cast<std::int16_t>(selector));
    out.Text(CommandNameForTrace(item), kFaceBold, true);
    if (trace.switches.statusNumber)                                                // 4
        out.LabelledNumber(label::kStatusNumber, HostStatusNumber(context));
}

void TraceBatchText(PluginContext& context, TraceState& trace, std::string_view lastCommand) {
    if (!TraceWritesLines(trace) || !trace.switches.arguments) return;
    TraceWriter(context, trace).LabelledString(label::kBatch, lastCommand);
}

void TraceLastCommand(PluginContext& context, TraceState& trace, tb::Handle connection) {
    if (!TraceWritesLines(trace) || !trace.switches.arguments) return;
    const RecordLock<ProcRecord> record(connection);
    if (!record || record->signature != kProcSignature) return;
    const std::string lastCommand(tb::PStrView(record->lastCommand));
    TraceBatchText(context, trace, lastCommand);
}

void TraceLinkStep(PluginContext& context, TraceState& trace, std::int16_t item) {
    if (!TraceWritesLines(trace) || !trace.switches.arguments) return;
    TraceWriter(context, trace).Label(item, kFacePlain, true);
}

void TraceServerMessage(PluginContext& context, TraceState& trace, tb::Handle connection, std::int32_t msgno,
                        std::int32_t msgstate, std::int32_t severity, std::string_view text) {
    if (!TraceWritesLines(trace) || !trace.switches.messages || !ReachesThreshold(trace, severity)) return;
    TraceWriter out(context, trace);
    out.Label(label::kServerMessage, kFaceBold, true);
    out.ConnectionLine(connection);
    out.LabelledNumber(label::kMessageNumber, msgno);
    out.LabelledNumber(label::kState, msgstate);
    out.LabelledNumber(label::kSeverity, severity);
    TextLine(out, text);
}

void TraceClientError(PluginContext& context, TraceState& trace, tb::Handle connection, std::int32_t severity,
                      std::int32_t dberr, std::int32_t oserr, std::string_view text) {
    if (!TraceWritesLines(trace) || !trace.switches.errors || !ReachesThreshold(trace, severity)) return;
    TraceWriter out(context, trace);
    out.Label(label::kClientError, kFaceBold, true);
    out.ConnectionLine(connection);
    out.LabelledNumber(label::kSeverity, severity);
    out.LabelledNumber(label::kErrorNumber, dberr);
    out.LabelledNumber(label::kSystemError, oserr);
    TextLine(out, text);
}

}  // namespace kivo
