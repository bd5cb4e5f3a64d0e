// The link commands: each reads its arguments, runs its link routine and
// stores the result. Dispatch has validated the link (or the login or
// connection of command 66) before a handler runs.
#include "plugin/link/LinkCommands.h"

#include <algorithm>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/link/LinkBindings.h"
#include "plugin/link/LinkCreate.h"
#include "plugin/link/RowSyncSelect.h"
#include "plugin/link/RowSyncTransactions.h"
#include "plugin/link/RowSyncWrite.h"

namespace kivo {

namespace {

// Unpacks the numbered arguments of a command, passes them with the plugin context to one link
// routine, and in most handlers stores the answer as a number or a flag. The handlers keep no
// state between calls: except for creation, the link handle arrives as argument 0 and whatever
// lasts is kept behind it. Reporting a failure is left to the routines.
constexpr int kLinkArg = 0;

// The first `length` bytes of a TextBlock's text (fewer when its block is shorter).
std::string TextArgument(const CommandCall& call, int index) {
    const tb::Handle handle = call.textHandle(index);
    // A negative length becomes 0 before the cast; -1 would otherwise turn into a huge unsigned
    // size.
    const std::size_t length = static_cast<std::size_t>(std::max<std::int16_t>(call.textLength(index), 0));
    if (!tb::IsValidHandle(handle)) return {};
    tb::HandleLock lock(handle);
    // The smaller size wins: a length of 40 on a block of 25 bytes copies 25. The string is built
    // while the lock still holds.
    return {reinterpret_cast<const char*>(lock.data()), std::min(length, tb::GetHandleSize(handle))};
}

}  // namespace

void NewLinkCommand(CommandCall& call) {
    NewLinkRequest request;
    request.source = call.handleArg(0);
    request.database = call.stringArg(1);
    request.table = call.stringArg(2);
    request.updatable = call.flagArg(3);
    request.useTransactions = call.flagArg(4);
    request.writeConnection = call.handleArg(5);
    // A failed creation gives the null handle, and that is what the command then stores.
    call.setNumber(static_cast<std::int32_t>(CreateLink(call.context(), request)));
}

void FreeLinkCommand(CommandCall& call) { FreeLink(call.context(), call.handleArg(kLinkArg)); }

void LinkBindCommand(CommandCall& call) {
    call.setFlag(BindLinkColumn(call.context(), call.handleArg(kLinkArg), call.stringArg(1), call.stringArg(2)));
}

void LinkKeyCommand(CommandCall& call) {
    call.setFlag(SetLinkKey(call.context(), call.handleArg(kLinkArg), call.stringArg(1), call.stringArg(2)));
}

void LinkWhereCommand(CommandCall& call) {
    // Stores no result: the routine's false is dropped here, and short memory shows through the
    // message it reports.
    SetLinkWhere(call.context(), call.handleArg(kLinkArg), TextArgument(call, 1), call.stringArg(2));
}

void LinkNextRowCommand(CommandCall& call) { call.setNumber(NextLinkRow(call.context(), call.handleArg(kLinkArg))); }

void LinkFetchAllCommand(CommandCall& call) {
    call.setNumber(FetchAllLinkRows(call.context(), call.handleArg(kLinkArg), call.integerArg(1)));
}

void LinkUpdateCommand(CommandCall& call) {
    call.setNumber(UpdateLinkRow(call.context(), call.handleArg(kLinkArg), call.integerArg(1), call.flagArg(2)));
}

void LinkDeleteCommand(CommandCall& call) {
    call.setNumber(DeleteLinkRow(call.context(), call.handleArg(kLinkArg), call.integerArg(1), call.flagArg(2)));
}

void LinkInsertCommand(CommandCall& call) {
    call.setNumber(InsertLinkRow(call.context(), call.handleArg(kLinkArg), call.integerArg(1), call.flagArg(2)));
}

void LinkCommitCommand(CommandCall& call) { call.setFlag(CommitLink(call.context(), call.handleArg(kLinkArg))); }

void LinkRollbackCommand(CommandCall& call) {
    call.setFlag(RollbackLink(call.context(), call.handleArg(kLinkArg), call.stringArg(1)));
}

void LinkSavePointCommand(CommandCall& call) {
    call.setFlag(SetLinkSavePoint(call.context(), call.handleArg(kLinkArg), call.stringArg(1)));
}

void LinkFindRowCommand(CommandCall& call) { call.setFlag(FindLinkRow(call.context(), call.handleArg(kLinkArg))); }

void LinkCancelSelectCommand(CommandCall& call) {
    // Set before the cancel runs, so the flag does not depend on its outcome.
    call.setFlag(true);
    CancelLinkSelect(call.context(), call.handleArg(kLinkArg));
}

}  // namespace kivo
