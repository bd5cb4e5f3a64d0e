// What the client chose at login and the encoders must follow: the byte
// order of integers, floats and dates, whether result and parameter formats
// use the wide tokens (ROWFMT2, PARAMFMT2: they carry the source table, so
// dbcolinfo and dbcolsource can report it), whether char and binary columns
// longer than 255 bytes go out whole in the long types (LONGCHAR,
// LONGBINARY: only when the client asked for them, else cut at 255 as for a
// client that predates them), and the packet size. DialectFor
// (Login.h) decides it from the login, the one place where protocol variants
// are chosen; encoders only follow it.
#pragma once

#include <cstddef>

#include "protocol/TdsConstants.h"
#include "protocol/Wire.h"

namespace tdslite::protocol {

struct Dialect {
    ByteOrder byteOrder = ByteOrder::Little;
    bool wideFormats = true;          // ROWFMT2 / PARAMFMT2 instead of ROWFMT / PARAMFMT
    bool longChar = false;            // LONGCHAR for character columns beyond 255 bytes
    bool longBinary = false;          // LONGBINARY for binary columns beyond 255 bytes
    std::size_t packetSize = kMinPacketSize;
};

}  // namespace tdslite::protocol
