// Filling and emptying menus of host tables.
#include "plugin/host/TableMenu.h"

#include "plugin/core/PluginMessage.h"
#include "plugin/host/HostStructure.h"
#include "plugin/host/ValueStore.h"

namespace kivo {

// Pairs each menu item with its table number while the menu grows, and empties such a menu again.
// A handle that is no menu gives an empty list, not nullopt.
std::optional<std::vector<std::int16_t>> FillTableMenu(PluginContext& context, tb::MenuHandle menu) {
    std::vector<std::int16_t> tables;
    if (!tb::IsMenu(menu)) return tables;
    const std::int16_t count = CountTables(context);
    bool complete = true;
    for (std::int16_t table = 1; table <= count; ++table) {
        const std::string name = GetTableName(context, table);
        if (name.empty()) continue;
        // Recorded only after the append succeeds, keeping numbers and items in step; later tables
        // are still tried.
        if (tb::AppendMenuItem(menu, name))
            tables.push_back(table);
        else
            complete = false;
    }
    if (complete) return tables;
    ReportPluginMessage(context, kHostRefusedValue, kSeverityError);
    return std::nullopt;
}

void ClearMenu(tb::MenuHandle menu) {
    // Deleting an item renumbers those behind it, so counting down keeps each number valid.
    for (std::int16_t item = tb::CountMenuItems(menu); item > 0; --item) tb::DeleteMenuItem(menu, item);
}

}  // namespace kivo
