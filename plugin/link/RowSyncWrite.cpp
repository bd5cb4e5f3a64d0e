// Commands 74 to 76 in their documented steps. Every name goes into the
// statement as a name (delimited when it needs it) and every host value as
// a literal, so no value can add to the statement.
#include "plugin/link/RowSyncWrite.h"

#include <optional>
#include <string>
#include <vector>

#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/CountedList.h"
#include "plugin/core/HandleChecks.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/ValueText.h"
#include "plugin/link/LinkBindings.h"
#include "plugin/link/LinkMessages.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/LinkSql.h"
#include "plugin/link/RememberRow.h"
#include "plugin/link/RowSyncTransactions.h"
#include "plugin/ui/TraceEvents.h"
#include "plugin/ui/TraceLabels.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

namespace {

constexpr std::int32_t kWriteFailed = 0;
constexpr std::int32_t kWritten = 1;
constexpr std::int32_t kUnwritableColumn = -1;

void Report(PluginContext& context, int message) { ReportPluginMessage(context, message, kSeverityError); }

// The messages of a statement that must touch exactly one row.
struct CountMessages {
    int none;
    int many;
};
constexpr CountMessages kUpdateCounts{link::kMsgUpdateConflict, link::kMsgUpdateManyRows};
constexpr CountMessages kDeleteCounts{link::kMsgDeleteConflict, link::kMsgDeleteManyRows};

// Where the row to write is, once chosen: the key condition finds it by
// record (index 0) or by index; values are read at the element index.
struct ChosenRow {
    int keyIndex;
    int elementIndex;
};

// The bound host value as text: a field of the current record, a variable,
// or an array element (its current element for index 0).
// Reals with all their digits, so the server gets the double the host holds.
std::string BindingValueText(PluginContext& context, const ColumnBinding& binding, int element) {
    if (binding.bindsField()) return GetFieldAsText(context, binding.hostTable, binding.hostField, RealForm::Exact);
    return GetValueAsText(context, binding.variable(), element, RealForm::Exact);
}

// A host date carries no time of day.
bool BindsHostDate(const ColumnBinding& binding) {
    const auto date = static_cast<std::int16_t>(abi::FieldType::Date);
    const auto dateArray = static_cast<std::int16_t>(abi::ValueKind::DateArray);
    return binding.hostType == date || (!binding.bindsField() && binding.hostType == dateArray);
}

// The new value of a date-and-time column from a host date: the date
// replaces the column's date and keeps its time of day (a null column gets
// the date at midnight).
std::string KeepTimeOfDay(const std::string& name, const std::string& dateLiteral) {
    return "isnull(dateadd(day,datediff(day," + name + "," + dateLiteral + ")," + name + ")," + dateLiteral + ")";
}

// Steps 1 and 2 of update and delete.
std::optional<ChosenRow> ChooseRow(PluginContext& context, const LinkRecord& link, int rowIndex) {
    if (CountedListCount(link.bindings) == 0) {
        Report(context, link::kMsgNoBindings);
        return std::nullopt;
    }
    if (link.updatable == 0) {
        Report(context, link::kMsgNotUpdatable);
        return std::nullopt;
    }
    const int kinds = ClassifyBindings(LinkBindings(link));
    std::optional<RememberedRow> row;
    if ((kinds & kBindsField) != 0) {
        row = FindRowByRecord(context, link);
    } else {
        if ((kinds & kBindsArray) != 0 && rowIndex == 0) {
            Report(context, link::kMsgArrayNeedsRowIndex);
            return std::nullopt;
        }
        row = FindRowByIndex(link, rowIndex == 0 ? 1 : rowIndex);
    }
    if (!row) {
        Report(context, link::kMsgNoRememberedRow);
        return std::nullopt;
    }
    return ChosenRow{(kinds & kBindsField) != 0 ? 0 : row->position, row->position};
}

// Sends and executes `statement` with tracing and reads its first result
// header; whether both succeeded. The count is read before the rest is dropped.
bool Execute(PluginContext& context, DBPROCESS* dbproc, std::string_view statement, DBINT* count) {
    SendCommandText(context, dbproc, statement);
    const bool done = ExecuteBatch(context, dbproc, true) == SUCCEED && ReadResults(context, dbproc) == SUCCEED;
    if (done && count != nullptr) *count = context.db->dbcount(dbproc);
    FlushResults(context, dbproc);
    return done;
}

// Step 6 of update and delete: exactly one row must be touched.
std::int32_t ExecuteOnOneRow(PluginContext& context, DBPROCESS* dbproc, std::string_view statement, CountMessages messages) {
    DBINT count = 0;
    if (!Execute(context, dbproc, statement, &count)) return kWriteFailed;
    if (count == 1) return kWritten;
    Report(context, count == 0 ? messages.none : messages.many);
    return kWriteFailed;
}

// Step 7: an own write connection is closed after the statement when asked
// and no transaction keeps it.
void CloseAfterWrite(PluginContext& context, LinkRecord& link, bool closeAfter) {
    if (link.useTransactions != 0 || !closeAfter || link.ownsWriteConnection == 0 || link.writeConnection == nullptr)
        return;
    CloseTemporaryConnection(context, link.writeConnection);
    link.writeConnection = nullptr;
}

// "col=value,..." of every binding; nullopt after message 1007.
std::optional<std::string> SetList(PluginContext& context, const LinkRecord& link, int element) {
    std::string sets;
    for (const ColumnBinding& binding : LinkBindings(link)) {
        const std::optional<std::string> value =
            ValueLiteral(binding.columnType, BindingValueText(context, binding, element), ValueUse::Update);
        const std::optional<std::string> name = SqlName(BindingColumn(binding));
        if (!value || !name) {
            Report(context, link::kMsgUnwritableType);
            return std::nullopt;
        }
        const bool keepTime = BindsHostDate(binding) && ClassOfColumn(binding.columnType) == ColumnClass::Date &&
                              *value != "null";
        if (!sets.empty()) sets += ',';
        sets += *name + "=" + (keepTime ? KeepTimeOfDay(*name, *value) : *value);
    }
    return sets;
}

// The binding's column type, asked of the server while it is still unknown.
std::int16_t LearnColumnType(PluginContext& context, LinkRecord& link, int index, ColumnBinding& binding) {
    if (binding.columnType == kColumnTypeUnknown) {
        binding.columnType = ServerTypeProcedure(context, link.readConnection, LinkText(link.tableName), BindingColumn(binding));
        WriteCountedListElement(link.bindings, index, &binding);
    }
    return binding.columnType;
}

// "(col,...) values (value,...)" of every binding; nullopt after message 1007.
std::optional<std::string> InsertLists(PluginContext& context, LinkRecord& link, int element) {
    std::string columns;
    std::string values;
    std::vector<ColumnBinding> bindings = LinkBindings(link);
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const std::int16_t type = LearnColumnType(context, link, static_cast<int>(i), bindings[i]);
        const std::optional<std::string> value =
            ValueLiteral(type, BindingValueText(context, bindings[i], element), ValueUse::Insert);
        const std::optional<std::string> name = SqlName(BindingColumn(bindings[i]));
        if (!value || !name) {
            Report(context, link::kMsgUnwritableType);
            return std::nullopt;
        }
        columns += (i == 0 ? "" : ",") + *name;
        values += (i == 0 ? "" : ",") + *value;
    }
    return "(" + columns + ") values (" + values + ")";
}

std::string TableName(const LinkRecord& link) { return SqlName(LinkText(link.tableName)).value_or(std::string()); }

// Update or delete of the chosen row: the statement made by `build`, then step 7.
template <class Build>
std::int32_t WriteChosenRow(PluginContext& context, tb::Handle handle, std::int16_t rowIndex, bool closeAfter,
                            CountMessages messages, Build build) {
    LinkLock link(handle);
    if (!link) return kWriteFailed;
    const std::optional<ChosenRow> row = ChooseRow(context, *link, rowIndex);
    if (!row || !OpenWriteConnection(context, *link)) return kWriteFailed;
    std::int32_t result = kUnwritableColumn;
    if (const std::optional<std::string> head = build(*link, row->elementIndex)) {
        const std::optional<std::string> condition = RowKeyCondition(context, *link, row->keyIndex);
        result = condition ? ExecuteOnOneRow(context, link->writeConnection, *head + " where " + *condition, messages)
                           : kWriteFailed;
    }
    CloseAfterWrite(context, *link, closeAfter);
    return result;
}

}  // namespace

bool OpenWriteConnection(PluginContext& context, LinkRecord& link) {
    const bool transaction = link.useTransactions != 0;
    if (link.writeConnection != nullptr) {
        if (transaction && !InTransaction(context, link.writeConnection))
            return RunTransactionStatement(context, link.writeConnection, TransactionVerb::Begin, kLinkTransactionName);
        return true;
    }
    if (link.ownsReadConnection == 0) link.sourceHandle = LoginForDbproc(context, link.readConnection);
    TraceLinkStep(context, TraceOf(context), label::kLinkOpeningWrite);
    DBPROCESS* dbproc =
        CheckLogin(context, link.sourceHandle, false) ? OpenTemporaryConnection(context, link.sourceHandle) : nullptr;
    if (dbproc == nullptr) {
        Report(context, link::kMsgWriteConnectionFailed);
        return false;
    }
    if (!UseDatabase(context, dbproc, LinkText(link.databaseName))) {
        Report(context, link::kMsgWriteDatabaseFailed);
        CloseTemporaryConnection(context, dbproc);
        return false;
    }
    link.writeConnection = dbproc;
    link.ownsWriteConnection = 1;
    if (transaction)
        return RunTransactionStatement(context, dbproc, TransactionVerb::Begin, kLinkTransactionName);
    return true;
}

std::int32_t UpdateLinkRow(PluginContext& context, tb::Handle handle, std::int16_t rowIndex, bool closeAfter) {
    return WriteChosenRow(context, handle, rowIndex, closeAfter, kUpdateCounts,
                          [&](const LinkRecord& link, int element) -> std::optional<std::string> {
                              const std::optional<std::string> sets = SetList(context, link, element);
                              if (!sets) return std::nullopt;
                              return "update " + TableName(link) + " set " + *sets;
                          });
}

std::int32_t DeleteLinkRow(PluginContext& context, tb::Handle handle, std::int16_t rowIndex, bool closeAfter) {
    return WriteChosenRow(context, handle, rowIndex, closeAfter, kDeleteCounts,
                          [](const LinkRecord& link, int) -> std::optional<std::string> {
                              return "delete from " + TableName(link);
                          });
}

std::int32_t InsertLinkRow(PluginContext& context, tb::Handle handle, std::int16_t elementIndex, bool closeAfter) {
    LinkLock link(handle);
    if (!link) return kWriteFailed;
    if (CountedListCount(link->bindings) == 0) {
        Report(context, link::kMsgNoBindings);
        return kWriteFailed;
    }
    if (!OpenWriteConnection(context, *link)) return kWriteFailed;
    std::int32_t result = kUnwritableColumn;
    if (const std::optional<std::string> lists = InsertLists(context, *link, elementIndex))
        result = Execute(context, link->writeConnection, "insert " + TableName(*link) + *lists, nullptr) ? kWritten
                                                                                                          : kWriteFailed;
    CloseAfterWrite(context, *link, closeAfter);
    return result;
}

}  // namespace kivo
