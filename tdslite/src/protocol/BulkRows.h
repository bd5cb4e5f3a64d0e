// The rows of a bulk copy into a table (the bulk message a client sends after
// "insert bulk <table>"), in the row image TDS 5.0 clients build: fixed-size
// columns first, then the variable ones with an offset table, then the text
// and image values after the row. The row format the server described for
// the table says which column is where.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Engine.h"
#include "protocol/Wire.h"

namespace tdslite::protocol {

struct BulkRowsParseResult {
    std::vector<std::vector<Value>> rows;
    std::string error;   // empty when the whole message was read
};

// Parses a bulk message's rows for a table whose columns are `format`, as
// described to a client that takes the long types (char and binary columns
// beyond 255 bytes whole) or not. Lengths framing a row follow the client's
// byte order; the values inside a row are little-endian, as clients put them.
BulkRowsParseResult ParseBulkRows(std::span<const std::uint8_t> payload, ByteOrder order,
                                  std::span<const Column> format, bool longTypes = true);

}  // namespace tdslite::protocol
