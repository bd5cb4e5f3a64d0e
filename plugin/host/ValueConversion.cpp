// Server values into host payloads. Each server type belongs to one class;
// a class turns its value into the forms the host targets take (its text
// for alpha and text targets; real, integer, boolean, date and time for the
// others), and a writer puts the form the target asks for into the payload.
#include "plugin/host/ValueConversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/DbTypes.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/host/HostValue.h"
#include "plugin/host/ServerDateTime.h"
#include "toolbox/Memory.h"

namespace kivo {

namespace {

using abi::FieldType;

// Turns one server value into the payload a host target expects, by two routes.
// ConvertServerValueChecked takes any pair of types, reports a server type it does not know and
// decodes into NumberForms or TextForm before writing. DirectConversionFor hands out a function
// already bound to one pair, from a table built at compile time, so it can be looked up once and
// run for many values. Both routes share the decoders and payload writers, so a change there
// reaches both. A null, meaning a length of 0 or less or no data pointer, is written as a value
// and is not an error.
enum class ServerClass { Integer, Real, Money, Characters, Binary, DateTime };

struct ServerTypeRow {
    std::int16_t code;
    ServerClass valueClass;
};
// A code without a row here has no class: ConvertServerValueChecked reports it and the direct
// table holds null for it. A new number type also needs a row in kNumberDirects, and an Integer
// one a case in IntegerValue unless it is a single byte.
inline constexpr std::array kServerTypes{
    ServerTypeRow{SYBVARCHAR, ServerClass::Characters}, ServerTypeRow{SYBCHAR, ServerClass::Characters},
    ServerTypeRow{SYBBINARY, ServerClass::Binary},      ServerTypeRow{SYBINT1, ServerClass::Integer},
    ServerTypeRow{SYBBIT, ServerClass::Integer},        ServerTypeRow{SYBINT2, ServerClass::Integer},
    ServerTypeRow{SYBINT4, ServerClass::Integer},       ServerTypeRow{SYBREAL, ServerClass::Real},
    ServerTypeRow{SYBFLT8, ServerClass::Real},          ServerTypeRow{SYBMONEY, ServerClass::Money},
    ServerTypeRow{SYBMONEY4, ServerClass::Money},       ServerTypeRow{SYBDATETIME, ServerClass::DateTime},
    ServerTypeRow{SYBDATETIME4, ServerClass::DateTime},
};

// The class of every server type code, looked up by code once per value.
inline constexpr std::size_t kServerCodes = 256;
// Outside the ServerClass values, which start at 0. The array is filled with it first because a
// zero entry would read as Integer.
inline constexpr std::int8_t kNoClass = -1;
inline constexpr auto kClassByCode = [] {
    std::array<std::int8_t, kServerCodes> classes{};
    classes.fill(kNoClass);
    // Evaluated at compile time, so a code outside 0..255 stops the build instead of writing past
    // the array.
    for (const ServerTypeRow& row : kServerTypes)
        classes[static_cast<std::size_t>(row.code)] = static_cast<std::int8_t>(row.valueClass);
    return classes;
}();

// The range test guards the index: -1, 300 and a code without a row all give nullopt.
constexpr std::optional<ServerClass> ClassOf(std::int16_t serverType) {
    if (serverType < 0 || static_cast<std::size_t>(serverType) >= kServerCodes) return std::nullopt;
    const std::int8_t valueClass = kClassByCode[static_cast<std::size_t>(serverType)];
    if (valueClass == kNoClass) return std::nullopt;
    return static_cast<ServerClass>(valueClass);
}

// Subtable is listed although no value can be written to it: it has to pass IsTarget to reach its
// own message in ConvertServerValueChecked.
inline constexpr std::array<FieldType, 10> kTargets{
    FieldType::Alpha,   FieldType::Real,     FieldType::Text,    FieldType::Picture,     FieldType::Date,
    FieldType::Boolean, FieldType::Subtable, FieldType::Integer, FieldType::LongInteger, FieldType::Time};

// The host types of kTargets as bits of one word.
inline constexpr std::uint32_t kTargetBits = [] {
    // Each type's value is used as a bit position and must stay below 32, the limit IsTarget tests
    // as well.
    std::uint32_t bits = 0;
    for (const FieldType t : kTargets) bits |= 1u << static_cast<unsigned>(t);
    return bits;
}();

// The range is tested before the shift, since shifting by a negative count or by the full width of
// the word is undefined.
constexpr bool IsTarget(std::int16_t hostType) {
    return hostType >= 0 && hostType < 32 && (kTargetBits & (1u << static_cast<unsigned>(hostType))) != 0;
}

bool WantsText(FieldType target) { return target == FieldType::Alpha || target == FieldType::Text; }

// At least 10 characters wide with up to 20 significant digits: 2.5 comes out with seven spaces in
// front, and 0.1 as 0.10000000000000000555.
inline constexpr char kRealFormat[] = "%10.20g";
inline constexpr char kHexDigits[] = "0123456789ABCDEF";
inline constexpr std::string_view kBinaryPrefix = "0x";
inline constexpr std::string_view kNullBinaryAlpha = "null";
inline constexpr std::size_t kMaxAlpha = 255;
inline constexpr std::size_t kPictureBytes = 8;
inline constexpr std::size_t kMaxDigitText = 30;  // a longer run of digits reads as 0
// Money counts ten-thousandths: 12345 stands for 1.2345.
inline constexpr double kMoneyScale = 10000.0;
inline constexpr double kMoneyHighUnit = 429496.7296;  // 2^32 / 10000
inline constexpr std::int32_t kShortFormLength = 4;

// A converted value in every form a number, date, time or boolean target
// takes; each target reads one.
struct NumberForms {
    double real = 0.0;
    std::int32_t longValue = 0;    // long integer target
    std::int16_t integer = 0;      // integer target
    // 0 or 1 from a number, but the first character's own code from characters.
    std::uint8_t boolean = 0;
    CalendarDate date;
    std::int32_t seconds = 0;      // time target
};

// A converted value as alpha and text targets take it.
struct TextForm {
    std::string text;              // host characters
    bool wholeOrEmpty = false;     // alpha: empty instead of cut when too long
};

NumberForms FromInteger(std::int32_t value) {
    NumberForms forms;
    forms.real = value;
    forms.longValue = value;
    // Keeps the low 16 bits: 70000 becomes 4464 in an integer target, while the long and real
    // forms hold the full value.
    forms.integer = static_cast<std::int16_t>(value);
    forms.boolean = value != 0;
    return forms;
}

NumberForms FromReal(double value) {
    NumberForms forms;
    // The integer and boolean forms all derive from this 32-bit result, so a real that converts to
    // 0 is false even when the double itself is not zero.
    const std::int32_t truncated = TruncateToInt32(value);
    forms.real = value;
    forms.longValue = truncated;
    forms.integer = static_cast<std::int16_t>(truncated);
    forms.boolean = truncated != 0;
    return forms;
}

std::string RealText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, kRealFormat, value);
    return text;
}

// The longest leading run of digits with at most one "."; 0 when the run
// is empty or a second "." ends it.
double LeadingDecimal(std::string_view text) {
    std::size_t end = 0;
    bool point = false;
    // Only digits and a point belong to the run, so a sign or a leading space ends it at once:
    // "-5" reads as 0 and "12.5abc" as 12.5.
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '.') {
            // Gives up the digits already passed: "1.2.3" is 0, not 1.2.
            if (point) return 0.0;
            point = true;
        } else if (c < '0' || c > '9') {
            break;
        }
    }
    double value = 0.0;
    // Ignores the locale, so the point is always the decimal sign. When the run is empty, a lone
    // point or out of range for a double, from_chars leaves value alone and the 0.0 set above is
    // the answer.
    std::from_chars(text.data(), text.data() + end, value);
    return value;
}

// The leading digits as a decimal number (wrapping past 32 bits), when the
// text is short and starts with a digit; 0 otherwise.
std::int32_t LeadingDigits(std::string_view text) {
    // The length tested is that of the whole text, not of the digits: "12" followed by 29 spaces
    // has 31 characters and reads as 0.
    if (text.size() > kMaxDigitText || text.empty() || text[0] < '0' || text[0] > '9') return 0;
    // Unsigned, because overflow of a signed integer would be undefined; here "4294967297" wraps
    // to 1.
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int32_t>(value);
}

NumberForms FromCharacters(std::string_view characters) {
    NumberForms forms;
    forms.real = LeadingDecimal(characters);
    forms.longValue = LeadingDigits(characters);
    forms.integer = static_cast<std::int16_t>(forms.longValue);
    // Reads the first character without a test, so the text must not be empty. The callers keep to
    // this by handling a length of 0 or less as null before they decode.
    forms.boolean = static_cast<std::uint8_t>(characters[0]);
    return forms;
}

// Works on a copy, since ServerToHostText changes the characters in place and the server's bytes
// are only lent for reading.
std::string CharactersText(std::string_view characters) {
    std::string text(characters);
    ServerToHostText(text);
    return text;
}

// Two digits per byte after the prefix: the bytes 0A FF give "0x0AFF". An alpha of 255 characters
// therefore holds at most 126 bytes, which take 254.
std::string HexText(const std::uint8_t* bytes, std::size_t count) {
    std::string text(kBinaryPrefix);
    for (std::size_t i = 0; i < count; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 0x0F];
    }
    return text;
}

NumberForms FromBinary(const std::uint8_t* bytes, std::size_t count) {
    NumberForms forms;
    // More than four bytes do not fit a long integer, and every form then stays zero.
    if (count <= 4) {
        std::uint8_t word[4] = {};
        // Places the bytes at the end of a zeroed word: 01 02 becomes 00 00 01 02. Get32 thus has
        // four bytes to read however short the value is.
        std::memcpy(word + (4 - count), bytes, count);
        forms.longValue = abi::Get32(word);
        forms.real = forms.longValue;
        forms.integer = static_cast<std::int16_t>(forms.longValue);
    }
    return forms;
}

NumberForms FromDateTime(const ServerDateTime& value) {
    NumberForms forms;
    forms.date = DayNumberToDate(value.dayNumber);
    // The time field as the server sent it, so its unit depends on the form: one minute past
    // midnight is 18000 in the long form and 1 in the short one, while seconds is 60 for both.
    forms.longValue = static_cast<std::int32_t>(value.time);
    forms.seconds = value.seconds();
    return forms;
}

// Expects a code of the Integer class, as any other falls to the default and reads one byte. The
// length is not passed in, so data must hold the full size of the type.
std::int32_t IntegerValue(std::int16_t serverType, const std::uint8_t* data) {
    switch (serverType) {
        case SYBINT2: return abi::Get16(data);
        case SYBINT4: return abi::Get32(data);
        default: return data[0];  // SYBINT1 (unsigned), SYBBIT
    }
}

double RealValue(std::int16_t serverType, const std::uint8_t* data) {
    if (serverType == SYBREAL) {
        float value;
        // Copied rather than read through a float pointer, because the data need not be aligned
        // for a float. The bytes are taken in the machine's own order.
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    return abi::GetDouble(data);
}

double MoneyValue(const std::uint8_t* data, std::int32_t length) {
    if (length == kShortFormLength) return abi::Get32(data) / kMoneyScale;
    // The eight-byte form is a signed high half followed by an unsigned low half. High -1 with low
    // 4294957296 gives 429495.7296 - 429496.7296 = -1, so the sign comes from the high half alone.
    const std::int32_t high = abi::Get32(data);
    double value = abi::GetU32(data + 4) / kMoneyScale;
    if (high != 0) value += high * kMoneyHighUnit;
    return value;
}

// For values that are not null: the decoders below read data without testing it, and both callers
// write a default NumberForms for a null instead.
NumberForms DecodeNumbers(ServerClass valueClass, std::int16_t serverType, const std::uint8_t* data,
                          std::int32_t length) {
    switch (valueClass) {
        case ServerClass::Integer: return FromInteger(IntegerValue(serverType, data));
        case ServerClass::Real: return FromReal(RealValue(serverType, data));
        case ServerClass::Money: return FromReal(MoneyValue(data, length));
        case ServerClass::Characters:
            return FromCharacters(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
        case ServerClass::Binary: return FromBinary(data, static_cast<std::size_t>(length));
        case ServerClass::DateTime: return FromDateTime(DecodeServerDateTime(data, length));
    }
    return {};
}

TextForm DecodeText(const PluginContext& context, ServerClass valueClass, std::int16_t serverType,
                    const std::uint8_t* data, std::int32_t length) {
    switch (valueClass) {
        case ServerClass::Integer: return {std::to_string(IntegerValue(serverType, data))};
        case ServerClass::Real: return {RealText(RealValue(serverType, data))};
        case ServerClass::Money: return {RealText(MoneyValue(data, length))};
        case ServerClass::Characters:
            return {CharactersText(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)))};
        // Marked whole or empty because a hexadecimal text cut short would still look like a
        // complete, different value.
        case ServerClass::Binary: return {HexText(data, static_cast<std::size_t>(length)), true};
        case ServerClass::DateTime: return {ServerDateTimeToText(context, DecodeServerDateTime(data, length))};
    }
    return {};
}

// ---- writing one target's payload ----------------------------------------------

void PutAlpha(std::uint8_t* payload, const TextForm& form, std::int16_t space) {
    // Without room for the length byte the payload stays as it was; the caller still gets Written.
    if (space < 1) return;
    // One byte of the space is the length, which itself cannot exceed 255. With a space of 21, a
    // text of 30 characters is cut to 20, but a binary one of that size becomes empty.
    const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(space) - 1, kMaxAlpha);
    const std::size_t length = form.text.size() <= room ? form.text.size() : (form.wholeOrEmpty ? 0 : room);
    payload[0] = static_cast<std::uint8_t>(length);
    std::memcpy(payload + 1, form.text.data(), length);
}

// A new handle with the text; length 0, no handle and false when memory is short.
bool PutText(std::uint8_t* payload, const std::string& text) {
    const std::size_t length = std::min<std::size_t>(text.size(), abi::kMaxTextBlockLength);
    const tb::Handle handle = tb::NewHandleFromBytes(text.data(), length);
    // The handle now belongs to whoever owns the payload; nothing here releases it. Any handle the
    // payload held before is overwritten, not disposed of, so it must not be the last reference to
    // one.
    abi::Put16(payload, handle != tb::kNullHandle ? static_cast<std::int32_t>(length) : 0);
    abi::Put32(payload + 2, handle);
    return handle != tb::kNullHandle;
}

// An alpha or text target; false when memory for a text ran out.
bool WriteTextPayload(FieldType target, const TextForm& form, std::uint8_t* payload, std::int16_t space) {
    // The characters go into a handle of their own, so neither the space nor wholeOrEmpty has a
    // say here.
    if (target == FieldType::Text) return PutText(payload, form.text);
    PutAlpha(payload, form, space);
    return true;
}

// Any other target.
void WriteNumberPayload(FieldType target, const NumberForms& forms, std::uint8_t* payload) {
    switch (target) {
        case FieldType::Real: abi::PutDouble(payload, forms.real); break;
        // A picture target gets eight zero bytes whatever the server value is.
        case FieldType::Picture: std::fill_n(payload, kPictureBytes, std::uint8_t{0}); break;
        case FieldType::Date:
            abi::Put16(payload, forms.date.day);
            abi::Put16(payload + 2, forms.date.month);
            abi::Put16(payload + 4, forms.date.year);
            break;
        case FieldType::Boolean: payload[0] = forms.boolean; break;
        case FieldType::Integer: abi::Put16(payload, forms.integer); break;
        case FieldType::LongInteger: abi::Put32(payload, forms.longValue); break;
        case FieldType::Time: abi::Put32(payload, forms.seconds); break;
        // Alpha, text and subtable targets leave the payload untouched; ConvertServerValueChecked
        // sorts them out before it calls.
        default: break;
    }
}

// Characters into an alpha target, straight into the payload: the same
// result as through a TextForm (cut to the room, in host characters)
// without a text in between.
void PutCharactersAlpha(const std::uint8_t* data, std::size_t length, std::uint8_t* payload, std::int16_t space) {
    if (space < 1) return;
    const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(space) - 1, kMaxAlpha);
    const std::size_t kept = std::min(length, room);
    payload[0] = static_cast<std::uint8_t>(kept);
    std::memcpy(payload + 1, data, kept);
    // Only the bytes kept are converted, after the length byte is set, so the conversion has to
    // map one byte to one byte. A change to the cut or the conversion must be made in PutAlpha and
    // CharactersText too, or the two routes differ.
    ServerToHostText(payload + 1, kept);
}

// A null as text: empty; a null binary reads "null" as alpha. (As a number
// it is zero, the zero date.)
TextForm NullText(ServerClass valueClass, FieldType target) {
    // Also whole or empty: with a space of 4 there is room for three characters, and the result is
    // empty rather than "nul".
    if (valueClass == ServerClass::Binary && target == FieldType::Alpha) return {std::string(kNullBinaryAlpha), true};
    return {};
}

// ---- conversions chosen per column ---------------------------------------------------

template <ServerClass kClass, std::int16_t kServerType, FieldType kTarget>
void NumberDirect(const std::uint8_t* data, std::int32_t length, std::uint8_t* payload, std::int16_t) {
    const bool isNull = length <= 0 || data == nullptr;
    // A date target reads only the date, so the seconds and the long value are not worked out. The
    // other pairs use the same decoder as ConvertServerValueChecked and give the same payload.
    if constexpr (kClass == ServerClass::DateTime && kTarget == FieldType::Date) {
        if (!isNull) {  // the date alone
            NumberForms forms;
            forms.date = DayNumberToDate(DecodeServerDateTime(data, length).dayNumber);
            WriteNumberPayload(kTarget, forms, payload);
            return;
        }
    }
    WriteNumberPayload(kTarget, isNull ? NumberForms{} : DecodeNumbers(kClass, kServerType, data, length), payload);
}

void CharactersAlphaDirect(const std::uint8_t* data, std::int32_t length, std::uint8_t* payload, std::int16_t space) {
    if (length <= 0 || data == nullptr) {
        // Goes through PutAlpha so that a null obeys the same space rule: a length byte of 0, or
        // nothing when there is no room for it.
        PutAlpha(payload, NullText(ServerClass::Characters, FieldType::Alpha), space);
        return;
    }
    PutCharactersAlpha(data, static_cast<std::size_t>(length), payload, space);
}

// The number targets of one server type, in the order of kNumberTargets.
inline constexpr std::array kNumberTargets{FieldType::Real,    FieldType::Picture,     FieldType::Date,
                                           FieldType::Boolean, FieldType::Integer,     FieldType::LongInteger,
                                           FieldType::Time};
using DirectRow = std::array<DirectConversion, kNumberTargets.size()>;

// Expands to one function per index, in the order of kNumberTargets, so that entry t of a row
// serves target t. SearchDirectConversion relies on this match.
template <ServerClass kClass, std::int16_t kServerType, std::size_t... kTargetIndex>
constexpr DirectRow NumberDirectRow(std::index_sequence<kTargetIndex...>) {
    return {&NumberDirect<kClass, kServerType, kNumberTargets[kTargetIndex]>...};
}

template <ServerClass kClass, std::int16_t kServerType>
constexpr std::pair<std::int16_t, DirectRow> NumberDirects() {
    return {kServerType, NumberDirectRow<kClass, kServerType>(std::make_index_sequence<kNumberTargets.size()>{})};
}

// Binary has no row, so its pairs have no direct function.
inline constexpr std::array kNumberDirects{
    NumberDirects<ServerClass::Integer, SYBINT1>(),      NumberDirects<ServerClass::Integer, SYBBIT>(),
    NumberDirects<ServerClass::Integer, SYBINT2>(),      NumberDirects<ServerClass::Integer, SYBINT4>(),
    NumberDirects<ServerClass::Real, SYBREAL>(),         NumberDirects<ServerClass::Real, SYBFLT8>(),
    NumberDirects<ServerClass::Money, SYBMONEY>(),       NumberDirects<ServerClass::Money, SYBMONEY4>(),
    NumberDirects<ServerClass::DateTime, SYBDATETIME>(), NumberDirects<ServerClass::DateTime, SYBDATETIME4>(),
};

// The direct conversion of one pair, found by searching the rows above.
constexpr DirectConversion SearchDirectConversion(std::int16_t serverType, std::int16_t hostType) {
    const std::optional<ServerClass> valueClass = ClassOf(serverType);
    if (!valueClass || !IsTarget(hostType)) return nullptr;
    const auto target = static_cast<FieldType>(hostType);
    // Characters have a direct function for alpha only; their number and text targets answer null.
    if (*valueClass == ServerClass::Characters) return target == FieldType::Alpha ? &CharactersAlphaDirect : nullptr;
    for (const auto& [code, row] : kNumberDirects) {
        if (code != serverType) continue;
        for (std::size_t t = 0; t < kNumberTargets.size(); ++t)
            if (kNumberTargets[t] == target) return row[t];
    }
    // Reached by binary values, and by number and date types whose target is alpha, text or
    // subtable.
    return nullptr;
}

// Every pair's direct conversion by index, searched when the library is
// built: a row of bound values asks for each of its values.
constexpr std::size_t kServerTypeCodes = kServerCodes;
// The columns run from 0 up to Time, so a target type numbered above it would need this bound
// raised to be found.
constexpr std::size_t kHostTypeCodes = static_cast<std::size_t>(FieldType::Time) + 1;
using DirectTable = std::array<std::array<DirectConversion, kHostTypeCodes>, kServerTypeCodes>;

constexpr DirectTable MakeDirectTable() {
    // Starts with every entry null, the answer for a pair without a direct function.
    DirectTable table{};
    for (std::size_t server = 0; server < kServerTypeCodes; ++server)
        for (std::size_t host = 0; host < kHostTypeCodes; ++host)
            table[server][host] =
                SearchDirectConversion(static_cast<std::int16_t>(server), static_cast<std::int16_t>(host));
    return table;
}
// Being a constant, the table needs no set-up at run time and can be used while other static
// objects are still being built.
constexpr DirectTable kDirectTable = MakeDirectTable();

}  // namespace

DirectConversion DirectConversionFor(std::int16_t serverType, std::int16_t hostType) {
    // As unsigned, a negative code becomes a large one (-1 is 65535), so the single upper test
    // below rejects both ends. Unlike ConvertServerValueChecked, a null answer comes without a
    // message.
    const auto server = static_cast<std::uint16_t>(serverType);
    const auto host = static_cast<std::uint16_t>(hostType);
    return server < kServerTypeCodes && host < kHostTypeCodes ? kDirectTable[server][host] : nullptr;
}

// 0 means no fixed length is given. Money and dates answer 0 as well, although their sizes are
// few: their decoders tell the short form from the long one by the length they are handed.
std::int32_t FixedValueLength(std::int16_t serverType) {
    switch (serverType) {
        case SYBINT1:
        case SYBBIT: return 1;
        case SYBINT2: return 2;
        case SYBINT4:
        case SYBREAL: return 4;
        case SYBFLT8: return 8;
        default: return 0;
    }
}

// NotWritten means the payload is untouched. An unknown server type and a subtable target are
// reported, while an unlisted host type is refused without a message. NoMemory is different: the
// payload has been written, with length 0 and no handle.
Conversion ConvertServerValueChecked(PluginContext& context, std::int16_t serverType, const std::uint8_t* data,
                                     std::int32_t length, std::int16_t hostType, std::uint8_t* payload,
                                     std::int16_t space) {
    const std::optional<ServerClass> valueClass = ClassOf(serverType);
    if (!valueClass) {
        ReportPluginMessage(context, kAlertUnhandledServerType, kSeverityError);
        return Conversion::NotWritten;
    }
    if (!IsTarget(hostType)) return Conversion::NotWritten;
    const auto target = static_cast<FieldType>(hostType);
    if (target == FieldType::Subtable) {
        ReportPluginMessage(context, kAlertSubtableTarget, kSeverityError);
        return Conversion::NotWritten;
    }
    const bool isNull = length <= 0 || data == nullptr;
    if (!WantsText(target)) {
        WriteNumberPayload(target, isNull ? NumberForms{} : DecodeNumbers(*valueClass, serverType, data, length),
                           payload);
        return Conversion::Written;
    }
    // Saves building a string for each value; nulls and text targets take the longer way below.
    if (!isNull && *valueClass == ServerClass::Characters && target == FieldType::Alpha) {
        PutCharactersAlpha(data, static_cast<std::size_t>(length), payload, space);
        return Conversion::Written;
    }
    const TextForm form = isNull ? NullText(*valueClass, target)
                                 : DecodeText(context, *valueClass, serverType, data, length);
    // Only a text target can fail here, as it alone allocates memory.
    return WriteTextPayload(target, form, payload, space) ? Conversion::Written : Conversion::NoMemory;
}

// Counts NoMemory as success, since the payload then holds a consistent empty text. A caller that
// must notice the lost text has to use ConvertServerValueChecked.
bool ConvertServerValue(PluginContext& context, std::int16_t serverType, const std::uint8_t* data,
                        std::int32_t length, std::int16_t hostType, std::uint8_t* payload, std::int16_t space) {
    return ConvertServerValueChecked(context, serverType, data, length, hostType, payload, space) !=
           Conversion::NotWritten;
}

}  // namespace kivo
