// Well-formed client byte streams for tdslite's parsers, built field by field
// the way FreeTDS 1.3 sends them: the login record with its CAPABILITY token,
// LANGUAGE and DBRPC requests, attention and bulk packets, the rows of a bulk
// copy and the table formats they are read with. The fuzzer starts
// from them; the tests check the parsers accept them and reject their
// damaged copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine.h"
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
    bool longTypes = true;     // LONGCHAR and LONGBINARY values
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

// A table for bulk copies: a int not null, b varchar(255) null,
// c varchar(255) null, d bit not null, e bit not null.
const std::vector<Column>& BulkTable();
// Bulk-copy rows for BulkTable() as a TDS 5.0 client lays them out: a = 7,
// b = 200 x's, c = 100 y's, d = 1, e = 0 (offsets past 256, so with a
// high-byte step), then (unless only the first is wanted) a = -1, b and c
// NULL (left out), d = 0, e = 1.
Bytes BulkRowsPayload(bool firstRowOnly = false);
// A table with a column of every type a bulk copy carries (fixed, nullable,
// numeric, text and image), for the fuzzer.
const std::vector<Column>& BulkTableOfEveryType();

// Cuts a payload into packets of `packetSize` (header included).
Bytes Packets(std::uint8_t type, const Bytes& payload, std::size_t packetSize = 512);

// A whole client session: login, a batch, an RPC, a writetext and its data,
// an attention, a logout.
Bytes Session();

}  // namespace tdslite::protocol::samples
