// What a client asks in a TDS 5.0 normal message (LANGUAGE, DBRPC with its
// PARAMFMT and PARAMS, LOGOUT) and in a bulk message (the data of
// `writetext bulk`), parsed from a complete message payload. Parsers never
// read past the payload; anything they do not understand is an error value.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "Engine.h"
#include "protocol/Wire.h"

namespace tdslite::protocol {

struct LanguageRequest {
    std::string sql;
};

struct RpcRequest {
    std::string procedure;
    std::vector<RpcParam> params;
};

struct LogoutRequest {};

using Request = std::variant<LanguageRequest, RpcRequest, LogoutRequest>;

struct RequestParseResult {
    std::optional<Request> request;
    std::string error;
};

// Parses the payload of a normal (type 0x0F) message.
RequestParseResult ParseRequest(std::span<const std::uint8_t> payload, ByteOrder order);

// Parses a PARAMFMT or PARAMFMT2 token (the reader is just past its token
// byte, `wide` says which) and the PARAMS token after it.
bool ParseParams(ByteReader& in, bool wide, std::vector<RpcParam>& params, std::string& error);

struct BulkParseResult {
    std::optional<std::string> data;
    std::string error;
};

// Parses a bulk (type 0x07) message: a 4-byte length, then that many bytes.
BulkParseResult ParseBulk(std::span<const std::uint8_t> payload, ByteOrder order);

}  // namespace tdslite::protocol
