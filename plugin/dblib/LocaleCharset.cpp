// The character set of new login records, read from the locales file below
// SYBASE (an initialisation-file text: section "NT", key "locale").
#include "plugin/dblib/LocaleCharset.h"

#include <array>

#include "toolbox/Platform.h"

namespace kivo {

namespace {
constexpr const char* kSybaseVariable = "SYBASE";
constexpr std::string_view kLocalesFile = "/LOCALES/LOCALES.DAT";
constexpr const char* kLocalesSection = "NT";
constexpr const char* kLocaleKey = "locale";
constexpr const char* kDefaultLocale = "default, us_english, ncp850";
constexpr std::size_t kEntryCapacity = 256;  // at most 255 characters
}  // namespace

std::optional<std::string> CharsetOfLocaleEntry(std::string_view entry) {
    const auto first = entry.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = entry.find(',', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string_view charset = entry.substr(second + 1);
    if (!charset.empty() && charset.front() == ' ') charset.remove_prefix(1);
    return std::string(charset);
}

std::optional<std::string> LocaleCharset() {
    const char* sybase = tb::GetEnvironment(kSybaseVariable);
    std::string path = sybase ? sybase : "";
    path += kLocalesFile;
    std::array<char, kEntryCapacity> entry{};
    tb::GetPrivateProfileStringA(kLocalesSection, kLocaleKey, kDefaultLocale, entry.data(),
                                 static_cast<std::uint32_t>(entry.size()), path.c_str());
    return CharsetOfLocaleEntry(entry.data());
}

}  // namespace kivo
