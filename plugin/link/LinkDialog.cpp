// The link dialog: its lists of two-part cells (columns, host fields,
// bindings), the pop-ups, binding and unbinding, options, the query builder,
// documents, the copied source code, and creating the link.
#include "plugin/link/LinkDialog.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/dblib/CatalogColumns.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/HostStructure.h"
#include "plugin/host/HostVariables.h"
#include "plugin/host/TableMenu.h"
#include "plugin/link/LinkBindings.h"
#include "plugin/link/LinkCreate.h"
#include "plugin/link/LinkDocument.h"
#include "plugin/link/LinkDocumentDialogs.h"
#include "plugin/link/LinkDocumentFile.h"
#include "plugin/link/LinkDocumentLoad.h"
#include "plugin/link/LinkSourceCode.h"
#include "plugin/link/QueryApply.h"
#include "plugin/link/QueryDocument.h"
#include "plugin/ui/CellText.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ItemList.h"
#include "plugin/ui/ListCellDrawing.h"
#include "plugin/ui/QueryBuilder.h"
#include "plugin/ui/QueryConnection.h"
#include "plugin/ui/StandardFilter.h"
#include "plugin/ui/ToolkitAlerts.h"
#include "toolbox/Alerts.h"
#include "toolbox/Menus.h"
#include "toolbox/Resources.h"
#include "toolbox/Scrap.h"

namespace kivo {
namespace {

// Items of dialog 13259.
constexpr std::int16_t kQueryItem = 3;
constexpr std::int16_t kSaveItem = 4;
constexpr std::int16_t kLoadItem = 5;
constexpr std::int16_t kServerTableItem = 7;
constexpr std::int16_t kHostTableItem = 9;
constexpr std::int16_t kColumnListItem = 10;
constexpr std::int16_t kFieldListItem = 11;
constexpr std::int16_t kBindItem = 12;
constexpr std::int16_t kBindingListItem = 14;
constexpr std::int16_t kUnbindItem = 15;
constexpr std::int16_t kUpdatableItem = 16;
constexpr std::int16_t kCopySourceItem = 17;
constexpr std::int16_t kTransactionsItem = 18;
// The two heading items are used for their left edges, which say where the second text of a list
// cell starts.
constexpr std::int16_t kColumnHeadingItem = 19;
constexpr std::int16_t kFieldHeadingItem = 20;

// Messages.
constexpr int kMsgColumnQueryFailed = 1013;
constexpr int kMsgNoMemoryForSource = 1014;
constexpr int kMsgBindingRefused = 1015;
constexpr int kMsgNoDatabase = 1065;

// Indexed by field type plus one, see FillFieldList.
constexpr std::int16_t kStrFieldTypeNames = 13266;
constexpr std::int16_t kQuestionReplaceFile = 2;  // a file of another type is in the way
// Separates name and type inside one half of a binding cell; the halves themselves are joined by
// JoinCellData.
constexpr char kTab = '\t';
constexpr char kViewType = 'V';

// The whole state of one open dialog, shared by the procedures below. The lists hold the real
// data: a bound column or field has left its own list and lives in a cell of `bindings`, so the
// cells are read back whenever the bindings are needed. The first three members are filled by
// position in RunLinkDialog, so their order matters.
struct LinkDialog {
    PluginContext& context;
    tb::Handle handle;
    std::string database;
    // Optional so that CreateTheLink can close it before the dialog's state ends.
    std::optional<TemporaryConnection> connection;
    // Belongs to `connection` and must not be used once that is reset.
    DBPROCESS* dbproc = nullptr;
    tb::DialogPtr dialog = nullptr;
    tb::ListHandle columns = nullptr, fields = nullptr, bindings = nullptr;
    tb::MenuHandle serverTables = tb::kNullHandle, hostTables = tb::kNullHandle;
    std::vector<std::int16_t> hostTableNumbers;  // per item of the host table menu
    // Menu items count from 1. They must follow the menus, since table names and numbers are
    // looked up through them.
    std::int16_t serverItem = 1, hostItem = 1;
    // Kept equal to the number of rows in `bindings`; it decides whether OK, Copy and Save are
    // enabled.
    int bindingCount = 0;
    bool updatable = false, useTransactions = false;
    bool confirmed = false;  // left with OK
    // The query document, owned here; empty when no query was built or loaded, and dropped when a
    // table changes.
    tb::OwnedHandle query;
};

LinkDialog* gLink = nullptr;  // the open dialog (modal; procedures get no context)

// ---- cells ------------------------------------------------------------------
std::vector<std::string> Cells(tb::ListHandle list) {
    std::vector<std::string> cells;
    for (std::int16_t row = 0; row < tb::LRowCount(list); ++row) cells.push_back(tb::LGetCellData(tb::Cell{row, 0}, list));
    return cells;
}

void AppendCell(tb::ListHandle list, const std::string& data) {
    const std::int16_t row = tb::LAddRow(1, tb::LRowCount(list), list);
    tb::LSetCell(data.data(), static_cast<std::int16_t>(data.size()), tb::Cell{row, 0}, list);
}

// Used with a loop that counts down, which leaves the rows in ascending order.
void InsertCellAtTop(tb::ListHandle list, const std::string& data) {
    tb::LAddRow(1, 0, list);
    tb::LSetCell(data.data(), static_cast<std::int16_t>(data.size()), tb::Cell{0, 0}, list);
}

// The binding cells: "column<tab>type" and "field<tab>type".
std::vector<LinkBindingCell> Bindings(const LinkDialog& d) {
    std::vector<LinkBindingCell> cells;
    for (const std::string& data : Cells(d.bindings)) {
        // Parts the column half from the field half. The tab inside each half stays, for
        // BindingColumnName and BindingHostFieldName to deal with.
        const CellTexts texts = SplitCellData(data);
        cells.push_back({std::string(texts.first), std::string(texts.second)});
    }
    return cells;
}

// Reads the binding list itself, so that list must be up to date before the column list is filled.
bool ColumnBound(const LinkDialog& d, std::string_view column) {
    const auto cells = Bindings(d);
    return std::any_of(cells.begin(), cells.end(), [&](const LinkBindingCell& c) { return BindingColumnName(c) == column; });
}

bool FieldBound(const LinkDialog& d, std::string_view field) {
    const auto cells = Bindings(d);
    return std::any_of(cells.begin(), cells.end(), [&](const LinkBindingCell& c) { return BindingHostFieldName(c) == field; });
}

std::string ServerTableName(const LinkDialog& d) { return tb::GetMenuItemText(d.serverTables, d.serverItem); }

std::int16_t HostTable(const LinkDialog& d) {
    // Item 1 is index 0. An item of 0 would wrap to a huge index, fail the bounds test and give 0,
    // which stands for no table.
    const auto index = static_cast<std::size_t>(d.hostItem - 1);
    return index < d.hostTableNumbers.size() ? d.hostTableNumbers[index] : 0;
}

// ---- filling the lists --------------------------------------------------------
struct TableObject {
    DBINT id = 0;
    char type = 0;
};

std::optional<TableObject> LookUpObject(LinkDialog& d, std::string_view table) {
    const std::string query = "select id, type from sysobjects where name = " + SqlStringLiteral(table) +
                              " and (type = 'U' or type = 'V')";
    std::optional<TableObject> found;
    // RunBatch answers true on failure, so a row is read only after a batch that worked. A failed
    // batch and an unknown name both end in nullopt.
    if (!RunBatch(d.context, d.dbproc, query) && ReadRow(d.context, d.dbproc) == REG_ROW) {
        const std::string type = TextColumn(d.context, d.dbproc, 2);
        // The first character is enough to tell a table from a view. An empty type becomes '\0',
        // which does not count as a view.
        found = TableObject{IntegerColumn(d.context, d.dbproc, 1).value_or(0), type.empty() ? '\0' : type[0]};
    }
    // Done on every path, so that the connection is free for the next batch.
    FlushResults(d.context, d.dbproc);
    return found;
}

// Forbidding also clears the choice and its check box. Allowing it again does not bring an earlier
// choice back.
void SetUpdatableAllowed(LinkDialog& d, bool allowed) {
    if (!allowed) {
        d.updatable = false;
        SetItemValue(d.dialog, kUpdatableItem, 0);
    }
    EnableItemIf(d.dialog, kUpdatableItem, allowed);
}

void FillColumnList(LinkDialog& d) {
    // A row count of 0 empties the list.
    tb::LDelRow(0, 0, d.columns);
    const std::optional<TableObject> object = LookUpObject(d, ServerTableName(d));
    // Without such an object the list stays empty and the Updatable box stays as it was.
    if (!object) return;
    // A view cannot be chosen as updatable.
    SetUpdatableAllowed(d, object->type != kViewType);
    // The timestamp column is the link's own business: left out by name and by type.
    const std::string query = "select c.name,t.name from syscolumns c,systypes t where c.name!='timestamp' and "
                              "t.name!='timestamp' and c.usertype=t.usertype and id=" + std::to_string(object->id);
    if (RunBatch(d.context, d.dbproc, query)) {
        FlushResults(d.context, d.dbproc);
        ReportPluginMessage(d.context, kMsgColumnQueryFailed, kSeverityError);
        return;
    }
    while (ReadRow(d.context, d.dbproc) == REG_ROW) {
        const std::string column = TextColumn(d.context, d.dbproc, 1);
        // A bound column is left out, so it cannot be bound a second time.
        if (!ColumnBound(d, column)) AppendCell(d.columns, JoinCellData(column, TextColumn(d.context, d.dbproc, 2)));
    }
    FlushResults(d.context, d.dbproc);
    tb::LUpdate(d.columns);
}

void FillFieldList(LinkDialog& d) {
    tb::LDelRow(0, 0, d.fields);
    const std::int16_t table = HostTable(d);
    // No host table is selected, so the list stays empty.
    if (table == 0) return;
    // Counts down because each cell goes in at the top: fields 3, 2, 1 are inserted and the list
    // reads 1, 2, 3.
    for (std::int16_t field = CountFields(d.context, table); field >= 1; --field) {
        const std::string name = GetFieldName(d.context, table, field);
        // Fields without a name are skipped along with the bound ones.
        if (name.empty() || FieldBound(d, name)) continue;
        // String lists count from 1 and field types from 0, so type 0 takes string 1.
        const auto typeItem = static_cast<std::int16_t>(GetFieldType(d.context, table, field) + 1);
        InsertCellAtTop(d.fields, JoinCellData(name, tb::GetIndString(kStrFieldTypeNames, typeItem)));
    }
    tb::LUpdate(d.fields);
}

// ---- binding ------------------------------------------------------------------
// OK, Copy and Save while a binding exists: a document without one gives no link.
void EnableForBindings(LinkDialog& d) {
    for (std::int16_t item : {kOkItem, kCopySourceItem, kSaveItem}) EnableItemIf(d.dialog, item, d.bindingCount > 0);
}

void SelectOnly(tb::ListHandle list, std::int16_t row) {
    // Visits all rows, so a former selection is cleared on the way; a row outside the list leaves
    // nothing selected.
    for (std::int16_t r = 0; r < tb::LRowCount(list); ++r) tb::LSetSelect(r == row, tb::Cell{r, 0}, list);
}

// Takes the selected cell out of `list`, selecting the one after it.
std::string TakeSelected(tb::ListHandle list, bool* more) {
    // The caller must have made sure that a cell is selected, as Bind does; the result is used
    // without a test.
    const auto cell = FirstSelectedCell(list);
    // Copied out before the row is deleted.
    std::string data = tb::LGetCellData(*cell, list);
    tb::LDelRow(1, cell->v, list);
    *more = cell->v < tb::LRowCount(list);
    // After the deletion the next cell has moved up into the same row number. Taking row 1 of
    // three leaves two rows, and 1 < 2 selects the former row 2; taking the last row leaves
    // nothing selected.
    if (*more) SelectOnly(list, cell->v);
    return data;
}

// The two parts of a cell joined at a tab.
std::string Joined(const std::string& data) {
    const CellTexts texts = SplitCellData(data);
    return std::string(texts.first) + kTab + std::string(texts.second);
}

void Bind(LinkDialog& d) {
    // Both selections are tested before either cell is taken, since a cell taken without a partner
    // would be lost from its list.
    if (!FirstSelectedCell(d.columns) || !FirstSelectedCell(d.fields)) return;
    bool moreColumns = false, moreFields = false;
    // Column "id" of type "int" becomes "id<tab>int", so that name and type fit into one half of
    // the binding cell.
    const std::string column = Joined(TakeSelected(d.columns, &moreColumns));
    const std::string field = Joined(TakeSelected(d.fields, &moreFields));
    AppendCell(d.bindings, JoinCellData(column, field));
    // The new binding is selected, which gives the Unbind button enabled next something to act on.
    SelectOnly(d.bindings, static_cast<std::int16_t>(tb::LRowCount(d.bindings) - 1));
    EnableItem(d.dialog, kUnbindItem, kItemEnabled);
    ++d.bindingCount;
    // TakeSelected has moved both selections on, so Bind can be used again at once unless one list
    // had no cell after the taken one.
    if (!moreColumns || !moreFields) EnableItem(d.dialog, kBindItem, kItemDisabled);
    EnableForBindings(d);
}

// "name<tab>type" back into a cell of two texts.
std::string SplitAtTab(std::string_view part) {
    const std::size_t tab = part.find(kTab);
    // A half without a tab is all name, with an empty type.
    if (tab == std::string_view::npos) return JoinCellData(part, {});
    return JoinCellData(part.substr(0, tab), part.substr(tab + 1));
}

// The reverse of Bind: the binding cell is split into its halves, and each goes back to its own
// list.
void Unbind(LinkDialog& d) {
    const auto cell = FirstSelectedCell(d.bindings);
    if (!cell) return;
    // The text is copied before the row is deleted; both halves are taken from this copy.
    const std::string data = tb::LGetCellData(*cell, d.bindings);
    const CellTexts texts = SplitCellData(data);
    // Goes to the end of the list, not to its former place; a refill restores the usual order.
    AppendCell(d.columns, SplitAtTab(texts.first));
    SelectOnly(d.columns, static_cast<std::int16_t>(tb::LRowCount(d.columns) - 1));
    AppendCell(d.fields, SplitAtTab(texts.second));
    SelectOnly(d.fields, static_cast<std::int16_t>(tb::LRowCount(d.fields) - 1));
    tb::LDelRow(1, cell->v, d.bindings);
    --d.bindingCount;
    // Both returned cells are selected, so the same pair could be bound again straight away.
    EnableItem(d.dialog, kBindItem, kItemEnabled);
    // The selected binding has just been deleted, so there is nothing left to unbind until another
    // is clicked.
    EnableItem(d.dialog, kUnbindItem, kItemDisabled);
    EnableForBindings(d);
}

// ---- pop-ups ------------------------------------------------------------------
void TableChanged(LinkDialog& d, std::int16_t item) {
    const std::int16_t value = GetItemValue(d.dialog, item);
    // A reference, so that the assignment below changes the item of whichever menu was used.
    std::int16_t& stored = item == kServerTableItem ? d.serverItem : d.hostItem;
    // Choosing the same table again changes nothing and keeps the bindings.
    if (value < 1 || value == stored) return;
    stored = value;
    if (d.bindingCount > 0) {
        // Emptied before the lists are filled, because the fills leave out whatever is still
        // bound. Each binding holds one cell from either side, so both lists need refilling even
        // though one table changed.
        tb::LDelRow(0, 0, d.bindings);
        d.bindingCount = 0;
        FillColumnList(d);
        FillFieldList(d);
    } else if (item == kServerTableItem) {
        FillColumnList(d);
    } else {
        FillFieldList(d);
    }
    // No binding exists any more, and the refilled list has no selection, so none of these has
    // anything to work on.
    for (std::int16_t off : {kOkItem, kCopySourceItem, kBindItem, kUnbindItem, kSaveItem})
        EnableItem(d.dialog, off, kItemDisabled);
    // The query goes as well, whichever of the two tables changed.
    d.query = tb::OwnedHandle();
}

// The item of the server table menu named `table` (the last such); 1 when none.
std::int16_t ItemNamed(tb::MenuHandle menu, std::string_view table) {
    // A 0 from the menu means that no item has the name.
    const std::int16_t item = tb::LastMenuItemNamed(menu, table);
    return item != 0 ? item : 1;
}

std::int16_t HostItemOf(const LinkDialog& d, std::int16_t table) {
    const auto it = std::find(d.hostTableNumbers.begin(), d.hostTableNumbers.end(), table);
    // With table numbers 2, 5 and 9, table 5 is at index 1 and so item 2. An unknown table falls
    // back to the first item.
    return it == d.hostTableNumbers.end() ? 1 : static_cast<std::int16_t>(it - d.hostTableNumbers.begin() + 1);
}

// ---- documents ----------------------------------------------------------------
std::vector<std::uint8_t> QueryBytes(tb::Handle query) {
    if (query == tb::kNullHandle) return {};
    // The block stays locked while its bytes are copied into the vector.
    tb::HandleLock lock(query);
    const std::uint8_t* data = lock.data();
    return data ? std::vector<std::uint8_t>(data, data + tb::GetHandleSize(query)) : std::vector<std::uint8_t>{};
}

void SaveDocument(LinkDialog& d) {
    const std::optional<std::string> path = AskWhereToSaveLinkDocument();
    // No path means that nothing is saved, and no message is given here.
    if (!path) return;
    LinkDocumentDescription document;
    document.hostTable = HostTable(d);
    document.updatable = d.updatable;
    document.useTransactions = d.useTransactions;
    document.databaseName = d.database;
    document.tableName = ServerTableName(d);
    document.bindings = Bindings(d);
    // A copy of the bytes; the dialog keeps its own query.
    document.query = QueryBytes(d.query.get());
    // The callback puts the question about replacing a file, so the saving routine itself needs no
    // dialog.
    const std::int32_t error = SaveLinkDocumentFile(*path, document, [] { return AskConfirmation(kQuestionReplaceFile); });
    if (error != 0) ReportFileError(kMessageDocumentNotSaved, *path, error);
}

void LoadDocument(LinkDialog& d) {
    const std::optional<std::string> path = AskForLinkDocument({});
    if (!path) return;
    DialogDocument loaded;
    if (!LoadLinkDocumentForDialog(*path, &loaded)) {
        // A load that fails late may already have handed over a query, which has no owner yet. The
        // dialog's own state has not been touched up to here.
        if (loaded.query != tb::kNullHandle) tb::DisposeHandle(loaded.query);
        return;
    }
    d.database = loaded.databaseName;
    // The database must be switched before the server table menu is filled, because the fill works
    // on this connection.
    UseDatabase(d.context, d.dbproc, d.database);
    ClearMenu(d.serverTables);
    FillServerTableMenu(d.context, d.dbproc, d.serverTables);
    // Looked up after the refill, as item numbers of the old menu mean nothing in the new one.
    d.serverItem = ItemNamed(d.serverTables, loaded.tableName);
    SetItemValue(d.dialog, kServerTableItem, d.serverItem);
    d.hostItem = HostItemOf(d, loaded.hostTable);
    SetItemValue(d.dialog, kHostTableItem, d.hostItem);
    d.updatable = loaded.updatable;
    d.useTransactions = loaded.useTransactions;
    SetItemValue(d.dialog, kUpdatableItem, d.updatable ? 1 : 0);
    SetItemValue(d.dialog, kTransactionsItem, d.useTransactions ? 1 : 0);
    // The loaded bindings replace the old ones before the two fills below, which leave out the
    // columns and fields found here.
    tb::LDelRow(0, 0, d.bindings);
    for (const LinkBindingCell& cell : loaded.bindings) AppendCell(d.bindings, JoinCellData(cell.columnText, cell.hostText));
    // From here on the dialog owns the loaded query.
    d.query = tb::OwnedHandle(loaded.query);
    // Comes after the check boxes are set, because for a view it switches Updatable off again.
    FillColumnList(d);
    FillFieldList(d);
    for (std::int16_t item : {kServerTableItem, kHostTableItem, kBindingListItem}) RedrawItem(d.dialog, item);
    // Counted from the list, so the number agrees with the rows just added.
    d.bindingCount = tb::LRowCount(d.bindings);
    EnableForBindings(d);
}

// ---- source code and the link -------------------------------------------------------
// The bindings whose field the selected host table still has, with its reference.
std::vector<LinkSourceBinding> LiveBindings(const LinkDialog& d) {
    std::vector<LinkSourceBinding> live;
    const std::int16_t table = HostTable(d);
    for (const LinkBindingCell& cell : Bindings(d)) {
        // A field is looked up by name, so a binding from a document still works when the field's
        // number has changed.
        const std::int16_t field = table != 0 ? FindField(d.context, table, BindingHostFieldName(cell)) : 0;
        // A binding whose field is not found is passed over without a message.
        if (field == 0) continue;
        live.push_back({std::string(BindingColumnName(cell)), GetFieldReference(d.context, table, field).reference});
    }
    return live;
}

void CopySource(LinkDialog& d) {
    LinkSource source;
    source.database = d.database;
    source.table = ServerTableName(d);
    source.updatable = d.updatable;
    source.useTransactions = d.useTransactions;
    source.bindings = LiveBindings(d);
    if (d.query) {
        tb::Handle text = tb::kNullHandle;
        ReadQueryDocument(d.query.get(), {nullptr, &text, &source.keyColumn, &source.keyTarget});
        // Takes over the text that ReadQueryDocument handed out, so it is freed at the end of the
        // block. The lock below sits in an inner scope and is released first.
        tb::OwnedHandle owned(text);
        if (text != tb::kNullHandle) {
            tb::HandleLock lock(text);
            // Tells a clause that is present from none at all; the text is copied while the block
            // is locked.
            source.hasClause = lock.data() != nullptr;
            if (source.hasClause) source.clause.assign(reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(text));
        }
    }
    tb::PutScrapText(BuildLinkSourceCode(source, LoadLinkSourceWords()));
}

std::int32_t CreateTheLink(LinkDialog& d) {
    d.connection.reset();  // the dialog's own connection goes before the link opens its own
    // A named string is needed because the request holds a view of it; a temporary would be gone
    // before CreateLink reads it.
    const std::string table = ServerTableName(d);
    NewLinkRequest request;
    request.source = d.handle;
    request.database = d.database;
    request.table = table;
    request.updatable = d.updatable;
    request.useTransactions = d.useTransactions;
    // The request names no write connection, so the link does not borrow one.
    const tb::Handle link = CreateLink(d.context, request);
    if (link == tb::kNullHandle) return 0;
    for (const LinkSourceBinding& b : LiveBindings(d)) {
        // The first refused binding ends the loop. The link is still returned, with the bindings
        // made before it.
        if (BindLinkColumn(d.context, link, b.column, b.fieldReference)) continue;
        ReportPluginMessage(d.context, kMsgBindingRefused, kSeverityError);
        break;
    }
    if (d.query && !ApplyQueryToLink(d.context, link, d.query.get())) {  // no link that selects more than the query
        FreeLink(d.context, link);
        ReportPluginMessage(d.context, query::kMsgNoMemoryForRecord, kSeverityError);
        return 0;
    }
    return static_cast<std::int32_t>(link);
}

// ---- the dialog's procedures ------------------------------------------------------
void DrawList(tb::DialogPtr dialog, std::int16_t item, tb::ListHandle list) {
    tb::Rect area = GetItemBox(dialog, item);
    // Leaves the strip of the scroll bar out of the area that is erased.
    area.right = static_cast<std::int16_t>(area.right - kScrollBarWidth);
    tb::EraseRect(area);
    tb::LUpdate(list);
}
// A drawing procedure is given the dialog and the item but not the state, so the list comes from
// gLink, which must be set while the dialog is open.
void DrawColumns(tb::DialogPtr dialog, std::int16_t item) { DrawList(dialog, item, gLink->columns); }
void DrawFields(tb::DialogPtr dialog, std::int16_t item) { DrawList(dialog, item, gLink->fields); }
void DrawBindings(tb::DialogPtr dialog, std::int16_t item) { DrawList(dialog, item, gLink->bindings); }

bool LinkFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    // An event the standard filter has handled goes no further.
    if (StandardFilter(dialog, event, itemHit)) return true;
    if (event->what == tb::activateEvt && gLink != nullptr) {
        const bool active = (event->modifiers & tb::activeFlag) != 0;
        // The three lists follow the window's active state. The filter then answers false, so the
        // event still gets its normal handling.
        for (tb::ListHandle list : {gLink->columns, gLink->fields, gLink->bindings}) tb::LActivate(active, list);
    }
    return false;
}

void SetSecondColumn(tb::ListHandle list, int x) {
    // Starts from the list's present settings, so that only the position of the second text
    // changes.
    CellDrawSettings settings = GetCellDrawSettings(list).value_or(CellDrawSettings{});
    settings.secondColumnX = static_cast<std::int16_t>(x);
    SetCellDrawSettings(list, settings);
}

bool CreateLists(LinkDialog& d) {
    SetListFont(d.context);
    d.columns = CreateItemList(d.dialog, kColumnListItem, DrawColumns, kTwoColumnCellDrawing);
    d.fields = CreateItemList(d.dialog, kFieldListItem, DrawFields, kTwoColumnCellDrawing);
    d.bindings = CreateItemList(d.dialog, kBindingListItem, DrawBindings, kTwoColumnCellDrawing);
    if (d.columns == nullptr || d.fields == nullptr || d.bindings == nullptr) return false;
    // The positions are relative to the list: a heading at 150 over a list that starts at 20 gives
    // 130.
    SetSecondColumn(d.columns, GetItemBox(d.dialog, kColumnHeadingItem).left - GetItemBox(d.dialog, kColumnListItem).left);
    SetSecondColumn(d.fields, GetItemBox(d.dialog, kFieldHeadingItem).left - GetItemBox(d.dialog, kFieldListItem).left);
    const tb::Rect box = GetItemBox(d.dialog, kBindingListItem);
    // Half of the width that the scroll bar leaves free. A box 316 wide with a bar of 16 would
    // give 150.
    SetSecondColumn(d.bindings, (box.right - box.left - kScrollBarWidth) / 2);
    return true;
}

void ClickList(LinkDialog& d, tb::ListHandle list) {
    // LClick tracks the mouse and changes the selection, so the selections are read after it. It
    // answers true for a double click.
    const bool twice = tb::LClick(LastDialogClick().where, LastDialogClick().modifiers, list);
    const bool both = FirstSelectedCell(d.columns) && FirstSelectedCell(d.fields);
    EnableItemIf(d.dialog, kBindItem, both);
    // A double click in either list binds at once, provided that the other list has a selection
    // too.
    if (twice && both) Bind(d);
}

// Handles one item after another until OK or Cancel is hit, and returns which of the two it was.
std::int16_t RunLoop(LinkDialog& d, const ModalDialogScope& scope) {
    for (;;) {
        const std::int16_t item = scope.NextItem(LinkFilter);
        switch (item) {
            case kOkItem:
            case kCancelItem:
                return item;
            case kQueryItem:
                // The query is handed to the builder and whatever it returns becomes the dialog's
                // query, so there is one owner at a time.
                d.query = tb::OwnedHandle(RunQueryBuilder(d.context, d.handle, d.database, ServerTableName(d),
                                                          d.query.release(), kDlgQueryBuilderWithPreview, false));
                break;
            case kSaveItem: SaveDocument(d); break;
            case kLoadItem: LoadDocument(d); break;
            case kServerTableItem:
            case kHostTableItem: TableChanged(d, item); break;
            case kColumnListItem: ClickList(d, d.columns); break;
            case kFieldListItem: ClickList(d, d.fields); break;
            case kBindItem: Bind(d); break;
            case kBindingListItem:
                tb::LClick(LastDialogClick().where, LastDialogClick().modifiers, d.bindings);
                // The click may have selected a binding or cleared the selection, so the button is
                // set from what is selected now.
                EnableItemIf(d.dialog, kUnbindItem, FirstSelectedCell(d.bindings).has_value());
                break;
            case kUnbindItem: Unbind(d); break;
            case kUpdatableItem:
                // The flag is the master copy and the check box is set from it.
                d.updatable = !d.updatable;
                SetItemValue(d.dialog, item, d.updatable ? 1 : 0);
                break;
            case kTransactionsItem:
                d.useTransactions = !d.useTransactions;
                SetItemValue(d.dialog, item, d.useTransactions ? 1 : 0);
                break;
            case kCopySourceItem: CopySource(d); break;
            default: break;
        }
    }
}

std::int32_t RunDialog(LinkDialog& d) {
    ModalDialogScope scope(kDlgLink);
    if (!scope) {
        tb::SysBeep(1);
        return 0;
    }
    d.dialog = scope.dialog();
    scope.Show();
    // The fills and the drawing need all three lists, so the dialog ends without a link when one
    // is missing.
    if (!CreateLists(d)) return 0;
    SetItemValue(d.dialog, kServerTableItem, d.serverItem);
    SetItemValue(d.dialog, kHostTableItem, d.hostItem);
    FillColumnList(d);
    FillFieldList(d);
    // Nothing is bound or selected yet. Bind and Unbind wait for a selection, the other three for
    // a first binding.
    for (std::int16_t item : {kBindItem, kUnbindItem, kSaveItem, kOkItem, kCopySourceItem})
        EnableItem(d.dialog, item, kItemDisabled);
    // Kept apart from the link number, because OK can also end without a link when the creation
    // fails.
    d.confirmed = RunLoop(d, scope) == kOkItem;
    return d.confirmed ? CreateTheLink(d) : 0;
}

// Makes a dialog's state reachable through gLink for as long as the object lives, then puts back
// the former pointer, so one dialog run inside another leaves the outer one working.
class ActiveLinkDialog {
public:
    explicit ActiveLinkDialog(LinkDialog& d) : saved_(gLink) { gLink = &d; }
    ~ActiveLinkDialog() { gLink = saved_; }
    // A copy would restore the pointer a second time, and too early or too late.
    ActiveLinkDialog(const ActiveLinkDialog&) = delete;
    ActiveLinkDialog& operator=(const ActiveLinkDialog&) = delete;

private:
    LinkDialog* saved_;
};

// The shared menus are emptied when the dialog ends, whatever happens.
class MenuScope {
public:
    // Also emptied at the start, so that items left from an earlier use do not mix with the new
    // ones.
    explicit MenuScope(tb::MenuHandle menu) : menu_(menu) { ClearMenu(menu_); }
    ~MenuScope() { ClearMenu(menu_); }
    MenuScope(const MenuScope&) = delete;
    MenuScope& operator=(const MenuScope&) = delete;

private:
    tb::MenuHandle menu_;
};

namespace link_dialog { inline constexpr int kHandle = 0, kDatabase = 1, kTable = 2, kHostTable = 3; }

}  // namespace

// Returns the new link as a number, -1 when the database cannot be used, and 0 when the dialog was
// cancelled or failed in some other way.
std::int32_t RunLinkDialog(PluginContext& context, tb::Handle handle, std::string_view database,
                           std::string_view serverTable, std::int16_t hostTable) {
    // Cleared first, so that the early returns below leave OK at 0.
    SetOK(context, 0);
    if (database.empty()) {
        ReportPluginMessage(context, kMsgNoDatabase, kSeverityError);
        return 0;
    }
    if (!CheckLoginOrConnection(context, handle)) return 0;
    // Owns a copy of the database name, since loading a document can replace it.
    LinkDialog d{context, handle, std::string(database)};
    d.connection.emplace(context, handle);
    if (!d.connection->isOpen()) return 0;
    d.dbproc = d.connection->dbproc();
    if (!UseDatabase(context, d.dbproc, database)) return -1;
    d.hostTables = tb::GetMenu(kMenuHostTables);
    d.serverTables = tb::GetMenu(kMenuServerTables);
    if (d.hostTables == tb::kNullHandle || d.serverTables == tb::kNullHandle) {
        tb::SysBeep(1);
        return 0;
    }
    // Declared after the state, so the menus are emptied before that state is destroyed.
    MenuScope hostMenu(d.hostTables), serverMenu(d.serverTables);
    // A menu that lacks a table could show another one as chosen: no dialog
    // then (the fill said why).
    const std::optional<std::vector<std::int16_t>> hostTables = FillTableMenu(context, d.hostTables);
    if (!hostTables || !FillServerTableMenu(context, d.dbproc, d.serverTables)) {
        SetOK(context, 0);
        return 0;
    }
    d.hostTableNumbers = *hostTables;
    // A host table of 0 asks for table 1.
    d.hostItem = HostItemOf(d, hostTable == 0 ? 1 : hostTable);
    d.serverItem = ItemNamed(d.serverTables, serverTable);
    // Set before the dialog opens, as drawing and filtering go through gLink, and restored before
    // `d` goes out of scope.
    ActiveLinkDialog active(d);
    const std::int32_t link = RunDialog(d);
    // OK reports how the dialog was left, not whether a link was made; the returned number tells
    // that.
    SetOK(context, d.confirmed ? 1 : 0);
    return std::max(link, 0);
}

void LinkDialogCommand(CommandCall& call) {
    using namespace link_dialog;
    call.setNumber(RunLinkDialog(call.context(), call.handleArg(kHandle), call.stringArg(kDatabase),
                                 call.stringArg(kTable), call.integerArg(kHostTable)));
}

}  // namespace kivo
