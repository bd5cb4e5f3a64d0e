// Bulk-copy rows as a TDS 5.0 client lays them out: fixed columns with bits
// packed together, variable columns past 256 bytes (offset table with a high
// byte step), trailing NULLs left out, text after the row; and malformed
// rows refused with an error, never read past their end.
#include <gtest/gtest.h>

#include <functional>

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

// a int not null, b varchar(255) null, c varchar(255) null, d bit not null, e bit not null
const Column kFormat[] = {Col("a", SybType::Int4, 4, false), Col("b", SybType::VarChar, 255, true),
                          Col("c", SybType::VarChar, 255, true), Col("d", SybType::Bit, 1, false),
                          Col("e", SybType::Bit, 1, false)};

// a = 7, d = 1, e = 0, b = 200 x's, c = 100 y's: data from 9 to 309, so the
// offsets 9, 209, 309 need one high-byte step.
Bytes LongRow() {
    Bytes r = {2, 0, 7, 0, 0, 0, 0x01, 0, 0};  // 2 variable columns, row 0, a, the bits; length patched below
    r.insert(r.end(), 200, 'x');
    r.insert(r.end(), 100, 'y');
    r.push_back(3);                  // offsets + 1
    r.push_back(3);                  // step 1: offsets below 256, plus one
    for (std::uint8_t low : {309 & 0xFF, 209, 9}) r.push_back(low);
    r[7] = static_cast<std::uint8_t>(r.size());
    r[8] = static_cast<std::uint8_t>(r.size() >> 8);
    Bytes message = {static_cast<std::uint8_t>(r.size()), static_cast<std::uint8_t>(r.size() >> 8)};
    message.insert(message.end(), r.begin(), r.end());
    return message;
}

// a = -1, bits 0 and 1, b and c NULL: no variable part at all.
Bytes ShortRow() { return {7, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x02}; }

TEST(BulkRows, FixedBitsAndLongVariableColumns) {
    Bytes payload = LongRow();
    const Bytes second = ShortRow();
    payload.insert(payload.end(), second.begin(), second.end());
    const auto r = ParseBulkRows(payload, ByteOrder::Little, kFormat);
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
        Bytes payload = LongRow();
        mutate(payload);
        EXPECT_FALSE(ParseBulkRows(payload, ByteOrder::Little, kFormat).error.empty());
    }
    EXPECT_TRUE(ParseBulkRows({}, ByteOrder::Little, kFormat).rows.empty()) << "an empty batch is no rows";
}

}  // namespace
}  // namespace tdslite::protocol
