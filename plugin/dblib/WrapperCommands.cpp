// The thin commands: one DB-Library call each on a validated connection,
// its value stored as the result (booleans reduced to 0 or 1, C strings
// copied, an empty string parameter passed as no parameter).
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/BrowseCommands.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/QueryCommands.h"
#include "toolbox/Memory.h"

namespace kivo {

namespace {

constexpr std::int32_t kCompactBytes = 100000000;
constexpr std::int32_t kNoOrderColumn = -1;

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

// A string argument as a C string, or null when it is empty.
class OptionalCString {
public:
    explicit OptionalCString(std::string_view text) : text_(text) {}
    const char* get() const { return text_.empty() ? nullptr : text_.c_str(); }

private:
    std::string text_;
};

void SetCString(const CommandCall& call, const char* text) {
    if (text != nullptr) call.setString(text);
}

}  // namespace

void ClrBufCommand(CommandCall& call) { Db(call).dbclrbuf(call.dbproc(), call.integerArg(1)); }

void ClrOptCommand(CommandCall& call) {
    const OptionalCString parameter(call.stringArg(2));
    call.setFlag(Db(call).dbclropt(call.dbproc(), call.longArg(1), parameter.get()) == SUCCEED);
}

void CmdRowCommand(CommandCall& call) { call.setFlag(Db(call).dbcmdrow(call.dbproc()) == SUCCEED); }

void ColNameCommand(CommandCall& call) { SetCString(call, Db(call).dbcolname(call.dbproc(), call.longArg(1))); }

void ColTypeCommand(CommandCall& call) { call.setNumber(Db(call).dbcoltype(call.dbproc(), call.longArg(1))); }

void CountCommand(CommandCall& call) { call.setNumber(Db(call).dbcount(call.dbproc())); }

void CurRowCommand(CommandCall& call) { call.setNumber(Db(call).dbcurrow(call.dbproc())); }

void FirstRowCommand(CommandCall& call) { call.setNumber(Db(call).dbfirstrow(call.dbproc())); }

void FreeBufCommand(CommandCall& call) { Db(call).dbfreebuf(call.dbproc()); }

void IsOptCommand(CommandCall& call) {
    const OptionalCString parameter(call.stringArg(2));
    call.setFlag(Db(call).dbisopt(call.dbproc(), call.longArg(1), parameter.get()) != DBFALSE);
}

void LastRowCommand(CommandCall& call) { call.setNumber(Db(call).dblastrow(call.dbproc())); }

void FreeMemoryCommand(CommandCall& call) {
    if (call.integerArg(0) != 0) {
        tb::PurgeMem(kCompactBytes);
        tb::CompactMem(kCompactBytes);
    }
    call.setNumber(tb::FreeMem() / 9 * 10);
}

void MoreCmdsCommand(CommandCall& call) { call.setFlag(Db(call).dbmorecmds(call.dbproc()) == SUCCEED); }

void NumAltsCommand(CommandCall& call) { call.setNumber(Db(call).dbnumalts(call.dbproc(), call.longArg(1))); }

void NumColsCommand(CommandCall& call) { call.setNumber(Db(call).dbnumcols(call.dbproc())); }

void NumComputeCommand(CommandCall& call) { call.setNumber(Db(call).dbnumcompute(call.dbproc())); }

// dbnumorders and dbordercol are absent from FreeTDS: their commands then
// keep the failure value -1.
void NumOrdersCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.dbnumorders != nullptr)) return;
    call.setNumber(db.dbnumorders(call.dbproc()));
}

void OrderColCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.dbnumorders != nullptr && db.dbordercol != nullptr)) return;
    if (db.dbnumorders(call.dbproc()) == 0) {
        call.setNumber(kNoOrderColumn);
        return;
    }
    call.setNumber(db.dbordercol(call.dbproc(), call.longArg(1)));
}

void PrTypeCommand(CommandCall& call) { SetCString(call, Db(call).dbprtype(call.longArg(0))); }

void RowsCommand(CommandCall& call) { call.setFlag(Db(call).dbrows(call.dbproc()) == SUCCEED); }

void RowTypeCommand(CommandCall& call) { call.setNumber(Db(call).dbrowtype(call.dbproc())); }

void SetOptCommand(CommandCall& call) {
    const OptionalCString parameter(call.stringArg(2));
    call.setFlag(Db(call).dbsetopt(call.dbproc(), call.longArg(1), parameter.get(), 0) == SUCCEED);
}

void SqlOkCommand(CommandCall& call) { call.setFlag(Db(call).dbsqlok(call.dbproc()) == SUCCEED); }

void SqlSendCommand(CommandCall& call) { call.setFlag(Db(call).dbsqlsend(call.dbproc()) == SUCCEED); }

}  // namespace kivo
