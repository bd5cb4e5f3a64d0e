// Hexadecimal texts: the form itself (encoding, decoding and its edge
// cases) and commands 98 to 101, 105 and 106, with the bytes that reach
// DB-Library captured, and the message when the library lacks a function.
#include <string>
#include <vector>

#include "commands_test_support.h"
#include "plugin/dblib/BrowseCommands.h"
#include "plugin/dblib/HexText.h"

namespace kivo::commandstest {
namespace {

using testhost::AlertShown;

constexpr int kTxPtr = 98, kTxTimestamp = 99, kTxTsNewVal = 100, kTxTsPut = 101, kTsNewVal = 105, kTsPut = 106;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

TEST(HexText, BytesBecomeTwoUpperCaseDigitsEach) {
    const std::vector<std::uint8_t> bytes = Bytes({0x01, 0xAB, 0xFF, 0x00, 0x9c});
    EXPECT_EQ(BytesToHex(bytes.data(), bytes.size()), "01ABFF009C");
    EXPECT_EQ(BytesToHex(nullptr, 8), "") << "a null pointer from DB-Library leaves the empty string";
    const std::vector<std::uint8_t> long127(127, 0x11), long128(128, 0x11);
    EXPECT_EQ(BytesToHex(long127.data(), long127.size()).size(), 254u) << "127 bytes still fit 255 characters";
    EXPECT_EQ(BytesToHex(long128.data(), long128.size()), "") << "a form longer than 255 characters gives empty";
}

TEST(HexText, TextsDecodeIntoValuesOfAFixedSize) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"0102030405060708", Bytes({1, 2, 3, 4, 5, 6, 7, 8}), "a full timestamp"},
        {"A1FF", Bytes({0xA1, 0xFF, 0, 0, 0, 0, 0, 0}), "a shorter text fills the first bytes"},
        {"", Bytes({0, 0, 0, 0, 0, 0, 0, 0}), "nothing to decode"},
        {"010203040506070", Bytes({0, 0, 0, 0, 0, 0, 0, 0}), "15 characters: odd, all zero"},
        {"010203040506070809", Bytes({0, 0, 0, 0, 0, 0, 0, 0}), "18 characters: too long, all zero"},
        {"0G", Bytes({0x10, 0, 0, 0, 0, 0, 0, 0}), "'G' counts as 16: its code minus '0' less 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToBytes(c.text, 8), c.expected) << c.why << ": \"" << c.text << "\"";
    const std::vector<std::uint8_t> roundTrip = Bytes({0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(HexToBytes(BytesToHex(roundTrip.data(), roundTrip.size()), 4), roundTrip) << "the two directions agree";
}

// What dbtxtsput and dbtsput received.
struct TimestampCall {
    bool called = false;
    bool null = false;
    std::vector<std::uint8_t> bytes;
    int length = 0;
    int number = 0;
    std::string tableName;
    bool tableNameNull = false;
};
TimestampCall gTimestamp;

class HexTextCommandsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        gTimestamp = {};
    }
    void CaptureTxtsput() {
        table.dbtxtsput = [](DBPROCESS*, DBBINARY* ts, int column) -> RETCODE {
            gTimestamp.called = true;
            gTimestamp.null = ts == nullptr;
            if (ts != nullptr) gTimestamp.bytes.assign(ts, ts + DBTXTSLEN);
            gTimestamp.number = column;
            return SUCCEED;
        };
    }
    void CaptureTsput() {
        table.dbtsput = [](DBPROCESS*, DBBINARY* ts, int length, int tabnum, char* tabname) -> RETCODE {
            gTimestamp.called = true;
            gTimestamp.null = ts == nullptr;
            if (ts != nullptr) gTimestamp.bytes.assign(ts, ts + 32);  // the plug-in's buffer holds 32 bytes
            gTimestamp.length = length;
            gTimestamp.number = tabnum;
            gTimestamp.tableNameNull = tabname == nullptr;
            if (tabname != nullptr) gTimestamp.tableName = tabname;
            return SUCCEED;
        };
    }
};

TEST_F(HexTextCommandsTest, TextPointerIs32DigitsAndTimestamp16) {
    double_->setText("dbtxptr", "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB\xCD\xEF");
    double_->setText("dbtxtimestamp", "\x10\x20\x30\x40\x50\x60\x70\x80");
    double_->setText("dbtxtsnewval", "\xFE\xDC\xBA\x98\x76\x54\x32\x10");
    EXPECT_EQ(Call(kTxPtr, {Handle{connection}, Integer{2}}).string, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_NE(Log().find("dbtxptr(dbproc, 2)"), std::string::npos) << "the column reaches dbtxptr:\n" << Log();
    EXPECT_EQ(Call(kTxTimestamp, {Handle{connection}, Integer{1}}).string, "1020304050607080");
    EXPECT_EQ(Call(kTxTsNewVal, {Handle{connection}}).string, "FEDCBA9876543210");
}

TEST_F(HexTextCommandsTest, ColumnWithoutTextPointerGivesEmptyString) {
    double_->setText("dbtxptr", nullptr);
    EXPECT_EQ(Call(kTxPtr, {Handle{connection}, Integer{1}}).string, "");
    EXPECT_EQ(Call(kTxPtr, {Handle{kStaleHandle}, Integer{1}}).string, "") << "an invalid connection gives empty too";
    EXPECT_TRUE(AlertShown(1047)) << "the bad handle is reported";
}

TEST_F(HexTextCommandsTest, PutTextTimestampDecodesEightBytesOrSendsNone) {
    CaptureTxtsput();
    EXPECT_EQ(Call(kTxTsPut, {Handle{connection}, Str{"0102030405060708"}, Integer{3}}).number, SUCCEED);
    EXPECT_EQ(gTimestamp.bytes, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(gTimestamp.number, 3) << "the column follows";

    gTimestamp = {};
    Call(kTxTsPut, {Handle{connection}, Str{"010203040506070"}, Integer{1}});
    ASSERT_FALSE(gTimestamp.null) << "a 15-character text still sends a timestamp";
    EXPECT_EQ(gTimestamp.bytes, Bytes({0, 0, 0, 0, 0, 0, 0, 0})) << "...of zero bytes";

    gTimestamp = {};
    Call(kTxTsPut, {Handle{connection}, Str{""}, Integer{1}});
    EXPECT_TRUE(gTimestamp.called && gTimestamp.null) << "an empty text passes a null timestamp";
}

TEST_F(HexTextCommandsTest, PutTimestampPassesHalfTheLengthAndOptionalTableName) {
    CaptureTsput();
    Call(kTsPut, {Handle{connection}, Str{"A1B2C3"}, Integer{2}, Str{"titles"}});
    EXPECT_EQ(gTimestamp.length, 3) << "length / 2 bytes";
    EXPECT_EQ(std::vector<std::uint8_t>(gTimestamp.bytes.begin(), gTimestamp.bytes.begin() + 4), Bytes({0xA1, 0xB2, 0xC3, 0}));
    EXPECT_EQ(gTimestamp.number, 2);
    EXPECT_EQ(gTimestamp.tableName, "titles");

    gTimestamp = {};
    Call(kTsPut, {Handle{connection}, Str{""}, Integer{1}, Str{""}});
    EXPECT_TRUE(gTimestamp.null) << "an empty text passes no timestamp";
    EXPECT_EQ(gTimestamp.length, 0);
    EXPECT_TRUE(gTimestamp.tableNameNull) << "an empty table name passes null";

    gTimestamp = {};
    Call(kTsPut, {Handle{connection}, Str{std::string(70, '1')}, Integer{1}, Str{"t"}});
    EXPECT_EQ(gTimestamp.length, 32) << "a text beyond the 32-byte buffer sends the whole buffer";
    EXPECT_EQ(gTimestamp.bytes, std::vector<std::uint8_t>(32, 0)) << "...of zero bytes, as for any text too long";
}

TEST_F(HexTextCommandsTest, NewTimestampHasTheLengthDbTsNewLenGives) {
    table.dbtsnewval = [](DBPROCESS*) -> DBBINARY* {
        static DBBINARY value[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        return value;
    };
    double_->setResult("dbtsnewlen", 10);
    EXPECT_EQ(Call(kTsNewVal, {Handle{connection}}).string, "00010203040506070809");
}

TEST_F(HexTextCommandsTest, MissingLibraryFunctionReports1070AndGivesTheFailureValue) {
    table.dbtxtsnewval = nullptr;
    table.dbtxtsput = nullptr;
    table.dbtsnewval = nullptr;
    table.dbtsput = nullptr;
    struct Case {
        int selector;
        std::vector<Argument> arguments;
    };
    const std::vector<Case> cases = {
        {kTxTsNewVal, {Handle{connection}}},
        {kTxTsPut, {Handle{connection}, Str{"0102"}, Integer{1}}},
        {kTsNewVal, {Handle{connection}}},
        {kTsPut, {Handle{connection}, Str{"0102"}, Integer{1}, Str{"t"}}},
    };
    for (const Case& c : cases) {
        tb::ClearRecordedAlerts();
        const Outcome outcome = Call(c.selector, c.arguments);
        EXPECT_TRUE(AlertShown(kMsgMissingClientFunction)) << "command " << c.selector << " must say the function is missing";
        EXPECT_EQ(outcome.string, "") << "command " << c.selector;
        if (FindCommand(c.selector)->result == ResultKind::Code) {
            EXPECT_EQ(outcome.number, 0) << "command " << c.selector << " gives its failure value";
        }
    }
}

}  // namespace
}  // namespace kivo::commandstest
