// Commands 69 to 71 in their documented steps, and the binding kinds.
#include "plugin/link/LinkBindings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "plugin/core/CountedList.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/HostStructure.h"
#include "plugin/host/HostVariables.h"
#include "plugin/link/LinkMessages.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/LinkSql.h"

namespace kivo {

namespace {

// Records in a link which columns it reads, which host fields or variables take their values, and
// which rows it selects. Binding a column resolves the target, builds the binding, checks the
// column name, and appends to the record's list once both have passed. The key condition and the
// WHERE clause each replace what the record held before. The setters work on the record under a
// LinkLock and give false when it yields no link. The finished binding list can be summed up as a
// set of bits.
constexpr std::int8_t kUndefinedKind = static_cast<std::int8_t>(abi::ValueKind::Undefined);

// Host types a link cannot bind: picture and subtable fields, picture
// variables, picture arrays and kinds without a plain value (20, 23).
constexpr std::array<std::int16_t, 6> kUnbindableTypes = {3, 7, 10, 19, 20, 23};

// Variable kinds by the bit they set.
constexpr std::array<std::int16_t, 10> kSimpleVariableKinds = {1, 2, 4, 5, 6, 9, 10, 11, 12, 24};
// Kinds 19, 20 and 23 are missing here because TargetBinding refuses them.
constexpr std::array<std::int16_t, 7> kArrayKinds = {14, 15, 16, 17, 18, 21, 22};

template <std::size_t N>
bool Contains(const std::array<std::int16_t, N>& list, std::int16_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void Report(PluginContext& context, int message) { ReportPluginMessage(context, message, kSeverityError); }

// Field bindings of one link must share one host table. Variable bindings do not count, so an
// empty list or one of variables gives false; a field of table 2 gives true for table 3.
bool BindsOtherTable(const LinkRecord& link, std::int16_t table) {
    const std::vector<ColumnBinding> bindings = LinkBindings(link);
    return std::any_of(bindings.begin(), bindings.end(),
                       [&](const ColumnBinding& b) { return b.bindsField() && b.hostTable != table; });
}

// Step 6: the column name without the link's own table prefix; nullopt after
// message 1072 (another table) or 1005 (too long, or not writable).
std::optional<std::string_view> UnprefixedColumn(PluginContext& context, const LinkRecord& link, std::string_view column) {
    // With link table "orders", "orders.id" becomes "id". The first dot ends the prefix, so a name
    // with two dots keeps the second.
    if (const std::size_t dot = column.find('.'); dot != std::string_view::npos) {
        if (column.substr(0, dot) != LinkText(link.tableName)) {
            Report(context, link::kMsgOtherTablePrefix);
            return std::nullopt;
        }
        column.remove_prefix(dot + 1);
    }
    // Measured after the prefix is gone, so the table name uses up no room in the binding.
    if (column.size() > kMaxBindingColumnName) {
        Report(context, kMsgUnsafeSqlName);
        return std::nullopt;
    }
    if (!CheckedSqlName(context, column)) return std::nullopt;
    // A view into the caller's text, which must outlive its use.
    return column;
}

// Steps 4 and 5: the binding of `target` (a resolved field or a variable).
std::optional<ColumnBinding> TargetBinding(PluginContext& context, const FieldAddress& field, std::string_view target) {
    ColumnBinding binding = EmptyBinding();
    if (field.found()) {
        binding.hostTable = field.table;
        binding.hostField = field.field;
        binding.hostType = GetFieldType(context, field.table, field.field);
    } else {
        if (target.size() > kMaxBindingVariableName) {
            Report(context, kMsgUnsafeSqlName);
            return std::nullopt;
        }
        SetBindingVariable(binding, target);
        binding.hostType = GetVariableKind(context, target);
    }
    // By now hostType holds either a field type or a variable kind, and the one list refuses both.
    if (Contains(kUnbindableTypes, binding.hostType)) {
        Report(context, link::kMsgUnbindableType);
        return std::nullopt;
    }
    return binding;
}

// The table and column that "sp_GetTypeQX" is asked about: a key column
// written "table.column" names its own table.
std::pair<std::string_view, std::string_view> TypeQuestion(const LinkRecord& link, std::string_view column) {
    // Splits at the last dot, unlike UnprefixedColumn: "a.b.c" asks about column "c" of table
    // "a.b".
    const std::size_t dot = column.rfind('.');
    if (dot == std::string_view::npos) return {LinkText(link.tableName), column};
    return {column.substr(0, dot), column.substr(dot + 1)};
}

}  // namespace

bool BindLinkColumn(PluginContext& context, tb::Handle handle, std::string_view column, std::string_view target) {
    LinkLock link(handle);
    if (!link) return false;
    // A field reference names a field or nothing: it never falls back to a
    // variable (a variable's name never starts with "[").
    const FieldAddress field = ResolveFieldReference(context, target);
    // A variable must exist already. Refusing the undefined kind here lets TargetBinding treat a
    // missing field as a variable.
    if (!field.found() && (IsFieldReference(target) || GetVariableKind(context, target) == kUndefinedKind)) {
        ReportPluginMessage(context, query::kMsgNoSuchHostObject, kSeverityBadHostObject);
        return false;
    }
    // The list is made at the first binding. A later refusal in this call leaves it in the record,
    // empty.
    if (link->bindings == tb::kNullHandle) link->bindings = NewBindingList();
    if (link->bindings == tb::kNullHandle) {
        Report(context, query::kMsgNoMemoryForRecord);
        return false;
    }
    // Compared with the bindings already stored, before anything is appended. Variables may join
    // fields of any one table.
    if (field.found() && BindsOtherTable(*link, field.table)) {
        Report(context, link::kMsgSecondHostTable);
        return false;
    }
    std::optional<ColumnBinding> binding = TargetBinding(context, field, target);
    if (!binding) return false;
    const std::optional<std::string_view> name = UnprefixedColumn(context, *link, column);
    if (!name) return false;
    // Copies the name into the binding; UnprefixedColumn has already checked its length.
    SetLinkText(binding->columnName, kBindingColumnNameSize, *name);
    binding->columnType = kColumnTypeUnknown;
    if (!AppendCountedListElement(link->bindings, &*binding)) {
        Report(context, query::kMsgNoMemoryForRecord);
        return false;
    }
    return true;
}

// The refusals come before the first write, so a refused key leaves the former one whole.
bool SetLinkKey(PluginContext& context, tb::Handle handle, std::string_view column, std::string_view target) {
    LinkLock link(handle);
    if (!link) return false;
    if (column.empty()) {
        // Only the column name is cleared; the other key fields keep their old values.
        SetLinkText(link->keyColumn, kLinkKeyColumnSize, {});
        return true;
    }
    const FieldAddress field = ResolveFieldReference(context, target);
    if (column.size() > kMaxLinkKeyColumn || (!field.found() && target.size() > kMaxLinkKeyVariable)) {
        Report(context, kMsgUnsafeSqlName);
        return false;
    }
    if (!CheckedSqlName(context, column)) return false;
    // Field and variable exclude each other: a field stores its two numbers and an empty variable
    // name, a variable stores 0 and 0 with its name.
    link->keyTable = field.found() ? field.table : 0;
    link->keyField = field.found() ? field.field : 0;
    SetLinkText(link->keyVariable, kLinkKeyVariableSize, field.found() ? std::string_view{} : target);
    SetLinkText(link->keyColumn, kLinkKeyColumnSize, column);
    const auto [table, name] = TypeQuestion(*link, column);
    // Asked over the read connection. Whatever comes back is stored, and the key stands.
    link->keyColumnType = ServerTypeProcedure(context, link->readConnection, table, name);
    return true;
}

bool SetLinkWhere(PluginContext& context, tb::Handle handle, std::string_view clause, std::string_view extraTables) {
    LinkLock link(handle);
    if (!link) return false;
    tb::Handle copy = tb::kNullHandle;
    // Starts true so that an empty clause, which needs no copy, does not count as short memory.
    bool copied = true;
    if (!clause.empty()) {
        copy = tb::NewHandleFromBytes(clause.data(), clause.size());
        copied = copy != tb::kNullHandle;
        if (!copied) Report(context, link::kMsgWhereMemoryShort);
    }
    // The old texts go even when the copy failed, so the link does not go on selecting by a clause
    // that was to be replaced.
    tb::DisposeHandle(link->extraTables);
    tb::DisposeHandle(link->whereText);
    link->extraTables = tb::kNullHandle;
    link->whereText = copy;
    if (!copied) return false;
    if (extraTables.empty()) return true;
    link->extraTables = tb::NewHandleFromBytes(extraTables.data(), extraTables.size());
    if (link->extraTables != tb::kNullHandle) return true;
    Report(context, link::kMsgWhereMemoryShort);
    // The clause may name the further tables, so it is not kept without them.
    tb::DisposeHandle(link->whereText);
    link->whereText = tb::kNullHandle;
    return false;
}

int ClassifyBindings(const std::vector<ColumnBinding>& bindings) {
    int kinds = 0;
    for (const ColumnBinding& binding : bindings) {
        // Fields are tested first because their hostType is a field type, whose number could also
        // occur in the variable lists. A field and an array give 1 | 4 = 5, no bindings give 0,
        // and a kind in neither list adds no bit.
        if (binding.bindsField())
            kinds |= kBindsField;
        else if (Contains(kSimpleVariableKinds, binding.hostType))
            kinds |= kBindsSimpleVariable;
        else if (Contains(kArrayKinds, binding.hostType))
            kinds |= kBindsArray;
    }
    return kinds;
}

}  // namespace kivo
