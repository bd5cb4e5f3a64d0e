// Describing a live link as a link document, and saving it.
#include "plugin/link/LinkDocumentSave.h"

#include <algorithm>

#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/host/HostStructure.h"
#include "plugin/link/QueryDocument.h"
#include "toolbox/Files.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

// The host's names of its field types: item (type + 1).
constexpr std::int16_t kStrHostFieldTypeNames = 13266;

// A cell string holds at most this many characters; a type name is cut to
// what is left after the name and the tab.
std::string CellText(std::string_view name, std::string_view typeName) {
    std::string text(name.substr(0, kMaxBindStringLength));
    const std::size_t room = kMaxBindStringLength - text.size();
    if (room == 0) return text;
    text += kBindSeparator;
    text += typeName.substr(0, room - 1);
    return text;
}

// The server's name of a column type, empty while the type is unknown.
std::string ServerTypeName(const PluginContext& context, std::int16_t columnType) {
    if (columnType == kColumnTypeUnknown || context.db == nullptr || context.db->dbprtype == nullptr) return {};
    const char* name = context.db->dbprtype(columnType);
    return name != nullptr ? std::string(name) : std::string();
}

LinkBindingCell DescribeBinding(const PluginContext& context, const ColumnBinding& binding) {
    LinkBindingCell cell;
    cell.columnText = CellText(BindingColumn(binding), ServerTypeName(context, binding.columnType));
    if (binding.bindsField()) {
        cell.hostText = CellText(GetFieldName(context, binding.hostTable, binding.hostField),
                                 tb::GetIndString(kStrHostFieldTypeNames, static_cast<std::int16_t>(binding.hostType + 1)));
    } else {
        cell.hostText = CellText(binding.variable(), {});
    }
    return cell;
}

std::vector<std::uint8_t> HandleBytes(tb::Handle handle) {
    const std::size_t size = tb::GetHandleSize(handle);
    if (size == 0) return {};
    tb::HandleLock lock(handle);
    return {lock.data(), lock.data() + size};
}

// The query's bytes; without one, a query of the link's WHERE text alone.
std::vector<std::uint8_t> QueryBytes(const LinkSnapshot& snapshot, tb::Handle query) {
    if (query != tb::kNullHandle) return HandleBytes(query);
    if (snapshot.whereText.empty()) return {};
    const tb::OwnedHandle clause(tb::NewHandleFromBytes(snapshot.whereText.data(), snapshot.whereText.size()));
    if (!clause) return {};
    const tb::OwnedHandle built(BuildQueryDocument(tb::kNullHandle, clause.get(), 0, {}, {}));
    return built ? HandleBytes(built.get()) : std::vector<std::uint8_t>{};
}

}  // namespace

LinkDocumentDescription DescribeLink(const PluginContext& context, const LinkSnapshot& snapshot, tb::Handle query) {
    LinkDocumentDescription document;
    document.hostTable = snapshot.hostTable;
    document.updatable = snapshot.updatable;
    document.useTransactions = snapshot.useTransactions;
    document.databaseName = snapshot.databaseName;
    document.tableName = snapshot.tableName;
    for (const ColumnBinding& binding : snapshot.bindings) document.bindings.push_back(DescribeBinding(context, binding));
    document.query = QueryBytes(snapshot, query);
    return document;
}

std::int32_t SaveLinkDocument(const PluginContext& context, tb::Handle link, tb::Handle query,
                              const std::string& path, const ConfirmReplace& confirmReplace) {
    const std::optional<LinkSnapshot> snapshot = ReadLinkSnapshot(link);
    if (!snapshot) return tb::paramErr;
    return SaveLinkDocumentFile(path, DescribeLink(context, *snapshot, query), confirmReplace);
}

}  // namespace kivo
