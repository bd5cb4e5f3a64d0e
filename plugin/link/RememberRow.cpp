// RowMemory entries: int32 record number, 8 timestamp bytes, one
// zero-terminated literal per key column, padded to an even size.
#include "plugin/link/RememberRow.h"

#include <algorithm>
#include <cstring>

#include "plugin/core/CountedList.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/host/HostRecords.h"
#include "plugin/link/LinkMessages.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/LinkSql.h"

namespace kivo {

namespace {

constexpr std::size_t kRecordNumberSize = 4;
constexpr std::size_t kEntryHeaderSize = kRecordNumberSize + kRowTimestampSize;  // 12
constexpr std::size_t kConvertMargin = 64;      // room for a number or a date as text
constexpr DBINT kZeroTerminated = -1;           // dbconvert: terminate the text
constexpr std::string_view kNullTimestamp = "null";
constexpr std::string_view kHexPrefix = "0x";
constexpr std::string_view kEmptyLiteral = "\"\"";
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::size_t KeyCount(const LinkRecord& link) {
    const std::string_view keys = LinkText(link.keyColumns);
    if (keys.empty()) return 0;
    return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), ',')) + 1;
}

// Column `column` of the current row converted to text by the client library
// (empty for a null value).
std::string ConvertedText(PluginContext& context, DBPROCESS* dbproc, int column) {
    const DbFunctionTable& db = *context.db;
    const BYTE* data = db.dbdata(dbproc, column);
    const DBINT length = db.dbdatlen(dbproc, column);
    if (data == nullptr || length <= 0) return {};
    std::vector<BYTE> buffer(2 * static_cast<std::size_t>(length) + kConvertMargin, 0);
    if (db.dbconvert(dbproc, db.dbcoltype(dbproc, column), data, length, SYBCHAR, buffer.data(), kZeroTerminated) < 0)
        return {};
    std::string text(reinterpret_cast<const char*>(buffer.data()), strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    ServerToHostText(text);
    return text;
}

// Step 4: the literal of a key column: dates and characters quoted, money with "$".
std::string KeyLiteral(PluginContext& context, DBPROCESS* dbproc, int column) {
    const std::string text = ConvertedText(context, dbproc, column);
    switch (ClassOfColumn(context.db->dbcoltype(dbproc, column))) {
        case ColumnClass::Date:
        case ColumnClass::Character: return QuotedLiteral(text);
        case ColumnClass::Money: return "$" + text;
        default: return text;
    }
}

void AppendBytes(std::vector<std::uint8_t>& entry, const void* bytes, std::size_t count) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    entry.insert(entry.end(), first, first + count);
}

// Steps 2 to 5 as one entry.
std::vector<std::uint8_t> BuildEntry(PluginContext& context, const LinkRecord& link) {
    const DbFunctionTable& db = *context.db;
    DBPROCESS* dbproc = link.readConnection;
    std::vector<std::uint8_t> entry;
    const std::int16_t table = FirstBoundTable(link);
    const std::int32_t record = table != 0 ? GetRecordNumber(context, table) : kNoBoundTable;
    AppendBytes(entry, &record, sizeof record);
    const int timestampColumn = CountedListCount(link.bindings) + 1;
    std::array<std::uint8_t, kRowTimestampSize> timestamp{};
    const BYTE* data = db.dbdata(dbproc, timestampColumn);
    const DBINT length = db.dbdatlen(dbproc, timestampColumn);
    if (data != nullptr && length > 0)
        std::memcpy(timestamp.data(), data, std::min<std::size_t>(static_cast<std::size_t>(length), timestamp.size()));
    AppendBytes(entry, timestamp.data(), timestamp.size());
    const int columns = db.dbnumcols(dbproc);
    for (int column = timestampColumn + 1; column <= columns; ++column) {
        const std::string literal = KeyLiteral(context, dbproc, column);
        AppendBytes(entry, literal.c_str(), literal.size() + 1);
    }
    if (entry.size() % 2 != 0) entry.push_back(0);
    return entry;
}

// Reads the zero-terminated text at `offset`; false when the block ends first.
bool ReadText(const std::uint8_t* bytes, std::size_t size, std::size_t& offset, std::string& text) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(bytes + offset, 0, size - offset));
    if (end == nullptr) return false;
    text.assign(reinterpret_cast<const char*>(bytes + offset), static_cast<std::size_t>(end - (bytes + offset)));
    offset += text.size() + 1;
    return true;
}

std::string HexTimestamp(const std::array<std::uint8_t, kRowTimestampSize>& timestamp) {
    if (std::all_of(timestamp.begin(), timestamp.end(), [](std::uint8_t b) { return b == 0; }))
        return std::string(kNullTimestamp);
    std::string hex(kHexPrefix);
    for (const std::uint8_t b : timestamp) {
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0x0F];
    }
    return hex;
}

// A row serves one write: its entry stays in place, marked used.
void MarkRowUsed(LinkRecord& link, const RememberedRow& row) {
    tb::HandleLock lock(link.rowMemory);
    std::memcpy(lock.data() + row.offset, &kUsedRow, kRecordNumberSize);
}

}  // namespace

void ResetRowMemory(LinkRecord& link) {
    if (tb::IsValidHandle(link.rowMemory))
        tb::SetHandleSize(link.rowMemory, 0);
    else
        link.rowMemory = tb::NewHandle(0);
}

void RememberRow(PluginContext& context, LinkRecord& link) {
    const std::vector<std::uint8_t> entry = BuildEntry(context, link);
    const std::size_t size = tb::GetHandleSize(link.rowMemory);
    if (!tb::IsValidHandle(link.rowMemory) || !tb::SetHandleSize(link.rowMemory, size + entry.size())) {
        ReportPluginMessage(context, link::kMsgRowMemoryShort, kSeverityError);
        return;
    }
    tb::HandleLock lock(link.rowMemory);
    std::memcpy(lock.data() + size, entry.data(), entry.size());
}

std::vector<RememberedRow> RememberedRows(const LinkRecord& link) {
    std::vector<RememberedRow> rows;
    if (!tb::IsValidHandle(link.rowMemory)) return rows;
    const std::size_t size = tb::GetHandleSize(link.rowMemory);
    const std::size_t keys = KeyCount(link);
    tb::HandleLock lock(link.rowMemory);
    const std::uint8_t* bytes = lock.data();
    std::size_t offset = 0;
    while (offset + kEntryHeaderSize <= size) {
        RememberedRow row;
        row.position = static_cast<int>(rows.size()) + 1;
        row.offset = offset;
        std::memcpy(&row.recordNumber, bytes + offset, kRecordNumberSize);
        std::memcpy(row.timestamp.data(), bytes + offset + kRecordNumberSize, kRowTimestampSize);
        std::size_t next = offset + kEntryHeaderSize;
        row.keyTexts.resize(keys);
        for (std::string& text : row.keyTexts)
            if (!ReadText(bytes, size, next, text)) return rows;
        if (next % 2 != 0) ++next;
        row.size = next - offset;
        rows.push_back(std::move(row));
        offset = next;
    }
    return rows;
}

std::optional<RememberedRow> FindRowByRecord(const PluginContext& context, const LinkRecord& link) {
    if (!tb::IsValidHandle(link.rowMemory)) return std::nullopt;
    const std::int32_t current = GetRecordNumber(context, FirstBoundTable(link));
    for (RememberedRow& row : RememberedRows(link))
        if (row.recordNumber != kUsedRow && (row.recordNumber == kAnyRecord || row.recordNumber == current))
            return std::move(row);
    return std::nullopt;
}

std::optional<RememberedRow> FindRowByIndex(const LinkRecord& link, int index) {
    std::vector<RememberedRow> rows = RememberedRows(link);
    if (index < 1 || index > static_cast<int>(rows.size())) return std::nullopt;
    RememberedRow& row = rows[static_cast<std::size_t>(index - 1)];
    if (row.recordNumber == kUsedRow) return std::nullopt;
    return std::move(row);
}

std::optional<std::string> RowKeyCondition(PluginContext& context, LinkRecord& link, int index) {
    const std::optional<RememberedRow> row = index == 0 ? FindRowByRecord(context, link) : FindRowByIndex(link, index);
    if (!row) return std::nullopt;
    const std::optional<std::string> stamp = CheckedSqlName(context, TimestampColumnName(link));
    if (!stamp) return std::nullopt;
    std::string condition = *stamp + "=" + HexTimestamp(row->timestamp);
    const std::vector<std::string> keys = KeyColumnNames(link);
    for (std::size_t i = 0; i < keys.size() && i < row->keyTexts.size(); ++i) {
        const std::optional<std::string> name = CheckedSqlName(context, keys[i]);
        if (!name) return std::nullopt;
        condition += " and " + *name + "=" + (row->keyTexts[i].empty() ? std::string(kEmptyLiteral) : row->keyTexts[i]);
    }
    MarkRowUsed(link, *row);
    return condition;
}

void ReleaseRowMemory(LinkRecord& link) {
    tb::DisposeHandle(link.rowMemory);
    link.rowMemory = tb::kNullHandle;
}

}  // namespace kivo
