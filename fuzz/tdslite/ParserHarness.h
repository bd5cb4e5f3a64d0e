// Feeds untrusted bytes to tdslite's packet and token parsers, twice over:
// directly (packet header, login record, requests, bulk data, bulk-copy rows
// for two tables, in both byte orders) and as the client's side of a whole
// connection served by the real Connection class with an in-memory transport
// and a trivial engine that accepts any login and takes bulk-copy rows. Used by the libFuzzer target and by a regular test over
// a corpus of malformed inputs; it must never crash, hang or leak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tdslite::protocol::fuzzing {

// Returns the number of reply bytes the connection produced (for tests).
std::size_t RunParsers(std::span<const std::uint8_t> input);

}  // namespace tdslite::protocol::fuzzing
