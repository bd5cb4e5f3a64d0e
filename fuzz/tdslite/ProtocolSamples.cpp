// Sample client streams (see ProtocolSamples.h).
#include "ProtocolSamples.h"

#include "protocol/Packet.h"
#include "protocol/TdsConstants.h"

namespace tdslite::protocol::samples {
namespace {

// A name field: `width` bytes, zero padded, then the length byte.
void NameField(ByteWriter& w, const std::string& s, std::size_t width) {
    const std::size_t n = s.size() < width ? s.size() : width;
    w.bytes(s.data(), n);
    w.zeros(width - n);
    w.u8(static_cast<std::uint8_t>(n));
}

}  // namespace

Bytes LoginPayload(const LoginFields& f) {
    using namespace login;
    Bytes b;
    ByteWriter w(b, f.order);
    const bool little = f.order == ByteOrder::Little;
    NameField(w, f.host, kNameLength);
    NameField(w, f.user, kNameLength);
    NameField(w, f.password, kNameLength);
    NameField(w, "4242", kNameLength);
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
    w.zeros(253 - f.password.size());
    w.u8(static_cast<std::uint8_t>(f.password.size() + 2));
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
        w.u16(32);
        w.u8(kCapabilityRequest);
        w.u8(kCapabilityMaskSize);
        Bytes request(kCapabilityMaskSize, 0xff);
        if (!f.wideTables) request[kCapabilityMaskSize - 1 - 59 / 8] &= static_cast<std::uint8_t>(~(1u << (59 % 8)));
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
    w.u32(static_cast<std::uint32_t>(sql.size() + 1));
    w.u8(0);
    w.bytes(sql);
    return b;
}

Bytes RpcPayload(const std::string& procedure, std::int32_t value, const std::string& text, ByteOrder order) {
    Bytes b;
    ByteWriter w(b, order);
    w.u8(static_cast<std::uint8_t>(Token::DbRpc));
    w.u16(static_cast<std::uint16_t>(1 + procedure.size() + 2));
    w.bstring(procedure);
    w.u16(kRpcHasParams);
    w.u8(static_cast<std::uint8_t>(Token::ParamFmt));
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
    w.patch16(len, static_cast<std::uint16_t>(w.size() - len - 2));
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

Bytes Packets(std::uint8_t type, const Bytes& payload, std::size_t packetSize) {
    Bytes out;
    ByteWriter w(out, ByteOrder::Big);
    const std::size_t room = packetSize - kPacketHeaderSize;
    std::size_t at = 0;
    std::uint8_t number = 1;
    do {
        const std::size_t n = payload.size() - at < room ? payload.size() - at : room;
        PacketHeader h;
        h.type = type;
        h.status = at + n == payload.size() ? kPacketStatusLast : 0;
        h.length = static_cast<std::uint16_t>(n + kPacketHeaderSize);
        h.packetNumber = number++;
        EncodePacketHeader(w, h);
        w.bytes(payload.data() + at, n);
        at += n;
    } while (at < payload.size());
    return out;
}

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
