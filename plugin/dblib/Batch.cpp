// Batches: command text into the command buffer, execution with the
// connection's LastCommand, and the run/discard/transaction/type helpers.
#include "plugin/dblib/Batch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/ui/TraceEvents.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

namespace {

// A text under the limit needs at most 244 bytes plus its NUL, so it fits the 256-byte buffer with
// room to spare.
constexpr std::size_t kShortTextBuffer = 256;
constexpr std::size_t kShortTextLimit = 245;    // shorter texts use the fixed buffer
constexpr std::size_t kLongTextMargin = 20;     // extra bytes of a temporary buffer
constexpr std::string_view kTranCountQuery = "select @@trancount";
constexpr std::string_view kTypeProcedure = "sp_GetTypeQX ";
constexpr char kNameQuote = '"';  // the procedure takes both names as string literals

// Copies `text` into `buffer`, converts it for the server and terminates it.
void ConvertForServer(std::string_view text, char* buffer) {
    // The conversion runs in place and the NUL goes at the original size, so the text keeps its
    // byte count. The buffer must hold at least text.size() + 1 bytes.
    std::memcpy(buffer, text.data(), text.size());
    HostToServerText(reinterpret_cast<std::uint8_t*>(buffer), text.size());
    buffer[text.size()] = '\0';
}

// Records the batch in the LastCommand of `connection` (found by the caller;
// a temporary, unregistered connection keeps no record).
void RecordLastCommand(PluginContext& context, DBPROCESS* dbproc, tb::Handle connection) {
    // The lock yields nothing for a connection without a record, and the batch then runs
    // unrecorded.
    RecordLock<ProcRecord> record(connection);
    if (!record) return;
    const int count = std::min(context.db->dbstrlen(dbproc), static_cast<int>(kMaxLastCommandLength));
    // An empty command buffer or a failed copy leaves an empty record, so the previous batch's
    // text never passes for this one's.
    if (count <= 0 || context.db->dbstrcpy(dbproc, 0, count, reinterpret_cast<char*>(record->lastCommand + 1)) != SUCCEED) {
        record->lastCommand[0] = 0;
        record->lastCommand[1] = 0;
        return;
    }
    // FreeTDS's dbstrlen counts the buffer's terminating NUL: keep the text only.
    const auto* text = reinterpret_cast<const char*>(record->lastCommand + 1);
    // lastCommand holds a length byte, the text from index 1, and a NUL after it. For "select 1",
    // a dbstrlen of 9 gives a length of 8, with the NUL at index 9.
    const auto length = static_cast<int>(strnlen(text, static_cast<std::size_t>(count)));
    record->lastCommand[0] = static_cast<std::uint8_t>(length);
    record->lastCommand[1 + length] = 0;
}

// Nothing is executed when the text could not be appended.
bool SendAndExecute(PluginContext& context, DBPROCESS* dbproc, std::string_view hostText) {
    return SendCommandText(context, dbproc, hostText) == SUCCEED && ExecuteBatch(context, dbproc, true) == SUCCEED;
}

}  // namespace

// dbcmd appends, so texts sent one after another before ExecuteBatch form one batch. It reads up
// to the first NUL and copies what it reads, which is why a local buffer is enough.
RETCODE SendCommandText(PluginContext& context, DBPROCESS* dbproc, std::string_view hostText) {
    if (hostText.size() < kShortTextLimit) {
        std::array<char, kShortTextBuffer> buffer;
        ConvertForServer(hostText, buffer.data());
        return context.db->dbcmd(dbproc, buffer.data());
    }
    std::string buffer(hostText.size() + kLongTextMargin, '\0');
    ConvertForServer(hostText, buffer.data());
    return context.db->dbcmd(dbproc, buffer.data());
}

// Batches on temporary connections are neither recorded nor traced.
RETCODE ExecuteBatch(PluginContext& context, DBPROCESS* dbproc, bool trace) {
    // The order matters: the record is taken from the command buffer while it holds this batch,
    // and the trace follows because it is given only the connection, not the text.
    const tb::Handle connection = FindConnectionByDbproc(context, dbproc);    // 1
    if (connection != tb::kNullHandle) {
        RecordLastCommand(context, dbproc, connection);                        // 2
        if (trace) TraceLastCommand(context, TraceOf(context), connection);   // 3
    }
    return context.db->dbsqlexec(dbproc);                                      // 4
}

bool RunBatch(PluginContext& context, DBPROCESS* dbproc, std::string_view hostText) {
    // The sense is inverted against RETCODE: false means that a first result is ready. Any
    // dbresults answer other than SUCCEED, including NO_MORE_RESULTS, gives true.
    return !SendAndExecute(context, dbproc, hostText) || context.db->dbresults(dbproc) != SUCCEED;
}

bool RunBatchDiscardRows(PluginContext& context, DBPROCESS* dbproc, std::string_view hostText) {
    if (!SendAndExecute(context, dbproc, hostText)) return true;
    const DbFunctionTable& db = *context.db;
    // Each result is read to its last row before dbmorecmds is asked for another. With two
    // selects, dbmorecmds succeeds after the first and not after the second, and that is the
    // normal way out, with false.
    for (;;) {
        if (db.dbresults(dbproc) != SUCCEED) return true;
        STATUS row;
        while ((row = db.dbnextrow(dbproc)) == REG_ROW) {
        }
        if (row != NO_MORE_ROWS) return true;
        if (db.dbmorecmds(dbproc) != SUCCEED) return false;
    }
}

bool InTransaction(PluginContext& context, DBPROCESS* dbproc) {
    const DbFunctionTable& db = *context.db;
    bool open = true;
    // Passing false keeps this query out of the trace, but ExecuteBatch still makes it the
    // LastCommand of a registered connection.
    if (SendCommandText(context, dbproc, kTranCountQuery) == SUCCEED && ExecuteBatch(context, dbproc, false) == SUCCEED &&
        db.dbresults(dbproc) == SUCCEED && ReadRow(context, dbproc) == REG_ROW) {
        std::int32_t count = 0;
        const BYTE* data = db.dbdata(dbproc, 1);
        // The clamp keeps the copy within the four bytes of count, whatever length the server
        // reports.
        const auto length = std::clamp<DBINT>(db.dbdatlen(dbproc, 1), 0, sizeof count);
        if (data != nullptr) std::memcpy(&count, data, static_cast<std::size_t>(length));
        open = count != 0;
    }
    // Reached on success and failure alike, so no rows of this query are left pending for the
    // caller's next batch.
    FlushResults(context, dbproc);
    return open;
}

std::int16_t ServerTypeProcedure(PluginContext& context, DBPROCESS* dbproc, std::string_view table,
                                 std::string_view column) {
    const DbFunctionTable& db = *context.db;
    // For table authors and column id the command becomes sp_GetTypeQX "authors","id".
    std::string command(kTypeProcedure);
    command.append(SqlStringLiteral(table, kNameQuote)).append(",").append(SqlStringLiteral(column, kNameQuote));
    std::int16_t type = 0;
    bool failed = true;
    if (SendCommandText(context, dbproc, command) == SUCCEED && ExecuteBatch(context, dbproc, false) == SUCCEED &&
        db.dbresults(dbproc) == SUCCEED) {
        const STATUS row = ReadRow(context, dbproc);
        if (row != FAIL && row != NO_MORE_ROWS) {
            const BYTE* data = db.dbdata(dbproc, 1);
            // At least two bytes are required, so the copy never reads past the value; of a longer
            // value only the first two are taken.
            if (data != nullptr && db.dbdatlen(dbproc, 1) >= static_cast<DBINT>(sizeof type))
                std::memcpy(&type, data, sizeof type);
            // A row is enough to count as an answer: a NULL in column 1 returns 0 without the
            // message.
            failed = false;
        }
    }
    if (failed) ReportPluginMessage(context, query::kMsgTypeProcedureFailed, kSeverityError);
    FlushResults(context, dbproc);
    return type;
}

}  // namespace kivo
