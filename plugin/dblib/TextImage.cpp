// Classifying text and image sources and targets, and the picture swap.
#include "plugin/dblib/TextImage.h"

#include <algorithm>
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

}  // namespace

LargeValueKind ClassifyLargeValue(std::int16_t valueType) {
    using abi::FieldType;
    using abi::ValueKind;
    if (valueType == FieldCode(FieldType::Text) || valueType == VariableCode(ValueKind::Text)) return LargeValueKind::Text;
    if (valueType == FieldCode(FieldType::Picture) || valueType == VariableCode(ValueKind::Picture))
        return LargeValueKind::Picture;
    if (valueType == FieldCode(FieldType::Blob) || valueType == VariableCode(ValueKind::Blob)) return LargeValueKind::Binary;
    return LargeValueKind::Other;
}

void SwapPictureHeader(std::uint8_t* bytes, std::size_t count) {
    const std::size_t words = std::min(kSwappedWords, count / 2);
    for (std::size_t word = 0; word < words; ++word) std::swap(bytes[2 * word], bytes[2 * word + 1]);
}

}  // namespace kivo
