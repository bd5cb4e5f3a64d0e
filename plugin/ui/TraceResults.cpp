// Result lines, driven by the command table's result kind and result line.
#include "plugin/ui/TraceResults.h"

#include <array>
#include <string_view>

#include "plugin/core/CommandCall.h"
#include "plugin/ui/TraceArguments.h"
#include "plugin/ui/TraceLabels.h"
#include "plugin/ui/TraceState.h"
#include "plugin/ui/TraceWriter.h"
#include "toolbox/Text.h"

namespace kivo {

namespace {

struct CodeWord {
    std::int32_t code;
    std::string_view word;
};
constexpr std::array<CodeWord, 6> kCodeWords = {{
    {0, "FAIL (0)"},
    {1, "SUCCEED (1)"},
    {2, "NO_MORE_RESULTS (2)"},
    {-1, "REG_ROW (-1)"},
    {-2, "NO_MORE_ROWS (-2)"},
    {-3, "BUF_FULL (-3)"},
}};
constexpr std::string_view kComputeIdWord = "computeid ";

// Results of command 84 that have a word: 1 down to -4.
constexpr std::int32_t kFirstExportResult = 1;
constexpr std::int32_t kLastExportResult = -4;
// Statuses of command 91 that have a word: -1 to 1.
constexpr std::int32_t kFirstStatus = -1;
constexpr std::int32_t kLastStatus = 1;

// Index of the argument the command writes with `shape`, or -1.
int OutArgument(const CommandSpec& command, ArgShape shape) {
    for (int i = 0; i < command.argCount(); ++i) {
        const ArgSpec& arg = command.args[static_cast<std::size_t>(i)];
        if (arg.out && arg.shape == shape) return i;
    }
    return -1;
}

void CodeValue(TraceWriter& out, std::int32_t code) {
    const std::string word = ReturnCodeWord(code);
    if (!word.empty()) {
        out.Text(word, kFacePlain, true);
        return;
    }
    out.Text(kComputeIdWord, kFacePlain, false);
    out.Number(code, kFacePlain, true);
}

// A string result is the command's out string argument when it has one
// (command 52), the result string otherwise.
std::string_view StringResult(const CommandCall& call) {
    const int out = OutArgument(call.command(), ArgShape::String);
    if (out >= 0) return call.stringArg(out);
    const std::uint8_t* str = call.resultString();
    return str != nullptr ? tb::PStrView(str) : std::string_view();
}

void NormalValue(TraceWriter& out, const CommandCall& call) {
    switch (call.command().result) {
        case ResultKind::None: return;
        case ResultKind::Number: out.Number(call.number(), kFacePlain, true); return;
        case ResultKind::Flag: out.FlagWord(call.number() != 0, true); return;
        case ResultKind::Code: CodeValue(out, call.number()); return;
        case ResultKind::String: out.Text(StringResult(call), kFacePlain, true); return;
        case ResultKind::Text: out.Text(TextBlockChars(call.resultText()), kFacePlain, true); return;
    }
}

// A word of the list for values first..last (label base - value or base + value);
// the number for any other value.
void WordOrNumber(TraceWriter& out, std::int32_t value, std::int16_t item, bool inRange) {
    if (inRange)
        out.Label(item, kFacePlain, true);
    else
        out.Number(value, kFacePlain, true);
}

void ResultValue(TraceWriter& out, const CommandCall& call) {
    const std::int32_t n = call.number();
    switch (call.command().resultLine) {
        case ResultLine::None: return;
        case ResultLine::Normal: NormalValue(out, call); return;
        case ResultLine::ExportWord:
            WordOrNumber(out, n, static_cast<std::int16_t>(label::kExportResultBase - n),
                         n <= kFirstExportResult && n >= kLastExportResult);
            return;
        case ResultLine::StatusWord:
            WordOrNumber(out, n, static_cast<std::int16_t>(label::kStatusBase + n), n >= kFirstStatus && n <= kLastStatus);
            return;
    }
}

bool HasResultLine(const CommandSpec& command) {
    return command.resultLine != ResultLine::None && command.result != ResultKind::None;
}

}  // namespace

std::string ReturnCodeWord(std::int32_t code) {
    for (const CodeWord& entry : kCodeWords)
        if (entry.code == code) return std::string(entry.word);
    return {};
}

void TraceCommandResult(const CommandCall& call, TraceState& trace) {
    TraceArgumentsAfterCall(call, trace);
    if (!TraceWritesLines(trace) || !trace.switches.results || !HasResultLine(call.command())) return;
    TraceWriter out(call.context(), trace);
    // The table number that command 112 writes into its argument comes first.
    const int outLong = OutArgument(call.command(), ArgShape::Long);
    if (outLong >= 0) out.LabelledNumber(label::kTableNumber, call.longArg(outLong));
    out.Label(label::kResult, kFaceBoldItalic, false);
    ResultValue(out, call);
}

}  // namespace kivo
