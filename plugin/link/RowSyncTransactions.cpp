// Commands 77 to 79 in their documented steps. A save point name reaches the
// server as a delimited name, so it cannot add a statement of its own.
#include "plugin/link/RowSyncTransactions.h"

#include <array>
#include <optional>
#include <string>

#include "plugin/dblib/Batch.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/LinkSql.h"
#include "plugin/link/RowSyncWrite.h"

namespace kivo {

namespace {

constexpr std::array<std::string_view, 4> kVerbTexts = {"begin tran ", "commit tran ", "rollback tran ", "save tran "};

bool HasOpenWriteTransaction(const LinkRecord& link) {
    return link.useTransactions != 0 && link.writeConnection != nullptr;
}

}  // namespace

bool RunTransactionStatement(PluginContext& context, DBPROCESS* dbproc, TransactionVerb verb, std::string_view name) {
    std::string statement(kVerbTexts[static_cast<std::size_t>(verb)]);
    statement.append(name);
    const bool failed = RunBatch(context, dbproc, statement);
    FlushResults(context, dbproc);
    return !failed;
}

bool CommitLink(PluginContext& context, tb::Handle handle) {
    LinkLock link(handle);
    if (!link || !HasOpenWriteTransaction(*link)) return false;
    DBPROCESS* dbproc = link->writeConnection;
    if (InTransaction(context, dbproc) &&
        !RunTransactionStatement(context, dbproc, TransactionVerb::Commit, kLinkTransactionName))
        return false;
    return RunTransactionStatement(context, dbproc, TransactionVerb::Begin, kLinkTransactionName);
}

bool RollbackLink(PluginContext& context, tb::Handle handle, std::string_view savePoint) {
    LinkLock link(handle);
    if (!link || !HasOpenWriteTransaction(*link)) return false;
    DBPROCESS* dbproc = link->writeConnection;
    if (!savePoint.empty()) {
        const std::optional<std::string> name = CheckedSqlName(context, savePoint);
        return name && InTransaction(context, dbproc) &&
               RunTransactionStatement(context, dbproc, TransactionVerb::Rollback, *name);
    }
    return RunTransactionStatement(context, dbproc, TransactionVerb::Rollback, kLinkTransactionName) &&
           RunTransactionStatement(context, dbproc, TransactionVerb::Begin, kLinkTransactionName);
}

bool SetLinkSavePoint(PluginContext& context, tb::Handle handle, std::string_view savePoint) {
    LinkLock link(handle);
    if (!link || link->useTransactions == 0) return false;
    if (link->writeConnection == nullptr && !OpenWriteConnection(context, *link)) return false;
    if (savePoint.empty() || !InTransaction(context, link->writeConnection)) return false;
    const std::optional<std::string> name = CheckedSqlName(context, savePoint);
    return name && RunTransactionStatement(context, link->writeConnection, TransactionVerb::Save, *name);
}

}  // namespace kivo
