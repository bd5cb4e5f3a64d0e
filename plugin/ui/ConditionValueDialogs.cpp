// The single-value, range and list dialogs of the query builder's conditions.
#include "plugin/ui/ConditionValueDialogs.h"

#include <optional>
#include <vector>

#include "plugin/core/PluginMessage.h"
#include "plugin/ui/ConditionValueFormat.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ItemList.h"
#include "plugin/ui/StandardFilter.h"
#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"

namespace kivo {
namespace {

// Items of the three dialogs (1 OK and 2 Cancel in each).
constexpr std::int16_t kPromptItem = 3;          // single and range: the static text naming the column
constexpr std::int16_t kValueItem = 4;           // single: the value; range: the first bound
constexpr std::int16_t kSecondBoundItem = 5;     // range
constexpr std::int16_t kTypedValueItem = 3;      // list: the value being typed
constexpr std::int16_t kValueListItem = 4;       // list: the values entered so far
constexpr std::int16_t kAddItem = 5;
constexpr std::int16_t kRemoveItem = 6;
constexpr std::int16_t kListPromptItem = 7;

// Where the dialog's right and bottom edges go relative to the anchor.
constexpr std::int16_t kRightOfAnchor = 1;
constexpr std::int16_t kAboveAnchor = 19;

struct Operands {
    PluginContext& context;
    DBPROCESS* dbproc;
    std::string_view tableName;
    std::string_view columnName;
};

std::string Format(const Operands& o, std::string_view text) {
    return FormatValue(o.context, o.dbproc, text, o.tableName, o.columnName);
}

// A finished value longer than a condition holds is reported and fitted.
std::string Finished(PluginContext& context, std::string value) {
    if (value.size() <= kMaxConditionValueText) return value;
    ReportPluginMessage(context, kMsgValueTooLong, kSeverityError);
    return FitLiteral(value, kMaxConditionValueText);
}

// "^0" and "^1" in a prompt replaced by the column and the operator names.
std::string WithParameters(std::string_view prompt, std::string_view p0, std::string_view p1) {
    std::string text;
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        if (prompt[i] == '^' && i + 1 < prompt.size() && (prompt[i + 1] == '0' || prompt[i + 1] == '1')) {
            text += prompt[i + 1] == '0' ? p0 : p1;
            ++i;
        } else {
            text += prompt[i];
        }
    }
    return text;
}

void ShowParameters(tb::DialogPtr dialog, std::int16_t item, std::string_view p0, std::string_view p1) {
    SetItemText(dialog, item, WithParameters(GetItemText(dialog, item), p0, p1));
}

void PlaceAtAnchor(tb::DialogPtr dialog, tb::Point anchor) {
    const tb::Rect place = tb::GetWindowContentRect(dialog);
    const int left = anchor.h - kRightOfAnchor - place.width();
    const int top = anchor.v - kAboveAnchor - place.height();
    tb::MoveWindow(dialog, static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), false);
}

ValueAnswer Confirmed(std::string value) { return {ValueAnswer::Kind::NewValue, std::move(value)}; }

ValueAnswer RunSingle(const ModalDialogScope& scope, const Operands& o) {
    tb::DialogPtr dialog = scope.dialog();
    tb::SelectDialogItemText(dialog, kValueItem, 0, 32767);
    for (;;) {
        const std::int16_t item = scope.NextItem();
        if (item == kCancelItem) return {};
        if (item != kOkItem) continue;
        const std::string value = Format(o, GetItemText(dialog, kValueItem));
        if (value.empty()) return {};
        return Confirmed(Finished(o.context, value));
    }
}

void EnableRangeOk(tb::DialogPtr dialog) {
    EnableItemIf(dialog, kOkItem,
                 !GetItemText(dialog, kValueItem).empty() && !GetItemText(dialog, kSecondBoundItem).empty());
}

ValueAnswer RunRange(const ModalDialogScope& scope, const Operands& o) {
    tb::DialogPtr dialog = scope.dialog();
    EnableRangeOk(dialog);
    tb::SelectDialogItemText(dialog, kValueItem, 0, 32767);
    for (;;) {
        const std::int16_t item = scope.NextItem();
        if (item == kCancelItem) return {};
        if (item == kValueItem || item == kSecondBoundItem) EnableRangeOk(dialog);
        if (item != kOkItem) continue;
        const std::string first = Format(o, GetItemText(dialog, kValueItem));
        const std::string second = Format(o, GetItemText(dialog, kSecondBoundItem));
        // A rejected bound cancels like a rejected single value: keeping the
        // old value could leave "between" with a value of another operator.
        if (first.empty() || second.empty()) return {};
        bool cut = false;
        std::string value = JoinRange(first, tb::GetIndString(kStrGeneralTexts, kRangeJoinerItem), second, &cut);
        if (cut) ReportPluginMessage(o.context, kMsgValueTooLong, kSeverityError);
        return Confirmed(std::move(value));
    }
}

// ---- list -----------------------------------------------------------------------
tb::ListHandle gValueList = nullptr;  // the list of the open list dialog (the dialog is modal)

void DrawValueList(tb::DialogPtr, std::int16_t) {
    if (gValueList != nullptr) tb::LUpdate(gValueList);
}

// Tab adds the typed value while "Add" is enabled.
bool ListFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    if (StandardFilter(dialog, event, itemHit)) return true;
    if (event->what != tb::keyDown || static_cast<char>(event->message & tb::charCodeMask) != tb::kTabChar)
        return false;
    if (!FlashButton(dialog, kAddItem)) return false;
    *itemHit = kAddItem;
    return true;
}

void AddValue(tb::DialogPtr dialog, tb::ListHandle list, const std::string& literal) {
    const std::int16_t row = tb::LAddRow(1, tb::LRowCount(list), list);
    tb::LSetCell(literal.data(), static_cast<std::int16_t>(literal.size()), tb::Cell{row, 0}, list);
    if (tb::LRowCount(list) == 2) EnableItem(dialog, kOkItem, kItemEnabled);
    tb::LSetSelect(true, tb::Cell{row, 0}, list);
    if (const auto first = FirstSelectedCell(list); first && first->v != row) tb::LSetSelect(false, *first, list);
    tb::LAutoScroll(list);
    SetItemText(dialog, kTypedValueItem, "");
    EnableItem(dialog, kAddItem, kItemDisabled);
}

void RemoveValue(tb::DialogPtr dialog, tb::ListHandle list) {
    if (const auto selected = FirstSelectedCell(list)) tb::LDelRow(1, selected->v, list);
    EnableItem(dialog, kRemoveItem, kItemDisabled);
    if (tb::LRowCount(list) < 2) EnableItem(dialog, kOkItem, kItemDisabled);
}

std::vector<std::string> ListValues(tb::ListHandle list) {
    std::vector<std::string> values;
    for (std::int16_t row = 0; row < tb::LRowCount(list); ++row) values.push_back(tb::LGetCellData(tb::Cell{row, 0}, list));
    return values;
}

ValueAnswer RunList(const ModalDialogScope& scope, const Operands& o, tb::ListHandle list) {
    tb::DialogPtr dialog = scope.dialog();
    for (std::int16_t item : {kOkItem, kAddItem, kRemoveItem}) EnableItem(dialog, item, kItemDisabled);
    for (;;) {
        const std::int16_t item = scope.NextItem(ListFilter);
        switch (item) {
            case kCancelItem:
                return {};
            case kTypedValueItem:
                EnableItemIf(dialog, kAddItem, !GetItemText(dialog, kTypedValueItem).empty());
                break;
            case kAddItem:
                if (const std::string literal = Format(o, GetItemText(dialog, kTypedValueItem)); !literal.empty())
                    AddValue(dialog, list, literal);
                break;
            case kValueListItem:
                tb::LClick(LastDialogClick().where, LastDialogClick().modifiers, list);
                EnableItemIf(dialog, kRemoveItem, FirstSelectedCell(list).has_value());
                break;
            case kRemoveItem:
                RemoveValue(dialog, list);
                break;
            case kOkItem: {
                bool cut = false;
                std::string value = JoinList(ListValues(list), &cut);
                if (cut) ReportPluginMessage(o.context, kMsgValueTooLong, kSeverityError);
                return Confirmed(std::move(value));
            }
            default:
                break;
        }
    }
}

// Keeps the list known to its drawing procedure while the dialog is open.
class ValueListScope {
public:
    explicit ValueListScope(tb::DialogPtr dialog)
        : list_(CreateItemList(dialog, kValueListItem, DrawValueList)) { gValueList = list_; }
    ~ValueListScope() { gValueList = nullptr; }
    ValueListScope(const ValueListScope&) = delete;
    ValueListScope& operator=(const ValueListScope&) = delete;
    tb::ListHandle list() const { return list_; }

private:
    tb::ListHandle list_;  // disposed of with the dialog
};

std::int16_t DialogOfClass(ValueClass valueClass) {
    switch (valueClass) {
        case ValueClass::Single: return kDlgSingleValue;
        case ValueClass::Range: return kDlgRangeValue;
        case ValueClass::List: return kDlgListValue;
        case ValueClass::None: break;
    }
    return 0;
}

}  // namespace

ValueAnswer EnterConditionValue(PluginContext& context, ValueClass valueClass, std::string_view columnName,
                                std::string_view operatorName, std::string_view tableName, DBPROCESS* dbproc,
                                tb::Point anchor) {
    const std::int16_t number = DialogOfClass(valueClass);
    if (number == 0) return {};
    ModalDialogScope scope(number);
    if (!scope) {
        tb::SysBeep(1);
        return {};
    }
    tb::DialogPtr dialog = scope.dialog();
    ShowParameters(dialog, valueClass == ValueClass::List ? kListPromptItem : kPromptItem, columnName, operatorName);
    PlaceAtAnchor(dialog, anchor);
    const Operands operands{context, dbproc, tableName, columnName};
    if (valueClass == ValueClass::List) {
        ValueListScope list(dialog);
        if (list.list() == nullptr) return {};
        scope.Show();
        return RunList(scope, operands, list.list());
    }
    scope.Show();
    return valueClass == ValueClass::Single ? RunSingle(scope, operands) : RunRange(scope, operands);
}

}  // namespace kivo
