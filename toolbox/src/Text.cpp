// Length-prefixed strings, numbers as decimal text, the byte swap, the
// decimal separator and the two-byte-script flag.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "toolbox/Text.h"

namespace tb {
namespace {

constexpr std::size_t kMaxPStrLength = 255;
std::atomic<bool> gTwoByteScript{false};

}  // namespace

// Works in place: the text shifts down over its length byte and the freed last byte takes the
// zero, so the buffer needs no extra room.
void P2CStr(std::uint8_t* str) {
    if (str == nullptr) return;
    const std::size_t length = str[0];
    std::memmove(str, str + 1, length);
    str[length] = 0;
}

void C2PStr(std::uint8_t* str) {
    if (str == nullptr) return;
    // Looks at 256 bytes at most and cuts longer text to 255, the largest length one byte can
    // hold.
    const std::size_t length =
        std::min(kMaxPStrLength, ::strnlen(reinterpret_cast<const char*>(str), kMaxPStrLength + 1));
    // The text must move up before the length is written, because str[0] still holds its first
    // character.
    std::memmove(str + 1, str, length);
    str[0] = static_cast<std::uint8_t>(length);
}

std::string_view PStrView(const std::uint8_t* str) {
    if (str == nullptr) return {};
    return {reinterpret_cast<const char*>(str + 1), str[0]};
}

// `capacity` counts characters without the length byte, so `str` needs capacity + 1 bytes. Longer
// text is cut without notice.
void SetPStr(std::uint8_t* str, std::string_view text, std::size_t capacity) {
    if (str == nullptr) return;
    const std::size_t length = std::min({text.size(), capacity, kMaxPStrLength});
    std::memmove(str + 1, text.data(), length);
    str[0] = static_cast<std::uint8_t>(length);
}

void NumToString(std::int32_t value, std::uint8_t* str) { SetPStr(str, std::to_string(value)); }

std::int32_t StringToNum(const std::uint8_t* str) {
    const std::string_view text = PStrView(str);
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    std::uint32_t value = 0;  // wraps like the 32-bit original
    // Stops at the first non-digit: "-12x" gives -12, and text without digits gives 0.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    }
    // Negating while unsigned keeps "-2147483648" free of signed overflow.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// The shifts run in int, and the cast drops the extra high byte: 0x1234 becomes 0x3412.
std::uint16_t SwapBytes16(std::uint16_t word) {
    return static_cast<std::uint16_t>((word >> 8) | (word << 8));
}

char DecimalSeparator() { return '.'; }

bool SystemScriptIsTwoByte() { return gTwoByteScript.load(); }

namespace testing {
void SetTwoByteScript(bool on) { gTwoByteScript.store(on); }
}  // namespace testing

}  // namespace tb
