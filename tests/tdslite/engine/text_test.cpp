// Text and image: values carry text pointers and text timestamps,
// writetext bulk takes the data that follows, readtext returns slices,
// set textsize limits what select returns.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

// Writes each byte as two digits, high nibble first, so 0x0A becomes "0a" and its leading zero is
// kept. Sixteen bytes give 34 characters with the prefix, a form that can be pasted into a
// statement or compared as a string.
std::string hexOf(const std::array<std::uint8_t, 16>& bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "0x";
    for (std::uint8_t b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
    return s;
}

class TextTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Row 2 has a null body and leaves pic out, which gives the null case to set against row
        // 1.
        ok("create table doc (id int, body text null, pic image null, timestamp)"
           " insert doc (id, body, pic) values (1, 'hello world', 0x0102030405)"
           " insert doc (id, body) values (2, null)");
    }
    // The text pointer of row id's body, as the hexadecimal literal writetext takes.
    std::string pointer(int id)
    {
        // The at() calls throw when the row is missing, so a wrong id fails the test instead of
        // reading past the end.
        RecordingSink s = ok("select body from doc where id = " + std::to_string(id));
        const Value& v = s.results.at(0).rows.at(0).at(0);
        EXPECT_TRUE(v.hasTextPointer);
        return hexOf(v.textPointer);
    }
};

TEST_F(TextTest, TextAndImageValuesCarryPointerAndTimestamp)
{
    RecordingSink s = ok("select body, pic, timestamp from doc order by id");
    const auto& r = s.results.at(0).rows;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][0].bytes, "hello world");
    EXPECT_TRUE(r[0][0].hasTextPointer);
    EXPECT_TRUE(r[0][1].hasTextPointer);
    EXPECT_NE(hexOf(r[0][0].textPointer), hexOf(r[0][1].textPointer)) << "one pointer per column";
    // The timestamp is copied from begin to end because it may hold zero bytes, at which a C
    // string would stop.
    EXPECT_EQ(std::string(r[0][0].textTimestamp.begin(), r[0][0].textTimestamp.end()), r[0][2].bytes)
        << "the text timestamp is the row's timestamp";
    EXPECT_TRUE(r[1][0].isNull());
    EXPECT_FALSE(r[1][0].hasTextPointer) << "a null text has no pointer";
    EXPECT_EQ(static_cast<int>(s.results[0].columns[0].type), static_cast<int>(SybType::Text));
}

TEST_F(TextTest, WritetextBulkStoresTheDataThatFollows)
{
    const std::string ptr = pointer(1);
    // The statement ends with its own done and leaves the session waiting. The row count arrives
    // with a second done, after receiveBulkData.
    RecordingSink w = ok("writetext bulk doc.body " + ptr + " timestamp = 0x0000000000000001 with log");
    EXPECT_TRUE(session_->expectsBulkData());
    ASSERT_EQ(w.dones.size(), 1u);
    RecordingSink data;
    session_->receiveBulkData("new body text", data);
    EXPECT_TRUE(data.errors().empty()) << data.messageText();
    EXPECT_FALSE(session_->expectsBulkData());
    ASSERT_EQ(data.dones.size(), 1u);
    EXPECT_EQ(data.dones[0].count, 1);
    EXPECT_EQ(rows("select body from doc where id = 1"), "new body text;");
    // The pointer read before the first write is used again here, so replacing the text must not
    // make it invalid.
    ok("writetext doc.body " + ptr + " 'direct'");
    EXPECT_EQ(rows("select body from doc where id = 1"), "direct;");
}

TEST_F(TextTest, ReadtextReturnsASliceAndTextsizeLimitsSelect)
{
    const std::string ptr = pointer(1);
    // The offset counts from 0: in 'hello world' the w is at 6, and five characters from there
    // give "world".
    RecordingSink slice = ok("readtext doc.body " + ptr + " 6 5");
    ASSERT_EQ(slice.results.size(), 1u);
    EXPECT_EQ(showRows(slice.results[0]), "world;");
    EXPECT_TRUE(slice.results[0].rows[0][0].hasTextPointer);
    EXPECT_EQ(rows("set textsize 5 select body from doc where id = 1"), "hello;");
    // The limit of 5 outlives its batch, so it has to be lifted explicitly. A size of 0 brings
    // back the full 11 characters and does not mean an empty value.
    EXPECT_EQ(rows("set textsize 0 select body from doc where id = 1"), "hello world;");
}

TEST_F(TextTest, ForeignTextPointerIsRejected)
{
    // This pointer is genuine but belongs to another table's column, while the 0x00 below matches
    // no text at all. Both must end in the same error.
    ok("create table other (t text null) insert other values ('x')");
    RecordingSink s = ok("select t from other");
    const std::string foreign = hexOf(s.results.at(0).rows.at(0).at(0).textPointer);
    EXPECT_EQ(run("readtext doc.body " + foreign + " 0 0").errors(), std::vector<std::int32_t>{7123});
    EXPECT_EQ(run("writetext doc.body 0x00 'x'").errors(), std::vector<std::int32_t>{7123});
}

}  // namespace
}  // namespace tdslite::test
