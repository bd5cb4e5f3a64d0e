// Well-formed client byte streams for tdslite's parsers, built field by field
// the way FreeTDS 1.3 sends them: the login record with its CAPABILITY token,
// LANGUAGE and DBRPC requests, attention and bulk packets. The fuzzer starts
// from them; the tests check the parsers accept them and reject their
// damaged copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Wire.h"

namespace tdslite::protocol::samples {

struct LoginFields {
    std::string host = "testhost";
    std::string user = "sa";
    std::string password = "secret";
    std::string app = "tests";
    std::string server = "TDSLITE";
    std::string packetSize = "512";
    ByteOrder order = ByteOrder::Little;
    bool capabilities = true;
    bool wideTables = true;
};

// The login message payload: 568-byte record and a 35-byte CAPABILITY token.
Bytes LoginPayload(const LoginFields& fields = {});

// A LANGUAGE token carrying `sql`.
Bytes LanguagePayload(const std::string& sql, ByteOrder order = ByteOrder::Little);

// A DBRPC for `procedure` with one output INTN(4) parameter "@n" = value and
// one input VARCHAR parameter "@s".
Bytes RpcPayload(const std::string& procedure, std::int32_t value, const std::string& text,
                 ByteOrder order = ByteOrder::Little);

// Bulk data as writetext sends it: a 4-byte length, then the bytes.
Bytes BulkPayload(const std::string& data, ByteOrder order = ByteOrder::Little);

// Cuts a payload into packets of `packetSize` (header included).
Bytes Packets(std::uint8_t type, const Bytes& payload, std::size_t packetSize = 512);

// A whole client session: login, a batch, an RPC, a writetext and its data,
// an attention, a logout.
Bytes Session();

}  // namespace tdslite::protocol::samples
