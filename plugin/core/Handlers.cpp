// The handler table: selector to handler, one row per built command, sorted
// by selector. Commands still to be built are listed in kUnbuiltSelectors;
// the compiler checks that every selector 1..122 is in exactly one place.
#include "plugin/core/Handlers.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "plugin/core/CommandTable.h"
#include "plugin/dblib/BrowseCommands.h"
#include "plugin/dblib/CatalogCommands.h"
#include "plugin/dblib/ClientConfiguration.h"
#include "plugin/dblib/ClientLibrary.h"
#include "plugin/dblib/HandlerMethods.h"
#include "plugin/dblib/HexTextCommands.h"
#include "plugin/dblib/QueryCommands.h"
#include "plugin/dblib/RemoteProcedureCommands.h"
#include "plugin/dblib/TextImageCommands.h"
#include "plugin/dblib/TwoPhaseCommit.h"
#include "plugin/link/LinkCommands.h"
#include "plugin/link/LinkDialog.h"
#include "plugin/link/LinkDocumentCommands.h"
#include "plugin/link/MessageWindowCommands.h"
#include "plugin/link/StructureCommands.h"
#include "plugin/ui/LoginDialog.h"
#include "plugin/ui/QueryDialogCommands.h"
#include "plugin/ui/TraceCommands.h"

namespace kivo {

namespace {

struct HandlerRow {
    std::int16_t selector;
    CommandHandler handler;
};

constexpr std::array kHandlers = {
    HandlerRow{1, SetErrorMethodCommand},
    HandlerRow{2, SetMessageMethodCommand},
    HandlerRow{3, LoginDialogCommand},
    HandlerRow{4, LoginCommand},
    HandlerRow{5, OpenCommand},
    HandlerRow{6, CmdCommand},
    HandlerRow{7, SqlExecCommand},
    HandlerRow{8, ResultsCommand},
    HandlerRow{9, NextRowCommand},
    HandlerRow{10, BindCommand},
    HandlerRow{11, CloseCommand},
    HandlerRow{12, GetOptionCommand},
    HandlerRow{13, CancelCommand},
    HandlerRow{14, CanQueryCommand},
    HandlerRow{15, ChangeCommand},
    HandlerRow{16, ClrBufCommand},
    HandlerRow{17, ClrOptCommand},
    HandlerRow{18, CmdRowCommand},
    HandlerRow{19, ColNameCommand},
    HandlerRow{20, ColTypeCommand},
    HandlerRow{21, CountCommand},
    HandlerRow{22, CurRowCommand},
    HandlerRow{23, DeadCommand},
    HandlerRow{24, FirstRowCommand},
    HandlerRow{25, FreeBufCommand},
    HandlerRow{26, GetMaxProcsCommand},
    HandlerRow{27, GetRowCommand},
    HandlerRow{28, GetTimeoutCommand},
    HandlerRow{29, TraceNoteCommand},
    HandlerRow{30, IsOptCommand},
    HandlerRow{31, LastRowCommand},
    HandlerRow{32, FreeMemoryCommand},
    HandlerRow{33, MoreCmdsCommand},
    HandlerRow{34, NameCommand},
    HandlerRow{35, NumAltsCommand},
    HandlerRow{36, NumColsCommand},
    HandlerRow{37, NumComputeCommand},
    HandlerRow{38, NumOrdersCommand},
    HandlerRow{39, OrderColCommand},
    HandlerRow{40, PrTypeCommand},
    HandlerRow{41, RowsCommand},
    HandlerRow{42, RowTypeCommand},
    HandlerRow{43, SetOptionCommand},
    HandlerRow{44, SetLoginTimeCommand},
    HandlerRow{45, SetMaxProcsCommand},
    HandlerRow{46, SetOptCommand},
    HandlerRow{47, SetTimeCommand},
    HandlerRow{48, SqlOkCommand},
    HandlerRow{49, SqlSendCommand},
    HandlerRow{51, AbortXactCommand},
    HandlerRow{52, BuildXactStringCommand},
    HandlerRow{53, CloseCommitCommand},
    HandlerRow{54, CommitXactCommand},
    HandlerRow{55, OpenCommitCommand},
    HandlerRow{56, RemoveXactCommand},
    HandlerRow{57, ScanXactCommand},
    HandlerRow{58, StartXactCommand},
    HandlerRow{59, StatXactCommand},
    HandlerRow{60, ListDatabasesCommand},
    HandlerRow{61, ListTablesCommand},
    HandlerRow{62, SelectIntoArraysCommand},
    HandlerRow{63, UseDatabaseCommand},
    HandlerRow{64, ListColumnsCommand},
    HandlerRow{65, LinkDialogCommand},
    HandlerRow{66, NewLinkCommand},
    HandlerRow{67, OpenLinkDocumentCommand},
    HandlerRow{68, FreeLinkCommand},
    HandlerRow{69, LinkBindCommand},
    HandlerRow{70, LinkKeyCommand},
    HandlerRow{71, LinkWhereCommand},
    HandlerRow{72, LinkNextRowCommand},
    HandlerRow{73, LinkFetchAllCommand},
    HandlerRow{74, LinkUpdateCommand},
    HandlerRow{75, LinkDeleteCommand},
    HandlerRow{76, LinkInsertCommand},
    HandlerRow{77, LinkCommitCommand},
    HandlerRow{78, LinkRollbackCommand},
    HandlerRow{79, LinkSavePointCommand},
    HandlerRow{80, LinkFindRowCommand},
    HandlerRow{81, MessageWindowOnCommand},
    HandlerRow{82, MessageWindowTextCommand},
    HandlerRow{83, MessageWindowCloseCommand},
    HandlerRow{84, ExportStructureCommand},
    HandlerRow{85, QueryBuilderCommand},
    HandlerRow{86, SqlEditorCommand},
    HandlerRow{87, QueryClauseTextCommand},
    HandlerRow{88, LoginServerCommand},
    HandlerRow{89, LinkCancelSelectCommand},
    HandlerRow{90, SelectIntoArraysLimitCommand},
    HandlerRow{91, ConnectionStatusCommand},
    HandlerRow{92, ImportStructureCommand},
    HandlerRow{94, OpenDebugWindowCommand},
    HandlerRow{95, CloseDebugWindowCommand},
    HandlerRow{96, WriteTextCommand},
    HandlerRow{97, MoreTextCommand},
    HandlerRow{98, TxPtrCommand},
    HandlerRow{99, TxTimestampCommand},
    HandlerRow{100, TxTsNewValCommand},
    HandlerRow{101, TxTsPutCommand},
    HandlerRow{102, ReadTextCommand},
    HandlerRow{103, TextSizeCommand},
    HandlerRow{104, QualCommand},
    HandlerRow{105, TsNewValCommand},
    HandlerRow{106, TsPutCommand},
    HandlerRow{107, ColBrowseCommand},
    HandlerRow{108, ColSourceCommand},
    HandlerRow{109, TabBrowseCommand},
    HandlerRow{110, TabCountCommand},
    HandlerRow{111, TabNameCommand},
    HandlerRow{112, TabSourceCommand},
    HandlerRow{113, NumRetsCommand},
    HandlerRow{114, RetDataCommand},
    HandlerRow{115, RetStatusCommand},
    HandlerRow{116, HasRetStatCommand},
    HandlerRow{117, RpcInitCommand},
    HandlerRow{118, RpcParamCommand},
    HandlerRow{119, RpcSendCommand},
    HandlerRow{120, LoadLibraryCommand},
    HandlerRow{121, InterfacesFileCommand},
    HandlerRow{122, ListServersCommand},
};

// Commands whose handlers are not built yet: dispatch does nothing for them.
constexpr std::array<std::int16_t, 0> kUnbuiltSelectors = {};

constexpr bool HandlersSorted() {
    for (std::size_t i = 1; i < kHandlers.size(); ++i)
        if (kHandlers[i - 1].selector >= kHandlers[i].selector) return false;
    return true;
}
static_assert(HandlersSorted(), "handler rows must be sorted by selector without repeats");

constexpr bool HasHandlerRow(int selector) {
    return std::any_of(kHandlers.begin(), kHandlers.end(), [&](const HandlerRow& row) { return row.selector == selector; });
}
constexpr bool IsListedUnbuilt(int selector) {
    return std::find(kUnbuiltSelectors.begin(), kUnbuiltSelectors.end(), selector) != kUnbuiltSelectors.end();
}
constexpr bool IsEmptySelector(int selector) { return FindCommand(selector)->name.empty(); }

// Every selector is an empty one, has a handler, or is listed as unbuilt: exactly one of them.
constexpr bool EverySelectorAccountedFor() {
    for (int s = kFirstSelector; s <= kLastSelector; ++s) {
        const int places = int{IsEmptySelector(s)} + int{HasHandlerRow(s)} + int{IsListedUnbuilt(s)};
        if (places != 1) return false;
    }
    return true;
}
static_assert(EverySelectorAccountedFor(), "each selector needs a handler row, an unbuilt entry, or an empty row");

// The handlers indexed by selector (null where a selector has none), so that
// dispatch finds one without a search.
constexpr auto kHandlerBySelector = [] {
    std::array<CommandHandler, kLastSelector - kFirstSelector + 1> bySelector{};
    for (const HandlerRow& row : kHandlers)
        bySelector[static_cast<std::size_t>(row.selector - kFirstSelector)] = row.handler;
    return bySelector;
}();

}  // namespace

CommandHandler FindHandler(int selector) {
    if (selector < kFirstSelector || selector > kLastSelector) return nullptr;
    return kHandlerBySelector[static_cast<std::size_t>(selector - kFirstSelector)];
}

bool IsUnbuiltCommand(int selector) { return IsListedUnbuilt(selector); }

}  // namespace kivo
