// Opening and closing connections, in the documented steps, and the
// temporary connection owner used by features given a login record.
#include "plugin/dblib/Connection.h"

#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleChecks.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/PluginOptions.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/RemoteProcedure.h"
#include "plugin/ui/DialogToolkit.h"

namespace kivo {

namespace {

// The login structure and the server name of a login record.
struct LoginParts {
    LOGINREC* login = nullptr;
    std::string server;
};

LoginParts ReadLogin(tb::Handle login) {
    RecordLock<LoginRecord> record(login);
    if (!record) return {};
    return {record->login, std::string(reinterpret_cast<const char*>(record->server + 1), record->server[0])};
}

void RunOpenBatch(PluginContext& context, DBPROCESS* dbproc) {
    if (const std::string& batch = OpenBatchText(context); !batch.empty())
        RunBatchDiscardRows(context, dbproc, batch);  // its outcome does not matter
}

// Fills a new record and registers it with its login. When the registry
// cannot grow, a handle every command would refuse is no answer: the record
// is released, the caller closes the connection, and null comes back after
// the out-of-memory message.
tb::Handle RegisterNewRecord(PluginContext& context, tb::OwnedHandle record, DBPROCESS* dbproc, tb::Handle login) {
    {
        RecordLock<ProcRecord> proc(record.get());
        proc->signature = kProcSignature;
        proc->bindings = tb::kNullHandle;
        proc->dbproc = dbproc;
        proc->returnValues = tb::kNullHandle;
    }
    if (!RegisterConnection(context, record.get(), login)) {
        ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
        return tb::kNullHandle;
    }
    return record.release();
}

// Unregisters the connection, clears its signature and releases the record
// with the lists it owns.
void ReleaseConnectionRecord(PluginContext& context, tb::Handle connection) {
    UnregisterConnection(context, connection);
    {
        RecordLock<ProcRecord> proc(connection);
        if (proc) {
            proc->signature = kClosedSignature;
            ResetParameterValues(proc->returnValues);  // the value buffers, then the list
            tb::DisposeHandle(proc->bindings);
        }
    }
    tb::DisposeHandle(connection);
}

DBPROCESS* RecordDbproc(tb::Handle connection) {
    RecordLock<ProcRecord> proc(connection);
    return proc ? proc->dbproc : nullptr;
}

}  // namespace

DBPROCESS* OpenTemporaryConnection(PluginContext& context, tb::Handle login) {
    const LoginParts parts = ReadLogin(login);
    DBPROCESS* dbproc = context.db->dbopen(parts.login, parts.server.empty() ? nullptr : parts.server.c_str());
    if (dbproc != nullptr) RunOpenBatch(context, dbproc);
    return dbproc;
}

void CloseTemporaryConnection(PluginContext& context, DBPROCESS* dbproc) {
    if (const std::string& batch = CloseBatchText(context); !batch.empty())
        RunBatchDiscardRows(context, dbproc, batch);
    context.db->dbclose(dbproc);
}

tb::Handle OpenConnection(PluginContext& context, tb::Handle login) {
    tb::OwnedHandle record(NewRecordBlock<ProcRecord>());                         // 1
    if (!record) {
        ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
        return tb::kNullHandle;
    }
    ShowBusyCursor();                                                             // 2
    DBPROCESS* dbproc = OpenTemporaryConnection(context, login);
    ShowArrowCursor();
    if (dbproc == nullptr) return tb::kNullHandle;                                // 3
    const tb::Handle handle = RegisterNewRecord(context, std::move(record), dbproc, login);  // 4, 5
    if (handle == tb::kNullHandle) CloseTemporaryConnection(context, dbproc);
    return handle;
}

void CloseConnection(PluginContext& context, tb::Handle connection) {
    if (DBPROCESS* dbproc = RecordDbproc(connection)) CloseTemporaryConnection(context, dbproc);
    ReleaseConnectionRecord(context, connection);
}

tb::Handle OpenCommitConnection(PluginContext& context, tb::Handle login) {
    tb::OwnedHandle record(NewRecordBlock<ProcRecord>());
    if (!record) {
        ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
        return tb::kNullHandle;
    }
    LoginParts parts = ReadLogin(login);
    DBPROCESS* dbproc = context.db->open_commit(parts.login, parts.server.data());
    if (dbproc == nullptr) return tb::kNullHandle;
    RunOpenBatch(context, dbproc);
    const tb::Handle handle = RegisterNewRecord(context, std::move(record), dbproc, login);
    if (handle == tb::kNullHandle) context.db->close_commit(dbproc);
    return handle;
}

void CloseCommitConnection(PluginContext& context, tb::Handle connection) {
    if (DBPROCESS* dbproc = RecordDbproc(connection)) context.db->close_commit(dbproc);
    ReleaseConnectionRecord(context, connection);
}

TemporaryConnection::TemporaryConnection(PluginContext& context, tb::Handle handle) : context_(context) {
    if (CheckLogin(context, handle, false)) {
        dbproc_ = OpenTemporaryConnection(context, handle);
        owned_ = dbproc_ != nullptr;
    } else {
        dbproc_ = CheckConnection(context, handle, false);
    }
}

TemporaryConnection::~TemporaryConnection() {
    if (owned_) CloseTemporaryConnection(context_, dbproc_);
}

}  // namespace kivo
