// Filling and emptying menus of host tables.
#include "plugin/host/TableMenu.h"

#include "plugin/host/HostStructure.h"

namespace kivo {

std::vector<std::int16_t> FillTableMenu(const PluginContext& context, tb::MenuHandle menu) {
    std::vector<std::int16_t> tables;
    if (!tb::IsMenu(menu)) return tables;
    const std::int16_t count = CountTables(context);
    for (std::int16_t table = 1; table <= count; ++table) {
        const std::string name = GetTableName(context, table);
        if (!name.empty() && tb::AppendMenuItem(menu, name)) tables.push_back(table);
    }
    return tables;
}

void ClearMenu(tb::MenuHandle menu) {
    for (std::int16_t item = tb::CountMenuItems(menu); item > 0; --item) tb::DeleteMenuItem(menu, item);
}

}  // namespace kivo
