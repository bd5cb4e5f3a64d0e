// Argument lines, driven by the command table and the argument-line table.
#include "plugin/ui/TraceArguments.h"

#include <algorithm>
#include <optional>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/host/HostArrays.h"
#include "plugin/ui/TraceArgumentTable.h"
#include "plugin/ui/TraceState.h"
#include "plugin/ui/TraceWriter.h"
#include "toolbox/Text.h"

namespace kivo {

namespace {

// Target names of command 90 are shown with at most this many characters.
constexpr std::size_t kMaxArrayNameLength = 30;

// The caller has seen the window exists.
bool LinesWanted(const TraceState& trace, const ArgumentLines& row) {
    return (row.flags & kLinesUnderResults) != 0 ? trace.switches.results : trace.switches.arguments;
}

// The first handle argument is written as the command validates it; a later
// one is the write connection of commands 66 and 67.
void HandleLine(TraceWriter& out, const CommandCall& call, int index) {
    const tb::Handle handle = call.handleArg(index);
    if (index > 0) {
        out.ConnectionLine(handle);
        return;
    }
    switch (call.command().validation) {
        case Validation::Login: out.LoginLine(handle); return;
        case Validation::LoginOrConn: out.LoginOrConnectionLine(handle); return;
        case Validation::Link: out.LinkLine(handle); return;
        default: out.ConnectionLine(handle); return;
    }
}

// A labelled line whose form follows the argument's shape.
void ValueLine(TraceWriter& out, const CommandCall& call, int index, std::int16_t item) {
    switch (call.command().args[static_cast<std::size_t>(index)].shape) {
        case ArgShape::String: out.LabelledString(item, call.stringArg(index)); return;
        case ArgShape::Long: out.LabelledNumber(item, call.longArg(index)); return;
        case ArgShape::Integer: out.LabelledNumber(item, call.integerArg(index)); return;
        case ArgShape::Flag: out.LabelledFlag(item, call.flagArg(index)); return;
        case ArgShape::Text: out.LabelledText(item, TextBlockChars(call.textBlockArg(index))); return;
        case ArgShape::Object:
            if (item == 0)
                out.HostObject(call.stringArg(index));
            else
                out.LabelledHostObject(item, call.stringArg(index));
            return;
        case ArgShape::Handle:
        case ArgShape::Array: return;  // never a value line (checked with the table)
    }
}

// Element `index` of a string or text array as a name; nullopt for other kinds.
std::optional<std::string> ArrayName(const PluginContext& context, std::int8_t kind, tb::Handle data,
                                     std::int32_t index) {
    const auto element = ReadArrayElement(context, kind, data, index);
    if (!element || element->empty()) return std::nullopt;
    if (kind == KindCode(abi::ValueKind::StringArray))
        return std::string(tb::PStrView(element->data()));
    if (kind == KindCode(abi::ValueKind::TextArray) && element->size() >= abi::kTextBlockSize)
        return TextBlockChars(element->data());
    return std::nullopt;
}

// A labelled host object for each element of the array of target names, up
// to the first empty one.
void NameArrayLines(TraceWriter& out, const CommandCall& call, int index, std::int16_t item) {
    const std::uint8_t* bytes = call.arrayArg(index);
    if (bytes == nullptr) return;
    HostValue value;
    std::copy_n(bytes, value.bytes.size(), value.bytes.begin());
    const ArrayHeader header = ReadArrayHeader(value);
    for (std::int32_t e = 1; e <= header.count; ++e) {
        const std::optional<std::string> name = ArrayName(call.context(), value.kind(), header.data, e);
        if (!name || name->empty()) return;
        out.LabelledHostObject(item, std::string_view(*name).substr(0, kMaxArrayNameLength));
    }
}

void RowLimitLine(TraceWriter& out, std::int16_t limit) {
    if (limit == 0) {
        out.Label(label::kNoRowLimit, kFacePlain, true);
        return;
    }
    out.Label(label::kRowLimit, kFaceItalic, false);
    out.Number(limit, kFacePlain, true);
}

void OptionLine(TraceWriter& out, std::int16_t option) {
    out.Label(label::kOptionBase, kFaceItalic, false);
    out.Label(static_cast<std::int16_t>(label::kOptionBase + option), kFacePlain, true);
}

void ArgumentLine(TraceWriter& out, const CommandCall& call, int index, const ArgLine& line) {
    switch (line.kind) {
        case ArgLineKind::Skip: return;
        case ArgLineKind::Handle: HandleLine(out, call, index); return;
        case ArgLineKind::Value: ValueLine(out, call, index, line.label); return;
        case ArgLineKind::LowWord:
            out.LabelledNumber(line.label, static_cast<std::int16_t>(call.longArg(index)));
            return;
        case ArgLineKind::AsFlag: out.LabelledFlag(line.label, call.integerArg(index) != 0); return;
        case ArgLineKind::OptionName: OptionLine(out, call.integerArg(index)); return;
        case ArgLineKind::OptionalObject:
            if (!call.stringArg(index).empty()) out.LabelledHostObject(line.label, call.stringArg(index));
            return;
        case ArgLineKind::ObjectList:
            for (std::string_view name : call.objectNamesFrom(index)) out.LabelledHostObject(line.label, name);
            return;
        case ArgLineKind::NameArray: NameArrayLines(out, call, index, line.label); return;
        case ArgLineKind::RowLimit: RowLimitLine(out, call.integerArg(index)); return;
    }
}

void WriteLines(const CommandCall& call, TraceState& trace, const ArgumentLines& row) {
    TraceWriter out(call.context(), trace);
    const int count = call.command().argCount();
    for (int i = 0; i < count; ++i) ArgumentLine(out, call, i, row.lines[static_cast<std::size_t>(i)]);
}

}  // namespace

void TraceCommandArguments(const CommandCall& call, TraceState& trace) {
    if (!TraceWritesLines(trace)) return;  // no lines to write: not even the table is looked at
    const ArgumentLines* row = FindArgumentLines(call.selector());
    if (row == nullptr || (row->flags & kLinesAfterCall) != 0 || !LinesWanted(trace, *row)) return;
    WriteLines(call, trace, *row);
}

void TraceArgumentsAfterCall(const CommandCall& call, TraceState& trace) {
    if (!TraceWritesLines(trace)) return;
    const ArgumentLines* row = FindArgumentLines(call.selector());
    if (row == nullptr || (row->flags & kLinesAfterCall) == 0 || !LinesWanted(trace, *row)) return;
    WriteLines(call, trace, *row);
}

}  // namespace kivo
