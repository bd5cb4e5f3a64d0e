// RowMemory: the rows a link's select took into host data, each remembered
// with its host record number, its timestamp and its key values as literals,
// so that an update or delete names exactly the row that was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct PluginContext;
struct LinkRecord;

inline constexpr std::size_t kRowTimestampSize = 8;
// Record number of a remembered row that matches whatever record is current.
inline constexpr std::int32_t kAnyRecord = -3;
inline constexpr std::int32_t kNoBoundTable = -1;
// Record number of a remembered row that an update or delete has used: the
// entry keeps its place, so later indexes still name the rows they named.
inline constexpr std::int32_t kUsedRow = INT32_MIN;

// One remembered row, as read from RowMemory.
struct RememberedRow {
    int position = 0;          // from 1, in the order the rows were taken
    std::size_t offset = 0;    // where the entry starts in the block
    std::size_t size = 0;      // the entry's bytes, padding included
    std::int32_t recordNumber = kNoBoundTable;
    std::array<std::uint8_t, kRowTimestampSize> timestamp{};
    std::vector<std::string> keyTexts;  // one literal per key column
};

// Empties the link's RowMemory, creating it when absent.
void ResetRowMemory(LinkRecord& link);

// Appends the current row of the link's select (bound columns, then the
// timestamp and the key columns). Message 1024 when memory is short; the
// memory is then as it was.
void RememberRow(PluginContext& context, LinkRecord& link);

// Every remembered row, first to last (empty without RowMemory).
std::vector<RememberedRow> RememberedRows(const LinkRecord& link);

// The unused row taken into the first bound table's current record (or
// remembered for any record); none when no row matches.
std::optional<RememberedRow> FindRowByRecord(const PluginContext& context, const LinkRecord& link);

// The row at `index` (from 1); none when there are fewer rows or it is used.
std::optional<RememberedRow> FindRowByIndex(const LinkRecord& link, int index);

// "timestamp=<value> and <key>=<value>..." naming the row found by record
// (index 0) or by index, which is then marked used: a remembered row serves
// one write, and the other rows keep their indexes. Nullopt when no row is found or a key name cannot be written.
std::optional<std::string> RowKeyCondition(PluginContext& context, LinkRecord& link, int index);

// Releases the link's RowMemory.
void ReleaseRowMemory(LinkRecord& link);

}  // namespace kivo
