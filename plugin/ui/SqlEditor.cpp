// The SQL editor dialog: opening it on the caller's text, the loop with its
// filter (keys, clipboard, scrolling), dragging a selection past the edges,
// the lists that insert at the caret, revert, and handing the text back.
#include "plugin/ui/SqlEditor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/host/HostVariables.h"
#include "plugin/host/TableMenu.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ItemList.h"
#include "plugin/ui/QueryConnection.h"
#include "plugin/ui/ServerColumnNames.h"
#include "plugin/ui/StandardFilter.h"
#include "toolbox/Alerts.h"
#include "toolbox/Events.h"
#include "toolbox/Menus.h"
#include "toolbox/Resources.h"
#include "toolbox/TextEdit.h"

namespace kivo {
namespace {

// Items of dialog 13264.
constexpr std::int16_t kTextItem = 3;
constexpr std::int16_t kScrollItem = 4;
constexpr std::int16_t kTablePopupItem = 7;
constexpr std::int16_t kColumnListItem = 8;
constexpr std::int16_t kKeywordListItem = 10;
constexpr std::int16_t kRevertItem = 11;

constexpr int kTextInset = 5;
constexpr std::size_t kMostInsertedName = 64;

struct EditorState {
    PluginContext& context;
    DBPROCESS* dbproc;
    tb::DialogPtr dialog = nullptr;
    tb::TEHandle te = nullptr;
    tb::ListHandle columns = nullptr;
    tb::ListHandle keywords = nullptr;
    tb::MenuHandle tables = tb::kNullHandle;
    std::int16_t chosenTable = 1;
    std::string original;
    bool modified = false;
};

EditorState* gEditor = nullptr;  // the open editor (the dialog is modal; filters get no context)

// ---- text and scrolling -------------------------------------------------------
tb::ControlHandle ScrollBar(const EditorState& e) { return GetItemControl(e.dialog, kScrollItem); }

std::int16_t ViewHeight(const EditorState& e) {
    const tb::Rect view = tb::TEGetViewRect(e.te);
    return static_cast<std::int16_t>(view.bottom - view.top);
}

// How far the text is scrolled now: the view's top above the text's top.
std::int16_t ScrolledBy(const EditorState& e) {
    return static_cast<std::int16_t>(tb::TEGetViewRect(e.te).top - tb::TEGetDestRect(e.te).top);
}

void ScrollTo(EditorState& e, int position) {
    tb::TEScroll(0, static_cast<std::int16_t>(ScrolledBy(e) - position), e.te);
    tb::SetControlValue(ScrollBar(e), static_cast<std::int16_t>(position));
}

bool EndsWithReturn(const EditorState& e) {
    const std::int32_t length = tb::TEGetTextLength(e.te);
    return length > 0 && tb::TEGetChar(length - 1, e.te) == tb::kReturnChar;
}

// How far the text scrolls: its lines (one more after a closing return)
// less the area's height, at most what a scroll bar counts; 0 or less when
// it all shows.
int ScrollRange(const EditorState& e) {
    const int lineHeight = tb::TEGetLineHeight(e.te);
    const int range = tb::TEGetLineCount(e.te) * lineHeight - ViewHeight(e);
    return std::min(EndsWithReturn(e) ? range + lineHeight : range, 32767);
}

// The scroll range follows the text; a selection out of sight is brought to
// the middle of the area.
void AdjustScrollBar(EditorState& e) {
    const tb::ControlHandle bar = ScrollBar(e);
    if (bar == nullptr) return;
    const int lineHeight = tb::TEGetLineHeight(e.te);
    const int range = ScrollRange(e);
    if (range <= 0) {
        tb::HiliteControl(bar, kItemDisabled);
    } else {
        tb::SetControlMaximum(bar, static_cast<std::int16_t>(range));
        tb::HiliteControl(bar, kItemEnabled);
    }
    const tb::Point top = tb::TEGetPoint(tb::TEGetSelStart(e.te), e.te);
    const tb::Point bottom = tb::TEGetPoint(tb::TEGetSelEnd(e.te), e.te);
    const tb::Rect view = tb::TEGetViewRect(e.te);
    if (top.v - lineHeight >= view.top && bottom.v <= view.bottom) return;
    const int wanted = ScrolledBy(e) + bottom.v - (view.top + ViewHeight(e) / 2);
    ScrollTo(e, std::clamp(wanted, 0, static_cast<int>(tb::GetControlMaximum(bar))));
}

void SetModified(EditorState& e) {
    if (e.modified) return;
    e.modified = true;
    EnableItem(e.dialog, kRevertItem, kItemEnabled);
    EnableItem(e.dialog, kOkItem, kItemEnabled);
}

bool RoomFor(const EditorState& e, std::size_t added) {
    const std::int32_t selected = tb::TEGetSelEnd(e.te) - tb::TEGetSelStart(e.te);
    return tb::TEGetTextLength(e.te) - selected + static_cast<std::int32_t>(added) <= kMaxEditedText;
}

// The text area's click loop: while a selection is dragged above or below
// the area, the text scrolls one line that way.
bool AutoScroll(tb::TEHandle te) {
    EditorState& e = *gEditor;
    tb::Point mouse;
    tb::GetMouse(&mouse);
    const tb::Rect view = tb::TEGetViewRect(te);
    int step = 0;
    if (mouse.v < view.top) step = -tb::TEGetLineHeight(te);
    if (mouse.v >= view.bottom) step = tb::TEGetLineHeight(te);
    const int position = std::clamp(ScrolledBy(e) + step, 0, std::max(0, ScrollRange(e)));
    if (position != ScrolledBy(e)) ScrollTo(e, position);
    return true;
}

// ---- the filter ---------------------------------------------------------------
void ScrollStep(tb::ControlHandle, std::int16_t part) {
    EditorState& e = *gEditor;
    const int line = tb::TEGetLineHeight(e.te);
    const int page = std::max(ViewHeight(e) - line, line);
    int step = 0;
    if (part == tb::inUpButton) step = -line;
    if (part == tb::inDownButton) step = line;
    if (part == tb::inPageUp) step = -page;
    if (part == tb::inPageDown) step = page;
    const int position = std::clamp(ScrolledBy(e) + step, 0, static_cast<int>(tb::GetControlMaximum(ScrollBar(e))));
    ScrollTo(e, position);
}

bool ClickInScrollBar(EditorState& e, const tb::EventRecord& event) {
    tb::Point where = event.where;
    tb::GlobalToLocal(&where);
    if (!tb::PtInRect(where, GetItemBox(e.dialog, kScrollItem))) return false;
    tb::ControlHandle bar = ScrollBar(e);
    if (bar == nullptr || tb::GetControlHilite(bar) == kItemDisabled) return true;
    const std::int16_t part = tb::FindControl(where, e.dialog, &bar);
    if (part == tb::inThumb) {
        if (tb::TrackControl(bar, where, nullptr) != 0) ScrollTo(e, tb::GetControlValue(bar));
    } else if (part != 0) {
        tb::TrackControl(bar, where, ScrollStep);
    }
    return true;
}

void ApplyKey(EditorState& e, const tb::EventRecord& event) {
    const char key = static_cast<char>(event.message & tb::charCodeMask);
    const bool command = (event.modifiers & tb::cmdKey) != 0;
    if (command && event.what == tb::autoKey) return;
    if (command) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
        if (lower == 'x') {
            tb::TECut(e.te);
            SetModified(e);
        } else if (lower == 'c') {
            tb::TECopy(e.te);
        } else if (lower == 'v') {
            tb::TEPaste(e.te);
            SetModified(e);
        }
    } else {
        if (!RoomFor(e, 1)) return tb::SysBeep(1);
        tb::TEKey(key, e.te);
        SetModified(e);
    }
    AdjustScrollBar(e);
}

bool EditorFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    EditorState& e = *gEditor;
    const bool isReturn = event->what == tb::keyDown &&
                          static_cast<char>(event->message & tb::charCodeMask) == tb::kReturnChar;
    if (!isReturn && StandardFilter(dialog, event, itemHit)) return true;
    constexpr std::int16_t kHandled = 0;
    switch (event->what) {
        case tb::nullEvent:
            tb::TEIdle(e.te);
            return false;
        case tb::mouseDown:
            if (!ClickInScrollBar(e, *event)) return false;
            *itemHit = kHandled;
            return true;
        case tb::keyDown:
        case tb::autoKey:
            ApplyKey(e, *event);
            *itemHit = kHandled;
            return true;
        case tb::activateEvt: {
            const bool active = (event->modifiers & tb::activeFlag) != 0;
            tb::LActivate(active, e.columns);
            tb::LActivate(active, e.keywords);
            active ? tb::TEActivate(e.te) : tb::TEDeactivate(e.te);
            return false;
        }
        default:
            return false;
    }
}

// ---- items --------------------------------------------------------------------
void DrawTextFrame(tb::DialogPtr dialog, std::int16_t item) { tb::FrameRect(GetItemBox(dialog, item)); }
void DrawColumnList(tb::DialogPtr, std::int16_t) { tb::LUpdate(gEditor->columns); }
void DrawKeywordList(tb::DialogPtr, std::int16_t) { tb::LUpdate(gEditor->keywords); }

void SetRows(tb::ListHandle list, const std::vector<std::string>& rows) {
    tb::LDelRow(0, 0, list);
    for (const std::string& text : rows) {
        const std::int16_t row = tb::LAddRow(1, tb::LRowCount(list), list);
        tb::LSetCell(text.data(), static_cast<std::int16_t>(text.size()), tb::Cell{row, 0}, list);
    }
    tb::LUpdate(list);
}

void FillColumnList(EditorState& e) {
    const std::string table = tb::GetMenuItemText(e.tables, e.chosenTable);
    const auto names = ServerColumnNames(e.context, e.dbproc, table, TimestampColumn::Listed);
    SetRows(e.columns, names.value_or(std::vector<std::string>{}));
}

std::vector<std::string> Keywords() {
    std::vector<std::string> words;
    for (std::int16_t i = 1; i <= tb::CountIndStrings(kStrSqlKeywords); ++i) words.push_back(tb::GetIndString(kStrSqlKeywords, i));
    return words;
}

void InsertFromList(EditorState& e, tb::ListHandle list) {
    if (!tb::LClick(LastDialogClick().where, LastDialogClick().modifiers, list)) return;
    const auto cell = FirstSelectedCell(list);
    if (!cell) return;
    std::string text = tb::LGetCellData(*cell, list).substr(0, kMostInsertedName);
    text += ' ';
    if (!RoomFor(e, text.size())) return tb::SysBeep(1);
    tb::TEInsert(text, e.te);
    SetModified(e);
    AdjustScrollBar(e);
}

void Revert(EditorState& e) {
    e.modified = false;
    EnableItem(e.dialog, kRevertItem, kItemDisabled);
    tb::TESetText(e.original, e.te);
    ScrollTo(e, 0);
    AdjustScrollBar(e);
}

void ChooseTable(EditorState& e) {
    const std::int16_t value = GetItemValue(e.dialog, kTablePopupItem);
    if (value == e.chosenTable || value < 1) return;
    e.chosenTable = value;
    FillColumnList(e);
}

std::int16_t RunLoop(EditorState& e, const ModalDialogScope& scope) {
    for (;;) {
        const std::int16_t item = scope.NextItem(EditorFilter);
        switch (item) {
            case kOkItem:
            case kCancelItem:
                return item;
            case kTextItem:  // dragging scrolls the text and its bar (AutoScroll)
                tb::TEClick(LastDialogClick().where, (LastDialogClick().modifiers & tb::shiftKey) != 0, e.te);
                break;
            case kTablePopupItem: ChooseTable(e); break;
            case kColumnListItem: InsertFromList(e, e.columns); break;
            case kKeywordListItem: InsertFromList(e, e.keywords); break;
            case kRevertItem: Revert(e); break;
            default: break;
        }
    }
}

// ---- opening and closing ------------------------------------------------------
std::string BlockText(tb::Handle text) {
    tb::HandleLock lock(text);
    const std::uint8_t* data = lock.data();
    return data ? std::string(reinterpret_cast<const char*>(data), tb::GetHandleSize(text)) : std::string();
}

void WriteBack(PluginContext& context, tb::Handle text, const std::string& edited) {
    if (!tb::SetHandleSize(text, edited.size())) {
        tb::SetHandleSize(text, 0);
        ReportPluginMessage(context, kMsgNoMemoryForText, kSeverityError);
        return;
    }
    tb::HandleLock lock(text);
    if (!edited.empty()) std::memcpy(lock.data(), edited.data(), edited.size());
}

// The item whose text is `tableName`, searched from the last; 1 when none.
std::int16_t ItemNamed(tb::MenuHandle menu, std::string_view tableName) {
    const std::int16_t item = tb::LastMenuItemNamed(menu, tableName);
    return item != 0 ? item : 1;
}

// Opening steps 3 to 7 and the loop; the item the dialog was left with.
std::int16_t EditInDialog(EditorState& e) {
    ModalDialogScope scope(kDlgSqlEditor);
    if (!scope) {
        tb::SysBeep(1);
        return kCancelItem;
    }
    e.dialog = scope.dialog();
    scope.Show();
    kivo::SetUserItemProc(e.dialog, kTextItem, DrawTextFrame);
    SetListFont(e.context);  // the lists and the text area, from their first fill on
    e.columns = CreateItemList(e.dialog, kColumnListItem, DrawColumnList);
    e.keywords = CreateItemList(e.dialog, kKeywordListItem, DrawKeywordList);
    if (e.columns == nullptr || e.keywords == nullptr) return kCancelItem;
    if (e.tables != tb::kNullHandle) {
        SetItemValue(e.dialog, kTablePopupItem, e.chosenTable);
        FillColumnList(e);
    }
    SetRows(e.keywords, Keywords());
    tb::Rect area = GetItemBox(e.dialog, kTextItem);
    tb::InsetRect(&area, kTextInset, kTextInset);
    e.te = tb::TEStyleNew(area, area);
    if (e.te == nullptr) return kCancelItem;
    tb::TESetClickLoop(AutoScroll, e.te);
    tb::TESetText(e.original, e.te);
    AdjustScrollBar(e);
    e.modified = false;
    EnableItem(e.dialog, kRevertItem, kItemDisabled);
    EnableItem(e.dialog, kOkItem, kItemDisabled);
    const std::int16_t left = RunLoop(e, scope);
    e.original = tb::TEGetText(e.te);  // what the dialog ends with
    tb::TEDispose(e.te);
    e.te = nullptr;
    return left;
}

class ActiveEditor {
public:
    explicit ActiveEditor(EditorState& e) : saved_(gEditor) { gEditor = &e; }
    ~ActiveEditor() { gEditor = saved_; }
    ActiveEditor(const ActiveEditor&) = delete;
    ActiveEditor& operator=(const ActiveEditor&) = delete;

private:
    EditorState* saved_;
};

}  // namespace

bool RunSqlEditor(PluginContext& context, tb::Handle handle, std::string_view databaseName, std::string_view tableName,
                  tb::Handle text) {
    if (!CheckLoginOrConnection(context, handle)) {
        SetOK(context, 0);
        return false;
    }
    TemporaryConnection connection(context, handle);
    if (!connection.isOpen()) {
        SetOK(context, 0);
        return false;
    }
    EditorState e{context, connection.dbproc()};
    e.tables = tb::GetMenu(kMenuEditorTables);
    if (e.tables == tb::kNullHandle) {
        tb::SysBeep(1);
    } else {
        ClearMenu(e.tables);
    }
    UseDatabase(context, e.dbproc, databaseName);
    if (e.tables != tb::kNullHandle) {
        FillServerTableMenu(context, e.dbproc, e.tables);
        e.chosenTable = ItemNamed(e.tables, tableName);
    }
    e.original = BlockText(text);
    ActiveEditor active(e);
    const std::int16_t left = EditInDialog(e);
    const bool changed = left == kOkItem && e.modified;
    if (changed) WriteBack(context, text, e.original);
    SetOK(context, left == kOkItem ? 1 : 0);
    if (e.tables != tb::kNullHandle) ClearMenu(e.tables);
    return changed;
}

}  // namespace kivo
