// The TDS 5.0 login record a client sends in its type-2 login message: a
// 568-byte record of fixed fields (names with a length byte, byte-order
// flags, packet size as text) followed by the client's CAPABILITY token.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "protocol/Dialect.h"
#include "protocol/Tokens.h"

namespace tdslite::protocol {

struct LoginRequest {
    std::string hostName;
    std::string userName;
    std::string password;
    std::string hostProcess;
    std::string appName;
    std::string serverName;
    std::string libraryName;
    std::string language;
    std::string charset;
    std::uint8_t protocolVersion[4] = {};
    std::size_t requestedPacketSize = 0;   // 0 when the field is not a number
    ByteOrder byteOrder = ByteOrder::Little;
    bool hasCapabilities = false;
    Capabilities capabilities;
};

struct LoginParseResult {
    std::optional<LoginRequest> login;
    std::string error;
};

// Parses a login message's payload. Fails on a short record, an unknown
// byte order, or a malformed CAPABILITY token.
LoginParseResult ParseLogin(std::span<const std::uint8_t> payload);

// The dialect a server answers a login in: its byte order, wide formats when
// the client asked for wide tables, and the packet size clamped to what TDS
// allows.
Dialect DialectFor(const LoginRequest& login);

}  // namespace tdslite::protocol
