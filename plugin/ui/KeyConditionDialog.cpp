// The key-condition dialog: filling the column pop-up, enabling OK, and
// taking the answer.
#include "plugin/ui/KeyConditionDialog.h"

#include <optional>
#include <vector>

#include "plugin/link/QueryDocument.h"
#include "plugin/host/TableMenu.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ServerColumnNames.h"
#include "toolbox/Alerts.h"
#include "toolbox/Menus.h"

namespace kivo {
namespace {

constexpr std::int16_t kColumnPopupItem = 4;
constexpr std::int16_t kTargetItem = 6;
constexpr std::string_view kNoColumns = "No columns";

// The position (from 1) of `column` in the menu; 0 when it is not there.
std::int16_t PositionOf(tb::MenuHandle menu, std::string_view column) {
    for (std::int16_t item = 1; item <= tb::CountMenuItems(menu); ++item)
        if (!column.empty() && tb::GetMenuItemText(menu, item) == column) return item;
    return 0;
}

void FillColumns(PluginContext& context, DBPROCESS* dbproc, tb::MenuHandle menu, std::string_view tableName) {
    ClearMenu(menu);
    const auto names = ServerColumnNames(context, dbproc, tableName, TimestampColumn::Left);
    if (!names) {
        tb::AppendMenuItem(menu, kNoColumns);
        return;
    }
    for (const std::string& name : *names) tb::AppendMenuItem(menu, name);
}

void EnableOk(tb::DialogPtr dialog, std::int16_t chosen) {
    EnableItemIf(dialog, kOkItem, chosen != 0 && !GetItemText(dialog, kTargetItem).empty());
}

}  // namespace

void EditKeyCondition(PluginContext& context, DBPROCESS* dbproc, std::string_view tableName, std::string& keyColumn,
                      std::string& keyTarget) {
    const tb::MenuHandle menu = tb::GetMenu(kMenuKeyColumns);
    if (menu == tb::kNullHandle) return tb::SysBeep(1);
    FillColumns(context, dbproc, menu, tableName);
    std::int16_t chosen = PositionOf(menu, keyColumn);
    {
        ModalDialogScope scope(kDlgKeyCondition);
        if (!scope) {
            ClearMenu(menu);
            return tb::SysBeep(1);
        }
        tb::DialogPtr dialog = scope.dialog();
        SetItemValue(dialog, kColumnPopupItem, chosen != 0 ? chosen : 1);
        if (!keyTarget.empty()) {
            SetItemText(dialog, kTargetItem, keyTarget);
            tb::SelectDialogItemText(dialog, kTargetItem, 0, 32767);
        }
        EnableOk(dialog, chosen);
        scope.Show();
        for (;;) {
            const std::int16_t item = scope.NextItem();
            if (item == kCancelItem) break;
            if (item == kColumnPopupItem && GetItemValue(dialog, kColumnPopupItem) != 0)
                chosen = GetItemValue(dialog, kColumnPopupItem);
            if (item == kColumnPopupItem || item == kTargetItem) EnableOk(dialog, chosen);
            if (item != kOkItem) continue;
            keyColumn = tb::GetMenuItemText(menu, chosen).substr(0, kMaxKeyColumnLength);
            keyTarget = GetItemText(dialog, kTargetItem).substr(0, kMaxKeyTargetLength);
            break;
        }
    }
    ClearMenu(menu);
}

}  // namespace kivo
