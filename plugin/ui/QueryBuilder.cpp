// The query builder dialog: start (reading the document, the connection,
// the lists), the loop and its item actions, the hand-over to the SQL
// editor, and leaving with a new query document.
#include "plugin/ui/QueryBuilder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plugin/core/CountedList.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/host/HostVariables.h"
#include "plugin/link/LinkSql.h"
#include "plugin/link/QueryDocument.h"
#include "plugin/ui/ConditionValueDialogs.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ItemList.h"
#include "plugin/ui/KeyConditionDialog.h"
#include "plugin/ui/QueryConditions.h"
#include "plugin/ui/QueryConnection.h"
#include "plugin/ui/ServerColumnNames.h"
#include "plugin/ui/SqlEditor.h"
#include "plugin/ui/StandardFilter.h"
#include "toolbox/Alerts.h"
#include "toolbox/TextEdit.h"

namespace kivo {
namespace {

// Items of dialogs 13260 and 13269.
constexpr std::int16_t kEditorItem = 3;
constexpr std::int16_t kParenthesesItem = 4;
constexpr std::int16_t kDeleteItem = 5;
constexpr std::int16_t kConditionListItem = 6;
constexpr std::int16_t kConditionsLabelItem = 7;
constexpr std::int16_t kTableLabelItem = 8;
constexpr std::int16_t kColumnListItem = 9;
constexpr std::int16_t kOperatorLabelItem = 10;
constexpr std::int16_t kOperatorListItem = 11;
constexpr std::int16_t kConnector1Item = 12;
constexpr std::int16_t kConnector2Item = 13;
constexpr std::int16_t kValueAnchorItem = 14;
constexpr std::int16_t kPreviewItem = 15;
constexpr std::int16_t kPreviewLabelItem = 16;
constexpr std::int16_t kPreviewScrollItem = 17;
constexpr std::int16_t kKeyConditionItem = 18;

constexpr std::int16_t kAddParenthesesTitle = 14;     // of list 13260
constexpr std::int16_t kRemoveParenthesesTitle = 15;
constexpr std::int16_t kOperatorLabelText = 1;
constexpr std::int16_t kStrGeneral = 13260;
constexpr std::size_t kMostColumnName = 32;
constexpr std::size_t kWhereLength = 5;               // "where"
constexpr std::int32_t kClauseOffset = 6;             // "where" and a blank
constexpr tb::Rect kHiddenPreview{1000, 1000, 1200, 1200};

struct Builder {
    PluginContext& context;
    tb::Handle handle;
    std::string_view databaseName;
    std::string_view tableName;
    DBPROCESS* dbproc = nullptr;
    bool withPreview = false;
    tb::DialogPtr dialog = nullptr;
    tb::ListHandle conditionRows = nullptr, columns = nullptr, operators = nullptr;
    tb::TEHandle preview = nullptr;
    ConditionWords words;
    ConditionList list;
    std::size_t current = 0;
    std::string clause;
    std::string keyColumn, keyTarget;
};

Builder* gBuilder = nullptr;  // the open builder (the dialog is modal; procedures get no context)

// ---- rows and selection -------------------------------------------------------
void SetRowText(tb::ListHandle list, std::int16_t row, const std::string& text) {
    tb::LSetCell(text.data(), static_cast<std::int16_t>(text.size()), tb::Cell{row, 0}, list);
}

void RefreshRow(Builder& b, std::size_t index) {
    SetRowText(b.conditionRows, static_cast<std::int16_t>(index), FormatConditionRow(b.list[index], b.words));
}

bool RowSelected(const Builder& b, std::size_t index) {
    tb::Cell cell{static_cast<std::int16_t>(index), 0};
    return tb::LGetSelect(false, &cell, b.conditionRows);
}

void SelectOnly(Builder& b, std::size_t index) {
    for (std::size_t i = 0; i < b.list.size(); ++i)
        tb::LSetSelect(i == index, tb::Cell{static_cast<std::int16_t>(i), 0}, b.conditionRows);
}

// Selected rows from the current condition on (the selection is one run).
std::size_t SelectedRun(const Builder& b) {
    std::size_t n = 0;
    for (std::size_t i = b.current; i < b.list.size() && RowSelected(b, i); ++i) ++n;
    return n;
}

void EnableConnectors(Builder& b, bool enabled) {
    EnableItemIf(b.dialog, kConnector1Item, enabled);
    EnableItemIf(b.dialog, kConnector2Item, enabled);
}

void SelectCurrent(Builder& b) {
    if (const auto first = FirstSelectedCell(b.conditionRows)) {
        b.current = static_cast<std::size_t>(first->v);
    } else {
        b.current = b.list.size() - 1;
        SelectOnly(b, b.current);
    }
    EnableConnectors(b, IsComplete(b.list[0]));
}

void UpdateParenthesesButton(Builder& b) {
    const std::size_t run = SelectedRun(b);
    if (run < 2) return EnableItem(b.dialog, kParenthesesItem, kItemDisabled);
    const bool removes = ParenthesesWouldBeRemoved(b.list, b.current, run);
    tb::SetControlTitle(GetItemControl(b.dialog, kParenthesesItem),
                        tb::GetIndString(kStrGeneral, removes ? kRemoveParenthesesTitle : kAddParenthesesTitle));
    EnableItem(b.dialog, kParenthesesItem, kItemEnabled);
}

// ---- the clause and its preview -------------------------------------------------
void BuildClause(Builder& b) {
    b.clause = BuildWhereText(b.list, b.words);
    if (b.preview == nullptr) return;
    tb::TESetText(b.clause, b.preview);
    tb::TESetSelect(0, 0, b.preview);
    RedrawItem(b.dialog, kPreviewItem);
    if (!b.withPreview) return;
    const tb::ControlHandle bar = GetItemControl(b.dialog, kPreviewScrollItem);
    const tb::Rect view = tb::TEGetViewRect(b.preview);
    const int range = tb::TEGetLineCount(b.preview) * tb::TEGetLineHeight(b.preview) - (view.bottom - view.top);
    if (bar != nullptr) tb::SetControlMaximum(bar, static_cast<std::int16_t>(std::clamp(range, 0, 32767)));
}

// ---- item actions -------------------------------------------------------------------
void SetColumn(Builder& b) {
    const auto cell = FirstSelectedCell(b.columns);
    if (!cell) return;
    const std::string name = tb::LGetCellData(*cell, b.columns).substr(0, kMostColumnName);
    if (!SqlName(name)) return tb::SysBeep(1);  // a name no statement can hold
    SetConditionColumn(b.list[b.current], name);
    RefreshRow(b, b.current);
}

tb::Point ValueAnchor(const Builder& b) {
    const tb::Rect box = GetItemBox(b.dialog, kValueAnchorItem);
    tb::Point corner{box.bottom, box.right};
    const tb::GrafPtr saved = tb::GetPort();
    tb::SetPort(b.dialog);
    tb::LocalToGlobal(&corner);
    tb::SetPort(saved);
    return corner;
}

void ChooseOperator(Builder& b) {
    QueryCondition& c = b.list[b.current];
    if (ConditionColumn(c).empty()) return tb::SysBeep(1);
    const auto cell = FirstSelectedCell(b.operators);
    if (!cell) return;
    const int op = cell->v + 1;
    c.operatorItem = static_cast<std::uint8_t>(op);
    EnableItem(b.dialog, kOkItem, kItemDisabled);
    EnableItem(b.dialog, kCancelItem, kItemDisabled);
    bool confirmed = true;
    const ValueClass valueClass = ClassOfOperator(op);
    if (valueClass == ValueClass::None) {
        SetConditionValue(c, "");
    } else {
        const std::string column(ConditionColumn(c));
        const ValueAnswer answer = EnterConditionValue(b.context, valueClass, column, b.words.operatorNames[op - 1],
                                                       b.tableName, b.dbproc, ValueAnchor(b));
        confirmed = answer.kind == ValueAnswer::Kind::NewValue;
        if (confirmed) SetConditionValue(b.list[b.current], answer.value);
    }
    EnableItem(b.dialog, kOkItem, kItemEnabled);
    EnableItem(b.dialog, kCancelItem, kItemEnabled);
    if (!confirmed) b.list[b.current].operatorItem = 0;
    RefreshRow(b, b.current);  // a cancelled value leaves the row without its operator, as the clause does
    EnableConnectors(b, confirmed);
}

void SetConnector(Builder& b, int connector) {
    const bool appended = b.list[b.current].connector == 0;
    if (appended) {
        b.list.push_back(EmptyCondition());
        tb::LAddRow(1, tb::LRowCount(b.conditionRows), b.conditionRows);
        SelectOnly(b, b.current + 1);
        EnableConnectors(b, false);
    }
    b.list[b.current].connector = static_cast<std::uint8_t>(connector);
    RefreshRow(b, b.current);
    UpdateParenthesesButton(b);
    if (appended) ++b.current;
}

void ToggleSelectedParentheses(Builder& b) {
    const std::size_t run = SelectedRun(b);
    ToggleParentheses(b.list, b.current, run);
    UpdateParenthesesButton(b);
    BuildClause(b);
    RefreshRow(b, b.current);
    if (run > 0) RefreshRow(b, b.current + run - 1);
}

void DeleteConditions(Builder& b) {
    while (b.current < b.list.size() && RowSelected(b, b.current)) {
        DeleteCondition(b.list, b.current);
        tb::LDelRow(1, static_cast<std::int16_t>(b.current), b.conditionRows);
    }
    if (b.list.empty()) {
        b.list.push_back(EmptyCondition());
        tb::LAddRow(1, 0, b.conditionRows);
        b.current = 0;
    }
    if (b.current >= b.list.size()) {
        b.current = b.list.size() - 1;
        b.list[b.current].connector = 0;
    }
    // Deleting moved parentheses of other conditions: every row shows its own again.
    for (std::size_t i = 0; i < b.list.size(); ++i) RefreshRow(b, i);
    SelectOnly(b, b.current);
    BuildClause(b);
    SelectCurrent(b);
}

// ---- the dialog's procedures ----------------------------------------------------------
void DrawLabel(tb::DialogPtr dialog, std::int16_t item, const std::string& text) {
    const tb::Rect box = GetItemBox(dialog, item);
    tb::FrameRect(box);
    const int width = tb::StringWidth(text);
    tb::MoveTo(static_cast<std::int16_t>(box.left + std::max(0, (box.right - box.left - width) / 2)),
               static_cast<std::int16_t>(box.bottom - 5));
    tb::DrawString(text);
}
void DrawTableLabel(tb::DialogPtr dialog, std::int16_t item) { DrawLabel(dialog, item, std::string(gBuilder->tableName)); }
void DrawOperatorLabel(tb::DialogPtr dialog, std::int16_t item) {
    DrawLabel(dialog, item, tb::GetIndString(kStrGeneral, kOperatorLabelText));
}
void DrawPreview(tb::DialogPtr dialog, std::int16_t item) {
    tb::FrameRect(GetItemBox(dialog, item));
    if (gBuilder->preview != nullptr) tb::TEUpdate(tb::TEGetViewRect(gBuilder->preview), gBuilder->preview);
}
void DrawConditionList(tb::DialogPtr, std::int16_t) { tb::LUpdate(gBuilder->conditionRows); }
void DrawColumnList(tb::DialogPtr, std::int16_t) { tb::LUpdate(gBuilder->columns); }
void DrawOperatorList(tb::DialogPtr, std::int16_t) { tb::LUpdate(gBuilder->operators); }

void ScrollPreviewTo(Builder& b, int position) {
    const tb::ControlHandle bar = GetItemControl(b.dialog, kPreviewScrollItem);
    const int now = tb::TEGetViewRect(b.preview).top - tb::TEGetDestRect(b.preview).top;
    position = std::clamp(position, 0, static_cast<int>(tb::GetControlMaximum(bar)));
    tb::TEScroll(0, static_cast<std::int16_t>(now - position), b.preview);
    tb::SetControlValue(bar, static_cast<std::int16_t>(position));
}

void PreviewStep(tb::ControlHandle bar, std::int16_t part) {
    Builder& b = *gBuilder;
    const int line = tb::TEGetLineHeight(b.preview);
    const tb::Rect view = tb::TEGetViewRect(b.preview);
    const int page = std::max(view.bottom - view.top - line, line);
    int step = 0;
    if (part == tb::inUpButton) step = -line;
    if (part == tb::inDownButton) step = line;
    if (part == tb::inPageUp) step = -page;
    if (part == tb::inPageDown) step = page;
    ScrollPreviewTo(b, tb::GetControlValue(bar) + step);
}

bool ClickInPreviewScrollBar(Builder& b, const tb::EventRecord& event) {
    if (!b.withPreview || b.preview == nullptr) return false;
    tb::Point where = event.where;
    tb::GlobalToLocal(&where);
    if (!tb::PtInRect(where, GetItemBox(b.dialog, kPreviewScrollItem))) return false;
    tb::ControlHandle bar = nullptr;
    const std::int16_t part = tb::FindControl(where, b.dialog, &bar);
    if (bar == nullptr) return true;
    if (part == tb::inThumb) {
        const int before = tb::GetControlValue(bar);
        if (tb::TrackControl(bar, where, nullptr) != 0) {
            const int after = tb::GetControlValue(bar);
            tb::SetControlValue(bar, static_cast<std::int16_t>(before));
            ScrollPreviewTo(b, after);
        }
    } else if (part != 0) {
        tb::TrackControl(bar, where, PreviewStep);
    }
    return true;
}

bool BuilderFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    if (StandardFilter(dialog, event, itemHit)) return true;
    Builder& b = *gBuilder;
    if (event->what == tb::mouseDown && ClickInPreviewScrollBar(b, *event)) {
        *itemHit = 0;
        return true;
    }
    if (event->what == tb::activateEvt) {
        const bool active = (event->modifiers & tb::activeFlag) != 0;
        for (tb::ListHandle list : {b.conditionRows, b.columns, b.operators}) tb::LActivate(active, list);
    }
    return false;
}

// ---- start ----------------------------------------------------------------------
void FillRows(tb::ListHandle list, const std::vector<std::string>& rows) {
    tb::LDelRow(0, 0, list);
    for (const std::string& text : rows) SetRowText(list, tb::LAddRow(1, tb::LRowCount(list), list), text);
    tb::LUpdate(list);
}

bool CreateLists(Builder& b) {
    b.conditionRows = CreateItemList(b.dialog, kConditionListItem, DrawConditionList);
    b.columns = CreateItemList(b.dialog, kColumnListItem, DrawColumnList);
    b.operators = CreateItemList(b.dialog, kOperatorListItem, DrawOperatorList);
    if (b.conditionRows == nullptr || b.columns == nullptr || b.operators == nullptr) return false;
    tb::LSetSelFlags(0, b.conditionRows);  // a run of rows may be selected
    return true;
}

void CreatePreview(Builder& b) {
    tb::Rect area = kHiddenPreview;
    if (b.withPreview) {
        area = GetItemBox(b.dialog, kPreviewItem);
        tb::InsetRect(&area, 1, 1);
    }
    SetListFont(b.context);
    b.preview = tb::TEStyleNew(area, area);
    if (b.preview != nullptr) tb::TEDeactivate(b.preview);
}

void PrepareDialog(Builder& b, bool hideEditorButton) {
    if (hideEditorButton) tb::HideDialogItem(b.dialog, kEditorItem);
    CreatePreview(b);
    tb::LAddRow(1, 0, b.conditionRows);
    b.current = 0;
    SelectOnly(b, 0);
    const auto names = ServerColumnNames(b.context, b.dbproc, b.tableName, TimestampColumn::Listed);
    FillRows(b.columns, names.value_or(std::vector<std::string>{}));
    FillRows(b.operators, b.words.operatorNames);
    kivo::SetUserItemProc(b.dialog, kTableLabelItem, DrawTableLabel);
    kivo::SetUserItemProc(b.dialog, kOperatorLabelItem, DrawOperatorLabel);
    if (b.withPreview) kivo::SetUserItemProc(b.dialog, kPreviewItem, DrawPreview);
    EnableItem(b.dialog, kConditionsLabelItem, kItemDisabled);
    EnableItem(b.dialog, kValueAnchorItem, kItemDisabled);
    EnableItem(b.dialog, kParenthesesItem, kItemDisabled);
    if (b.withPreview) EnableItem(b.dialog, kPreviewLabelItem, kItemDisabled);
    BuildClause(b);
    if (b.list.size() > 1) tb::LAddRow(static_cast<std::int16_t>(b.list.size() - 1), 1, b.conditionRows);
    for (std::size_t i = 0; i < b.list.size(); ++i) RefreshRow(b, i);
    b.current = 0;
    EnableConnectors(b, IsComplete(b.list[0]));
}

// ---- documents -------------------------------------------------------------------
ConditionList ConditionsOf(tb::Handle conditionList) {
    ConditionList list;
    const int count = CountedListCount(conditionList);
    for (int i = 0; i < count; ++i) {
        QueryCondition c{};
        if (ReadCountedListElement(conditionList, i, &c)) {
            c.reserved = tb::kNullHandle;
            list.push_back(c);
        }
    }
    return list;
}

tb::Handle NewConditionList(const ConditionList& list) {
    tb::OwnedHandle handle(NewCountedList(kQueryConditionSize));
    if (!handle) return tb::kNullHandle;
    for (const QueryCondition& c : list)
        if (!AppendCountedListElement(handle.get(), &c)) return tb::kNullHandle;
    return handle.release();
}

tb::Handle TextBlock(std::string_view text) { return tb::NewHandleFromBytes(text.data(), text.size()); }

std::string BlockText(tb::Handle block) {
    if (block == tb::kNullHandle) return {};
    tb::HandleLock lock(block);
    return lock.data() ? std::string(reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(block)) : std::string();
}

// Whether a query of this clause text and key column makes a document
// (BuildQueryDocument answers none for an empty query).
bool MakesDocument(std::size_t clauseSize, std::int32_t offset, std::string_view keyColumn) {
    return clauseSize > static_cast<std::size_t>(offset) || !keyColumn.empty();
}

// The user's work could not be kept for lack of memory: say so.
void ReportWorkLost(PluginContext& context) {
    ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
}

// The user's query as a new document: null for an empty query, nullopt
// when memory ran out while it was built.
std::optional<tb::Handle> BuildResult(const Builder& b) {
    const bool hasText = b.clause.size() > static_cast<std::size_t>(kClauseOffset);
    tb::OwnedHandle conditions(NewConditionList(b.list));
    tb::OwnedHandle text(hasText ? TextBlock(b.clause) : tb::kNullHandle);
    if (!conditions || (hasText && !text)) return std::nullopt;
    const tb::Handle document = BuildQueryDocument(conditions.get(), text.get(), kClauseOffset, b.keyColumn, b.keyTarget);
    if (document == tb::kNullHandle && MakesDocument(b.clause.size(), kClauseOffset, b.keyColumn)) return std::nullopt;
    return document;
}

// The document of a text the SQL editor gave back: null for an empty
// query, nullopt when memory ran out.
std::optional<tb::Handle> EditedDocument(tb::Handle block, const std::string& keyColumn, const std::string& keyTarget) {
    const tb::Handle document = BuildQueryDocument(tb::kNullHandle, block, 0, keyColumn, keyTarget);
    if (document == tb::kNullHandle && MakesDocument(tb::GetHandleSize(block), 0, keyColumn)) return std::nullopt;
    return document;
}

// A query of free text: straight into the SQL editor. When the text cannot
// be kept, the old document stays, OK is 0 and the memory message says why.
tb::Handle EditFreeText(PluginContext& context, tb::Handle handle, std::string_view databaseName,
                        std::string_view tableName, tb::Handle document, const std::string& text,
                        const std::string& keyColumn, const std::string& keyTarget) {
    tb::OwnedHandle block(TextBlock(text));
    if (!block) {
        ReportWorkLost(context);
        SetOK(context, 0);
        return document;
    }
    if (!RunSqlEditor(context, handle, databaseName, tableName, block.get())) return document;
    const std::optional<tb::Handle> result = EditedDocument(block.get(), keyColumn, keyTarget);
    if (!result) {
        ReportWorkLost(context);
        SetOK(context, 0);
        return document;
    }
    if (document != tb::kNullHandle) tb::DisposeHandle(document);
    return *result;
}

// Item 3: the clause without "where" into the editor; the new document when
// the user changed it there. When memory runs out on the way the builder
// stays open with the user's conditions, after the memory message.
std::optional<tb::Handle> HandOver(Builder& b) {
    const bool hadWhere = b.clause.size() > kWhereLength;
    const std::string text = hadWhere ? b.clause.substr(kWhereLength) : b.clause;
    tb::OwnedHandle block(TextBlock(text));
    if (!block) {
        ReportWorkLost(b.context);
        return std::nullopt;
    }
    if (!RunSqlEditor(b.context, b.handle, b.databaseName, b.tableName, block.get())) return std::nullopt;
    const std::optional<tb::Handle> document = EditedDocument(block.get(), b.keyColumn, b.keyTarget);
    if (!document) ReportWorkLost(b.context);
    return document;
}

class ActiveBuilder {
public:
    explicit ActiveBuilder(Builder& b) : saved_(gBuilder) { gBuilder = &b; }
    ~ActiveBuilder() { gBuilder = saved_; }
    ActiveBuilder(const ActiveBuilder&) = delete;
    ActiveBuilder& operator=(const ActiveBuilder&) = delete;

private:
    Builder* saved_;
};

struct Outcome {
    std::int16_t left = kCancelItem;
    std::optional<tb::Handle> handedOver;  // a document made in the SQL editor
};

Outcome RunLoop(Builder& b, const ModalDialogScope& scope) {
    for (;;) {
        const std::int16_t item = scope.NextItem(BuilderFilter);
        switch (item) {
            case kOkItem:
            case kCancelItem:
                return {item, std::nullopt};
            case kEditorItem:
                if (auto document = HandOver(b)) return {kOkItem, document};
                break;
            case kParenthesesItem: ToggleSelectedParentheses(b); break;
            case kDeleteItem: DeleteConditions(b); break;
            case kConditionListItem:
                tb::LClick(LastDialogClick().where, LastDialogClick().modifiers, b.conditionRows);
                SelectCurrent(b);
                UpdateParenthesesButton(b);
                break;
            case kColumnListItem:
                if (tb::LClick(LastDialogClick().where, LastDialogClick().modifiers, b.columns)) {
                    SetColumn(b);
                    BuildClause(b);
                }
                break;
            case kOperatorListItem:
                if (tb::LClick(LastDialogClick().where, LastDialogClick().modifiers, b.operators)) {
                    ChooseOperator(b);
                    BuildClause(b);
                }
                break;
            case kConnector1Item:
            case kConnector2Item:
                SetConnector(b, item == kConnector1Item ? 1 : 2);
                BuildClause(b);
                break;
            case kKeyConditionItem:
                EnableItem(b.dialog, kOkItem, kItemDisabled);
                EnableItem(b.dialog, kCancelItem, kItemDisabled);
                EditKeyCondition(b.context, b.dbproc, b.tableName, b.keyColumn, b.keyTarget);
                EnableItem(b.dialog, kOkItem, kItemEnabled);
                EnableItem(b.dialog, kCancelItem, kItemEnabled);
                break;
            default: break;
        }
    }
}

Outcome RunDialog(Builder& b, std::int16_t dialogId, bool hideEditorButton) {
    ModalDialogScope scope(dialogId);
    if (!scope) {
        tb::SysBeep(1);
        return {};
    }
    b.dialog = scope.dialog();
    scope.Show();
    if (!CreateLists(b)) return {};
    PrepareDialog(b, hideEditorButton);
    const Outcome outcome = RunLoop(b, scope);
    if (b.preview != nullptr) tb::TEDispose(b.preview);
    b.preview = nullptr;
    return outcome;
}

}  // namespace

tb::Handle RunQueryBuilder(PluginContext& context, tb::Handle handle, std::string_view databaseName,
                           std::string_view tableName, tb::Handle document, std::int16_t dialogId,
                           bool hideEditorButton) {
    tb::Handle conditionList = tb::kNullHandle, clauseText = tb::kNullHandle;
    std::string keyColumn, keyTarget;
    const ChunkResult read = ReadQueryDocument(document, {&conditionList, &clauseText, &keyColumn, &keyTarget});
    tb::OwnedHandle ownedConditions(conditionList), ownedText(clauseText);
    if (read == ChunkResult::MemoryFull) {  // an edit of part of the query would drop the rest
        ReportWorkLost(context);
        SetOK(context, 0);
        return document;
    }
    if (document != tb::kNullHandle && conditionList == tb::kNullHandle)
        return EditFreeText(context, handle, databaseName, tableName, document, BlockText(clauseText), keyColumn,
                            keyTarget);

    Builder b{context, handle, databaseName, tableName};
    b.withPreview = dialogId == kDlgQueryBuilderWithPreview;
    b.words = LoadConditionWords();
    b.list = conditionList != tb::kNullHandle ? ConditionsOf(conditionList) : ConditionList{};
    if (b.list.empty()) b.list.push_back(EmptyCondition());
    b.keyColumn = keyColumn;
    b.keyTarget = keyTarget;

    if (!CheckLoginOrConnection(context, handle)) {
        SetOK(context, 0);
        return document;
    }
    TemporaryConnection connection(context, handle);
    if (!connection.isOpen()) {
        SetOK(context, 0);
        return document;
    }
    b.dbproc = connection.dbproc();
    UseDatabase(context, b.dbproc, databaseName);

    ActiveBuilder active(b);
    const Outcome outcome = RunDialog(b, dialogId, hideEditorButton);
    std::optional<tb::Handle> result = tb::kNullHandle;
    if (outcome.handedOver) {
        result = *outcome.handedOver;
    } else if (outcome.left == kOkItem) {
        result = BuildResult(b);
    }
    if (!result) {  // confirmed, but the query cannot be kept: the old document stays
        ReportWorkLost(context);
        SetOK(context, 0);
        return document;
    }
    SetOK(context, outcome.left == kOkItem ? 1 : 0);
    if (outcome.left != kOkItem) return document;
    if (document != tb::kNullHandle) tb::DisposeHandle(document);
    return *result;
}

}  // namespace kivo
