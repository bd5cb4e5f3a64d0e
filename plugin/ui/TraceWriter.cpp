// The pieces of trace lines.
#include "plugin/ui/TraceWriter.h"

#include <algorithm>
#include <string>

#include "kivo/HostAbi.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleChecks.h"
#include "plugin/core/PluginContext.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/HostStructure.h"
#include "plugin/host/HostVariables.h"
#include "plugin/ui/TraceLabels.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

std::string TextBlockChars(const std::uint8_t* textBlock) {
    if (textBlock == nullptr) return {};
    const std::int16_t length = abi::Get16(textBlock + abi::kTextBlockLength);
    const auto handle = static_cast<tb::Handle>(abi::GetU32(textBlock + abi::kTextBlockHandle));
    if (length <= 0 || !tb::IsValidHandle(handle)) return {};
    const tb::HandleLock lock(handle);
    const std::size_t count = std::min(static_cast<std::size_t>(length), tb::GetHandleSize(handle));
    return std::string(reinterpret_cast<const char*>(lock.data()), count);
}

void TraceWriter::Label(std::int16_t item, std::uint8_t face, bool endLine) {
    AppendTraceText(trace_, trace_.strings.Get(kTraceLabelList, item), face, endLine);
}

void TraceWriter::Text(std::string_view text, std::uint8_t face, bool endLine) {
    AppendTraceText(trace_, text, face, endLine);
}

void TraceWriter::Number(std::int32_t n, std::uint8_t face, bool endLine, bool parentheses) {
    const std::string digits = std::to_string(n);
    AppendTraceText(trace_, parentheses ? "(" + digits + ")" : digits, face, endLine);
}

void TraceWriter::FlagWord(bool value, bool endLine) {
    Label(value ? label::kTrue : label::kFalse, kFacePlain, endLine);
}

void TraceWriter::EndLine() { EndTraceLine(trace_); }

void TraceWriter::LabelledString(std::int16_t item, std::string_view value) {
    Label(item, kFaceItalic, false);
    Text(value, kFacePlain, true);
}

void TraceWriter::LabelledNumber(std::int16_t item, std::int32_t value) {
    Label(item, kFaceItalic, false);
    Number(value, kFacePlain, true);
}

void TraceWriter::LabelledFlag(std::int16_t item, bool value) {
    Label(item, kFaceItalic, false);
    FlagWord(value, true);
}

void TraceWriter::LabelledText(std::int16_t item, std::string_view text) {
    // The where clause and the note end their line at the label when empty.
    const bool labelEndsLine = text.empty() && (item == label::kWhereClause || item == label::kNote);
    Label(item, kFaceItalic, labelEndsLine);
    if (labelEndsLine) return;
    Text(text, kFacePlain, true);
}

void TraceWriter::HostObject(std::string_view name) {
    Text(name, kFacePlain, false);
    if (IsFieldReference(name)) {
        const FieldAddress address = ResolveFieldReference(context_, name);
        Label(label::kFieldTable, kFacePlain, false);
        Number(address.table, kFacePlain, false);
        Label(label::kFieldField, kFacePlain, false);
        Number(address.field, kFacePlain, true);
        return;
    }
    const std::int8_t kind = GetVariableKind(context_, name);
    Label(static_cast<std::int16_t>(label::kVariableKindBase + kind), kFacePlain, true);
}

void TraceWriter::LabelledHostObject(std::int16_t item, std::string_view name) {
    Label(item, kFaceItalic, false);
    HostObject(name);
}

void TraceWriter::HandleNumber(tb::Handle handle, bool endLine) {
    Number(static_cast<std::int32_t>(handle), kFacePlain, endLine, true);
}

// Label 47 for a handle that is not an open connection, else busy or available.
void TraceWriter::ConnectionStatusWord(tb::Handle connection) {
    if (CheckConnection(context_, connection, false) == nullptr) {
        Label(label::kInvalidHandle, kFacePlain, true);
        return;
    }
    switch (ConnectionStatus(context_, connection)) {
        case kConnectionBusy: Label(label::kBusy, kFacePlain, true); return;
        case kConnectionAvailable: Label(label::kAvailable, kFacePlain, true); return;
        default: EndLine(); return;
    }
}

void TraceWriter::ConnectionLine(tb::Handle connection) {
    Label(label::kConnection, kFaceItalic, false);
    HandleNumber(connection, false);
    ConnectionStatusWord(connection);
}

void TraceWriter::LoginOrConnectionLine(tb::Handle handle) {
    Label(label::kHandle, kFaceItalic, false);
    if (CheckLogin(context_, handle, false)) {
        Label(label::kLoginWord, kFacePlain, false);
        HandleNumber(handle, true);
        return;
    }
    Label(label::kConnectionWord, kFacePlain, false);
    HandleNumber(handle, false);
    ConnectionStatusWord(handle);
}

void TraceWriter::LoginLine(tb::Handle login) {
    Label(label::kLoginWord, kFaceItalic, false);
    HandleNumber(login, true);
}

void TraceWriter::LinkLine(tb::Handle link) { LabelledNumber(label::kLink, static_cast<std::int32_t>(link)); }

}  // namespace kivo
