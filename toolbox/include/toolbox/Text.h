// Toolbox texts: length-prefixed and C strings in place, numbers to and from
// text, byte swap, the decimal separator, the two-byte-script flag, and the
// in-place translation between the host's character set (Mac OS Roman) and
// the server's (ISO 8859-1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

// In place: a length-prefixed string (length byte first) becomes a C string
// of the same characters and back. The buffer holds 256 bytes.
void P2CStr(std::uint8_t* str);
void C2PStr(std::uint8_t* str);  // a longer C string is cut to 255 characters

// Helpers for length-prefixed strings in fixed buffers.
std::string_view PStrView(const std::uint8_t* str);
void SetPStr(std::uint8_t* str, std::string_view text, std::size_t capacity = 255);

void NumToString(std::int32_t value, std::uint8_t* str);     // decimal, '-' for negatives
std::int32_t StringToNum(const std::uint8_t* str);           // leading sign, digits; stops at the first other character

std::uint16_t SwapBytes16(std::uint16_t word);
char DecimalSeparator();                                     // '.' unless the locale says otherwise
bool SystemScriptIsTwoByte();                                // false on this platform unless set for tests
namespace testing { void SetTwoByteScript(bool on); }

// Byte-for-byte, length-preserving translation in place.
void HostToServer(std::uint8_t* bytes, std::size_t count);   // Mac OS Roman -> ISO 8859-1
void ServerToHost(std::uint8_t* bytes, std::size_t count);   // ISO 8859-1 -> Mac OS Roman
std::string HostToServer(std::string_view text);
std::string ServerToHost(std::string_view text);

// Conversions at the substitute host's boundary (Lua scripts are UTF-8).
// Text of ASCII characters only (below 128) reads the same in both, and is
// copied as it is.
bool IsAscii(std::string_view text);
std::string MacRomanToUtf8(std::string_view text);
std::string Utf8ToMacRoman(std::string_view text);           // characters without a Mac OS Roman form become '?'
// Strict form for compiled resources: false (and *out untouched) when the
// text is not well-formed UTF-8 or has a character without a Mac OS Roman form.
bool Utf8ToMacRomanExact(std::string_view text, std::string* out);

}  // namespace tb
