// Data types on the wire: column declarations and value encoding (see WireTypes.h).
#include "protocol/WireTypes.h"

#include <cmath>
#include <limits>

#include "protocol/TdsConstants.h"

namespace tdslite::protocol {
namespace {

// Chooses how a column travels, writes its declaration and values, and reads both back.
// WireTypeFor turns a column into a WireType; EncodeTypeInfo then declares it and EncodeValue
// writes values, and both must be given the same WireType or the reader loses its place.
// DecodeTypeInfo and DecodeValue are the mirror images, and ColumnFor leads from a decoded type
// back to a column. The length kind decides the framing, while EncodeFixed and DecodeFixed handle
// the payload that a plain type shares with its N form. Writing replaces a number it can't convert
// with zero; reading reports trouble through the reader's sticky failure or an empty optional.
constexpr std::uint8_t code(SybType t) { return static_cast<std::uint8_t>(t); }

// Fixed-size types and their sizes; 0 for every other type.
std::int32_t FixedSize(std::uint8_t type) {
    // DecodeTypeInfo takes a nonzero result as proof that no type info follows the code, so a type
    // that declares its length must not be listed here.
    switch (type) {
    case code(SybType::Int1):
    case code(SybType::Bit):
        return 1;
    case code(SybType::Int2):
        return 2;
    case code(SybType::Int4):
    case code(SybType::DateTime4):
    case code(SybType::Real):
    case code(SybType::Money4):
        return 4;
    case code(SybType::Money):
    case code(SybType::DateTime):
    case code(SybType::Float):
    case kWireInt8:
        return 8;
    default:
        return 0;
    }
}

// Keeps a declared length within what one byte can say and above zero: 0 becomes 1, 300 becomes
// 255.
std::int32_t ClampVariable(std::int32_t n) { return n < 1 ? 1 : (n > 255 ? 255 : n); }

WireType Fixed(SybType t) { return {code(t), LengthKind::Fixed, FixedSize(code(t))}; }
// Values of such a type carry a length byte of their own, where 0 stands for NULL.
WireType Nullable(std::uint8_t c, std::int32_t size) { return {c, LengthKind::Byte, size}; }

// N-type size: the declared length when it is one the type allows, else its widest.
std::int32_t NSize(std::int32_t declared, std::initializer_list<std::int32_t> allowed, std::int32_t widest) {
    // With sizes 4 and 8 allowed and 8 the widest, 4 stays 4, while 6 or an undeclared 0 becomes
    // 8.
    for (auto a : allowed)
        if (declared == a) return a;
    return widest;
}

std::int64_t AsInteger(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Integer:
        return v.integer;
    case Value::Kind::Money:
        // Drops the fraction, towards zero: 19999 units (1.9999) give 1.
        return v.integer / 10000;
    case Value::Kind::Float:
        if (!std::isfinite(v.real)) return 0;
        // The limit lies just inside the 64-bit range (about 9.223e18), beyond which llround has
        // no defined result. Halves round away from zero: 2.5 gives 3.
        if (v.real >= 9.2e18 || v.real <= -9.2e18) return 0;
        return std::llround(v.real);
    case Value::Kind::Bytes:
        try {
            // stoll takes the leading number, so "12abc" gives 12. It throws when there are no
            // digits or the number is too big, and the handler turns that into 0.
            return std::stoll(v.bytes);
        } catch (...) {
            return 0;
        }
    default:
        return 0;
    }
}

double AsDouble(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Float:
        return v.real;
    case Value::Kind::Integer:
        return static_cast<double>(v.integer);
    case Value::Kind::Money:
        // The stored count is in ten-thousandths: 15000 gives 1.5.
        return static_cast<double>(v.integer) / 10000.0;
    case Value::Kind::Bytes:
        try {
            return std::stod(v.bytes);
        } catch (...) {
            return 0.0;
        }
    default:
        return 0.0;
    }
}

// Money in 1/10000 units.
std::int64_t AsMoney(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Money:
        return v.integer;
    case Value::Kind::Integer:
        return v.integer * 10000;
    case Value::Kind::Float: {
        // Scales before rounding, so four decimals survive: 1.23456 becomes 12345.6 and then
        // 12346.
        const double scaled = v.real * 10000.0;
        if (!std::isfinite(scaled) || scaled >= 9.2e18 || scaled <= -9.2e18) return 0;
        return std::llround(scaled);
    }
    default:
        return 0;
    }
}

// The value's bytes, without copying a Bytes value; a number is written into
// `scratch` as text.
std::string_view AsBytes(const Value& v, std::string& scratch) {
    // The result points into `v` or into `scratch`, so both must stay alive and unchanged until
    // the bytes are written.
    switch (v.kind) {
    case Value::Kind::Bytes:
        return v.bytes;
    case Value::Kind::Integer:
        scratch = std::to_string(v.integer);
        return scratch;
    case Value::Kind::Float: {
        char buf[64];
        // 17 significant digits are enough to read the same double back; 0.1 appears as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", v.real);
        scratch = buf;
        return scratch;
    }
    default:
        return {};
    }
}

// A value of another kind, NULL included, gives a default-constructed date.
DateTimeValue AsDateTime(const Value& v) { return v.kind == Value::Kind::DateTime ? v.dateTime : DateTimeValue{}; }

// Ticks are 1/300 of a second, so a minute has 18,000.
constexpr std::int32_t kTicksPerMinute = 300 * 60;

// Writes the value bytes of a fixed-size type code (also the payload of its N form).
void EncodeFixed(ByteWriter& out, std::uint8_t type, std::int32_t size, const Value& v) {
    // The N codes call this method again with the plain code that their size selects, so each
    // payload is written in one place. The length byte of an N value is the caller's job.
    switch (type) {
    case code(SybType::Int1):
    case code(SybType::Bit):
    case kWireBitN:
        out.u8(static_cast<std::uint8_t>(AsInteger(v)));
        return;
    case code(SybType::Int2):
        out.i16(static_cast<std::int16_t>(AsInteger(v)));
        return;
    case code(SybType::Int4):
        out.i32(static_cast<std::int32_t>(AsInteger(v)));
        return;
    case kWireInt8: {
        const auto n = static_cast<std::uint64_t>(AsInteger(v));
        // The halves follow the client's order too, so the eight bytes form one 64-bit integer;
        // Money below keeps its high half first in either order.
        if (out.order() == ByteOrder::Little) {
            out.u32(static_cast<std::uint32_t>(n));
            out.u32(static_cast<std::uint32_t>(n >> 32));
        } else {
            out.u32(static_cast<std::uint32_t>(n >> 32));
            out.u32(static_cast<std::uint32_t>(n));
        }
        return;
    }
    case code(SybType::IntN):
        switch (size) {
        case 1: return EncodeFixed(out, code(SybType::Int1), 1, v);
        case 2: return EncodeFixed(out, code(SybType::Int2), 2, v);
        case 8: return EncodeFixed(out, kWireInt8, 8, v);
        default: return EncodeFixed(out, code(SybType::Int4), 4, v);
        }
    case code(SybType::Real):
        out.f32(static_cast<float>(AsDouble(v)));
        return;
    case code(SybType::Float):
        out.f64(AsDouble(v));
        return;
    case code(SybType::FloatN):
        return EncodeFixed(out, size == 4 ? code(SybType::Real) : code(SybType::Float), size, v);
    case code(SybType::Money): {
        // Two 4-byte halves, the high half first, each in the client's order.
        const auto m = static_cast<std::uint64_t>(AsMoney(v));
        // 1.0000 is 10000 units, 0x2710: a little-endian client gets 00 00 00 00 10 27 00 00.
        out.u32(static_cast<std::uint32_t>(m >> 32));
        out.u32(static_cast<std::uint32_t>(m));
        return;
    }
    case code(SybType::Money4):
        out.i32(static_cast<std::int32_t>(AsMoney(v)));
        return;
    case code(SybType::MoneyN):
        return EncodeFixed(out, size == 4 ? code(SybType::Money4) : code(SybType::Money), size, v);
    case code(SybType::DateTime): {
        const DateTimeValue dt = AsDateTime(v);
        out.i32(dt.days);
        out.i32(dt.ticks300);
        return;
    }
    case code(SybType::DateTime4): {
        const DateTimeValue dt = AsDateTime(v);
        out.u16(static_cast<std::uint16_t>(dt.days));
        // Whole minutes only, with seconds dropped, not rounded: 12:30:59 is 13,517,700 ticks and
        // gives 750, which is 12:30.
        out.u16(static_cast<std::uint16_t>(dt.ticks300 / kTicksPerMinute));
        return;
    }
    case code(SybType::DateTimeN):
        return EncodeFixed(out, size == 4 ? code(SybType::DateTime4) : code(SybType::DateTime), size, v);
    default:
        // A code without a case still fills its size, so the bytes after it stay where the reader
        // expects them.
        out.zeros(static_cast<std::size_t>(size));
        return;
    }
}

bool IsDecimal(std::uint8_t c) { return c == code(SybType::Numeric) || c == code(SybType::Decimal); }

// Precision p needs this many bytes: a sign byte and the magnitude.
std::int32_t DecimalBytes(int precision) {
    static constexpr std::uint8_t kBytes[] = {1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,  7,  7,  8,  8,  9,  9,  9,
                                              10, 10, 11, 11, 11, 12, 12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16, 17, 17};
    // Clamping keeps the index inside the table: a precision of 0 counts as 1, and 50 counts as
    // 38.
    return kBytes[precision < 1 ? 1 : precision > 38 ? 38 : precision];
}

// A value as a count of units of `scale` (numeric columns).
__extension__ typedef __int128 Wide;
// 128 bits are needed because a count can have 38 digits: 10^38 is below 2^127, while 64 bits end
// at 19 digits.
__extension__ typedef unsigned __int128 UWide;
// `unit` becomes 10^scale, the number of units in one whole: with scale 2, the integer 7 gives
// 700. Kinds without a case count as 0.
Wide AsDecimal(const Value& v, int scale) {
    Wide unit = 1;
    for (int i = 0; i < scale; ++i) unit *= 10;
    switch (v.kind) {
    case Value::Kind::Decimal:
        // Already a count of units and returned as it is, so its scale must be the column's.
        return v.integer;
    case Value::Kind::Integer:
        return static_cast<Wide>(v.integer) * unit;
    case Value::Kind::Money: {
        Wide m = v.integer;
        // At most one of the two loops runs. 12345 (1.2345) becomes 1234500 for scale 6, and for
        // scale 2 it becomes 123, cut rather than rounded.
        for (int s = 4; s < scale; ++s) m *= 10;
        for (int s = scale; s < 4; ++s) m /= 10;
        return m;
    }
    case Value::Kind::Float: {
        const double scaled = v.real * static_cast<double>(unit);
        // llround returns 64 bits, so a scaled value outside that range, or one that isn't finite,
        // becomes 0.
        return std::isfinite(scaled) && std::fabs(scaled) < 9.2e18 ? std::llround(scaled) : 0;
    }
    default:
        return 0;
    }
}

// Sign byte (1 for negative), then the magnitude big-endian in size - 1 bytes.
void EncodeDecimal(ByteWriter& out, std::int32_t size, const Value& v, int scale) {
    // -1.50 with scale 2 and size 3 is a count of -150: the sign byte is 1 and the magnitude 0x96
    // fills two bytes, giving 01 00 96. The client's byte order plays no part.
    const Wide count = AsDecimal(v, scale);
    auto magnitude = static_cast<UWide>(count < 0 ? -count : count);
    out.u8(count < 0 ? 1 : 0);
    std::uint8_t bytes[16] = {};
    for (int i = 15; i >= 0; --i, magnitude >>= 8) bytes[i] = static_cast<std::uint8_t>(magnitude & 0xFF);
    const std::size_t n = static_cast<std::size_t>(size - 1);
    // `bytes` is filled from its end, so the last size - 1 bytes hold the low part. `size` must
    // lie between 1 and 17 to stay inside the array.
    out.bytes(bytes + 16 - n, n);
}

// kWireBlob is in neither of these two tests, because its subtype byte, not its code, tells text
// from binary.
bool IsCharacter(std::uint8_t c) {
    return c == code(SybType::Char) || c == code(SybType::VarChar) || c == code(SybType::Text) || c == kWireLongChar;
}
bool IsBinary(std::uint8_t c) {
    return c == code(SybType::Binary) || c == code(SybType::VarBinary) || c == code(SybType::Image) ||
           c == kWireLongBinary;
}

}  // namespace

WireType WireTypeFor(const Column& column) {
    // A plain fixed-size value has no length byte and so can't say NULL; a nullable column
    // therefore gets the N form of the same size. A nullable Int2 becomes IntN with size 2.
    const bool n = column.nullable;
    switch (column.type) {
    case SybType::Int1:
    case SybType::Int2:
    case SybType::Int4:
        return n ? Nullable(code(SybType::IntN), FixedSize(code(column.type))) : Fixed(column.type);
    case SybType::IntN:
        // A column declared with an N type keeps it even when not nullable, as its size is known
        // only from maxLength.
        return Nullable(code(SybType::IntN), NSize(column.maxLength, {1, 2, 4, 8}, 4));
    case SybType::Bit:
        return n ? Nullable(kWireBitN, 1) : Fixed(column.type);
    case SybType::Real:
    case SybType::Float:
        return n ? Nullable(code(SybType::FloatN), FixedSize(code(column.type))) : Fixed(column.type);
    case SybType::FloatN:
        return Nullable(code(SybType::FloatN), NSize(column.maxLength, {4, 8}, 8));
    case SybType::Money:
    case SybType::Money4:
        return n ? Nullable(code(SybType::MoneyN), FixedSize(code(column.type))) : Fixed(column.type);
    case SybType::MoneyN:
        return Nullable(code(SybType::MoneyN), NSize(column.maxLength, {4, 8}, 8));
    case SybType::DateTime:
    case SybType::DateTime4:
        return n ? Nullable(code(SybType::DateTimeN), FixedSize(code(column.type))) : Fixed(column.type);
    case SybType::DateTimeN:
        return Nullable(code(SybType::DateTimeN), NSize(column.maxLength, {4, 8}, 8));
    case SybType::Char:
    case SybType::VarChar:
        return {code(column.type), LengthKind::Byte, ClampVariable(column.maxLength), true, false};
    case SybType::Binary:
    case SybType::VarBinary:
        return {code(column.type), LengthKind::Byte, ClampVariable(column.maxLength), false, true};
    case SybType::Text:
    case SybType::Image: {
        // Without a declared length the column announces the largest 32-bit size.
        const std::int32_t size = column.maxLength > 0 ? column.maxLength : std::numeric_limits<std::int32_t>::max();
        return {code(column.type), LengthKind::TextPointer, size, column.type == SybType::Text,
                column.type == SybType::Image};
    }
    case SybType::Numeric:
    case SybType::Decimal: {
        // A missing precision counts as 18. The byte size is derived from it here, and EncodeValue
        // then uses that size for each value.
        const std::uint8_t precision = column.precision > 0 ? column.precision : 18;
        return {code(column.type), LengthKind::Byte, DecimalBytes(precision), false, false, precision, column.scale};
    }
    }
    // A type without a case above is declared as VARCHAR.
    return {code(SybType::VarChar), LengthKind::Byte, ClampVariable(column.maxLength), true, false};
}

WireType WireTypeFor(const Column& column, bool longChar, bool longBinary) {
    constexpr std::int32_t kShortLimit = 255;
    const bool character = column.type == SybType::Char || column.type == SybType::VarChar;
    const bool binary = column.type == SybType::Binary || column.type == SybType::VarBinary;
    // The long form needs both a length over 255 and the matching flag. A 300-byte VARCHAR goes
    // out as long with longChar set; without it, the other overload declares it as 255, and
    // EncodeValue cuts the values to match. At exactly 255 the short form is kept.
    if (column.maxLength > kShortLimit && ((character && longChar) || (binary && longBinary))) {
        return {character ? kWireLongChar : kWireLongBinary, LengthKind::Long, column.maxLength, character, binary};
    }
    return WireTypeFor(column);
}

void EncodeTypeInfo(ByteWriter& out, const WireType& type, std::string_view tableName) {
    switch (type.length) {
    case LengthKind::Fixed:
        // The type code alone tells the reader the size.
        return;
    case LengthKind::Byte:
        out.u8(static_cast<std::uint8_t>(type.size));
        if (IsDecimal(type.code)) {
            // DecodeTypeInfo reads size, precision and scale in this order.
            out.u8(type.precision);
            out.u8(type.scale);
        }
        return;
    case LengthKind::TextPointer: {
        out.i32(type.size);
        const std::size_t n = tableName.size() > 0xFFFF ? 0xFFFF : tableName.size();
        out.u16(static_cast<std::uint16_t>(n));
        out.bytes(tableName.substr(0, n));
        return;
    }
    case LengthKind::Long:
    case LengthKind::Chunked:  // never sent by the server
        out.i32(type.size);
        return;
    }
}

void EncodeValue(ByteWriter& out, const WireType& type, const Value& value) {
    switch (type.length) {
    case LengthKind::Fixed:
        // NULL isn't checked here, as the format has no way to express it: the conversions turn it
        // into zeros or a default date.
        EncodeFixed(out, type.code, type.size, value);
        return;
    case LengthKind::Byte: {
        if (value.isNull()) {
            out.u8(0);
            return;
        }
        if (IsDecimal(type.code)) {
            // A decimal is sent at its full declared width, even when the number is small.
            out.u8(static_cast<std::uint8_t>(type.size));
            EncodeDecimal(out, type.size, value, type.scale);
            return;
        }
        if (!type.character && !type.binary) {
            // What remains are the N types. The length byte repeats the declared size, and
            // DecodeValue refuses any other.
            out.u8(static_cast<std::uint8_t>(type.size));
            EncodeFixed(out, type.code, type.size, value);
            return;
        }
        std::string scratch;
        const std::string_view bytes = AsBytes(value, scratch);
        if (bytes.empty()) {
            // A length of 0 means NULL: Sybase sends an empty string as one blank.
            out.u8(1);
            out.u8(type.character ? ' ' : 0);
            return;
        }
        // Cut at the most that one length byte can announce; type.size isn't applied here.
        const std::size_t n = bytes.size() > 255 ? 255 : bytes.size();
        out.u8(static_cast<std::uint8_t>(n));
        out.bytes(bytes.data(), n);
        return;
    }
    case LengthKind::TextPointer: {
        if (value.isNull()) {
            out.u8(0);
            return;
        }
        // The pointer's length byte already tells NULL from a value, so an empty text can go out
        // with a data length of 0 and needs no blank in its place.
        out.u8(kTextPointerSize);
        out.bytes(value.textPointer.data(), value.textPointer.size());
        out.bytes(value.textTimestamp.data(), value.textTimestamp.size());
        std::string scratch;
        const std::string_view bytes = AsBytes(value, scratch);
        out.i32(static_cast<std::int32_t>(bytes.size()));
        out.bytes(bytes);
        return;
    }
    case LengthKind::Long:
    case LengthKind::Chunked: {  // never sent by the server
        if (value.isNull()) {
            out.i32(0);
            return;
        }
        std::string scratch;
        const std::string_view bytes = AsBytes(value, scratch);
        if (bytes.empty()) {  // as with the short types: one blank (or zero byte), 0 being NULL
            out.i32(1);
            out.u8(type.character ? ' ' : 0);
            return;
        }
        out.i32(static_cast<std::int32_t>(bytes.size()));
        out.bytes(bytes);
        return;
    }
    }
}

std::optional<WireType> DecodeTypeInfo(ByteReader& in, std::uint8_t c, std::string* tableName) {
    // Comes first because a fixed type has no info bytes; reading one would take the next field's
    // data.
    if (const std::int32_t fixed = FixedSize(c); fixed > 0) return WireType{c, LengthKind::Fixed, fixed};
    switch (c) {
    case code(SybType::IntN): {
        const std::int32_t size = in.u8();
        // A read past the end gives 0, which is refused here along with odd sizes.
        if (size != 1 && size != 2 && size != 4 && size != 8) return std::nullopt;
        return Nullable(c, size);
    }
    case code(SybType::FloatN):
    case code(SybType::MoneyN):
    case code(SybType::DateTimeN): {
        const std::int32_t size = in.u8();
        if (size != 4 && size != 8) return std::nullopt;
        return Nullable(c, size);
    }
    case kWireBitN: {
        const std::int32_t size = in.u8();
        if (size != 1) return std::nullopt;
        return Nullable(c, size);
    }
    case code(SybType::Numeric):
    case code(SybType::Decimal): {
        WireType t = Nullable(c, in.u8());
        t.precision = in.u8();
        t.scale = in.u8();
        // The size counts a sign byte and 1 to 16 magnitude bytes, the most that DecodeDecimal's
        // 128-bit number can hold.
        if (t.size < 2 || t.size > 17 || t.precision < 1 || t.precision > 38 || t.scale > t.precision) return std::nullopt;
        return t;
    }
    case code(SybType::Char):
    case code(SybType::VarChar):
    case code(SybType::Binary):
    case code(SybType::VarBinary):
        // No length is refused here, not even the 0 of a read past the end, so the caller must
        // also check in.failed().
        return WireType{c, LengthKind::Byte, in.u8(), IsCharacter(c), IsBinary(c)};
    case code(SybType::Text):
    case code(SybType::Image): {
        const std::int32_t size = in.i32();
        // The name is read even when the caller doesn't want it, because the reader has to move
        // past it.
        std::string table = in.string(in.u16());
        if (tableName) *tableName = std::move(table);
        if (size < 0) return std::nullopt;
        return WireType{c, LengthKind::TextPointer, size, IsCharacter(c), IsBinary(c)};
    }
    case kWireLongChar:
    case kWireLongBinary: {
        const std::int32_t size = in.i32();
        if (size < 0) return std::nullopt;
        return WireType{c, LengthKind::Long, size, IsCharacter(c), IsBinary(c)};
    }
    case kWireBlob: {
        const bool text = in.u8() == kBlobTypeText;
        in.skip(in.u16());  // class id
        // A blob declares no length, so the size is set to the 32-bit maximum; its chunks tell how
        // long a value is.
        return WireType{c, LengthKind::Chunked, std::numeric_limits<std::int32_t>::max(), text, !text};
    }
    default:
        // The info of an unknown type has no known length and can't be skipped, so parsing can't
        // go on from here.
        return std::nullopt;
    }
}

namespace {

// Reads the payload of a fixed-size type code (or of an N type of `size`).
Value DecodeFixed(ByteReader& in, std::uint8_t type, std::int32_t size) {
    // Past the end the reads return zeros and the result looks like a normal value; only
    // in.failed() shows the difference.
    Value v;
    switch (type) {
    case code(SybType::Int1):
    case code(SybType::Bit):
    case kWireBitN:
        v.kind = Value::Kind::Integer;
        // Int1 is unsigned, 0 to 255, while Int2 and Int4 below are signed.
        v.integer = in.u8();
        break;
    case code(SybType::Int2):
        v.kind = Value::Kind::Integer;
        v.integer = in.i16();
        break;
    case code(SybType::Int4):
        v.kind = Value::Kind::Integer;
        v.integer = in.i32();
        break;
    case kWireInt8: {
        // Two separate declarators fix the order of the reads; within a single expression the
        // compiler could choose either first. Which half is the high one then depends on the byte
        // order.
        const std::uint64_t a = in.u32(), b = in.u32();
        const std::uint64_t bits = in.order() == ByteOrder::Little ? (b << 32) | a : (a << 32) | b;
        v.kind = Value::Kind::Integer;
        v.integer = static_cast<std::int64_t>(bits);
        break;
    }
    case code(SybType::IntN):
        return DecodeFixed(in, size == 1 ? code(SybType::Int1) : size == 2 ? code(SybType::Int2)
                               : size == 8 ? kWireInt8 : code(SybType::Int4), size);
    case code(SybType::Real):
        v.kind = Value::Kind::Float;
        v.real = in.f32();
        break;
    case code(SybType::Float):
        v.kind = Value::Kind::Float;
        v.real = in.f64();
        break;
    case code(SybType::FloatN):
        return DecodeFixed(in, size == 4 ? code(SybType::Real) : code(SybType::Float), size);
    case code(SybType::Money): {
        const std::uint64_t high = in.u32(), low = in.u32();
        v.kind = Value::Kind::Money;
        // The high half comes first in both byte orders, as EncodeFixed writes it.
        v.integer = static_cast<std::int64_t>((high << 32) | low);
        break;
    }
    case code(SybType::Money4):
        v.kind = Value::Kind::Money;
        v.integer = in.i32();
        break;
    case code(SybType::MoneyN):
        return DecodeFixed(in, size == 4 ? code(SybType::Money4) : code(SybType::Money), size);
    case code(SybType::DateTime):
        v.kind = Value::Kind::DateTime;
        v.dateTime.days = in.i32();
        v.dateTime.ticks300 = in.i32();
        break;
    case code(SybType::DateTime4):
        v.kind = Value::Kind::DateTime;
        v.dateTime.days = in.u16();
        // Turns minutes back into ticks: 750 gives 13,500,000. Even 65,535 minutes stay within 32
        // bits.
        v.dateTime.ticks300 = in.u16() * kTicksPerMinute;
        break;
    case code(SybType::DateTimeN):
        return DecodeFixed(in, size == 4 ? code(SybType::DateTime4) : code(SybType::DateTime), size);
    default:
        // Steps over the payload so that the next value starts at the right byte; the result stays
        // a default Value.
        in.skip(static_cast<std::size_t>(size));
        break;
    }
    return v;
}

// A NUMN/DECN value: an int64 count when it fits, else its decimal text.
Value DecodeDecimal(ByteReader& in, std::uint8_t n, int scale) {
    const bool negative = in.u8() != 0;
    UWide magnitude = 0;
    // `n` includes the sign byte, so n - 1 bytes follow, highest first: 00 96 gives 150. Callers
    // keep `n` at 17 or less, or the top bytes would be shifted out.
    for (int i = 1; i < n; ++i) magnitude = (magnitude << 8) | in.u8();
    Value v;
    if (magnitude <= static_cast<UWide>(std::numeric_limits<std::int64_t>::max())) {
        v.kind = Value::Kind::Decimal;
        // The magnitude is at most the int64 maximum, so negating it can't overflow. The result is
        // a count of units, and the scale stays with the type.
        v.integer = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        return v;
    }
    std::string digits;
    // Takes the lowest digit first and puts each new one in front. The magnitude is above the
    // int64 maximum here, so there are at least 19 digits.
    for (; magnitude != 0; magnitude /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    if (scale > 0) {
        // Makes sure a digit stands before the point: 19 digits with scale 20 get 20 + 1 - 19 = 2
        // zeros in front, and the point then goes after the first of them.
        if (digits.size() <= static_cast<std::size_t>(scale)) digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    }
    v.kind = Value::Kind::Bytes;
    v.bytes = negative ? "-" + digits : digits;
    return v;
}

// Copies the bytes, so the value doesn't depend on the reader's buffer. An empty span gives an
// empty value, not NULL.
Value BytesValue(std::span<const std::uint8_t> s) {
    Value v;
    v.kind = Value::Kind::Bytes;
    v.bytes.assign(reinterpret_cast<const char*>(s.data()), s.size());
    return v;
}

}  // namespace

namespace {

// A BLOB value: a serialisation byte and a class id (2-byte length), then
// chunks, each a 4-byte length (its high bit: more chunks follow) and that
// many bytes, until an empty one. No chunk at all is NULL.
Value DecodeChunked(ByteReader& in) {
    in.u8();
    in.skip(in.u16());
    Value v;
    for (;;) {
        // The high bit is masked off and not consulted; the loop goes on until a length of 0,
        // which is also what a read past the end returns.
        const std::uint32_t n = in.u32() & ~kBlobChunkMore;
        if (n == 0 || in.failed()) break;
        const auto chunk = in.take(n);
        // A chunk cut short isn't appended, but those before it stay in the value, so the caller
        // must check in.failed() before using it.
        if (in.failed()) break;
        v.kind = Value::Kind::Bytes;
        v.bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    }
    return v;
}

}  // namespace

// NULL and a refused value both come back as an empty Value; in.failed() tells them apart.
Value DecodeValue(ByteReader& in, const WireType& type) {
    switch (type.length) {
    case LengthKind::Fixed:
        return DecodeFixed(in, type.code, type.size);
    case LengthKind::Byte: {
        const std::uint8_t n = in.u8();
        if (n == 0) return {};
        if (type.character || type.binary) return BytesValue(in.take(n));
        if (IsDecimal(type.code)) {
            // A longer number would overflow the 128-bit magnitude in DecodeDecimal.
            if (n > 17) {
                in.fail();
                return {};
            }
            return DecodeDecimal(in, n, type.scale);
        }
        // The payload is read by its declared size, so any other length would shift everything
        // after it: two bytes for a four-byte IntN are refused.
        if (n != type.size) {
            in.fail();
            return {};
        }
        return DecodeFixed(in, type.code, n);
    }
    case LengthKind::TextPointer: {
        const std::uint8_t pointerLength = in.u8();
        if (pointerLength == 0) return {};
        if (pointerLength != kTextPointerSize) {
            in.fail();
            return {};
        }
        Value v;
        auto pointer = in.take(kTextPointerSize);
        auto stamp = in.take(kTextTimestampSize);
        const std::int32_t n = in.i32();
        // Checked before the cast below, which would turn a negative length into a huge unsigned
        // one.
        if (n < 0 || in.failed()) {
            in.fail();
            return {};
        }
        v = BytesValue(in.take(static_cast<std::size_t>(n)));
        // The pointer and timestamp are kept only once the data has been read completely, so
        // hasTextPointer is never set on a value cut short.
        if (!in.failed()) {
            v.hasTextPointer = true;
            std::copy(pointer.begin(), pointer.end(), v.textPointer.begin());
            std::copy(stamp.begin(), stamp.end(), v.textTimestamp.begin());
        }
        return v;
    }
    case LengthKind::Chunked:
        return DecodeChunked(in);
    case LengthKind::Long: {
        const std::int32_t n = in.i32();
        if (n < 0) {
            in.fail();
            return {};
        }
        // A length of 0 is NULL, which is why EncodeValue sends an empty value as one byte.
        if (n == 0) return {};
        return BytesValue(in.take(static_cast<std::size_t>(n)));
    }
    }
    return {};
}

// For a value without a length in front, where the caller supplies `n`. Nothing here means NULL: 0
// bytes of a character or binary type give an empty value, and the other types refuse 0 because it
// doesn't fit their size.
Value DecodeUnframed(ByteReader& in, const WireType& type, std::size_t n) {
    if (type.character || type.binary || type.length == LengthKind::TextPointer) return BytesValue(in.take(n));
    if (IsDecimal(type.code)) {
        if (n < 2 || n > 17) {
            in.fail();
            return {};
        }
        return DecodeDecimal(in, static_cast<std::uint8_t>(n), type.scale);
    }
    if (n != static_cast<std::size_t>(type.size)) {
        in.fail();
        return {};
    }
    return DecodeFixed(in, type.code, type.size);
}

Column ColumnFor(const WireType& type, std::string name) {
    Column c;
    c.name = std::move(name);
    c.maxLength = type.size;
    // Any type with a length of its own can carry NULL; only the fixed ones can't.
    c.nullable = type.length != LengthKind::Fixed;
    c.precision = type.precision;
    c.scale = type.scale;
    switch (type.code) {
    case kWireBitN:
        c.type = SybType::Bit;
        break;
    case kWireInt8:
        // With maxLength 8 taken from the wire type, WireTypeFor later declares this column as
        // IntN of size 8.
        c.type = SybType::IntN;
        break;
    case kWireLongChar:
        // Long codes fold into the ordinary types, but maxLength keeps the real size, so the
        // flagged WireTypeFor can choose the long form again.
        c.type = SybType::VarChar;
        break;
    case kWireLongBinary:
        c.type = SybType::VarBinary;
        break;
    case kWireBlob:
        c.type = type.character ? SybType::Text : SybType::Image;
        break;
    default:
        // The codes without a case above are cast straight back to the SybType of the same number.
        c.type = static_cast<SybType>(type.code);
        break;
    }
    return c;
}

}  // namespace tdslite::protocol
