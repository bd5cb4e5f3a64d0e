// Bulk-copy rows as a TDS 5.0 client lays them out: fixed columns with bits
// packed together, variable columns past 256 bytes (offset table with a high
// byte step), trailing NULLs left out, text after the row; and malformed
// rows refused with an error, never read past their end.
#include <gtest/gtest.h>

#include <functional>

#include "ProtocolSamples.h"
#include "protocol/BulkRows.h"

namespace tdslite::protocol {
namespace {

Column Col(const char* name, SybType type, std::int32_t length, bool nullable) {
    Column c;
    c.name = name;
    c.type = type;
    c.maxLength = length;
    c.nullable = nullable;
    return c;
}

TEST(BulkRows, FixedBitsAndLongVariableColumns) {
    const auto r = ParseBulkRows(samples::BulkRowsPayload(), ByteOrder::Little, samples::BulkTable());
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.rows.size(), 2u);
    const auto& one = r.rows[0];
    EXPECT_EQ(one[0].integer, 7);
    EXPECT_EQ(one[1].bytes, std::string(200, 'x'));
    EXPECT_EQ(one[2].bytes, std::string(100, 'y'));
    EXPECT_EQ(one[3].integer, 1);
    EXPECT_EQ(one[4].integer, 0);
    const auto& two = r.rows[1];
    EXPECT_EQ(two[0].integer, -1);
    EXPECT_TRUE(two[1].isNull());
    EXPECT_TRUE(two[2].isNull());
    EXPECT_EQ(two[3].integer, 0);
    EXPECT_EQ(two[4].integer, 1);
}

TEST(BulkRows, TextFollowsTheRow) {
    const Column format[] = {Col("id", SybType::Int4, 4, false), Col("t", SybType::Text, 0, true)};
    Bytes row = {1, 0, 5, 0, 0, 0, 0, 0};     // 1 variable column; length at 6
    row.insert(row.end(), 16, 0);            // the text's place in the row
    row.push_back(2);
    for (std::uint8_t low : {24, 8}) row.push_back(low);
    row[6] = static_cast<std::uint8_t>(row.size());
    Bytes payload = {static_cast<std::uint8_t>(row.size()), 0};
    payload.insert(payload.end(), row.begin(), row.end());
    const Bytes trailer = {0, 0, 35, 0xff, 8, 0, 3, 0, 0, 0, 'a', 'b', 'c'};  // type, index, text position, length
    payload.insert(payload.end(), trailer.begin(), trailer.end());
    const auto r = ParseBulkRows(payload, ByteOrder::Little, format);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].integer, 5);
    EXPECT_EQ(r.rows[0][1].bytes, "abc");
}

TEST(BulkRows, MalformedRowsAreRefused) {
    const std::pair<const char*, std::function<void(Bytes&)>> cases[] = {
        {"cut short", [](Bytes& b) { b.pop_back(); }},
        {"row length past the end", [](Bytes& b) { b[0] = 0xff; b[1] = 0x7f; }},
        {"offset count byte wrong", [](Bytes& b) { b[2 + 309] = 9; }},
        {"offsets going backwards", [](Bytes& b) { b[b.size() - 2] = 5; }},
        {"fixed columns longer than the row", [](Bytes& b) { b = {3, 0, 1, 0, 7}; }},
        {"more variable columns than offsets", [](Bytes& b) { b[2] = 40; }},
    };
    for (const auto& [what, mutate] : cases) {
        SCOPED_TRACE(what);
        Bytes payload = samples::BulkRowsPayload(true);
        mutate(payload);
        EXPECT_FALSE(ParseBulkRows(payload, ByteOrder::Little, samples::BulkTable()).error.empty());
    }
    EXPECT_TRUE(ParseBulkRows({}, ByteOrder::Little, samples::BulkTable()).rows.empty()) << "an empty batch is no rows";
}

}  // namespace
}  // namespace tdslite::protocol
