// The two choice dialogs of structure transfer. Export: a host table
// (item 4, menu 13265) and a server database (item 6, menu 13267); OK only
// while both are chosen. Import: a server table or view (item 3, menu
// 13264); OK from the start, the choice empty until the pop-up is used.
#include "plugin/link/StructureChoice.h"

#include <vector>

#include "plugin/dblib/Catalog.h"
#include "plugin/host/HostVariables.h"
#include "plugin/host/TableMenu.h"
#include "plugin/ui/DialogToolkit.h"
#include "toolbox/Menus.h"

namespace kivo {

namespace {

namespace export_items { inline constexpr std::int16_t kHostTable = 4, kDatabase = 6; }
namespace import_items { inline constexpr std::int16_t kServerTable = 3; }

constexpr std::int16_t kNoChoice = 0;

// The menu of a pop-up item, emptied for filling.
tb::MenuHandle EmptiedMenu(tb::DialogPtr dialog, std::int16_t item) {
    const tb::MenuHandle menu = GetItemMenu(dialog, item);
    ClearMenu(menu);
    SetItemValue(dialog, item, kNoChoice);
    return menu;
}

// The menus a dialog used are released with it (they are loaded anew next time).
void DisposeMenus(std::initializer_list<tb::MenuHandle> menus) {
    for (tb::MenuHandle menu : menus) tb::DisposeMenu(menu);
}

// Runs the loop until OK or Cancel; `onItem` sees every other item hit.
template <typename OnItem>
bool RunUntilOkOrCancel(const ModalDialogScope& scope, OnItem onItem) {
    std::int16_t item = 0;
    while (item != kOkItem && item != kCancelItem) {
        item = scope.NextItem();
        onItem(item);
    }
    return item == kOkItem;
}

}  // namespace

std::optional<ExportChoice> RunExportChoiceDialog(PluginContext& context, DBPROCESS* dbproc) {
    std::optional<ExportChoice> choice;
    tb::MenuHandle tableMenu = tb::kNullHandle, databaseMenu = tb::kNullHandle;
    {
        ModalDialogScope scope(kExportChoiceDialog);
        if (scope) {
            tb::DialogPtr dialog = scope.dialog();
            tableMenu = EmptiedMenu(dialog, export_items::kHostTable);
            const std::vector<std::int16_t> tables = FillTableMenu(context, tableMenu).value_or(std::vector<std::int16_t>{});
            databaseMenu = EmptiedMenu(dialog, export_items::kDatabase);
            FillServerDatabaseMenu(context, dbproc, databaseMenu);
            auto bothChosen = [&] {
                return GetItemValue(dialog, export_items::kHostTable) != kNoChoice &&
                       GetItemValue(dialog, export_items::kDatabase) != kNoChoice;
            };
            EnableItemIf(dialog, kOkItem, false);
            scope.Show();
            const bool ok = RunUntilOkOrCancel(scope, [&](std::int16_t) { EnableItemIf(dialog, kOkItem, bothChosen()); });
            if (ok && bothChosen()) {
                const auto tableItem = static_cast<std::size_t>(GetItemValue(dialog, export_items::kHostTable));
                if (tableItem <= tables.size())
                    choice = ExportChoice{tables[tableItem - 1],
                                          tb::GetMenuItemText(databaseMenu, GetItemValue(dialog, export_items::kDatabase))};
            }
        }
    }
    DisposeMenus({tableMenu, databaseMenu});
    SetOK(context, choice ? 1 : 0);
    return choice;
}

std::optional<std::string> RunImportChoiceDialog(PluginContext& context, DBPROCESS* dbproc) {
    std::optional<std::string> table;
    bool ok = false;
    tb::MenuHandle tableMenu = tb::kNullHandle;
    {
        ModalDialogScope scope(kImportChoiceDialog);
        if (scope) {
            tb::DialogPtr dialog = scope.dialog();
            tableMenu = EmptiedMenu(dialog, import_items::kServerTable);
            FillServerTableMenu(context, dbproc, tableMenu);
            scope.Show();
            ok = RunUntilOkOrCancel(scope, [](std::int16_t) {});
            const std::int16_t chosen = GetItemValue(dialog, import_items::kServerTable);
            if (ok && chosen != kNoChoice) table = tb::GetMenuItemText(tableMenu, chosen);
        }
    }
    DisposeMenus({tableMenu});
    SetOK(context, ok ? 1 : 0);
    return table;
}

}  // namespace kivo
