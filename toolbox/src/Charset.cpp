// Translation between the host's character set (Mac OS Roman) and the
// server's (ISO 8859-1), byte for byte, and to and from UTF-8 at the
// substitute host's boundary. Both byte tables come from MacRoman.h.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "MacRoman.h"
#include "toolbox/Text.h"

namespace tb {
namespace {

// What a character without an equivalent in the other set becomes.
constexpr std::uint8_t kSubstitute = '?';
// The first 256 Unicode code points are ISO 8859-1, so a code point up to this one is its own
// server byte.
constexpr char32_t kLatin1Last = 0xFF;

using ByteTable = std::array<std::uint8_t, 256>;

// Each host byte goes through Unicode: 0x8E becomes U+00E9, which is within kLatin1Last and so is
// stored as server byte 0xE9. A character above the limit, such as the bullet U+2022, is stored as
// kSubstitute.
constexpr ByteTable MakeHostToServer() {
    ByteTable table{};
    for (unsigned b = 0; b < table.size(); ++b) {
        const char16_t ch = detail::MacRomanToUnicode(static_cast<std::uint8_t>(b));
        table[b] = ch <= kLatin1Last ? static_cast<std::uint8_t>(ch) : kSubstitute;
    }
    return table;
}

// The index is passed straight on as a code point, since server bytes and code points agree up to
// 0xFF. A code point that UnicodeToMacRoman refuses gets kSubstitute.
constexpr ByteTable MakeServerToHost() {
    ByteTable table{};
    for (unsigned b = 0; b < table.size(); ++b) {
        std::uint8_t mac = kSubstitute;
        table[b] = detail::UnicodeToMacRoman(b, &mac) ? mac : kSubstitute;
    }
    return table;
}

constexpr ByteTable kHostToServer = MakeHostToServer();
constexpr ByteTable kServerToHost = MakeServerToHost();

// The two tables are each other's inverse wherever both sets have the character.
constexpr bool TablesAreInverse() {
    for (unsigned b = 0; b < 256; ++b) {
        // Host bytes that came out as kSubstitute are left out of the check: many of them share
        // that one value, so there is no single byte to return to.
        if (kHostToServer[b] != kSubstitute && kServerToHost[kHostToServer[b]] != b) return false;
    }
    return true;
}
static_assert(TablesAreInverse());
// A known pair is pinned as well, because two identity tables would also pass the inverse check.
static_assert(kHostToServer[0x8E] == 0xE9 && kServerToHost[0xE9] == 0x8E);

// Works in place: one byte in, one byte out, so the length never changes and a count of zero
// touches nothing.
void Translate(const ByteTable& table, std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
}

std::string Translated(const ByteTable& table, std::string_view text) {
    std::string out(text);
    Translate(table, reinterpret_cast<std::uint8_t*>(out.data()), out.size());
    return out;
}

// Picks the shortest UTF-8 form by range; the lead byte carries the high bits and each following
// byte six more. U+2022 takes the three-byte branch: 0xE2, then 0x80, then 0xA2.
void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// Lies above anything NextUtf8 can assemble (three payload bits and three times six make at most
// 0x1FFFFF), so it cannot be mistaken for a decoded character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 character at `pos` and advances past it; kInvalid for a
// malformed sequence (then one byte is skipped).
char32_t NextUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(text[pos++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t ch = 0;
    if ((lead & 0xE0) == 0xC0) { extra = 1; ch = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; ch = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; ch = lead & 0x07; }
    else return kInvalid;
    // A sequence cut off by the end of the text is refused before any byte past the end is read.
    // The lead byte is already consumed, so the callers' loops still advance.
    if (pos + static_cast<std::size_t>(extra) > text.size()) return kInvalid;
    for (int i = 0; i < extra; ++i) {
        const auto cont = static_cast<std::uint8_t>(text[pos]);
        if ((cont & 0xC0) != 0x80) return kInvalid;
        // Each continuation byte adds six low bits: for 0xC3 0xA9 the lead leaves 3, and (3 << 6)
        // | 0x29 gives 0xE9.
        ch = (ch << 6) | (cont & 0x3F);
        ++pos;
    }
    return ch;
}

}  // namespace

void HostToServer(std::uint8_t* bytes, std::size_t count) { Translate(kHostToServer, bytes, count); }
void ServerToHost(std::uint8_t* bytes, std::size_t count) { Translate(kServerToHost, bytes, count); }
std::string HostToServer(std::string_view text) { return Translated(kHostToServer, text); }
std::string ServerToHost(std::string_view text) { return Translated(kServerToHost, text); }

bool IsAscii(std::string_view text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the comparison without
    // the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string MacRomanToUtf8(std::string_view text) {
    // ASCII bytes are the same in both encodings, so such text is copied without decoding.
    if (IsAscii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, detail::MacRomanToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

// Lossy: a malformed sequence or a character without a host equivalent becomes kSubstitute.
// Utf8ToMacRomanExact is the variant that refuses such text instead.
std::string Utf8ToMacRoman(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t ch = NextUtf8(text, pos);
        std::uint8_t mac = kSubstitute;
        if (ch == kInvalid || !detail::UnicodeToMacRoman(ch, &mac)) mac = kSubstitute;
        out += static_cast<char>(mac);
    }
    return out;
}

// The text is built in a local string and moved to *out only once all of it has converted, so a
// false return leaves the caller's string as it was.
bool Utf8ToMacRomanExact(std::string_view text, std::string* out) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t ch = NextUtf8(text, pos);
        std::uint8_t mac = 0;
        if (ch == kInvalid || !detail::UnicodeToMacRoman(ch, &mac)) return false;
        result += static_cast<char>(mac);
    }
    *out = std::move(result);
    return true;
}

}  // namespace tb
