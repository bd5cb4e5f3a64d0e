// Sample client streams (see ProtocolSamples.h).
#include "ProtocolSamples.h"

#include "protocol/Packet.h"
#include "protocol/TdsConstants.h"

namespace tdslite::protocol::samples {
namespace {

// A name field: `width` bytes, zero padded, then the length byte.
void NameField(ByteWriter& w, const std::string& s, std::size_t width) {
    // A string longer than the field is cut, and the length byte gives the cut length. "512" in a
    // field of width 6 becomes 3 characters, 3 zeros and the byte 3, so a field takes width + 1
    // bytes whatever the string.
    const std::size_t n = s.size() < width ? s.size() : width;
    w.bytes(s.data(), n);
    w.zeros(width - n);
    w.u8(static_cast<std::uint8_t>(n));
}

Column BulkColumn(const char* name, SybType type, std::int32_t length, bool nullable, std::uint8_t precision = 0,
                  std::uint8_t scale = 0) {
    Column c;
    c.name = name;
    c.type = type;
    c.maxLength = length;
    c.nullable = nullable;
    c.precision = precision;
    c.scale = scale;
    return c;
}

// One row in a bulk message: its 2-byte length, then the row.
void AddRow(Bytes& message, const Bytes& row) {
    // Low byte first, with no byte order to choose, and the length does not count its own two
    // bytes: a row of 314 bytes (0x013A) is preceded by 0x3A, 0x01.
    message.push_back(static_cast<std::uint8_t>(row.size()));
    message.push_back(static_cast<std::uint8_t>(row.size() >> 8));
    message.insert(message.end(), row.begin(), row.end());
}

}  // namespace

// Built once on first use and alive until the program ends, so callers may keep its address.
// BulkRowsPayload writes its bytes by hand for exactly these columns; a change here needs the
// matching change there.
const std::vector<Column>& BulkTable() {
    static const std::vector<Column> table = {
        BulkColumn("a", SybType::Int4, 4, false),     BulkColumn("b", SybType::VarChar, 255, true),
        BulkColumn("c", SybType::VarChar, 255, true), BulkColumn("d", SybType::Bit, 1, false),
        BulkColumn("e", SybType::Bit, 1, false)};
    return table;
}

Bytes BulkRowsPayload(bool firstRowOnly) {
    // 2 variable columns, row number 0, a, the bits, the row length (patched);
    // the data runs from 9 to 309, so offsets 9, 209, 309 need one step.
    Bytes row = {2, 0, 7, 0, 0, 0, 0x01, 0, 0};
    // b starts at 9, right after the fixed part; c follows at 9 + 200 = 209 and ends at 309.
    row.insert(row.end(), 200, 'x');
    row.insert(row.end(), 100, 'y');
    row.push_back(3);                  // offsets + 1
    // Two of the three offsets, 9 and 209, are below 256, which makes this 2 + 1 = 3.
    row.push_back(3);                  // step 1: offsets below 256, plus one
    // The offsets go from the end backwards, one low byte each: 309 is stored as 53, and the step
    // byte before it accounts for the missing 256.
    for (std::uint8_t low : {309 & 0xFF, 209, 9}) row.push_back(low);
    // The length covers the offset table as well, so it can be filled in only now: 9 + 300 + 5 =
    // 314, giving 0x3A and 0x01.
    row[7] = static_cast<std::uint8_t>(row.size());
    row[8] = static_cast<std::uint8_t>(row.size() >> 8);
    Bytes message;
    AddRow(message, row);
    // With no variable columns the row ends after its fixed part, without a length or offset
    // table: count 0, row number 0, four bytes of -1, and the bits. The two bit columns share a
    // byte, d in bit 0 and e in bit 1, so 0x02 means d = 0 and e = 1.
    if (!firstRowOnly) AddRow(message, {0, 0, 0xff, 0xff, 0xff, 0xff, 0x02});
    return message;
}

// The Numeric and Decimal entries end with precision and scale, (12, 2) and (30, 10); they pass 0
// as the length, as the text and image entries do.
const std::vector<Column>& BulkTableOfEveryType() {
    static const std::vector<Column> table = {
        BulkColumn("i1", SybType::Int1, 1, false),       BulkColumn("i2", SybType::Int2, 2, false),
        BulkColumn("i4", SybType::Int4, 4, false),       BulkColumn("f8", SybType::Float, 8, false),
        BulkColumn("m8", SybType::Money, 8, false),      BulkColumn("d8", SybType::DateTime, 8, false),
        BulkColumn("c", SybType::Char, 10, false),       BulkColumn("b", SybType::Binary, 4, false),
        BulkColumn("bit", SybType::Bit, 1, false),       BulkColumn("in", SybType::IntN, 4, true),
        BulkColumn("fn", SybType::FloatN, 8, true),      BulkColumn("mn", SybType::MoneyN, 4, true),
        BulkColumn("dn", SybType::DateTimeN, 4, true),   BulkColumn("vc", SybType::VarChar, 30, true),
        BulkColumn("vb", SybType::VarBinary, 30, true),  BulkColumn("n", SybType::Numeric, 0, true, 12, 2),
        BulkColumn("dec", SybType::Decimal, 0, false, 30, 10), BulkColumn("t", SybType::Text, 0, true),
        BulkColumn("im", SybType::Image, 0, true)};
    return table;
}

// The record has no field tags, so a reader finds each field by position. Every write must keep
// its width and place, or all later fields shift.
Bytes LoginPayload(const LoginFields& f) {
    using namespace login;
    Bytes b;
    ByteWriter w(b, f.order);
    const bool little = f.order == ByteOrder::Little;
    NameField(w, f.host, kNameLength);
    NameField(w, f.user, kNameLength);
    NameField(w, f.password, kNameLength);
    NameField(w, "4242", kNameLength);
    // These markers tell the reader which order the client uses, so they must agree with the order
    // given to the writer.
    w.u8(little ? kInt2Little : kInt2Big);
    w.u8(little ? kInt4Little : kInt4Big);
    w.u8(6);  // ASCII
    w.u8(little ? kFloatIeeeLittle : kFloatIeeeBig);
    w.u8(little ? kDateLittle : kDateBig);
    w.u8(1);  // use db
    w.u8(1);  // not bulk copy
    w.zeros(2 + 4 + 3);
    NameField(w, f.app, kNameLength);
    NameField(w, f.server, kNameLength);
    // Remote password: 0, length, password, padding, length + 2.
    w.u8(0);
    w.u8(static_cast<std::uint8_t>(f.password.size()));
    w.bytes(f.password);
    // The block is always 256 bytes: for "secret", 0, 6, the 6 characters, 247 zeros and 8. The
    // password may have at most 253 bytes, because the subtraction is unsigned.
    w.zeros(253 - f.password.size());
    w.u8(static_cast<std::uint8_t>(f.password.size() + 2));
    // The explicit count is needed because the literal contains zero bytes, at which a C string
    // would end.
    w.bytes("\x05\x00\x00\x00", 4);
    NameField(w, "DB-Library", kProgramNameLength);
    w.bytes("\x05\x00\x00\x00", 4);
    w.bytes("\x00\x0d\x11", 3);
    NameField(w, "us_english", kNameLength);
    w.u8(0);
    w.zeros(2 + 1 + 10);
    NameField(w, "", kNameLength);
    w.u8(1);
    NameField(w, f.packetSize, kPacketSizeLength);
    w.zeros(4);
    if (f.capabilities) {
        w.u8(static_cast<std::uint8_t>(Token::Capability));
        // Counts what follows: two masks, each with a type byte, a size byte and 14 mask bytes, 2
        // * 16 = 32. It is a literal, so it must change along with the mask size.
        w.u16(32);
        w.u8(kCapabilityRequest);
        w.u8(kCapabilityMaskSize);
        Bytes request(kCapabilityMaskSize, 0xff);
        auto clear = [&](unsigned bit) {
            // Bits are numbered from the end of the mask: bit 10 is in byte 14 - 1 - 1 = 12, and
            // clearing it ands that byte with 0xFB.
            request[kCapabilityMaskSize - 1 - bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
        };
        // The mask starts with every bit set, so a capability is withheld by clearing its bit; the
        // default fields clear none.
        if (!f.wideTables) clear(static_cast<unsigned>(RequestCapability::WideTable));
        if (!f.longTypes) {
            clear(static_cast<unsigned>(RequestCapability::DataLongChar));
            clear(static_cast<unsigned>(RequestCapability::DataLongBinary));
        }
        w.bytes(request);
        w.u8(kCapabilityResponse);
        w.u8(kCapabilityMaskSize);
        w.zeros(kCapabilityMaskSize);
    }
    return b;
}

Bytes LanguagePayload(const std::string& sql, ByteOrder order) {
    Bytes b;
    ByteWriter w(b, order);
    w.u8(static_cast<std::uint8_t>(Token::Language));
    // The length includes the status byte written next: "select 1" gives 9, and the whole token is
    // 14 bytes.
    w.u32(static_cast<std::uint32_t>(sql.size() + 1));
    w.u8(0);
    w.bytes(sql);
    return b;
}

Bytes RpcPayload(const std::string& procedure, std::int32_t value, const std::string& text, ByteOrder order) {
    Bytes b;
    ByteWriter w(b, order);
    w.u8(static_cast<std::uint8_t>(Token::DbRpc));
    // Covers the name's length byte, the name and the 2-byte options, so "echo" gives 7. The
    // parameter tokens that follow are not counted.
    w.u16(static_cast<std::uint16_t>(1 + procedure.size() + 2));
    w.bstring(procedure);
    w.u16(kRpcHasParams);
    w.u8(static_cast<std::uint8_t>(Token::ParamFmt));
    // The format's length is known only after both parameters are written, so its place is held
    // here and patched below.
    const auto len = w.reserve16();
    w.u16(2);
    w.bstring("@n");
    w.u8(kParamOutput);
    w.i32(0);
    w.u8(38);  // INTN
    w.u8(4);
    w.u8(0);   // locale
    w.bstring("@s");
    w.u8(0);
    w.i32(0);
    w.u8(39);  // VARCHAR
    w.u8(255);
    w.u8(0);
    // len is the position of the length field, and the 2 leaves the field itself out: 2 bytes of
    // count and 11 for each parameter make 24.
    w.patch16(len, static_cast<std::uint16_t>(w.size() - len - 2));
    // Values carry no names or types, so they must come in the order of the formats above, each
    // preceded by its own length.
    w.u8(static_cast<std::uint8_t>(Token::Params));
    w.u8(4);
    w.i32(value);
    w.bstring(text);
    return b;
}

Bytes BulkPayload(const std::string& data, ByteOrder order) {
    Bytes b;
    ByteWriter w(b, order);
    w.u32(static_cast<std::uint32_t>(data.size()));
    w.bytes(data);
    return b;
}

// Packet headers are big-endian whatever order the payload uses. packetSize must be larger than
// the header and fit the header's 16-bit length.
Bytes Packets(std::uint8_t type, const Bytes& payload, std::size_t packetSize) {
    Bytes out;
    ByteWriter w(out, ByteOrder::Big);
    const std::size_t room = packetSize - kPacketHeaderSize;
    std::size_t at = 0;
    std::uint8_t number = 1;
    // The body runs at least once, so an empty payload still gives one packet, a bare header
    // marked as last. Attentions are made this way.
    do {
        const std::size_t n = payload.size() - at < room ? payload.size() - at : room;
        PacketHeader h;
        h.type = type;
        // Only the packet that reaches the end of the payload is marked. The 603-byte login at the
        // default size becomes packets of 504 and 99 payload bytes, and a payload of exactly 504
        // needs no empty packet after it.
        h.status = at + n == payload.size() ? kPacketStatusLast : 0;
        h.length = static_cast<std::uint16_t>(n + kPacketHeaderSize);
        h.packetNumber = number++;
        EncodePacketHeader(w, h);
        w.bytes(payload.data() + at, n);
        at += n;
    } while (at < payload.size());
    return out;
}

// The order matters: the login must come first, and the bulk packet must directly follow the
// writetext batch that announces it.
Bytes Session() {
    auto add = [](Bytes& all, const Bytes& more) { all.insert(all.end(), more.begin(), more.end()); };
    const auto normal = static_cast<std::uint8_t>(PacketType::Normal);
    Bytes all;
    add(all, Packets(static_cast<std::uint8_t>(PacketType::Login), LoginPayload()));
    add(all, Packets(normal, LanguagePayload("select 1\nrows 3")));
    add(all, Packets(normal, RpcPayload("echo", 21, "abc")));
    add(all, Packets(normal, LanguagePayload("writetext bulk t.c 0x00 timestamp = 0x00")));
    add(all, Packets(static_cast<std::uint8_t>(PacketType::Bulk), BulkPayload("hello")));
    add(all, Packets(static_cast<std::uint8_t>(PacketType::Attention), {}));
    Bytes logout = {static_cast<std::uint8_t>(Token::Logout), 0};
    add(all, Packets(normal, logout));
    return all;
}

}  // namespace tdslite::protocol::samples
