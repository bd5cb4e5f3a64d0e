// The link's select and the row commands 72, 73, 80 and 89 in their
// documented steps. Names go into the select as names (delimited when they
// need it) and the key value as a literal.
#include "plugin/link/RowSyncSelect.h"

#include <vector>

#include "plugin/core/CountedList.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/dblib/RowFetch.h"
#include "plugin/host/HostArrays.h"
#include "plugin/host/HostRecords.h"
#include "plugin/host/ValueText.h"
#include "plugin/link/LinkBindings.h"
#include "plugin/link/LinkMessages.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/LinkSql.h"
#include "plugin/link/RememberRow.h"
#include "plugin/ui/TraceEvents.h"
#include "plugin/ui/TraceLabels.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

namespace {

constexpr std::int32_t kFetchFailed = 0;
constexpr std::int32_t kFetchedAll = 1;
constexpr std::int32_t kFetchedMaximum = -1;

// Variable kinds command 73 cannot fill, with the message each gets.
struct UnfillableKind {
    std::int16_t kind;
    int message;
};
constexpr UnfillableKind kUnfillableKinds[] = {
    {13, link::kMsgVariableKind13},
    {19, link::kMsgPictureArray},
    {20, link::kMsgOpaqueArray},
    {23, link::kMsgVariableKind23},
};

void Report(PluginContext& context, int message) { ReportPluginMessage(context, message, kSeverityError); }

// A name as it stands in the select: prefixed with the link's table when the
// select joins further tables and the name has no prefix of its own.
std::string SelectName(const LinkRecord& link, std::string_view name) {
    const bool prefixed = link.extraTables != tb::kNullHandle && name.find('.') == std::string_view::npos;
    const std::string full = prefixed ? std::string(LinkText(link.tableName)) + "." + std::string(name) : std::string(name);
    return SqlName(full).value_or(full);
}

// Step 3.1 and 3.2: the bound columns, then the timestamp and the row key.
std::string SelectColumns(const LinkRecord& link) {
    std::string columns;
    for (const ColumnBinding& binding : LinkBindings(link)) {
        if (!columns.empty()) columns += ',';
        columns += SelectName(link, BindingColumn(binding));
    }
    const std::vector<std::string> keys = KeyColumnNames(link);
    if (keys.empty()) return columns;
    columns += ',' + SelectName(link, TimestampColumnName(link));
    for (const std::string& key : keys) columns += ',' + SelectName(link, key);
    return columns;
}

// Step 3.5: "<key column>=<value>", or nullopt after message 1007.
std::optional<std::string> KeyCondition(PluginContext& context, const LinkRecord& link) {
    const std::string text = link.keyTable != 0 ? GetFieldAsText(context, link.keyTable, link.keyField)
                                                : GetValueAsText(context, LinkText(link.keyVariable), 0);
    const std::optional<std::string> value = ValueLiteral(link.keyColumnType, text, ValueUse::Key);
    if (!value) {
        Report(context, link::kMsgUnwritableType);
        return std::nullopt;
    }
    return SelectName(link, LinkText(link.keyColumn)) + "=" + *value;
}

bool HasKeyCondition(const LinkRecord& link) {
    return link.keyColumn[0] != 0 && (link.keyTable != 0 || link.keyVariable[0] != 0);
}

// Step 2 of command 73: reports the kinds it cannot fill and empties every
// bound array; the binding kinds.
int PrepareFetchTargets(PluginContext& context, const std::vector<ColumnBinding>& bindings) {
    for (const ColumnBinding& binding : bindings) {
        if (!binding.bindsVariable()) continue;
        for (const UnfillableKind& unfillable : kUnfillableKinds)
            if (binding.hostType == unfillable.kind) Report(context, unfillable.message);
        if (IsArrayKind(static_cast<std::int8_t>(binding.hostType))) ClearArray(context, binding.variable());
    }
    return ClassifyBindings(bindings);
}

// Step 5 of command 73: reads rows into new records of `table` (0: none) and
// the bound arrays until the end, a failure or `maximum` rows.
std::int32_t FetchRows(PluginContext& context, LinkRecord& link, std::int16_t table, std::int16_t maximum) {
    DBPROCESS* dbproc = link.readConnection;
    std::uint32_t setReference = 0;
    int count = 0;
    for (;;) {
        const STATUS code = ReadRow(context, dbproc);
        RowTick(context);
        if (code == FAIL) return kFetchFailed;
        if (code == NO_MORE_ROWS) {
            link.selectActive = 0;
            return kFetchedAll;
        }
        ++count;
        if (table != 0 && CreateRecord(context, table)) return kFetchFailed;
        TransferBoundRow(context, dbproc, link.bindings);
        const bool saveFailed = table != 0 && SaveRecord(context, table);
        if (table != 0 && !saveFailed) AddRecordToRowSet(context, table, setReference);
        if (link.updatable != 0) RememberRow(context, link);
        if (saveFailed) return kFetchFailed;
        if (maximum > 0 && count >= maximum) return kFetchedMaximum;
    }
}

}  // namespace

std::optional<std::string> LinkSelectStatement(PluginContext& context, const LinkRecord& link) {
    const std::string_view table = LinkText(link.tableName);
    std::string statement = "select " + SelectColumns(link) + " from " + SqlName(table).value_or(std::string(table));
    const bool where = link.whereText != tb::kNullHandle;
    if (where) {
        if (link.extraTables != tb::kNullHandle) statement += "," + HandleText(link.extraTables);
        statement += " where (" + HandleText(link.whereText) + ")";
    }
    if (HasKeyCondition(link)) {
        const std::optional<std::string> condition = KeyCondition(context, link);
        if (!condition) return std::nullopt;
        statement += (where ? " and " : " where ") + *condition;
    }
    return statement;
}

bool LinkSelect(PluginContext& context, LinkRecord& link) {
    if (link.selectActive != 0) return true;
    if (link.readConnection == nullptr) {
        Report(context, link::kMsgNoReadConnection);
        return false;
    }
    if (CountedListCount(link.bindings) == 0) {
        Report(context, link::kMsgNoBindings);
        return false;
    }
    const std::optional<std::string> statement = LinkSelectStatement(context, link);
    if (!statement) return false;
    SendCommandText(context, link.readConnection, *statement);
    TraceLinkStep(context, TraceOf(context), label::kLinkReadingRows);
    if (ExecuteBatch(context, link.readConnection, true) != SUCCEED) return false;
    link.selectActive = 1;
    return ReadResults(context, link.readConnection) == SUCCEED;
}

std::int32_t NextLinkRow(PluginContext& context, tb::Handle handle) {
    LinkLock link(handle);
    if (!link || !LinkSelect(context, *link)) return FAIL;
    const STATUS code = ReadRow(context, link->readConnection);
    if (code != FAIL && code != NO_MORE_ROWS) {
        TransferBoundRow(context, link->readConnection, link->bindings);
        if (link->updatable != 0) {
            ResetRowMemory(*link);
            RememberRow(context, *link);
        }
    }
    if (code == NO_MORE_ROWS) link->selectActive = 0;
    return code;
}

std::int32_t FetchAllLinkRows(PluginContext& context, tb::Handle handle, std::int16_t maximum) {
    LinkLock link(handle);
    if (!link) return kFetchFailed;
    const std::vector<ColumnBinding> bindings = LinkBindings(*link);
    if (bindings.empty()) return kFetchFailed;
    if ((PrepareFetchTargets(context, bindings) & kBindsSimpleVariable) != 0) {
        Report(context, link::kMsgSimpleVariableBound);
        return kFetchFailed;
    }
    if (!LinkSelect(context, *link)) return kFetchFailed;
    const std::int16_t table = FirstBoundTable(*link);
    if (table != 0) CreateRowSet(context, table);
    if (link->updatable != 0) ResetRowMemory(*link);
    const std::int32_t result = FetchRows(context, *link, table, maximum);
    if (table != 0 && result != kFetchFailed) UseRowSet(context, table);
    if (table != 0) ClearRowSet(context);
    return result;
}

bool FindLinkRow(PluginContext& context, tb::Handle handle) {
    LinkLock link(handle);
    return link && FindRowByRecord(context, *link).has_value();
}

void CancelLinkSelect(PluginContext& context, tb::Handle handle) {
    LinkLock link(handle);
    if (!link || link->selectActive == 0) return;
    FlushResults(context, link->readConnection);
    link->selectActive = 0;
    ReleaseRowMemory(*link);
}

}  // namespace kivo
