// Data types on the wire: how a column that the engine describes (Engine.h's
// Column) is declared in a format token, and how its values are written in
// ROW, ALTROW and PARAMS tokens; and the reverse for the parameters a client
// sends with an RPC. Fixed types become their nullable forms (INTN, FLTN,
// MONEYN, DATETIMN, BITN) when the column is nullable, because a length of 0
// is the only way to say NULL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Engine.h"
#include "protocol/Wire.h"

namespace tdslite::protocol {

// How a value is framed on the wire.
enum class LengthKind : std::uint8_t {
    Fixed,       // no length: the type fixes the size
    Byte,        // one length byte, 0 = NULL
    TextPointer, // text/image: pointer length (0 = NULL), pointer, timestamp, 4-byte length
    Long,        // LONGCHAR / LONGBINARY: 4-byte length (client to server only)
    Chunked,     // BLOB: chunks of 4-byte length, the last one empty (client to server only)
};

struct WireType {
    std::uint8_t code = 0;            // the type byte (DB-Library type code)
    LengthKind length = LengthKind::Byte;
    std::int32_t size = 0;            // declared or fixed size in bytes
    bool character = false;           // character data (an empty value goes out as one blank)
    bool binary = false;              // binary data (an empty value goes out as one zero byte)
    std::uint8_t precision = 0;       // NUMN and DECN
    std::uint8_t scale = 0;

    bool operator==(const WireType&) const = default;
};

// The wire declaration of an engine column.
WireType WireTypeFor(const Column& column);
// ... in a result or parameter format for a client that may take the long
// types: char and binary columns beyond 255 bytes as LONGCHAR / LONGBINARY.
WireType WireTypeFor(const Column& column, bool longChar, bool longBinary);

// Writes the type byte's trailing information: the size for variable types
// and, for text and image, the table name the format token carries.
void EncodeTypeInfo(ByteWriter& out, const WireType& type, std::string_view tableName);

// Writes one value in its wire framing; converts between the engine's value
// kinds where the column's type asks for another (an integer for a float
// column, text for a number). A NULL in a fixed, non-nullable type is written
// as zero.
void EncodeValue(ByteWriter& out, const WireType& type, const Value& value);

// Reads a type byte's trailing information (the reverse of EncodeTypeInfo).
// Returns nothing for a type tdslite does not accept.
std::optional<WireType> DecodeTypeInfo(ByteReader& in, std::uint8_t code, std::string* tableName);

// Reads one value framed as `type` says; the reader fails on truncation.
Value DecodeValue(ByteReader& in, const WireType& type);

// Reads a value of n bytes that arrive without their framing (the columns of
// a bulk-copy row, whose lengths travel apart).
Value DecodeUnframed(ByteReader& in, const WireType& type, std::size_t n);

// The engine's description of a value of this wire type.
Column ColumnFor(const WireType& type, std::string name);

}  // namespace tdslite::protocol
