// Commands on login records and connections: login, open and close
// (ordinary and commit service), and the connection-level queries.
#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/LoginRecord.h"
#include "plugin/dblib/QueryCommands.h"

namespace kivo {

namespace {

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

// A C string from DB-Library as the result string; null leaves it empty.
void SetCString(const CommandCall& call, const char* text) {
    if (text != nullptr) call.setString(text);
}

}  // namespace

void LoginCommand(CommandCall& call) {
    call.setNumber(static_cast<std::int32_t>(
        NewLoginRecord(call.context(), call.stringArg(0), call.stringArg(1), call.stringArg(2))));
}

void OpenCommand(CommandCall& call) {
    call.setNumber(static_cast<std::int32_t>(OpenConnection(call.context(), call.handleArg(0))));
}

void CloseCommand(CommandCall& call) { CloseConnection(call.context(), call.handleArg(0)); }

void ChangeCommand(CommandCall& call) { SetCString(call, Db(call).dbchange(call.dbproc())); }

void DeadCommand(CommandCall& call) { call.setFlag(Db(call).dbdead(call.dbproc()) != DBFALSE); }

void GetMaxProcsCommand(CommandCall& call) { call.setNumber(Db(call).dbgetmaxprocs()); }

void GetTimeoutCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (db.db__getDbTimeout != nullptr) call.setNumber(db.db__getDbTimeout(nullptr));
}

void NameCommand(CommandCall& call) { SetCString(call, Db(call).dbname(call.dbproc())); }

void SetLoginTimeCommand(CommandCall& call) { call.setFlag(Db(call).dbsetlogintime(call.longArg(0)) == SUCCEED); }

void SetMaxProcsCommand(CommandCall& call) { call.setFlag(Db(call).dbsetmaxprocs(call.longArg(0)) == SUCCEED); }

void SetTimeCommand(CommandCall& call) { call.setFlag(Db(call).dbsettime(call.longArg(0)) == SUCCEED); }

void CloseCommitCommand(CommandCall& call) { CloseCommitConnection(call.context(), call.handleArg(0)); }

void OpenCommitCommand(CommandCall& call) {
    call.setNumber(static_cast<std::int32_t>(OpenCommitConnection(call.context(), call.handleArg(0))));
}

void LoginServerCommand(CommandCall& call) { call.setString(LoginServerName(call.handleArg(0))); }

void ConnectionStatusCommand(CommandCall& call) {
    call.setNumber(ConnectionStatus(call.context(), call.handleArg(0)));
}

}  // namespace kivo
