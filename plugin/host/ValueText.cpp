// Host values as text: variables and array elements by kind, fields by
// type, dates in DateOrder, and the host's own formatting of reals, times
// and integers.
#include "plugin/host/ValueText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <vector>

#include "plugin/core/PluginContext.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/HostArrays.h"
#include "plugin/host/HostVariables.h"

namespace kivo {

namespace {

using abi::FieldType;
using abi::ValueKind;

inline constexpr std::string_view kNoElementText = "null";
inline constexpr std::int32_t kFormatDefault = 0;
inline constexpr std::int32_t kFormatField = 1;
inline constexpr std::size_t kMaxText = 255;
inline constexpr std::size_t kExactRealSize = 32;  // 17 digits, sign, point and exponent
inline constexpr int kExactRealDigits = 17;

std::string TruthText(bool value) { return value ? "1" : "0"; }

// Shift-JIS lead bytes: the first byte of a two-byte character.
bool IsLeadByte(std::uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// The first min(length, 255) characters of a text's data handle.
std::string HandleText(tb::Handle handle, std::int32_t length) {
    if (length <= 0 || !tb::IsValidHandle(handle)) return {};
    const tb::HandleLock lock(handle);
    const std::size_t count = std::min({static_cast<std::size_t>(length), kMaxText, tb::GetHandleSize(handle)});
    return std::string(reinterpret_cast<const char*>(lock.data()), count);
}

std::string DateAt(const PluginContext& context, const std::uint8_t* date) {
    return DateToText(context, abi::Get16(date), abi::Get16(date + 2), abi::Get16(date + 4));
}

// A real formatted by the host in its default format, with a decimal point;
// or with 17 significant digits.
std::string RealText(const PluginContext& context, double value, RealForm form) {
    if (form == RealForm::Exact) {
        std::array<char, kExactRealSize> text{};
        const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general,
                                       kExactRealDigits);
        return std::string(text.data(), end.ptr);
    }
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Result, static_cast<std::int32_t>(FieldType::Real));
    abi::PutDouble(block.data() + abi::hb::Real, value);
    block.bytes[abi::hb::Alpha] = 0;  // empty format text: the host's default
    std::string text = HostValueToText(context, block);
    DecimalCommaToPoint(context, text);
    return text;
}

std::string TimeText(const PluginContext& context, std::int32_t seconds) {
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Result, static_cast<std::int32_t>(FieldType::Time));
    abi::Put32(block.data() + abi::hb::Result2, kFormatDefault);
    abi::Put32(block.data() + abi::hb::Long, seconds);
    return HostValueToText(context, block);
}

std::string ElementText(const PluginContext& context, std::int8_t kind, const std::vector<std::uint8_t>& element,
                        RealForm realForm) {
    const std::uint8_t* bytes = element.data();
    switch (static_cast<ValueKind>(kind)) {
        case ValueKind::RealArray: return RealText(context, RealElementToDouble(context, bytes), realForm);
        case ValueKind::IntegerArray: return std::to_string(abi::Get16(bytes));
        case ValueKind::LongArray: return std::to_string(abi::Get32(bytes));
        case ValueKind::DateArray: return DateAt(context, bytes);
        case ValueKind::TextArray: return HandleText(abi::GetU32(bytes + 2), abi::Get16(bytes));
        case ValueKind::StringArray: {
            const std::size_t length = std::min<std::size_t>(bytes[0], element.size() - 1);
            return std::string(reinterpret_cast<const char*>(bytes + 1), length);
        }
        case ValueKind::BooleanArray: return TruthText(bytes[0] != 0);
        default: return {};
    }
}

std::string ArrayText(const PluginContext& context, const HostValue& value, std::int32_t element, RealForm realForm) {
    const ArrayHeader header = ReadArrayHeader(value);
    const std::int32_t index = element != 0 ? element : header.current;
    if (index == 0) return std::string(kNoElementText);
    const auto bytes = ReadArrayElement(context, value.kind(), header.data, index);
    return bytes ? ElementText(context, value.kind(), *bytes, realForm) : std::string();
}

std::string ScalarText(const PluginContext& context, const HostValue& value, RealForm realForm) {
    const std::uint8_t* bytes = value.data();
    switch (static_cast<ValueKind>(value.kind())) {
        case ValueKind::Real: return RealText(context, abi::GetDouble(bytes + abi::hv::Payload), realForm);
        case ValueKind::Text:
            return HandleText(abi::GetU32(bytes + abi::hv::TextHandle), abi::Get16(bytes + abi::hv::TextLength));
        case ValueKind::Date: return DateAt(context, bytes + abi::hv::DateDay);
        case ValueKind::Boolean: return TruthText(bytes[abi::hv::Payload] != 0);
        case ValueKind::LongInteger: return std::to_string(abi::Get32(bytes + abi::hv::Payload));
        case ValueKind::Time: return TimeText(context, abi::Get32(bytes + abi::hv::Payload));
        case ValueKind::String: return StrAt(bytes + abi::hv::StringText);
        default: return {};
    }
}

}  // namespace

std::string DateToText(const PluginContext& context, std::int16_t day, std::int16_t month, std::int16_t year) {
    if (day == 0 && month == 0 && year == 0) return {};
    std::string text;
    for (const char letter : context.options.dateOrder) {
        std::int16_t part = 0;
        switch (std::toupper(static_cast<unsigned char>(letter))) {
            case 'D': part = day; break;
            case 'M': part = month; break;
            case 'Y': part = year; break;
            default: continue;
        }
        if (!text.empty()) text += '/';
        text += std::to_string(part);
    }
    return text;
}

std::string GetValueAsText(const PluginContext& context, std::string_view name, std::int32_t element,
                           RealForm realForm) {
    VariableAccess variable(context, name);
    if (IsArrayKind(variable.kind())) return ArrayText(context, variable.value(), element, realForm);
    return ScalarText(context, variable.value(), realForm);
}

std::string GetFieldAsText(const PluginContext& context, std::int16_t table, std::int16_t field, RealForm realForm) {
    HostBlock block;
    abi::Put16(block.data() + abi::hb::Table, table);
    abi::Put16(block.data() + abi::hb::Field, field);
    CallHost(context, abi::HostService::GetFieldValue, block);
    if (block.error() != 0) return {};
    const std::uint8_t* bytes = block.data();
    switch (static_cast<FieldType>(abi::Get32(bytes + abi::hb::Result))) {
        case FieldType::Alpha: return StrAt(bytes + abi::hb::Alpha).substr(0, abi::kMaxAlphaLength);
        case FieldType::Real: return RealText(context, abi::GetDouble(bytes + abi::hb::Real), realForm);
        case FieldType::Text:
            return HandleText(abi::GetU32(bytes + abi::hb::DataHandle), abi::Get16(bytes + abi::hb::TextLength));
        case FieldType::Date: return DateAt(context, bytes + abi::hb::DateDay);
        case FieldType::Boolean: return TruthText(abi::Get16(bytes + abi::hb::Integer) != 0);
        case FieldType::Integer:
        case FieldType::LongInteger:
        case FieldType::Time:
            abi::Put32(block.data() + abi::hb::Result2, kFormatField);
            return HostValueToText(context, block);
        default: return {};
    }
}

std::string HostValueToText(const PluginContext& context, HostBlock& block) {
    CallHost(context, abi::HostService::ValueToText, block);
    return StrAt(block.data() + abi::hb::Alpha);
}

void DecimalCommaToPoint(const PluginContext& context, std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (context.twoByteScript && IsLeadByte(byte)) {
            ++i;  // the second byte belongs to the same character
            continue;
        }
        if (text[i] == ',') text[i] = '.';
    }
}

}  // namespace kivo
