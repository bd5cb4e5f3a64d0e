// Describing a link: its column bindings (command 69), its key condition
// (command 70) and its WHERE clause (command 71), and the classification of
// its bindings that the row commands check.
#pragma once

#include <string_view>
#include <vector>

#include "plugin/dblib/ColumnBinding.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// Binds `column` (optionally written "table.column" with the link's own
// table) to a field reference or a variable or array name. False after the
// refusal was reported; the bindings are then as they were.
bool BindLinkColumn(PluginContext& context, tb::Handle link, std::string_view column, std::string_view target);

// Sets the key condition "column = value of target"; an empty column removes
// it. False only when a name is too long for the record or cannot be written.
bool SetLinkKey(PluginContext& context, tb::Handle link, std::string_view column, std::string_view target);

// Replaces the WHERE clause (empty: none) and the further FROM tables.
// Message 1037 when memory is short: the link then has neither, and the
// answer is false.
bool SetLinkWhere(PluginContext& context, tb::Handle link, std::string_view clause, std::string_view extraTables);

// What the bindings bind, as bits.
enum BindingKinds : int {
    kBindsField = 1,
    kBindsSimpleVariable = 2,  // variable kinds 1, 2, 4, 5, 6, 9, 10, 11, 12, 24
    kBindsArray = 4,           // array kinds 14 to 18, 21, 22
};
int ClassifyBindings(const std::vector<ColumnBinding>& bindings);

}  // namespace kivo
