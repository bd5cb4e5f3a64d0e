// Command 66 and 68 in their documented steps. The table name reaches the
// server as a string literal (object_id, sp_Get1IndexQX) or as a delimited
// name (alter table), so no character of it can change the statement.
#include "plugin/link/LinkCreate.h"

#include <algorithm>
#include <string>

#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleChecks.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/link/LinkMessages.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/LinkSql.h"
#include "plugin/link/RowSyncTransactions.h"

namespace kivo {

namespace {

constexpr std::string_view kTimestampColumn = "timestamp";
constexpr std::string_view kIndexProcedure = "sp_Get1IndexQX ";
constexpr int kKeyListColumn = 1;

void Report(PluginContext& context, int message) { ReportPluginMessage(context, message, kSeverityError); }

// Names the record cannot hold, or that no statement can carry, end the
// creation before anything is opened.
bool NamesFit(PluginContext& context, const NewLinkRequest& request) {
    if (request.table.size() > kMaxLinkTableName || request.database.size() > kMaxLinkDatabaseName) {
        ReportPluginMessage(context, kMsgUnsafeSqlName, kSeverityError);
        return false;
    }
    return CheckedSqlName(context, request.table).has_value();
}

// Step 2: a borrowed write connection, kept only when it is on the link's database.
void TakeWriteConnection(PluginContext& context, LinkRecord& link, const NewLinkRequest& request) {
    link.ownsWriteConnection = 1;
    link.writeConnection = nullptr;
    if (request.writeConnection == tb::kNullHandle) return;
    DBPROCESS* dbproc = CheckConnection(context, request.writeConnection, true);
    if (dbproc == nullptr) return;
    const char* current = context.db->dbname(dbproc);
    std::string name = current ? current : "";
    ServerToHostText(name);
    if (name != request.database) {
        Report(context, link::kMsgOtherDatabase);
        return;
    }
    link.writeConnection = dbproc;
    link.ownsWriteConnection = 0;
}

// Step 3 (the record starts zero-filled, so every other field is clear).
void StoreNames(LinkRecord& link, const NewLinkRequest& request) {
    link.sourceHandle = request.source;
    SetLinkText(link.databaseName, kLinkDatabaseNameSize, request.database);
    SetLinkText(link.tableName, kLinkTableNameSize, request.table);
}

// Step 4: a connection of the link's own from a login record, or the given one.
bool OpenReadConnection(PluginContext& context, LinkRecord& link, tb::Handle source) {
    if (CheckLogin(context, source, false)) {
        link.readConnection = OpenTemporaryConnection(context, source);
        link.ownsReadConnection = link.readConnection != nullptr ? 1 : 0;
    } else {
        link.readConnection = CheckConnection(context, source, true);
        link.ownsReadConnection = 0;
    }
    return link.readConnection != nullptr;
}

// The first column of the current row as host text, at most `limit` bytes.
std::string FirstColumnText(PluginContext& context, DBPROCESS* dbproc, std::size_t limit) {
    const BYTE* data = context.db->dbdata(dbproc, kKeyListColumn);
    const auto length = std::clamp<DBINT>(context.db->dbdatlen(dbproc, kKeyListColumn), 0, static_cast<DBINT>(limit));
    std::string text = data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)) : "";
    ServerToHostText(text);
    return text;
}

// Steps 6.1 to 6.3: the table's timestamp column, found by its type whatever
// its name, is remembered in the link; a table without one gets a nullable
// column named "timestamp".
bool EnsureTimestampColumn(PluginContext& context, LinkRecord& link, std::string_view table, std::string_view tableName) {
    DBPROCESS* dbproc = link.readConnection;
    const std::string probe = "select c.name from syscolumns c,systypes t where c.id=object_id(" + QuotedLiteral(table) +
                              ") and c.usertype=t.usertype and t.name=" + QuotedLiteral(kTimestampColumn);
    if (RunBatch(context, dbproc, probe)) {
        FlushResults(context, dbproc);
        Report(context, link::kMsgTimestampQueryFailed);
        return false;
    }
    const bool present = ReadRow(context, dbproc) == REG_ROW;
    const std::string found = present ? FirstColumnText(context, dbproc, kLinkTimestampColumnSize - 2) : std::string();
    FlushResults(context, dbproc);
    if (present && !found.empty()) {
        SetLinkText(link.timestampColumn, kLinkTimestampColumnSize, found);
        return true;
    }
    if (present) return true;
    const bool failed = RunBatch(context, dbproc, "alter table " + std::string(tableName) + " add timestamp null");
    FlushResults(context, dbproc);
    if (failed) Report(context, link::kMsgTimestampNotAdded);
    return !failed;
}

// The key list without the blanks around its names: "a, b" -> "a,b". Blanks
// inside a name are kept so that such a column can still be named.
std::string CompactKeyList(std::string_view list) {
    std::string compact;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        std::string_view name = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        compact.append(name);
        if (comma == std::string_view::npos) return compact;
        compact += ',';
        start = comma + 1;
    }
}

// Steps 6.4 to 6.6: the row key from "sp_Get1IndexQX"; none makes the link read-only.
bool ReadRowKey(PluginContext& context, LinkRecord& link, std::string_view table, bool& updatable) {
    DBPROCESS* dbproc = link.readConnection;
    if (RunBatch(context, dbproc, std::string(kIndexProcedure) + QuotedLiteral(table))) {
        FlushResults(context, dbproc);
        Report(context, link::kMsgIndexProcedureFailed);
        return false;
    }
    if (ReadRow(context, dbproc) == REG_ROW) {
        const std::string keys = CompactKeyList(FirstColumnText(context, dbproc, kMaxLinkKeyColumns));
        SetLinkText(link.keyColumns, kLinkKeyColumnsSize, keys);
    } else {
        Report(context, link::kMsgNoUniqueIndex);
        updatable = false;
    }
    FlushResults(context, dbproc);
    return true;
}

// Steps 2 to 7 on a fresh record; false when the creation fails.
bool BuildLink(PluginContext& context, LinkRecord& link, const NewLinkRequest& request) {
    TakeWriteConnection(context, link, request);
    StoreNames(link, request);
    if (!OpenReadConnection(context, link, request.source)) return false;
    if (!UseDatabase(context, link.readConnection, request.database)) return false;
    bool updatable = request.updatable;
    if (updatable) {
        const std::string tableName = *SqlName(request.table);  // checked by NamesFit
        if (!EnsureTimestampColumn(context, link, request.table, tableName)) return false;
        if (!ReadRowKey(context, link, request.table, updatable)) return false;
    }
    link.updatable = updatable ? 1 : 0;
    link.useTransactions = request.useTransactions ? 1 : 0;
    return true;
}

// Step 2 of freeing: the open transaction is committed, an own connection closed.
void ReleaseWriteConnection(PluginContext& context, LinkRecord& link) {
    if (link.writeConnection == nullptr) return;
    if (link.useTransactions != 0 && InTransaction(context, link.writeConnection) &&
        !RunTransactionStatement(context, link.writeConnection, TransactionVerb::Commit, kLinkTransactionName))
        Report(context, link::kMsgCommitOnFreeFailed);
    if (link.ownsWriteConnection != 0) CloseTemporaryConnection(context, link.writeConnection);
    link.writeConnection = nullptr;
}

// Step 3 of freeing: an own read connection is closed, a borrowed one left clean.
void ReleaseReadConnection(PluginContext& context, LinkRecord& link) {
    if (link.readConnection == nullptr) return;
    if (link.ownsReadConnection != 0)
        CloseTemporaryConnection(context, link.readConnection);
    else
        FlushResults(context, link.readConnection);
    link.readConnection = nullptr;
}

}  // namespace

tb::Handle CreateLink(PluginContext& context, const NewLinkRequest& request) {
    if (!NamesFit(context, request)) return tb::kNullHandle;
    tb::OwnedHandle record(NewRecordBlock<LinkRecord>());
    if (!record) {  // said, like a connection record: a silent 0 reads as a refused source
        ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
        return tb::kNullHandle;
    }
    LinkLock link(record.get());
    link->signature = kLinkSignature;
    if (BuildLink(context, *link, request)) return record.release();
    if (link->ownsReadConnection != 0) CloseTemporaryConnection(context, link->readConnection);
    link->signature = kClosedSignature;
    return tb::kNullHandle;
}

void FreeLink(PluginContext& context, tb::Handle handle) {
    {
        LinkLock link(handle);
        if (!link) return;
        link->signature = kClosedSignature;
        tb::DisposeHandle(link->bindings);
        link->bindings = tb::kNullHandle;
        ReleaseWriteConnection(context, *link);
        ReleaseReadConnection(context, *link);
        tb::DisposeHandle(link->whereText);
        tb::DisposeHandle(link->extraTables);
        tb::DisposeHandle(link->rowMemory);
    }
    tb::DisposeHandle(handle);
}

}  // namespace kivo
