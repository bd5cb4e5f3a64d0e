// The hexadecimal form in which binary values (text pointers, text
// timestamps, browse-mode timestamps) travel to and from the host language:
// two upper-case digits per byte, high nibble first, without prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The longest hexadecimal text a host string result holds.
inline constexpr std::size_t kMaxHexTextLength = 255;

// `count` bytes at `bytes` in hexadecimal form. Empty for null bytes and
// when the form would be longer than kMaxHexTextLength characters.
std::string BytesToHex(const std::uint8_t* bytes, std::size_t count);

// A value of `size` bytes read from its hexadecimal form: each pair of
// characters gives one byte, high nibble first (a character counts as its
// code minus '0', less 7 more when that is above 9, so digits and A to F
// give 0 to 15). A text of odd length or longer than 2 * size gives all
// zero bytes; a shorter one fills the first bytes and leaves the rest zero.
std::vector<std::uint8_t> HexToBytes(std::string_view text, std::size_t size);

}  // namespace kivo
