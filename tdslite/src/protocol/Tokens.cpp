// Token encoders (see Tokens.h). Length fields are reserved and patched once
// the token's body is written.
#include "protocol/Tokens.h"

#include <algorithm>

namespace tdslite::protocol {
namespace {

// Each encoder appends a token byte and then the token's fields to the caller's buffer. Where the
// token has a total length, it reserves two or four bytes, writes the body and patches the length
// from how far the buffer grew. Nothing is remembered between calls, so a format token and the
// rows or parameters after it must be given the same wire types in the same order. The client's
// capability masks pass through ServerCapabilities first, which limits the request mask before
// EncodeCapability writes the answer.
void PutToken(ByteWriter& out, Token t) { out.u8(static_cast<std::uint8_t>(t)); }

// The flags combine freely. The same eight bits serve both row formats: one byte in the narrow
// form, zero-extended to four in the wide one.
std::uint8_t ColumnStatusByte(const Column& c) {
    std::uint8_t s = 0;
    if (c.hidden) s |= kColumnHidden;
    if (c.key) s |= kColumnKey;
    if (c.timestamp) s |= kColumnTimestamp;
    if (c.updatable) s |= kColumnUpdatable;
    if (c.nullable) s |= kColumnNullable;
    if (c.identity) s |= kColumnIdentity;
    return s;
}

// Patches a 2-byte length field at `at`, counting what follows it.
void Close16(ByteWriter& out, std::size_t at) {
    // The two length bytes don't count themselves: with the field at offset 1 and 11 bytes in the
    // buffer, the length is 11 - 1 - 2 = 8.
    const std::size_t n = out.size() - at - 2;
    out.patch16(at, static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF)));
}
void Close32(ByteWriter& out, std::size_t at) {
    out.patch32(at, static_cast<std::uint32_t>(out.size() - at - 4));
}

constexpr std::uint8_t kNoLocale = 0;

// The part of a format entry after its name and status: user type, data type
// byte, type info, and an empty locale.
void PutColumnType(ByteWriter& out, std::int32_t userType, const WireType& type, std::string_view table) {
    out.i32(userType);
    out.u8(type.code);
    // Adds nothing for a fixed-size type, so the locale then follows the type code directly; the
    // table name goes out for text and image only.
    EncodeTypeInfo(out, type, table);
    out.u8(kNoLocale);
}

// Patches a length reserved by reserve32 (wide) or reserve16.
void CloseWide(ByteWriter& out, bool wide, std::size_t at) {
    if (wide)
        Close32(out, at);
    else
        Close16(out, at);
}

void PutValues(ByteWriter& out, std::span<const WireType> types, std::span<const Value> values) {
    static const Value kNull;
    // Walks the types, not the values, because the reader expects one value for each announced
    // column. Missing values at the end are encoded from a default Value, and surplus ones are
    // ignored.
    for (std::size_t i = 0; i < types.size(); ++i) EncodeValue(out, types[i], i < values.size() ? values[i] : kNull);
}

// One mask of `length` bytes: its right-aligned tail, zeros before it.
void PutCapabilityMask(ByteWriter& out, std::uint8_t type, std::span<const std::uint8_t> mask, std::uint8_t length) {
    out.u8(type);
    out.u8(length);
    // `kept` exceeds neither size, so both subtractions below stay at zero or above. With a
    // 14-byte mask, a length of 10 sends its last ten bytes, and a length of 16 sends two zeros
    // and then all 14.
    const std::size_t kept = std::min<std::size_t>(length, mask.size());
    out.zeros(length - kept);
    out.bytes(mask.data() + (mask.size() - kept), kept);
}

}  // namespace

bool Capabilities::has(RequestCapability bit) const {
    const auto n = static_cast<std::size_t>(bit);
    // Bit 0 is the lowest bit of the last byte; bit 10 is bit 2 of the byte before it (10 / 8 = 1,
    // 10 % 8 = 2). The index isn't checked, so a bit must be below 8 * kCapabilityMaskSize.
    return (request[kCapabilityMaskSize - 1 - n / 8] >> (n % 8)) & 1;
}

void Capabilities::set(RequestCapability bit) {
    const auto n = static_cast<std::size_t>(bit);
    request[kCapabilityMaskSize - 1 - n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
}

Capabilities ServerCapabilities(const Capabilities& client) {
    Capabilities supported;
    for (auto bit : kServerRequestCapabilities) supported.set(bit);
    Capabilities answer;
    // The AND can only clear bits the client sent, never add one: a client byte of 0x0F against a
    // supported 0x05 answers 0x05.
    for (std::size_t i = 0; i < kCapabilityMaskSize; ++i) answer.request[i] = client.request[i] & supported.request[i];
    answer.response = client.response;
    answer.requestLength = client.requestLength;
    answer.responseLength = client.responseLength;
    return answer;
}

void EncodeLoginAck(ByteWriter& out, LoginAckStatus status) {
    PutToken(out, Token::LoginAck);
    const auto len = out.reserve16();
    out.u8(static_cast<std::uint8_t>(status));
    // Both version arrays are copied byte by byte, so the client's byte order has no effect on
    // them.
    out.bytes(kTdsVersion50, sizeof kTdsVersion50);
    out.bstring(kProductName);
    out.bytes(kProductVersion, sizeof kProductVersion);
    Close16(out, len);
}

void EncodeEnvChange(ByteWriter& out, EnvChangeType type, std::string_view newValue, std::string_view oldValue) {
    PutToken(out, Token::EnvChange);
    const auto len = out.reserve16();
    out.u8(static_cast<std::uint8_t>(type));
    // The new value comes before the old. An empty one still takes its zero length byte, and with
    // each cut at 255 the body is at most 1 + 256 + 256 = 513 bytes.
    out.bstring(newValue);
    out.bstring(oldValue);
    Close16(out, len);
}

void EncodeCapability(ByteWriter& out, const Capabilities& caps) {
    PutToken(out, Token::Capability);
    const auto len = out.reserve16();
    PutCapabilityMask(out, kCapabilityRequest, caps.request, caps.requestLength);
    PutCapabilityMask(out, kCapabilityResponse, caps.response, caps.responseLength);
    Close16(out, len);
}

// Without a length field the token is 9 bytes: 1 for the kind, 2 for the status, 2 for the
// transaction state and 4 for the count.
void EncodeDone(ByteWriter& out, Token kind, std::uint16_t status, std::uint16_t transactionState,
                std::int32_t count) {
    PutToken(out, kind);
    out.u16(status);
    out.u16(transactionState);
    out.i32(count);
}

void EncodeEed(ByteWriter& out, const Message& m, std::string_view serverName) {
    PutToken(out, Token::Eed);
    const auto len = out.reserve16();
    out.i32(m.number);
    out.u8(m.state);
    out.u8(m.severity);
    out.bstring(kSqlStateUnknown);
    out.u8(kEedNoExtendedData);
    out.u16(0);  // transaction state
    const std::size_t textLength = std::min<std::size_t>(m.text.size(), 0xFFFF - 512);
    // The text has a two-byte length of its own, so it can pass the 255 bytes at which bstring
    // cuts the server and procedure names.
    out.u16(static_cast<std::uint16_t>(textLength));
    out.bytes(std::string_view(m.text).substr(0, textLength));
    out.bstring(serverName);
    out.bstring(m.procedure);
    out.u16(m.line);
    Close16(out, len);
}

void EncodeReturnStatus(ByteWriter& out, std::int32_t status) {
    PutToken(out, Token::ReturnStatus);
    out.i32(status);
}

void EncodeOrderBy(ByteWriter& out, std::span<const std::uint8_t> columns) {
    PutToken(out, Token::OrderBy);
    const std::size_t n = std::min<std::size_t>(columns.size(), 0xFFFF);
    out.u16(static_cast<std::uint16_t>(n));
    out.bytes(columns.data(), n);
}

// `wide` changes four things that must agree: the token byte, the width of the length field, the
// extra names and the width of the status. `types` needs an entry for each column, as it is
// indexed without a check.
void EncodeRowFormat(ByteWriter& out, bool wide, std::span<const Column> columns, std::span<const WireType> types) {
    PutToken(out, wide ? Token::RowFmt2 : Token::RowFmt);
    const auto len = wide ? out.reserve32() : out.reserve16();
    out.u16(static_cast<std::uint16_t>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        out.bstring(c.name);
        if (wide) {
            out.bstring("");           // catalog
            out.bstring("");           // owner
            out.bstring(c.table);
            out.bstring(c.baseColumn);
            out.u32(ColumnStatusByte(c));
        } else {
            out.u8(ColumnStatusByte(c));
        }
        PutColumnType(out, c.userType, types[i], c.table);
    }
    CloseWide(out, wide, len);
}

// A row carries neither a length nor a column count, so the reader finds its end only through the
// types announced before it.
void EncodeRow(ByteWriter& out, std::span<const WireType> types, std::span<const Value> values) {
    PutToken(out, Token::Row);
    PutValues(out, types, values);
}

void EncodeAltName(ByteWriter& out, std::uint16_t computeId, std::span<const ComputeColumn> columns) {
    PutToken(out, Token::AltName);
    const auto len = out.reserve16();
    out.u16(computeId);
    // Names go out in column order without a count; the reader finds the last one by the token's
    // length.
    for (const auto& c : columns) out.bstring(c.format.name);
    Close16(out, len);
}

void EncodeAltFormat(ByteWriter& out, std::uint16_t computeId, std::span<const ComputeColumn> columns,
                     std::span<const WireType> types, std::span<const std::uint8_t> byColumns) {
    PutToken(out, Token::AltFmt);
    const auto len = out.reserve16();
    out.u16(computeId);
    out.u8(static_cast<std::uint8_t>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // An entry has no name here, since EncodeAltName sends those; the two lists match by
        // position and compute id.
        out.u8(columns[i].op);
        out.u8(columns[i].operandColumn);
        PutColumnType(out, columns[i].format.userType, types[i], columns[i].format.table);
    }
    out.u8(static_cast<std::uint8_t>(byColumns.size()));
    out.bytes(byColumns.data(), std::min<std::size_t>(byColumns.size(), 255));
    Close16(out, len);
}

void EncodeAltRow(ByteWriter& out, std::uint16_t computeId, std::span<const WireType> types,
                  std::span<const Value> values) {
    PutToken(out, Token::AltRow);
    // The id comes before the values because it tells the reader which announced format to decode
    // them with.
    out.u16(computeId);
    PutValues(out, types, values);
}

void EncodeParamFormat(ByteWriter& out, bool wide, std::span<const Column> columns, std::span<const WireType> types) {
    PutToken(out, wide ? Token::ParamFmt2 : Token::ParamFmt);
    const auto len = wide ? out.reserve32() : out.reserve16();
    out.u16(static_cast<std::uint16_t>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        out.bstring(c.name);
        // The output flag is set for each parameter; only the nullable flag varies.
        const std::uint8_t status = kParamOutput | (c.nullable ? kParamNullable : 0);
        if (wide)
            out.u32(status);
        else
            out.u8(status);
        PutColumnType(out, c.userType, types[i], c.table);
    }
    CloseWide(out, wide, len);
}

void EncodeParams(ByteWriter& out, std::span<const WireType> types, std::span<const Value> values) {
    PutToken(out, Token::Params);
    PutValues(out, types, values);
}

void EncodeOptionInfo(ByteWriter& out, std::uint8_t option, std::span<const std::uint8_t> argument) {
    PutToken(out, Token::Option);
    const auto len = out.reserve16();
    out.u8(static_cast<std::uint8_t>(OptionCommand::Info));
    out.u8(option);
    // The length byte and the copy below use the same limit, so a 300-byte argument goes out as
    // 255 and 255 bytes.
    out.u8(static_cast<std::uint8_t>(std::min<std::size_t>(argument.size(), 0xFF)));
    out.bytes(argument.data(), std::min<std::size_t>(argument.size(), 0xFF));
    Close16(out, len);
}

// For the id "p1" the patched length is 5: the type, a zero byte, the id's length byte and its two
// characters.
void EncodeDynamicAck(ByteWriter& out, std::string_view id) {
    PutToken(out, Token::Dynamic);
    const auto len = out.reserve16();
    out.u8(static_cast<std::uint8_t>(DynamicType::Ack));
    out.u8(0);
    out.bstring(id);
    Close16(out, len);
}

}  // namespace tdslite::protocol
