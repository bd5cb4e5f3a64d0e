// The key-condition dialog: filling the column pop-up, enabling OK, a
// shift+option click in the target text asking the host for the field under
// the pointer, and taking the answer.
#include "plugin/ui/KeyConditionDialog.h"

#include <optional>
#include <vector>

#include "plugin/host/HostStructure.h"
#include "plugin/host/TableMenu.h"
#include "plugin/link/QueryDocument.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ServerColumnNames.h"
#include "plugin/ui/StandardFilter.h"
#include "toolbox/Alerts.h"
#include "toolbox/Events.h"
#include "toolbox/Menus.h"

namespace kivo {
namespace {

constexpr std::int16_t kColumnPopupItem = 4;
constexpr std::int16_t kTargetItem = 6;
constexpr std::string_view kNoColumns = "No columns";
constexpr std::int16_t kWholeText = 32767;
// A click with exactly these modifier keys held picks the host field under the pointer.
constexpr std::uint16_t kModifierKeys = 0xFF00;
constexpr std::uint16_t kPickFieldModifiers = tb::shiftKey | tb::optionKey;  // 0x0A00

const PluginContext* gKeyContext = nullptr;  // of the open dialog (filters get no context)

class ActiveKeyDialog {
public:
    explicit ActiveKeyDialog(const PluginContext& context) : saved_(gKeyContext) { gKeyContext = &context; }
    ~ActiveKeyDialog() { gKeyContext = saved_; }
    ActiveKeyDialog(const ActiveKeyDialog&) = delete;
    ActiveKeyDialog& operator=(const ActiveKeyDialog&) = delete;

private:
    const PluginContext* saved_;
};

// The position (from 1) of `column` in the menu; 0 when it is not there.
std::int16_t PositionOf(tb::MenuHandle menu, std::string_view column) {
    for (std::int16_t item = 1; item <= tb::CountMenuItems(menu); ++item)
        if (!column.empty() && tb::GetMenuItemText(menu, item) == column) return item;
    return 0;
}

// True when the menu holds the table's columns (not "No columns").
bool FillColumns(PluginContext& context, DBPROCESS* dbproc, tb::MenuHandle menu, std::string_view tableName) {
    ClearMenu(menu);
    const auto names = ServerColumnNames(context, dbproc, tableName, TimestampColumn::Left);
    if (!names) {
        tb::AppendMenuItem(menu, kNoColumns);
        return false;
    }
    for (const std::string& name : *names) tb::AppendMenuItem(menu, name);
    return true;
}

void EnableOk(tb::DialogPtr dialog, std::int16_t chosen) {
    EnableItemIf(dialog, kOkItem, chosen != 0 && !GetItemText(dialog, kTargetItem).empty());
}

// A click in the target text with shift and option held: the reference of
// the host field under the pointer, its whole text selected; the click is
// taken as an event on the target text. Any other click goes on as usual.
bool PickFieldFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    if (StandardFilter(dialog, event, itemHit)) return true;
    if (event->what != tb::mouseDown || (event->modifiers & kModifierKeys) != kPickFieldModifiers) return false;
    tb::Point local = event->where;
    tb::GlobalToLocal(&local);
    if (!tb::PtInRect(local, GetItemBox(dialog, kTargetItem))) return false;
    const FieldAddress field = HostFieldAtPoint(*gKeyContext, event->where.h, event->where.v);
    if (!field.found()) return false;
    SetItemText(dialog, kTargetItem, GetFieldReference(*gKeyContext, field.table, field.field).reference);
    tb::SelectDialogItemText(dialog, kTargetItem, 0, kWholeText);
    *itemHit = kTargetItem;
    return true;
}

}  // namespace

void EditKeyCondition(PluginContext& context, DBPROCESS* dbproc, std::string_view tableName, std::string& keyColumn,
                      std::string& keyTarget) {
    const tb::MenuHandle menu = tb::GetMenu(kMenuKeyColumns);
    if (menu == tb::kNullHandle) return tb::SysBeep(1);
    const bool columns = FillColumns(context, dbproc, menu, tableName);
    std::int16_t chosen = PositionOf(menu, keyColumn);
    // Without a stored column the pop-up shows the first one: what it shows is the choice.
    if (chosen == 0 && columns && tb::CountMenuItems(menu) > 0) chosen = 1;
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
            tb::SelectDialogItemText(dialog, kTargetItem, 0, kWholeText);
        }
        EnableOk(dialog, chosen);
        scope.Show();
        ActiveKeyDialog active(context);
        for (;;) {
            const std::int16_t item = scope.NextItem(PickFieldFilter);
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
