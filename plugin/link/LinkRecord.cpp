// Reading the link record's text fields, bindings and row key.
#include "plugin/link/LinkRecord.h"

#include <algorithm>
#include <cstring>

#include "plugin/core/CountedList.h"

namespace kivo {

void SetLinkText(std::uint8_t* field, std::size_t size, std::string_view text) {
    const std::size_t length = std::min(text.size(), size - 2);
    std::memset(field, 0, size);
    field[0] = static_cast<std::uint8_t>(length);
    if (length > 0) std::memcpy(field + 1, text.data(), length);  // an empty view may hold no address
}

std::string_view TimestampColumnName(const LinkRecord& link) {
    const std::string_view stored = LinkText(link.timestampColumn);
    return stored.empty() ? std::string_view("timestamp") : stored;
}

std::string HandleText(tb::Handle handle) {
    if (!tb::IsValidHandle(handle)) return {};
    tb::HandleLock lock(handle);
    return {reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(handle)};
}

std::vector<ColumnBinding> LinkBindings(const LinkRecord& link) {
    std::vector<ColumnBinding> bindings(static_cast<std::size_t>(CountedListCount(link.bindings)));
    for (std::size_t i = 0; i < bindings.size(); ++i)
        ReadCountedListElement(link.bindings, static_cast<int>(i), &bindings[i]);
    return bindings;
}

std::int16_t FirstBoundTable(const LinkRecord& link) {
    ColumnBinding binding;
    for (int i = 0; ReadCountedListElement(link.bindings, i, &binding); ++i)
        if (binding.bindsField()) return binding.hostTable;
    return 0;
}

std::vector<std::string> KeyColumnNames(const LinkRecord& link) {
    std::vector<std::string> names;
    const std::string_view list = LinkText(link.keyColumns);
    if (list.empty()) return names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        names.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return names;
        start = comma + 1;
    }
}

std::optional<LinkSnapshot> ReadLinkSnapshot(tb::Handle handle) {
    if (ReadSignature(handle) != kLinkSignature) return std::nullopt;
    LinkLock link(handle);
    if (!link) return std::nullopt;
    LinkSnapshot snapshot;
    snapshot.databaseName = LinkText(link->databaseName);
    snapshot.tableName = LinkText(link->tableName);
    snapshot.updatable = link->updatable != 0;
    snapshot.useTransactions = link->useTransactions != 0;
    snapshot.hostTable = FirstBoundTable(*link);
    snapshot.bindings = LinkBindings(*link);
    snapshot.whereText = HandleText(link->whereText);
    snapshot.extraTables = HandleText(link->extraTables);
    return snapshot;
}

}  // namespace kivo
