// Parsing of bulk-copy rows (see BulkRows.h).
#include "protocol/BulkRows.h"

#include <algorithm>

#include "protocol/TdsConstants.h"
#include "protocol/WireTypes.h"

namespace tdslite::protocol {
namespace {

// Turns a bulk message into rows of Value, using the table's column list to know where each value
// lies. ParseBulkRows builds one Layout for the whole message, then takes one length-framed row
// after another. ParseRow walks the fixed columns first and then finds the variable ones through
// ReadOffsets; the order matters, because the end of the fixed part is checked against the first
// offset. A text or image column has only a slot inside the row, so ParseRow notes its index in
// lobColumns and ParseBulkRows fills the value from the data behind the row.
constexpr std::size_t kTextPlaceholder = 16;  // a text/image column's slot in the row

// A column the client sends among the variable ones: nullable, or of a type
// whose values vary in length or can be NULL.
bool IsVariable(const Column& column, const WireType& type) {
    // A nullable column counts as variable whatever its type.
    if (column.nullable || column.type == SybType::VarChar || column.type == SybType::VarBinary) return true;
    switch (type.code) {
    case static_cast<std::uint8_t>(SybType::IntN):
    case static_cast<std::uint8_t>(SybType::FloatN):
    case static_cast<std::uint8_t>(SybType::MoneyN):
    case static_cast<std::uint8_t>(SybType::DateTimeN):
    case static_cast<std::uint8_t>(SybType::VarChar):
    case static_cast<std::uint8_t>(SybType::VarBinary):
    case static_cast<std::uint8_t>(SybType::Text):
    case static_cast<std::uint8_t>(SybType::Image):
    case kWireBitN:
        return true;
    default:
        return false;
    }
}

bool IsLob(const WireType& type) { return type.length == LengthKind::TextPointer; }

struct Layout {
    std::vector<WireType> types;
    std::vector<bool> variable;
    std::size_t lobCount = 0;
};

// types and variable run parallel to format, so index i means the same column in all three.
Layout LayoutOf(std::span<const Column> format, bool longTypes) {
    Layout l;
    for (const Column& c : format) {
        l.types.push_back(WireTypeFor(c, longTypes, longTypes));
        l.variable.push_back(IsVariable(c, l.types.back()));
        if (IsLob(l.types.back())) ++l.lobCount;
    }
    return l;
}

// The start of each variable column's data and the end of the last, from the
// offset table at the row's end: a count byte, one high-byte step per 256
// bytes of data, then the low bytes, last offset first.
bool ReadOffsets(std::span<const std::uint8_t> row, std::size_t columns, std::vector<std::size_t>& offsets) {
    // One more offset than columns, as the end of one column is the start of the next. Two columns
    // thus need at least 4 bytes with the count byte.
    const std::size_t lows = columns + 1;
    if (row.size() < lows + 1) return false;
    const std::size_t rest = row.size() - lows - 1;  // data end plus the high-byte steps
    // The number of high-byte steps is not stored, so it is found by trial: it must equal end /
    // 256, and the last offset's low byte must match. With rest = 301, no steps gives end 301,
    // which would need one; one step gives end 300, which fits if the low byte is 44.
    for (std::size_t steps = 0; steps <= rest / 256 + 1 && steps <= rest; ++steps) {
        const std::size_t end = rest - steps;
        if (end / 256 != steps || (end & 0xFF) != row[row.size() - lows]) continue;
        // end + end / 256 grows with end, so no other step count can fit and a wrong count byte
        // ends the search.
        if (row[end] != lows) return false;
        offsets.assign(lows, 0);
        // The row's last byte belongs to offset 0, the byte before it to offset 1.
        for (std::size_t i = 0; i < lows; ++i) offsets[i] = row[row.size() - 1 - i];
        // Step p (from the highest down) counts the offsets below p * 256, plus one.
        for (std::size_t j = 0; j < steps; ++j) {
            const std::size_t below = row[end + 1 + j];
            // Zero would make below - 1 wrap around.
            if (below == 0) return false;
            // With offsets 8 and 300 the single step holds 2, as one offset lies below 256. The
            // loop then starts at index 1 and raises 44 to 300.
            for (std::size_t i = below - 1; i < lows; ++i) offsets[i] += 256;
        }
        // ParseRow subtracts neighbouring offsets and cuts spans with them, so they may not
        // decrease and the last must be the data end.
        for (std::size_t i = 1; i < lows; ++i) {
            if (offsets[i] < offsets[i - 1]) return false;
        }
        return offsets[lows - 1] == end;
    }
    return false;
}

bool ParseRow(std::span<const std::uint8_t> row, const Layout& layout, std::vector<Value>& values,
              std::vector<std::size_t>& lobColumns, std::string& error) {
    values.assign(layout.types.size(), Value{});
    lobColumns.clear();
    if (row.size() < 2) {
        error = "row shorter than its header";
        return false;
    }
    // The number of variable columns the client sent, which may be lower than the layout's. The
    // second header byte is not looked at.
    const std::size_t variableCount = row[0];
    std::size_t pos = 2;
    std::size_t bitByte = 0;
    int bitsLeft = 0;
    for (std::size_t i = 0; i < layout.types.size(); ++i) {
        if (layout.variable[i]) continue;
        const WireType& t = layout.types[i];
        // Bit columns share a byte, eight to each, lowest bit first. bitByte remembers its
        // position while pos moves on, so an int between two bit columns does not split them.
        if (t.code == static_cast<std::uint8_t>(SybType::Bit)) {
            if (bitsLeft == 0) {
                if (pos >= row.size()) break;
                bitByte = pos++;
                bitsLeft = 8;
            }
            Value v;
            v.kind = Value::Kind::Integer;
            // The third bit column finds bitsLeft at 6, so the shift is 2.
            v.integer = (row[bitByte] >> (8 - bitsLeft)) & 1;
            values[i] = v;
            --bitsLeft;
            continue;
        }
        const std::size_t size = static_cast<std::size_t>(t.size);
        if (pos + size > row.size()) {
            error = "fixed columns run past the row";
            return false;
        }
        ByteReader in(row.subspan(pos, size), ByteOrder::Little);
        values[i] = DecodeUnframed(in, t, size);
        if (in.failed()) {
            error = "bad fixed column value";
            return false;
        }
        pos += size;
    }
    std::vector<std::size_t> offsets;
    if (variableCount > 0) {
        // Two bytes lie between the fixed columns and the variable data. With a single 4-byte int,
        // pos ends at 6 and the first offset must be 8.
        if (!ReadOffsets(row, variableCount, offsets) || offsets[0] != pos + 2) {
            error = "bad offset table";
            return false;
        }
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < layout.types.size(); ++i) {
        if (!layout.variable[i]) continue;
        // k counts variable columns only, as the offset table has no entries for fixed ones.
        const std::size_t index = k++;
        if (index >= variableCount) continue;  // trailing NULLs are not sent
        const std::size_t begin = offsets[index], end = offsets[index + 1];
        if (begin == end) continue;  // NULL
        const WireType& t = layout.types[i];
        if (IsLob(t)) {
            if (end - begin != kTextPlaceholder) {
                error = "bad text column slot";
                return false;
            }
            // The slot's content is not used; it only tells that the value is not NULL.
            lobColumns.push_back(i);
            continue;
        }
        ByteReader in(row.subspan(begin, end - begin), ByteOrder::Little);
        values[i] = DecodeUnframed(in, t, end - begin);
        if (in.failed()) {
            error = "bad variable column value";
            return false;
        }
    }
    return true;
}

}  // namespace

BulkRowsParseResult ParseBulkRows(std::span<const std::uint8_t> payload, ByteOrder order,
                                  std::span<const Column> format, bool longTypes) {
    BulkRowsParseResult result;
    const Layout layout = LayoutOf(format, longTypes);
    ByteReader in(payload, order);
    std::vector<std::size_t> lobColumns;
    while (!in.atEnd()) {
        // A zero length passes here and is refused by ParseRow as shorter than its header.
        const std::uint16_t length = in.u16();
        auto row = in.take(length);
        if (in.failed()) {
            result.error = "row truncated";
            return result;
        }
        std::vector<Value> values;
        // Rows read before the fault stay in result.rows beside the error.
        if (!ParseRow(row, layout, values, lobColumns, result.error)) return result;
        // Every text and image column follows the row, NULL or not, in column order.
        for (std::size_t i = 0; i < layout.types.size(); ++i) {
            if (!IsLob(layout.types[i])) continue;
            // Ten bytes precede the data: two skipped, the type code, three skipped and a
            // four-byte length.
            in.skip(2);
            const std::uint8_t type = in.u8();
            in.skip(1 + 2);
            const std::int32_t n = in.i32();
            // A negative length must be refused before the cast to size_t turns it into a huge
            // one.
            if (in.failed() || n < 0 || type != layout.types[i].code) {
                result.error = "bad text or image value after a row";
                return result;
            }
            auto data = in.take(static_cast<std::size_t>(n));
            if (in.failed()) {
                result.error = "text or image value truncated";
                return result;
            }
            // The bytes of a NULL column were taken above to keep the reader in step, and are
            // dropped here. A present column of length 0 becomes empty bytes, not NULL.
            const bool present = std::find(lobColumns.begin(), lobColumns.end(), i) != lobColumns.end();
            if (present) {
                values[i].kind = Value::Kind::Bytes;
                values[i].bytes.assign(reinterpret_cast<const char*>(data.data()), data.size());
            }
        }
        result.rows.push_back(std::move(values));
    }
    return result;
}

}  // namespace tdslite::protocol
