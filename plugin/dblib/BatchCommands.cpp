// Commands that carry the result loop: append text (6), execute (7), next
// result set (8), next row (9), bind (10), cancel (13), can query (14),
// buffered row (27), and the option commands (12, 43).
#include <algorithm>

#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/CountedList.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/ColumnBinding.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/DbHandlers.h"
#include "plugin/dblib/PluginOptions.h"
#include "plugin/dblib/QueryCommands.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/dblib/RowFetch.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/HostStructure.h"
#include "plugin/host/HostVariables.h"

namespace kivo {

namespace {

constexpr int kBindErrorSeverity = 7;
constexpr int kNoOsError = -1;

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

// The connection's binding list (null before the first result set).
tb::Handle BindingsOf(tb::Handle connection) {
    RecordLock<ProcRecord> record(connection);
    return record ? record->bindings : tb::kNullHandle;
}

void SetBindings(tb::Handle connection, tb::Handle bindings) {
    RecordLock<ProcRecord> record(connection);
    if (record) record->bindings = bindings;
}

// Transfers the bound columns of the current row when `status` is a row.
void TransferIfRow(CommandCall& call, STATUS status) {
    if (status == NO_MORE_ROWS || status == FAIL || status == BUF_FULL) return;
    if (const tb::Handle bindings = BindingsOf(call.handleArg(0)))
        TransferBoundRow(call.context(), call.dbproc(), bindings);
}

// The binding for a host object name; an unresolved field reference binds nothing.
ColumnBinding BindingFor(const PluginContext& context, std::string_view name) {
    ColumnBinding binding = EmptyBinding();
    if (IsFieldReference(name)) {
        const FieldAddress address = ResolveFieldReference(context, name);
        binding.hostTable = address.table;
        binding.hostField = address.field;
        if (address.found()) binding.hostType = GetFieldType(context, address.table, address.field);
    } else {
        SetBindingVariable(binding, name);
        binding.hostType = GetVariableKind(context, name);
    }
    return binding;
}

// Grows the list with empty bindings up to `count` entries; false when memory ran out.
bool GrowBindings(tb::Handle bindings, int count) {
    const ColumnBinding empty = EmptyBinding();
    while (CountedListCount(bindings) < count)
        if (!AppendCountedListElement(bindings, &empty)) return false;
    return true;
}

// The connection's binding list emptied for a new result set: the previous
// result set's list when there is one, else a new list (null when memory is short).
tb::Handle EmptyBindings(tb::Handle connection) {
    const tb::Handle previous = BindingsOf(connection);
    if (previous != tb::kNullHandle && ClearCountedList(previous, sizeof(ColumnBinding))) return previous;
    tb::DisposeHandle(previous);
    const tb::Handle bindings = NewBindingList();
    SetBindings(connection, bindings);
    return bindings;
}

}  // namespace

void CmdCommand(CommandCall& call) {
    const std::int16_t length = call.textLength(1);
    if (length <= 0) {                                                                     // 1
        ReportPluginMessage(call.context(), query::kMsgEmptyCommandText, kSeverityError);
        call.setFlag(false);
        return;
    }
    const tb::Handle text = call.textHandle(1);                                            // 2
    tb::HandleLock lock(text);
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(length), tb::GetHandleSize(text));
    const std::string_view characters(reinterpret_cast<const char*>(lock.data()), size);
    call.setFlag(SendCommandText(call.context(), call.dbproc(), characters) == SUCCEED);   // 4
}

void SqlExecCommand(CommandCall& call) {
    if (Db(call).dbstrlen(call.dbproc()) == 0) {
        call.setFlag(true);
        return;
    }
    call.setFlag(ExecuteBatch(call.context(), call.dbproc(), true) == SUCCEED);
}

void ResultsCommand(CommandCall& call) {
    const tb::Handle bindings = EmptyBindings(call.handleArg(0));
    if (bindings == tb::kNullHandle) {
        FlushResults(call.context(), call.dbproc());
        ReportPluginMessage(call.context(), query::kMsgNoMemoryForRecord, kSeverityError);
        call.setNumber(FAIL);
        return;
    }
    call.setNumber(ReadResults(call.context(), call.dbproc()));
}

void NextRowCommand(CommandCall& call) {
    const STATUS status = ReadRow(call.context(), call.dbproc());
    TransferIfRow(call, status);
    call.setNumber(status);
}

void GetRowCommand(CommandCall& call) {
    const STATUS status = Db(call).dbgetrow(call.dbproc(), call.longArg(1));
    TransferIfRow(call, status);
    call.setNumber(status);
}

// Whether `name` names a host object a column can be bound to: a variable
// the host knows, or a field reference the host resolves (a table or field
// it does not know, or a name in another case, resolves to nothing).
bool NamesHostObject(const PluginContext& context, std::string_view name) {
    if (IsFieldReference(name)) return ResolveFieldReference(context, name).found();
    return GetVariableKind(context, name) != KindCode(abi::ValueKind::Undefined);
}

void BindCommand(CommandCall& call) {
    PluginContext& context = call.context();
    const int column = call.integerArg(1);
    const std::string_view name = call.stringArg(2);
    if (column < 1 || column > Db(call).dbnumcols(call.dbproc())) {                         // 1
        HandleClientError(context, call.dbproc(), kBindErrorSeverity, query::kErrColumnOutOfRange, kNoOsError);
        call.setFlag(false);
        return;
    }
    if (!NamesHostObject(context, name)) {                                                  // 2
        ReportPluginMessage(context, query::kMsgNoSuchHostObject, kSeverityBadHostObject);
        call.setFlag(false);
        return;
    }
    const tb::Handle bindings = BindingsOf(call.handleArg(0));
    if (bindings == tb::kNullHandle) {                                                      // 3
        call.setFlag(true);
        return;
    }
    const ColumnBinding binding = BindingFor(context, name);                                // 5
    if (!GrowBindings(bindings, column) || !WriteCountedListElement(bindings, column - 1, &binding)) {  // 4
        ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
        call.setFlag(false);
        return;
    }
    call.setFlag(true);
}

void CancelCommand(CommandCall& call) { call.setFlag(CancelResults(call.context(), call.dbproc()) == SUCCEED); }

void CanQueryCommand(CommandCall& call) { call.setFlag(CanQuery(call.context(), call.dbproc()) == SUCCEED); }

void GetOptionCommand(CommandCall& call) {
    if (const auto value = GetPluginOption(call.context(), call.integerArg(0))) call.setString(*value);
}

void SetOptionCommand(CommandCall& call) {
    SetPluginOption(call.context(), call.integerArg(0), call.stringArg(1));
}

}  // namespace kivo
