// What a client asks in a TDS 5.0 normal message (LANGUAGE, DBRPC with its
// PARAMFMT and PARAMS, OPTIONCMD, DYNAMIC, LOGOUT) and in a bulk message (the data of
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
    std::vector<RpcParam> params;   // LANGUAGE status 1: PARAMFMT and PARAMS follow
};

struct RpcRequest {
    std::string procedure;
    std::vector<RpcParam> params;
};

struct LogoutRequest {};

// OPTIONCMD: a command, the option it names and the option's argument.
struct OptionRequest {
    std::uint8_t command = 0;
    std::uint8_t option = 0;
    Bytes argument;
};

// DYNAMIC: prepare, execute, deallocate a statement named by `id`.
struct DynamicRequest {
    std::uint8_t type = 0;
    std::string id;
    std::string statement;           // prepare and execute immediate
    std::vector<RpcParam> params;    // status 1: PARAMFMT and PARAMS follow
};

using Request = std::variant<LanguageRequest, RpcRequest, LogoutRequest, OptionRequest, DynamicRequest>;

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
