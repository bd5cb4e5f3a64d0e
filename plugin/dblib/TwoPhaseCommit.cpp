// The two-phase-commit commands: one commit-service call each. The commit
// id of command 58 and the status of command 59 are the results as the
// client library returns them; the other calls give SUCCEED as 1.
#include "plugin/dblib/TwoPhaseCommit.h"

#include <array>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/BrowseCommands.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "toolbox/Text.h"

namespace kivo {

namespace {

// build_xact_string writes the commit id, both names, two separators and a
// NUL: room for two host strings and more.
constexpr std::size_t kXactStringCapacity = 2 * 256 + 32;
constexpr int kResultArgument = 3;

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

}  // namespace

void AbortXactCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.abort_xact != nullptr))
        call.setFlag(db.abort_xact(call.dbproc(), call.longArg(1)) == SUCCEED);
}

// The names go to build_xact_string as C strings; its C string becomes the
// fourth argument (length-prefixed, at most 255 characters) and the result.
void BuildXactStringCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.build_xact_string != nullptr)) return;
    std::string transaction(call.stringArg(0));
    std::string service(call.stringArg(1));
    std::array<char, kXactStringCapacity> built{};
    db.build_xact_string(transaction.data(), service.data(), call.longArg(2), built.data());
    built.back() = '\0';
    const std::string_view text(built.data());
    if (std::uint8_t* storage = call.stringStorage(kResultArgument)) tb::SetPStr(storage, text);
    call.setString(text);
}

void CommitXactCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.commit_xact != nullptr))
        call.setFlag(db.commit_xact(call.dbproc(), call.longArg(1)) == SUCCEED);
}

void RemoveXactCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.remove_xact != nullptr))
        call.setFlag(db.remove_xact(call.dbproc(), call.longArg(1), call.longArg(2)) == SUCCEED);
}

void ScanXactCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.scan_xact != nullptr))
        call.setFlag(db.scan_xact(call.dbproc(), call.longArg(1)) == SUCCEED);
}

// The result is the commit id (0 when the service refused), traced as a flag.
void StartXactCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (!ClientProvides(call, db.start_xact != nullptr)) return;
    std::string application(call.stringArg(1));
    std::string transaction(call.stringArg(2));
    call.setNumber(db.start_xact(call.dbproc(), application.data(), transaction.data(), call.longArg(3)));
}

// The status character ('a', 'b', 'c' or 'u'), or -1 when the request failed.
void StatXactCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.stat_xact != nullptr)) call.setNumber(db.stat_xact(call.dbproc(), call.longArg(1)));
}

}  // namespace kivo
