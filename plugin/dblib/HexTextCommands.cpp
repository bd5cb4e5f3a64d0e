// Text pointers and timestamps between DB-Library's bytes and the host's
// hexadecimal strings. An empty timestamp text passes no timestamp (null).
#include "plugin/dblib/HexTextCommands.h"

#include <algorithm>
#include <vector>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/BrowseCommands.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/HexText.h"

namespace kivo {

namespace {

// Room for the timestamp of command 106 (dbtsput).
constexpr std::size_t kTimestampBufferSize = 32;

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

void SetHex(const CommandCall& call, const DBBINARY* bytes, std::size_t count) {
    call.setString(BytesToHex(bytes, count));
}

// A timestamp read from a string argument; no bytes for an empty text.
class TimestampArgument {
public:
    TimestampArgument(std::string_view text, std::size_t size)
        : bytes_(text.empty() ? std::vector<std::uint8_t>{} : HexToBytes(text, size)) {}
    DBBINARY* get() { return bytes_.empty() ? nullptr : bytes_.data(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

void TxPtrCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbtxptr != nullptr))
        SetHex(call, db.dbtxptr(call.dbproc(), call.integerArg(1)), DBTXPLEN);
}

void TxTimestampCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbtxtimestamp != nullptr))
        SetHex(call, db.dbtxtimestamp(call.dbproc(), call.integerArg(1)), DBTXTSLEN);
}

void TxTsNewValCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbtxtsnewval != nullptr)) SetHex(call, db.dbtxtsnewval(call.dbproc()), DBTXTSLEN);
}

// dbtxtsput (dbproc, timestamp or null, column); a text of odd length or
// longer than 16 characters sends a timestamp of zero bytes.
void TxTsPutCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.dbtxtsput != nullptr)) return;
    TimestampArgument timestamp(call.stringArg(1), DBTXTSLEN);
    call.setNumber(db.dbtxtsput(call.dbproc(), timestamp.get(), call.integerArg(2)));
}

void TsNewValCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.dbtsnewval != nullptr && db.dbtsnewlen != nullptr)) return;
    const DBBINARY* value = db.dbtsnewval(call.dbproc());
    if (value != nullptr) SetHex(call, value, static_cast<std::size_t>(std::max(db.dbtsnewlen(call.dbproc()), 0)));
}

// dbtsput (dbproc, timestamp or null, length / 2, table number, table name
// or null). The buffer holds 32 bytes: a longer text sends 32 zero bytes.
void TsPutCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.dbtsput != nullptr)) return;
    const std::string_view text = call.stringArg(1);
    TimestampArgument timestamp(text, kTimestampBufferSize);
    const int length = static_cast<int>(std::min(text.size() / 2, kTimestampBufferSize));
    std::string tableName(call.stringArg(3));
    call.setNumber(db.dbtsput(call.dbproc(), timestamp.get(), length, call.integerArg(2),
                              tableName.empty() ? nullptr : tableName.data()));
}

}  // namespace kivo
