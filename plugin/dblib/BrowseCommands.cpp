// Browse-mode commands: each calls one DB-Library function on a validated
// connection. dbqual's text becomes the command's text result; names come
// back as strings, tables by number from 1.
#include "plugin/dblib/BrowseCommands.h"

#include <cstring>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/DbFunctionTable.h"

namespace kivo {

namespace {

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

void SetCString(const CommandCall& call, const char* text) {
    if (text != nullptr) call.setString(text);
}

// The text result of command 104: its handle sized to `text` and filled;
// when the handle cannot grow the length stays 0.
void SetTextResult(const CommandCall& call, std::string_view text) {
    std::uint8_t* block = call.resultText();
    if (block == nullptr) return;
    const tb::Handle handle = abi::GetU32(block + abi::kTextBlockHandle);
    if (!tb::SetHandleSize(handle, text.size())) {
        abi::Put16(block + abi::kTextBlockLength, 0);
        return;
    }
    {
        tb::HandleLock lock(handle);
        if (!text.empty()) std::memcpy(lock.data(), text.data(), text.size());
    }
    abi::Put16(block + abi::kTextBlockLength, static_cast<std::int32_t>(text.size()));
}

}  // namespace

bool ClientProvides(const CommandCall& call, bool present) {
    if (present) return true;
    ReportPluginMessage(call.context(), kMsgMissingClientFunction, kSeverityError);
    call.setFailureValue();
    return false;
}

void QualCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.dbqual != nullptr)) return;
    std::string tableName(call.stringArg(2));
    char* qualifier = db.dbqual(call.dbproc(), call.integerArg(1), tableName.empty() ? nullptr : tableName.data());
    if (qualifier == nullptr) return;
    SetTextResult(call, qualifier);
    if (db.dbfreequal != nullptr) db.dbfreequal(qualifier);
}

void ColBrowseCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbcolbrowse != nullptr))
        call.setFlag(db.dbcolbrowse(call.dbproc(), call.integerArg(1)) != DBFALSE);
}

void ColSourceCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbcolsource != nullptr))
        SetCString(call, db.dbcolsource(call.dbproc(), call.integerArg(1)));
}

void TabBrowseCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbtabbrowse != nullptr))
        call.setFlag(db.dbtabbrowse(call.dbproc(), call.integerArg(1)) != DBFALSE);
}

void TabCountCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbtabcount != nullptr)) call.setNumber(db.dbtabcount(call.dbproc()));
}

void TabNameCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbtabname != nullptr))
        SetCString(call, db.dbtabname(call.dbproc(), call.integerArg(1)));
}

void TabSourceCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.dbtabsource != nullptr)) {
        call.setLongArg(2, 0);
        return;
    }
    int tableNumber = 0;
    SetCString(call, db.dbtabsource(call.dbproc(), call.integerArg(1), &tableNumber));
    call.setLongArg(2, tableNumber);
}

}  // namespace kivo
