// DYNAMIC: the request's parsing, the acknowledgement's bytes, and the
// rewriting of a prepared statement's placeholders.
#include <gtest/gtest.h>

#include <variant>

#include "protocol/PreparedStatements.h"
#include "protocol/Requests.h"
#include "protocol/Tokens.h"

namespace tdslite::protocol {
namespace {

// Checks both halves of a prepared statement: the bytes of a DYNAMIC request and its
// acknowledgement, and the text that is run in the end. PrepareStatement turns each placeholder
// into a variable numbered by position, and NameParameters gives the parameters sent with an
// execute the same names in the same order. The two must agree on these names, since nothing else
// links a value to its placeholder.
TEST(PreparedStatements, PlaceholdersBecomeNumberedVariables) {
    struct Case {
        const char* text;
        const char* sql;
        std::size_t count;
    };
    // A question mark inside quotes, brackets or comments is text and takes no number. A leading
    // "create proc ... as" is removed up to and including "as", which leaves the blank after it;
    // "created_at" shows that the word must match whole. An unterminated string runs to the end,
    // so nothing in it counts.
    const Case cases[] = {
        {"select name from t where age = ? and id > ?", "select name from t where age = @tdsl_p1 and id > @tdsl_p2", 2},
        {"select '?', \"a?\", [b?] from t where x = ?", "select '?', \"a?\", [b?] from t where x = @tdsl_p1", 1},
        {"select 'it''s ?' -- what?\n, ? /* ? */", "select 'it''s ?' -- what?\n, @tdsl_p1 /* ? */", 1},
        {"create proc age as select * from t where a = ?", " select * from t where a = @tdsl_p1", 1},
        {"CREATE PROCEDURE p1 AS insert t values (?, ?)", " insert t values (@tdsl_p1, @tdsl_p2)", 2},
        {"created_at = ?", "created_at = @tdsl_p1", 1},
        {"select 'unterminated ?", "select 'unterminated ?", 0},
    };
    for (const auto& c : cases) {
        const PreparedStatement p = PrepareStatement(c.text);
        EXPECT_EQ(p.sql, c.sql) << c.text;
        EXPECT_EQ(p.parameterCount, c.count) << c.text;
    }
    RpcParam a, b;
    // One parameter has a name and one has none; both are named by position, so the client's own
    // name is replaced.
    a.name = "@x";
    const auto named = NameParameters(std::vector<RpcParam>{a, b});
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].name, "@tdsl_p1");
    EXPECT_EQ(named[1].name, "@tdsl_p2");
}

TEST(PreparedStatements, ParsesDynamicRequests) {
    // Prepare "age" as Client-Library sends it.
    const std::string sql = "select 1 where 2 = ?";
    Bytes prepare = {0xe7, static_cast<std::uint8_t>(2 + 4 + 2 + sql.size()), 0x00, 0x01, 0x00, 0x03, 'a', 'g', 'e',
                     static_cast<std::uint8_t>(sql.size()), 0x00};
    prepare.insert(prepare.end(), sql.begin(), sql.end());
    auto r = ParseRequest(prepare, ByteOrder::Little);
    ASSERT_TRUE(r.request) << r.error;
    const auto& p = std::get<DynamicRequest>(*r.request);
    EXPECT_EQ(p.type, static_cast<std::uint8_t>(DynamicType::Prepare));
    EXPECT_EQ(p.id, "age");
    EXPECT_EQ(p.statement, sql);
    EXPECT_TRUE(p.params.empty());

    // Execute "age" with one INT4 parameter = 2.
    const Bytes execute = {0xe7, 0x08, 0x00, 0x02, 0x01, 0x03, 'a', 'g', 'e', 0x00, 0x00,
                           0xec, 0x0a, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x38, 0x00,
                           0xd7, 0x02, 0x00, 0x00, 0x00};
    // The execute's length 8 is two bytes of type and status, four of id and two for an empty
    // statement. The assignment replaces the request that p refers to, so p must not be read after
    // it.
    r = ParseRequest(execute, ByteOrder::Little);
    ASSERT_TRUE(r.request) << r.error;
    const auto& e = std::get<DynamicRequest>(*r.request);
    EXPECT_EQ(e.type, static_cast<std::uint8_t>(DynamicType::Execute));
    EXPECT_EQ(e.id, "age");
    ASSERT_EQ(e.params.size(), 1u);
    EXPECT_EQ(e.params[0].value.integer, 2);

    // The first 11 bytes are the complete DYNAMIC token, but its status byte 0x01 announces
    // parameters, so their absence is an error.
    const Bytes paramsMissing(execute.begin(), execute.begin() + 11);
    EXPECT_FALSE(ParseRequest(paramsMissing, ByteOrder::Little).request);
    Bytes idPastTheToken = prepare;
    // Byte 5 is the length of the id; 200 goes far past the token's 28 bytes.
    idPastTheToken[5] = 200;
    EXPECT_FALSE(ParseRequest(idPastTheToken, ByteOrder::Little).request);
}

TEST(PreparedStatements, Acknowledgement) {
    Bytes b;
    ByteWriter w(b, ByteOrder::Big);
    EncodeDynamicAck(w, "age");
    // The length 6 counts the type, the status, the id's length byte and its three letters,
    // written high byte first as the writer's order asks.
    EXPECT_EQ(b, (Bytes{0xe7, 0x00, 0x06, 0x20, 0x00, 0x03, 'a', 'g', 'e'}));
}

}  // namespace
}  // namespace tdslite::protocol
