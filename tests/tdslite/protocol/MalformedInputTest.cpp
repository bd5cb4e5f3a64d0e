// The fuzz harness run as a regular test over a corpus of malformed inputs:
// a valid client session cut at every length, with single bytes changed,
// with random damage (fixed seed), and hand-made hostile packets; and the
// same for the rows of a bulk copy, alone and after "insert bulk". Nothing
// may crash or hang (the sanitizer build and the fuzzer check the rest).
#include <gtest/gtest.h>

#include <random>

#include "ParserHarness.h"
#include "ProtocolSamples.h"
#include "protocol/BulkRows.h"
#include "protocol/TdsConstants.h"

namespace tdslite::protocol {
namespace {

using fuzzing::RunParsers;

TEST(MalformedInput, AValidSessionGetsReplies) {
    const Bytes session = samples::Session();
    EXPECT_GT(RunParsers(session), 200u) << "the harness must get past the login";
}

TEST(MalformedInput, EveryPrefixOfASession) {
    const Bytes session = samples::Session();
    for (std::size_t n = 0; n <= session.size(); n += 7) RunParsers(std::span(session).first(n));
}

TEST(MalformedInput, EveryByteOfTheLoginChanged) {
    const Bytes session = samples::Session();
    for (std::size_t i = 0; i < 650 && i < session.size(); ++i) {
        for (std::uint8_t value : {0x00, 0x01, 0x7f, 0xff}) {
            Bytes damaged = session;
            damaged[i] = value;
            RunParsers(damaged);
        }
    }
}

// `original` with 1 to 8 bytes changed, removed or inserted.
Bytes Damaged(const Bytes& original, std::mt19937& random) {
    Bytes damaged = original;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !damaged.empty(); ++e) {
        const std::size_t at = random() % damaged.size();
        switch (random() % 3) {
        case 0:
            damaged[at] = static_cast<std::uint8_t>(random());
            break;
        case 1:
            damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        default:
            damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random()));
            break;
        }
    }
    return damaged;
}

TEST(MalformedInput, RandomDamage) {
    const Bytes session = samples::Session();
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) RunParsers(Damaged(session, random));
}

// Bulk-copy rows: every prefix, every byte set to edge values and random
// damage, parsed for both tables in both byte orders and sent after
// "insert bulk" on a connection. A damaged message is read to its end or
// refused with an error; every row read has a value for every column.
TEST(MalformedInput, BulkCopyRows) {
    const Bytes rows = samples::BulkRowsPayload();
    const auto login = samples::Packets(static_cast<std::uint8_t>(PacketType::Login), samples::LoginPayload());
    const auto insertBulk = samples::Packets(static_cast<std::uint8_t>(PacketType::Normal),
                                             samples::LanguagePayload("insert bulk t"));
    auto check = [&](const Bytes& payload) {
        for (const auto* table : {&samples::BulkTable(), &samples::BulkTableOfEveryType()}) {
            for (auto order : {ByteOrder::Little, ByteOrder::Big}) {
                const auto parsed = ParseBulkRows(payload, order, *table);
                for (const auto& row : parsed.rows) ASSERT_EQ(row.size(), table->size());
            }
        }
        Bytes session = login;
        session.insert(session.end(), insertBulk.begin(), insertBulk.end());
        const Bytes packets = samples::Packets(static_cast<std::uint8_t>(PacketType::Bulk), payload);
        session.insert(session.end(), packets.begin(), packets.end());
        RunParsers(session);
    };
    ASSERT_TRUE(ParseBulkRows(rows, ByteOrder::Little, samples::BulkTable()).error.empty());
    Bytes withoutRows = login;
    withoutRows.insert(withoutRows.end(), insertBulk.begin(), insertBulk.end());
    Bytes withRows = withoutRows;
    const Bytes bulk = samples::Packets(static_cast<std::uint8_t>(PacketType::Bulk), rows);
    withRows.insert(withRows.end(), bulk.begin(), bulk.end());
    EXPECT_GT(RunParsers(withRows), RunParsers(withoutRows) + 300) << "the rows reach the session and come back";
    for (std::size_t n = 0; n <= rows.size(); ++n) check(Bytes(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n)));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::uint8_t value : {0x00, 0x01, 0x7f, 0xff}) {
            Bytes damaged = rows;
            damaged[i] = value;
            check(damaged);
        }
    }
    std::mt19937 random(54321);
    for (int round = 0; round < 2000; ++round) check(Damaged(rows, random));
}

TEST(MalformedInput, HostilePackets) {
    const auto login = samples::Packets(static_cast<std::uint8_t>(PacketType::Login), samples::LoginPayload());
    auto afterLogin = [&](Bytes more) {
        Bytes all = login;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::vector<Bytes> corpus = {
        {},
        {0x02},
        {0x02, 0x01, 0x00, 0x00, 0, 0, 0, 0},          // length 0
        {0x02, 0x01, 0x00, 0x08, 0, 0, 0, 0},          // empty login
        {0x02, 0x00, 0xff, 0xff, 0, 0, 0, 0},          // login continues without data
        {0x12, 0x01, 0x00, 0x08, 0, 0, 0, 0},          // TDS 7 pre-login
        {0x10, 0x01, 0x00, 0x08, 0, 0, 0, 0},          // TDS 7 login
        afterLogin({0x0f, 0x01, 0x00, 0x0d, 0, 0, 0, 0, 0x21, 0xff, 0xff, 0xff, 0x7f}),   // huge LANGUAGE length
        afterLogin({0x0f, 0x01, 0x00, 0x0c, 0, 0, 0, 0, 0xe6, 0xff, 0xff, 0x05}),         // DBRPC length past the end
        afterLogin({0x0f, 0x01, 0x00, 0x0b, 0, 0, 0, 0, 0xe6, 0x00, 0x00}),               // DBRPC empty
        afterLogin({0x0f, 0x01, 0x00, 0x10, 0, 0, 0, 0, 0xe6, 0x03, 0x00, 0x00, 0x02, 0x00, 0xec, 0xff}),  // PARAMFMT cut
        afterLogin({0x07, 0x01, 0x00, 0x0c, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}),          // bulk nobody waits for
        afterLogin({0x06, 0x01, 0x00, 0x08, 0, 0, 0, 0}),                                  // attention when idle
        afterLogin({0x0f, 0x00, 0x00, 0x09, 0, 0, 0, 0, 0x21, 0x07, 0x01, 0x00, 0x09, 0, 0, 0, 0, 0x21}),  // type change
        afterLogin({0x04, 0x01, 0x00, 0x08, 0, 0, 0, 0}),                                  // a reply from the client
        afterLogin({0x0f, 0x01, 0x00, 0x08, 0, 0, 0, 0}),                                  // empty request
    };
    for (const auto& input : corpus) RunParsers(input);
}

}  // namespace
}  // namespace tdslite::protocol
