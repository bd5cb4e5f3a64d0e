// Parsing of the TDS 5.0 login record (see Login.h).
#include "protocol/Login.h"

#include <algorithm>
#include <charconv>

namespace tdslite::protocol {
namespace {

// A fixed-width name field: `width` bytes of text followed by its length.
std::string NameField(std::span<const std::uint8_t> record, std::size_t offset, std::size_t width) {
    // The length byte can claim up to 255, so it is capped at the field width: 200 in a 30-byte
    // field yields 30 bytes. The record itself is not bounds-checked here; ParseLogin checks its
    // size first.
    const std::size_t n = std::min<std::size_t>(record[offset + width], width);
    return std::string(reinterpret_cast<const char*>(record.data() + offset), n);
}

}  // namespace

// Reads the fixed fields first, then the byte order, which the reader of the CAPABILITY token
// needs. result.login is set only at the very end, so each early return leaves it empty with an
// error text.
LoginParseResult ParseLogin(std::span<const std::uint8_t> payload) {
    using namespace login;
    LoginParseResult result;
    // Every fixed offset used below relies on this check.
    if (payload.size() < kRecordSize) {
        result.error = "login record too short";
        return result;
    }
    LoginRequest r;
    r.hostName = NameField(payload, kHostName, kNameLength);
    r.userName = NameField(payload, kUserName, kNameLength);
    r.password = NameField(payload, kPassword, kNameLength);
    r.hostProcess = NameField(payload, kHostProcess, kNameLength);
    r.appName = NameField(payload, kAppName, kNameLength);
    r.serverName = NameField(payload, kServerName, kNameLength);
    r.libraryName = NameField(payload, kProgramName, kProgramNameLength);
    r.language = NameField(payload, kLanguage, kNameLength);
    r.charset = NameField(payload, kCharsetName, kNameLength);
    std::copy_n(payload.data() + kProtocolVersion, 4, r.protocolVersion);

    // The remote password field (0, length, password) carries the whole
    // password when the short field holds only its first 30 bytes.
    const std::uint8_t remoteLength = payload[kRemotePassword + 1];
    // Used only when it is longer than the short field, so equal lengths keep the short password.
    // The upper bound leaves room for the two bytes ahead of the text.
    if (remoteLength > r.password.size() && remoteLength <= kRemotePasswordLength - 2)
        r.password.assign(reinterpret_cast<const char*>(payload.data() + kRemotePassword + 2), remoteLength);

    // The two-byte integer flag alone decides the order; the other flags only have to agree with
    // it.
    switch (payload[kInt2Order]) {
    case kInt2Little:
        r.byteOrder = ByteOrder::Little;
        break;
    case kInt2Big:
        r.byteOrder = ByteOrder::Big;
        break;
    default:
        result.error = "unsupported integer byte order in login";
        return result;
    }
    // One ByteOrder serves integers, floats and dates alike, so a client that mixes orders is
    // refused.
    const std::uint8_t int4 = payload[kInt4Order], flt = payload[kFloatOrder], date = payload[kDateOrder];
    const bool little = r.byteOrder == ByteOrder::Little;
    if (int4 != (little ? kInt4Little : kInt4Big) || flt != (little ? kFloatIeeeLittle : kFloatIeeeBig) ||
        date != (little ? kDateLittle : kDateBig)) {
        result.error = "login byte-order flags disagree";
        return result;
    }

    const std::string packetText = NameField(payload, kPacketSize, kPacketSizeLength);
    std::size_t packetSize = 0;
    const auto [end, ec] = std::from_chars(packetText.data(), packetText.data() + packetText.size(), packetSize);
    // The whole text must be a number: "2048" gives 2048, while "2048x" or an empty field gives 0,
    // which DialectFor raises to the minimum.
    r.requestedPacketSize = (ec == std::errc() && end == packetText.data() + packetText.size()) ? packetSize : 0;

    // The CAPABILITY token follows a TDS 5.0 record (an older client's
    // record ends otherwise; the connection refuses it with a message).
    ByteReader caps(payload.subspan(kRecordSize), r.byteOrder);
    // A record with nothing after it is accepted, with hasCapabilities left false.
    if (!caps.atEnd() && r.protocolVersion[0] == kTdsVersion50[0]) {
        if (caps.u8() != static_cast<std::uint8_t>(Token::Capability)) {
            result.error = "login record not followed by CAPABILITY";
            return result;
        }
        const std::uint16_t length = caps.u16();
        ByteReader body(caps.take(length), r.byteOrder);
        // Checked after both reads, so it covers a missing length as well as a body shorter than
        // its length.
        if (caps.failed()) {
            result.error = "CAPABILITY token truncated";
            return result;
        }
        // The body is a series of type, size and mask entries; a later entry of the same type
        // writes over the earlier one.
        while (!body.atEnd() && !body.failed()) {
            const std::uint8_t type = body.u8();
            const std::uint8_t size = body.u8();
            auto mask = body.take(size);
            if (body.failed()) break;
            // The mask has already been consumed, so an unknown type is skipped and the next entry
            // is read from the right place.
            if (type != kCapabilityRequest && type != kCapabilityResponse) continue;
            const bool isRequest = type == kCapabilityRequest;
            auto& dest = isRequest ? r.capabilities.request : r.capabilities.response;
            (isRequest ? r.capabilities.requestLength : r.capabilities.responseLength) = size;
            // Right-align: bit n counts from the mask's last byte.
            const std::size_t n = std::min(mask.size(), dest.size());
            // In a 14-byte destination a 10-byte mask fills bytes 4 to 13. A mask longer than the
            // destination loses its leading bytes, which hold the highest bit numbers.
            std::copy(mask.end() - static_cast<std::ptrdiff_t>(n), mask.end(), dest.end() - static_cast<std::ptrdiff_t>(n));
        }
        if (body.failed()) {
            result.error = "CAPABILITY token malformed";
            return result;
        }
        r.hasCapabilities = true;
    }
    result.login = std::move(r);
    return result;
}

// Without a CAPABILITY token the wide and long formats all stay off, whatever the rest of the
// login says.
Dialect DialectFor(const LoginRequest& login) {
    Dialect d;
    d.byteOrder = login.byteOrder;
    d.wideFormats = login.hasCapabilities && login.capabilities.has(RequestCapability::WideTable);
    d.longChar = login.hasCapabilities && login.capabilities.has(RequestCapability::DataLongChar);
    d.longBinary = login.hasCapabilities && login.capabilities.has(RequestCapability::DataLongBinary);
    // A requested size of 0 becomes kMinPacketSize, and a huge one is cut to kMaxPacketSize.
    d.packetSize = std::clamp(login.requestedPacketSize, kMinPacketSize, kMaxPacketSize);
    return d;
}

}  // namespace tdslite::protocol
