// Classifying text and image sources and targets, and the picture swap.
#include "plugin/dblib/TextImage.h"

#include <algorithm>
#include <array>
#include <utility>

#include "kivo/HostAbi.h"

namespace kivo {

namespace {

constexpr std::int16_t kVariableTypeBase = 1000;
constexpr std::size_t kSwappedWords = 5;

constexpr std::int16_t FieldCode(abi::FieldType type) { return static_cast<std::int16_t>(type); }
constexpr std::int16_t VariableCode(abi::ValueKind kind) {
    return static_cast<std::int16_t>(kVariableTypeBase + static_cast<std::int16_t>(kind));
}

// The field type and the variable kind of each kind of large value.
struct LargeValueCodes {
    LargeValueKind kind;
    abi::FieldType field;
    abi::ValueKind variable;
};
constexpr std::array kLargeValueCodes = {
    LargeValueCodes{LargeValueKind::Text, abi::FieldType::Text, abi::ValueKind::Text},
    LargeValueCodes{LargeValueKind::Picture, abi::FieldType::Picture, abi::ValueKind::Picture},
    LargeValueCodes{LargeValueKind::Binary, abi::FieldType::Blob, abi::ValueKind::Blob},
};

}  // namespace

LargeValueKind ClassifyLargeValue(std::int16_t valueType) {
    for (const LargeValueCodes& row : kLargeValueCodes)
        if (valueType == FieldCode(row.field) || valueType == VariableCode(row.variable)) return row.kind;
    return LargeValueKind::Other;
}

void SwapPictureHeader(std::uint8_t* bytes, std::size_t count) {
    const std::size_t words = std::min(kSwappedWords, count / 2);
    for (std::size_t word = 0; word < words; ++word) std::swap(bytes[2 * word], bytes[2 * word + 1]);
}

}  // namespace kivo
