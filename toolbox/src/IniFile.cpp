// The INI reader behind GetPrivateProfileStringA: "[section]" headers and
// "key=value" lines, names compared without regard to case, lines ending in
// CR LF or LF, ';' comment lines.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "toolbox/Files.h"
#include "toolbox/Platform.h"

namespace tb {
namespace {

// The result is a view into the caller's text and lives no longer than it does. Counting CR as
// blank is what makes CR LF lines work, as getline removes only the LF.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // tolower needs the unsigned cast, being undefined for negative values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The value of `key` in `[section]`; nullopt when the file, section or key is missing.
std::optional<std::string> FindValue(const std::string& path, std::string_view section, std::string_view key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string raw;
    bool inSection = false;
    while (std::getline(in, raw)) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // For "[ Main ]" the bracket is at 7, so six characters are taken and trimmed to
            // "Main". A header with no closing bracket ends the current section, and its keys are
            // skipped.
            inSection = close != std::string_view::npos && SameName(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        // A section may appear more than once; the search goes on through each occurrence until
        // the key is found.
        if (!inSection) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Only the first '=' divides the line, so "a=b=c" gives "b=c". The first matching key
        // wins.
        if (SameName(Trim(line.substr(0, eq)), key)) return std::string(Trim(line.substr(eq + 1)));
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                                       std::uint32_t size, const char* fileName) {
    if (out == nullptr || size == 0) return 0;
    std::optional<std::string> value;
    if (section != nullptr && key != nullptr && fileName != nullptr) {
        // A relative file name is looked up in the default folder.
        value = FindValue(ResolvePath(fileName), section, key);
    }
    const std::string text = value ? *value : std::string(defaultValue != nullptr ? defaultValue : "");
    // One byte is kept for the terminator: with size 4, "hello" is cut to "hel" and 3 is returned.
    // The earlier test for size 0 keeps the subtraction from wrapping.
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<std::uint32_t>(length);
}

}  // namespace tb
