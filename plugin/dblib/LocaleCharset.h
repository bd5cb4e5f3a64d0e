// The character set that new login records take from the client library's
// locales file when the locale character-set mode (option 6) is 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The character-set part of a locales entry "locale, language, charset": the
// text after the second comma and the blank after it. nullopt when the entry
// has fewer than two commas (the login then keeps the library's default).
std::optional<std::string> CharsetOfLocaleEntry(std::string_view entry);

// Reads key "locale" of section "NT" of the locales file below SYBASE, with
// "default, us_english, ncp850" when the file or key is missing.
std::optional<std::string> LocaleCharset();

}  // namespace kivo
