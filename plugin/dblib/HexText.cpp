// Binary values to and from the host's hexadecimal form.
#include "plugin/dblib/HexText.h"

namespace kivo {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr int kDigitsBeforeLetters = 9;
constexpr int kGapBeforeLetters = 7;  // the characters between '9' and 'A'
constexpr int kNibbleBits = 4;
constexpr std::uint8_t kLowNibble = 0x0F;

int DigitValue(char c) {
    int value = static_cast<unsigned char>(c) - '0';
    if (value > kDigitsBeforeLetters) value -= kGapBeforeLetters;
    return value;
}

}  // namespace

std::string BytesToHex(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    if (bytes == nullptr || count * 2 > kMaxHexTextLength) return text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kHexDigits[bytes[i] >> kNibbleBits];
        text += kHexDigits[bytes[i] & kLowNibble];
    }
    return text;
}

std::vector<std::uint8_t> HexToBytes(std::string_view text, std::size_t size) {
    std::vector<std::uint8_t> value(size, 0);
    if (text.size() % 2 != 0 || text.size() > size * 2) return value;
    for (std::size_t i = 0; i < text.size() / 2; ++i)
        value[i] = static_cast<std::uint8_t>((DigitValue(text[2 * i]) << kNibbleBits) + DigitValue(text[2 * i + 1]));
    return value;
}

}  // namespace kivo
