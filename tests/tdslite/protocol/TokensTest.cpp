// Byte-for-byte checks of every token encoder and of the wire encoding of
// each data type, in little- and big-endian dialects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Packet.h"
#include "protocol/Tokens.h"
#include "TestValues.h"

namespace tdslite::protocol {
namespace {

// Turns each encoder's output into a line of hex digits and compares it with the exact bytes
// expected. Encode gives the callback a ByteWriter of the chosen byte order over a fresh buffer,
// and Hex prints what was written, so a test can run the same encoder in both orders. Columns go
// through WireTypeFor first, and the resulting wire types are handed to format and value encoders
// alike, in the same order as the columns. The length fields in the expected strings count the
// bytes after them, so a change in a token's layout has to change its length too.
Bytes Encode(ByteOrder order, const std::function<void(ByteWriter&)>& f) {
    Bytes b;
    ByteWriter w(b, order);
    f(w);
    return b;
}

// Prints two lower-case digits for each byte with one blank between bytes and none at the ends.
// The expected strings must be spelled the same way, as they are compared as text.
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto x : b) {
        if (!s.empty()) s += ' ';
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

using tdslite::testing::Col;
using tdslite::testing::Int;
using tdslite::testing::Str;

TEST(Tokens, PacketHeaderIsBigEndian) {
    PacketHeader h;
    h.type = 0x04;
    h.status = kPacketStatusLast;
    h.length = 0x0123;
    h.packetNumber = 7;
    // The writer is little-endian on purpose: the length 0x0123 must still come out as 01 23,
    // because the packet header does not follow the client's byte order.
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodePacketHeader(w, h); })),
              "04 01 01 23 00 00 07 00");
    // The length field 02 00 is 512 and counts the 8 header bytes too, which leaves 504 for the
    // payload.
    const Bytes raw = {0x0f, 0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
    const auto d = DecodePacketHeader(raw);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type, 0x0f);
    EXPECT_TRUE(d->last());
    EXPECT_EQ(d->length, 512);
    EXPECT_EQ(d->payloadSize(), 504u);
    // Length 7 is the largest value that must be refused. Taking off the 8 header bytes would give
    // a payload size below zero.
    const Bytes tooShort = {0x0f, 0x01, 0x00, 0x07, 0, 0, 0, 0};
    EXPECT_FALSE(DecodePacketHeader(tooShort)) << "a length below the header size is malformed";
}

// The length is 20: one status byte, four version bytes, a length byte with ten name bytes, and
// four more version bytes. Between the two orders the length flips from 14 00 to 00 14, while the
// version bytes keep their places. The status is 05 for success and 06 for failure.
TEST(Tokens, LoginAck) {
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [](ByteWriter& w) { EncodeLoginAck(w, LoginAckStatus::Succeeded); })),
              "ad 14 00 05 05 00 00 00 0a 53 51 4c 20 53 65 72 76 65 72 0c 05 00 00");
    EXPECT_EQ(Hex(Encode(ByteOrder::Big, [](ByteWriter& w) { EncodeLoginAck(w, LoginAckStatus::Failed); })),
              "ad 00 14 06 05 00 00 00 0a 53 51 4c 20 53 65 72 76 65 72 0c 05 00 00");
}

// Length 11 is one type byte and two strings, each behind its own length byte: 1 + (1 + 2) + (1 +
// 6).
TEST(Tokens, EnvChange) {
    EXPECT_EQ(Hex(Encode(ByteOrder::Little,
                         [](ByteWriter& w) { EncodeEnvChange(w, EnvChangeType::Database, "db", "master"); })),
              "e3 0b 00 01 02 64 62 06 6d 61 73 74 65 72");
}

TEST(Tokens, Capability) {
    Capabilities c;
    c.set(RequestCapability::Language);   // bit 1: last byte 0x02
    c.set(RequestCapability::WideTable);  // bit 59: byte 13-7=6, bit 3
    // The response mask is set as a raw byte and has to come out unchanged. Each mask is written
    // as a kind byte, a length byte and 14 mask bytes, so the two together take 32 bytes, hex 20.
    c.response[13] = 0x80;
    EXPECT_TRUE(c.has(RequestCapability::WideTable));
    EXPECT_FALSE(c.has(RequestCapability::Rpc));
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeCapability(w, c); })),
              "e2 20 00 01 0e 00 00 00 00 00 00 08 00 00 00 00 00 00 02 "
              "02 0e 00 00 00 00 00 00 00 00 00 00 00 00 00 80");
}

TEST(Tokens, ServerCapabilitiesAreTheClientsLimitedToWhatIsSupported) {
    Capabilities client;
    // A client that asks for everything shows the server's own limit, since each bit missing from
    // the answer was taken away by the server.
    client.request.fill(0xff);
    client.response[13] = 0x42;
    const Capabilities answer = ServerCapabilities(client);
    EXPECT_TRUE(answer.has(RequestCapability::Rpc));
    EXPECT_TRUE(answer.has(RequestCapability::WideTable));
    // The number 6 is cast to the enum to ask about a bit that the client did request here.
    EXPECT_FALSE(answer.has(static_cast<RequestCapability>(6))) << "cursors are not offered";
    EXPECT_FALSE(answer.has(RequestCapability::DataBitN)) << "the nullable bit is not granted";
    // The response mask is handled differently from the request mask: the client's byte comes back
    // as it was.
    EXPECT_EQ(answer.response[13], 0x42);
}

TEST(Tokens, CapabilityKeepsTheMaskLengthsTheClientSent) {
    // jTDS sends an 11-byte request and a 10-byte response mask and refuses
    // an answer of other lengths; a longer mask gets zeros in front.
    struct Case {
        std::uint8_t requestLength;
        std::uint8_t responseLength;
        const char* hex;
    };
    // The masks keep their last bytes in line, because bits are counted from the end. The 08 at
    // index 6 of 14 moves to index 3 in an 11-byte mask and to index 8 in a 16-byte one. The total
    // follows: 2 + 11 + 2 + 10 = 25, hex 19, and 2 + 16 + 2 + 14 = 34, hex 22.
    const Case cases[] = {
        {11, 10, "e2 19 00 01 0b 00 00 00 08 00 00 00 00 00 00 02 02 0a 00 00 00 00 00 00 00 00 00 80"},
        {16, 14, "e2 22 00 01 10 00 00 00 00 00 00 00 00 08 00 00 00 00 00 00 02 "
                 "02 0e 00 00 00 00 00 00 00 00 00 00 00 00 00 80"},
    };
    for (const auto& c : cases) {
        Capabilities client;
        client.set(RequestCapability::Language);
        client.set(RequestCapability::WideTable);
        client.response[13] = 0x80;
        client.requestLength = c.requestLength;
        client.responseLength = c.responseLength;
        // The answer is what gets encoded, not the client's own set, so ServerCapabilities has to
        // carry the two lengths over.
        const Capabilities answer = ServerCapabilities(client);
        EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeCapability(w, answer); })), c.hex)
            << int(c.requestLength);
    }
}

TEST(Tokens, OptionInfo) {
    // The argument is passed as bytes already in wire order, here 32768 in little-endian form, and
    // the encoder writes them as given. Length 7 covers three single bytes and these four.
    const Bytes textsize = {0x00, 0x80, 0x00, 0x00};
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeOptionInfo(w, 2, textsize); })),
              "a6 07 00 04 02 04 00 80 00 00");
    EXPECT_EQ(Hex(Encode(ByteOrder::Big, [](ByteWriter& w) { EncodeOptionInfo(w, 21, Bytes{1}); })),
              "a6 00 04 04 15 01 01");
}

TEST(Tokens, DoneKinds) {
    struct Case {
        Token kind;
        std::uint16_t status;
        std::int32_t count;
        ByteOrder order;
        const char* hex;
    };
    // The layout is token, two-byte status, two-byte transaction state and four-byte count, nine
    // bytes with no length field. Status bits add up: kDoneMore and kDoneCount together give 11
    // hex. The big-endian count 0x01020304 has four different bytes, so a swap would show.
    const Case cases[] = {
        {Token::Done, kDoneMore | kDoneCount, 3, ByteOrder::Little, "fd 11 00 00 00 03 00 00 00"},
        {Token::DoneInProc, kDoneMore, 0, ByteOrder::Little, "ff 01 00 00 00 00 00 00 00"},
        {Token::DoneProc, kDoneError, 0, ByteOrder::Little, "fe 02 00 00 00 00 00 00 00"},
        {Token::Done, kDoneAttention, 0, ByteOrder::Big, "fd 00 20 00 00 00 00 00 00"},
        {Token::Done, kDoneCount, 0x01020304, ByteOrder::Big, "fd 00 10 00 00 01 02 03 04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Encode(c.order, [&](ByteWriter& w) { EncodeDone(w, c.kind, c.status, 0, c.count); })), c.hex);
}

TEST(Tokens, Eed) {
    Message m;
    m.number = 4002;
    m.state = 1;
    m.severity = 14;
    m.text = "No.";
    m.procedure = "p";
    m.line = 2;
    // Length 26 takes in everything after it. The number 4002 is 0fa2 hex and goes out low byte
    // first. The message text has a two-byte length, while the server name 'S' and the procedure
    // 'p' have one byte each, and the line number closes the token.
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeEed(w, m, "S"); })),
              "e5 1a 00 a2 0f 00 00 01 0e 05 5a 5a 5a 5a 5a 00 00 00 03 00 4e 6f 2e 01 53 01 70 02 00");
}

TEST(Tokens, ReturnStatusAndOrderBy) {
    // A negative status is written in two's complement, so -6 is fffffffa and starts with fa in
    // little-endian order.
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [](ByteWriter& w) { EncodeReturnStatus(w, -6); })),
              "79 fa ff ff ff");
    // Sort columns are one-byte column numbers in order of the sort, not of the select list: 2
    // comes before 1 and must stay there.
    const std::uint8_t cols[] = {2, 1};
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeOrderBy(w, cols); })), "a9 02 00 02 01");
}

// The narrow form has one status byte per column. The wide form has four, a four-byte token
// length, and also the catalog, schema, table and base column names. Here a gives key status 02,
// and b combines updatable and nullable into 30. The second column has no table set, so its extra
// names are four zero lengths.
TEST(Tokens, RowFormatNarrowAndWide) {
    Column a = Col("id", SybType::Int4, 4);
    a.key = true;
    a.table = "t";
    a.baseColumn = "id";
    Column b = Col("v", SybType::VarChar, 30, true);
    b.updatable = true;
    const Column cols[] = {a, b};
    // Entry i of types describes entry i of cols. The encoder gets them as two separate lists, so
    // they have to be built in the same order.
    const WireType types[] = {WireTypeFor(a), WireTypeFor(b)};
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeRowFormat(w, false, cols, types); })),
              "ee 16 00 02 00 "
              "02 69 64 02 00 00 00 00 38 00 "
              "01 76 30 00 00 00 00 27 1e 00");
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeRowFormat(w, true, cols, types); })),
              "61 27 00 00 00 02 00 "
              "02 69 64 00 00 01 74 02 69 64 02 00 00 00 00 00 00 00 38 00 "
              "01 76 00 00 00 00 30 00 00 00 00 00 00 00 27 1e 00");
}

TEST(Tokens, TextColumnFormatCarriesTheTableName) {
    Column t = Col("t", SybType::Text, 0, true);
    t.table = "docs";
    const WireType types[] = {WireTypeFor(t)};
    // A maximum length of 0 on a text column is declared as 7fffffff, the largest signed 32-bit
    // size. The table name follows with a two-byte length of 4, whereas the column name in front
    // has a one-byte length.
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeRowFormat(w, false, {&t, 1}, types); })),
              "ee 15 00 01 00 01 74 20 00 00 00 00 23 ff ff ff 7f 04 00 64 6f 63 73 00");
}

// Char and binary columns beyond 255 bytes: LONGCHAR / LONGBINARY with
// 4-byte lengths for a client that takes them, cut at 255 for one that does not.
TEST(Tokens, LongCharacterAndBinaryColumns) {
    const Column v = Col("v", SybType::VarChar, 600, true);
    const Column b = Col("b", SybType::VarBinary, 300, true);
    const Column shortColumn = Col("s", SybType::VarChar, 255, true);
    EXPECT_EQ(WireTypeFor(v, true, true).code, kWireLongChar);
    EXPECT_EQ(WireTypeFor(v, true, true).size, 600);
    EXPECT_EQ(WireTypeFor(b, true, true).code, kWireLongBinary);
    // With the last flag false a 300-byte binary falls back to the ordinary type, even though the
    // flag before it is still true.
    EXPECT_EQ(WireTypeFor(b, true, false).code, static_cast<std::uint8_t>(SybType::VarBinary));
    // 255 still fits a one-byte length, so the long form starts above it, even for a client that
    // accepts it.
    EXPECT_EQ(WireTypeFor(shortColumn, true, true).code, static_cast<std::uint8_t>(SybType::VarChar));
    const std::string text(300, 'q');
    const Bytes whole = Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeValue(w, WireTypeFor(v, true, true), Str(text)); });
    // Four length bytes and 300 characters. 300 is 012c hex, hence 2c 01 00 00 before the first
    // 'q', which is 71.
    ASSERT_EQ(whole.size(), 304u);
    EXPECT_EQ(Hex(Bytes(whole.begin(), whole.begin() + 5)), "2c 01 00 00 71");
    const Bytes cut = Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeValue(w, WireTypeFor(v, false, false), Str(text)); });
    // One length byte and the first 255 characters; the other 45 are dropped.
    ASSERT_EQ(cut.size(), 256u);
    EXPECT_EQ(cut[0], 255);
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeValue(w, WireTypeFor(v, true, true), Str("")); })),
              "01 00 00 00 20")
        << "an empty string is one blank; a length of 0 is NULL";
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeValue(w, WireTypeFor(v, true, true), Value{}); })),
              "00 00 00 00");
    // The type information of a long column is its maximum length in four bytes, 600 being 0258
    // hex, written in the client's byte order.
    EXPECT_EQ(Hex(Encode(ByteOrder::Big, [&](ByteWriter& w) { EncodeTypeInfo(w, WireTypeFor(v, true, true), ""); })),
              "00 00 02 58");
}

// Each type: its wire declaration and a value's encoding.
TEST(Tokens, RowValuesOfEveryType) {
    struct Case {
        const char* what;
        Column column;
        Value value;
        ByteOrder order;
        const char* typeInfo;   // type byte and info
        const char* data;
    };
    Value money;
    money.kind = Value::Kind::Money;
    // The two halves differ, so the expected bytes show that money puts the high half first in
    // both orders, and that just the bytes inside each half are swapped.
    money.integer = 0x0000000100000002;
    Value date;
    date.kind = Value::Kind::DateTime;
    // Day 2, and three minutes plus one tick: 300 * 60 * 3 + 1 = 54001, d2f1 hex. The
    // smalldatetime case writes whole minutes and drops the odd tick, which leaves 3.
    date.dateTime = {2, 300 * 60 * 3 + 1};
    Value real;
    real.kind = Value::Kind::Float;
    real.real = 1.0;
    // Length 6 is a sign byte and five bytes of digits, as ten decimal digits need up to 34 bits.
    // The decimal(38,0) below takes 17 in the same way, with 16 bytes of digits.
    Column numeric = Col("", SybType::Numeric, 6, true);
    numeric.precision = 10;
    numeric.scale = 2;
    Column decimal = Col("", SybType::Decimal, 17, true);
    decimal.precision = 38;
    Value count;
    count.kind = Value::Kind::Decimal;
    // The sign goes out as a byte 01 and the size as 12345, 3039 hex. With the column's scale of 2
    // that reads as -123.45.
    count.integer = -12345;
    Value oneDollar;
    oneDollar.kind = Value::Kind::Money;
    // Money counts ten-thousandths, so 10000 is 1.0000. At scale 2 it has to be brought down to
    // 100, 64 hex. The digits of a numeric run from high to low in both byte orders.
    oneDollar.integer = 10000;
    Value text = Str("hi");
    // With a pointer, the text value starts with the length 10 hex and 16 pointer bytes, then 8
    // timestamp bytes and a four-byte data length. A NULL image is a single zero where the pointer
    // length would stand.
    text.hasTextPointer = true;
    text.textPointer.fill(0x11);
    text.textTimestamp.fill(0x22);
    // A nullable fixed-size column changes to another type code with a size, and each value gains
    // a length byte, where 0 means NULL. Empty strings must avoid that 0: varchar sends one blank
    // and varbinary one zero byte. An int going to a money column is scaled, so 1 becomes 10000,
    // 2710 hex. A varchar of 1000 is declared as ff, the most one byte can say.
    const Case cases[] = {
        {"tinyint", Col("", SybType::Int1, 1), Int(5), ByteOrder::Little, "30", "05"},
        {"bit", Col("", SybType::Bit, 1), Int(1), ByteOrder::Little, "32", "01"},
        {"smallint", Col("", SybType::Int2, 2), Int(-2), ByteOrder::Little, "34", "fe ff"},
        {"smallint BE", Col("", SybType::Int2, 2), Int(258), ByteOrder::Big, "34", "01 02"},
        {"int", Col("", SybType::Int4, 4), Int(1), ByteOrder::Little, "38", "01 00 00 00"},
        {"int null", Col("", SybType::Int4, 4, true), Value{}, ByteOrder::Little, "26 04", "00"},
        {"int nullable", Col("", SybType::Int4, 4, true), Int(1), ByteOrder::Little, "26 04", "04 01 00 00 00"},
        {"tinyint nullable", Col("", SybType::Int1, 1, true), Int(9), ByteOrder::Little, "26 01", "01 09"},
        {"bit nullable", Col("", SybType::Bit, 1, true), Int(1), ByteOrder::Little, "68 01", "01 01"},
        {"real", Col("", SybType::Real, 4), real, ByteOrder::Little, "3b", "00 00 80 3f"},
        {"float", Col("", SybType::Float, 8), real, ByteOrder::Little, "3e", "00 00 00 00 00 00 f0 3f"},
        {"float BE", Col("", SybType::Float, 8), real, ByteOrder::Big, "3e", "3f f0 00 00 00 00 00 00"},
        {"float nullable", Col("", SybType::Float, 8, true), real, ByteOrder::Little, "6d 08",
         "08 00 00 00 00 00 00 f0 3f"},
        {"real nullable", Col("", SybType::Real, 4, true), Value{}, ByteOrder::Little, "6d 04", "00"},
        {"money", Col("", SybType::Money, 8), money, ByteOrder::Little, "3c", "01 00 00 00 02 00 00 00"},
        {"money BE", Col("", SybType::Money, 8), money, ByteOrder::Big, "3c", "00 00 00 01 00 00 00 02"},
        {"money from int", Col("", SybType::Money, 8), Int(1), ByteOrder::Little, "3c", "00 00 00 00 10 27 00 00"},
        {"smallmoney", Col("", SybType::Money4, 4), money, ByteOrder::Little, "7a", "02 00 00 00"},
        {"money nullable", Col("", SybType::Money4, 4, true), Value{}, ByteOrder::Little, "6e 04", "00"},
        {"datetime", Col("", SybType::DateTime, 8), date, ByteOrder::Little, "3d", "02 00 00 00 f1 d2 00 00"},
        {"smalldatetime", Col("", SybType::DateTime4, 4), date, ByteOrder::Little, "3a", "02 00 03 00"},
        {"datetime nullable", Col("", SybType::DateTime, 8, true), date, ByteOrder::Little, "6f 08",
         "08 02 00 00 00 f1 d2 00 00"},
        {"char", Col("", SybType::Char, 3), Str("ab "), ByteOrder::Little, "2f 03", "03 61 62 20"},
        {"varchar", Col("", SybType::VarChar, 10), Str("ab"), ByteOrder::Little, "27 0a", "02 61 62"},
        {"varchar empty", Col("", SybType::VarChar, 10), Str(""), ByteOrder::Little, "27 0a", "01 20"},
        {"varchar null", Col("", SybType::VarChar, 10, true), Value{}, ByteOrder::Little, "27 0a", "00"},
        {"varchar from int", Col("", SybType::VarChar, 10), Int(42), ByteOrder::Little, "27 0a", "02 34 32"},
        {"binary", Col("", SybType::Binary, 2), Str("\x01\x02"), ByteOrder::Little, "2d 02", "02 01 02"},
        {"varbinary empty", Col("", SybType::VarBinary, 2), Str(""), ByteOrder::Little, "25 02", "01 00"},
        {"varchar over 255", Col("", SybType::VarChar, 1000), Str("x"), ByteOrder::Little, "27 ff", "01 78"},
        {"text", Col("", SybType::Text, 100), text, ByteOrder::Little, "23 64 00 00 00 00 00",
         "10 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 22 22 22 22 22 22 22 22 02 00 00 00 68 69"},
        {"image null", Col("", SybType::Image, 100, true), Value{}, ByteOrder::Little, "22 64 00 00 00 00 00",
         "00"},
        {"numeric(10,2)", numeric, count, ByteOrder::Little, "6c 06 0a 02", "06 01 00 00 00 30 39"},
        {"numeric from money", numeric, oneDollar, ByteOrder::Big, "6c 06 0a 02", "06 00 00 00 00 00 64"},
        {"numeric null", numeric, Value{}, ByteOrder::Little, "6c 06 0a 02", "00"},
        {"decimal(38,0)", decimal, Int(1), ByteOrder::Little, "6a 11 26 00",
         "11 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
    };
    for (const auto& c : cases) {
        const WireType t = WireTypeFor(c.column);
        // The type byte is written by hand because EncodeTypeInfo adds just what follows it.
        // Together they form the type part of a format token.
        const Bytes info = Encode(c.order, [&](ByteWriter& w) {
            w.u8(t.code);
            EncodeTypeInfo(w, t, "");
        });
        EXPECT_EQ(Hex(info), c.typeInfo) << c.what;
        EXPECT_EQ(Hex(Encode(c.order, [&](ByteWriter& w) { EncodeValue(w, t, c.value); })), c.data) << c.what;
    }
}

TEST(Tokens, RowAndAltRow) {
    const Column cols[] = {Col("a", SybType::Int1, 1), Col("b", SybType::VarChar, 5, true)};
    const WireType types[] = {WireTypeFor(cols[0]), WireTypeFor(cols[1])};
    // The int column is not nullable and goes out as the bare byte 03, while the varchar carries
    // its length. The compute row has the same values after a two-byte id, here 2.
    const Value values[] = {Int(3), Str("x")};
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeRow(w, types, values); })),
              "d1 03 01 78");
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeAltRow(w, 2, types, values); })),
              "d3 02 00 03 01 78");
    // A missing value is NULL.
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeRow(w, types, {values, 1}); })),
              "d1 03 00");
}

// The name token and the format token share the compute id 1, which ties them together. Lengths: 2
// + 1 + 5 = 8 for the name, and 14 for the format, which holds the id, a column count, the
// operator with its operand column, user type and type information, and last the list of by
// columns.
TEST(Tokens, AltNameAndAltFormat) {
    ComputeColumn sum;
    sum.op = 0x4d;
    sum.operandColumn = 2;
    sum.format = Col("total", SybType::Int4, 4, true);
    const WireType types[] = {WireTypeFor(sum.format)};
    const std::uint8_t by[] = {1};
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeAltName(w, 1, {&sum, 1}); })),
              "a7 08 00 01 00 05 74 6f 74 61 6c");
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeAltFormat(w, 1, {&sum, 1}, types, by); })),
              "a8 0e 00 01 00 01 4d 02 00 00 00 00 26 04 00 01 01");
}

// The wide format differs in its token, its four-byte length and a status of four bytes where the
// narrow one has a single byte, so the length grows by three from 13 to 16. The values follow in a
// token without a length of its own: 04 is the size of the nullable int and 2a is 42.
TEST(Tokens, ParamFormatAndParams) {
    const Column cols[] = {Col("@n", SybType::Int4, 4, true)};
    const WireType types[] = {WireTypeFor(cols[0])};
    const Value values[] = {Int(42)};
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeParamFormat(w, false, cols, types); })),
              "ec 0d 00 01 00 02 40 6e 21 00 00 00 00 26 04 00");
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeParamFormat(w, true, cols, types); })),
              "20 10 00 00 00 01 00 02 40 6e 21 00 00 00 00 00 00 00 26 04 00");
    EXPECT_EQ(Hex(Encode(ByteOrder::Little, [&](ByteWriter& w) { EncodeParams(w, types, values); })),
              "d7 04 2a 00 00 00");
}

}  // namespace
}  // namespace tdslite::protocol
