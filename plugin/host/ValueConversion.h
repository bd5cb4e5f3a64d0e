// ConvertServerValue: a value as DB-Library hands it over (server type code,
// data, length; length 0 for null) turned into the payload of a prepared
// value for one host field type.
#pragma once

#include <cstdint>

namespace kivo {

struct PluginContext;

// Message numbers shown by the conversion.
inline constexpr int kAlertUnhandledServerType = 1007;
inline constexpr int kAlertSubtableTarget = 1016;

// Writes the payload for `hostType` (a host field type code) at `payload`:
//   alpha   length-prefixed, at most min(space - 1, 255) characters
//   real    double            text     int16 length, new handle (the receiver's)
//   picture 8 zero bytes      date     int16 day, month, year
//   boolean one byte          integer  int16     long, time  int32
// An unhandled server type shows alert 1007, a subtable target alert 1016;
// neither writes anything. Other host types leave the payload untouched.
// Returns true when the payload was written (a text without memory is
// written empty).
bool ConvertServerValue(PluginContext& context, std::int16_t serverType, const std::uint8_t* data,
                        std::int32_t length, std::int16_t hostType, std::uint8_t* payload, std::int16_t space);

// The same, telling apart a payload not written because memory for a text
// ran out (the payload then holds an empty text without a handle).
enum class Conversion : std::uint8_t { Written, NotWritten, NoMemory };
Conversion ConvertServerValueChecked(PluginContext& context, std::int16_t serverType, const std::uint8_t* data,
                        std::int32_t length, std::int16_t hostType, std::uint8_t* payload, std::int16_t space);

// A conversion chosen once for a column of one server type and one host
// type, for the pairs that never show an alert nor make a text: a number,
// date or time into a number, date, time, boolean or picture target, and
// characters into an alpha target. It writes what ConvertServerValue writes.
using DirectConversion = void (*)(const std::uint8_t* data, std::int32_t length, std::uint8_t* payload,
                                  std::int16_t space);
// nullptr for any other pair (ConvertServerValueChecked then).
DirectConversion DirectConversionFor(std::int16_t serverType, std::int16_t hostType);

// The length every non-null value of `serverType` has, when the type says it
// and the conversion reads no more of a value than whether it is null
// (integers and reals); 0 otherwise. For such a type the length of a value
// is this length when DB-Library hands over data, and 0 (null) when it
// hands over none.
std::int32_t FixedValueLength(std::int16_t serverType);

// The length of a value DB-Library hands over as `data`, for a type whose
// FixedValueLength is `fixedLength`: that length, or 0 (null) without data;
// for any other type what `askLength()` answers.
template <typename AskLength>
std::int32_t ValueLength(std::int32_t fixedLength, const void* data, AskLength askLength) {
    if (fixedLength == 0) return askLength();
    return data != nullptr ? fixedLength : 0;
}

}  // namespace kivo
