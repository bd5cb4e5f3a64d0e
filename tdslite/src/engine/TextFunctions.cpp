// The character functions that work on the bytes of ISO 8859-1 text, as the
// server's characters are (SQLite's own ones count UTF-8 characters): left,
// right, stuff, reverse, soundex, ascii, char, patindex; and datename and power.
#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/DateTime.h"
#include "engine/SqlFunctions.h"

namespace tdslite::engine {
namespace {

std::optional<std::string> textArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

// Sybase gives NULL where a character function's result would be empty.
void textResult(sqlite3_context* ctx, const std::string& s)
{
    if (s.empty()) sqlite3_result_null(ctx);
    else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    }
    return false;
}

void leftFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv) || sqlite3_value_int64(argv[1]) < 0) return sqlite3_result_null(ctx);
    const std::string s = *textArg(argv[0]);
    textResult(ctx, s.substr(0, static_cast<std::size_t>(sqlite3_value_int64(argv[1]))));
}

void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv) || sqlite3_value_int64(argv[1]) < 0) return sqlite3_result_null(ctx);
    const std::string s = *textArg(argv[0]);
    const auto n = static_cast<std::size_t>(sqlite3_value_int64(argv[1]));
    textResult(ctx, n >= s.size() ? s : s.substr(s.size() - n));
}

// stuff(text, start, length, replacement): NULL when start lies outside the text.
void stuffFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (anyNull(3, argv)) return sqlite3_result_null(ctx);
    std::string s = *textArg(argv[0]);
    const std::int64_t start = sqlite3_value_int64(argv[1]), length = sqlite3_value_int64(argv[2]);
    if (start < 1 || static_cast<std::size_t>(start) > s.size() || length < 0) return sqlite3_result_null(ctx);
    s.replace(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length), textArg(argv[3]).value_or(""));
    textResult(ctx, s);
}

void reverseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string s = *textArg(argv[0]);
    textResult(ctx, std::string(s.rbegin(), s.rend()));
}

char soundexCode(unsigned char c)
{
    static constexpr std::string_view kCodes = "01230120022455012623010202";  // a..z
    c = static_cast<unsigned char>(std::tolower(c));
    return c >= 'a' && c <= 'z' ? kCodes[c - 'a'] : '0';
}

// The letter and three digits; letters without a code (vowels, h, w, y) are skipped.
void soundexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string s = *textArg(argv[0]);
    std::size_t i = 0;
    while (i < s.size() && !std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) return textResult(ctx, "0000");
    std::string out(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[i]))));
    char last = soundexCode(static_cast<unsigned char>(s[i]));
    for (++i; i < s.size() && out.size() < 4; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!std::isalpha(c)) break;
        const char code = soundexCode(c);
        const char lower = static_cast<char>(std::tolower(c));
        if (code != '0' && code != last) out += code;
        if (lower != 'h' && lower != 'w') last = code;
    }
    out.resize(4, '0');
    textResult(ctx, out);
}

// char(n): the character with code n (0..255), NULL otherwise.
void charFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::int64_t n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 255) return sqlite3_result_null(ctx);
    const char c = static_cast<char>(n);
    sqlite3_result_text(ctx, &c, 1, SQLITE_TRANSIENT);
}

void asciiFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string s = *textArg(argv[0]);
    if (s.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, static_cast<unsigned char>(s[0]));
}

// LIKE matching of a whole text: % _ [set] [^set] [a-z].
bool likeMatch(std::string_view p, std::string_view s)
{
    while (!p.empty()) {
        const char c = p.front();
        if (c == '%') {
            p.remove_prefix(1);
            if (p.empty()) return true;
            for (std::size_t i = 0; i <= s.size(); ++i) {
                if (likeMatch(p, s.substr(i))) return true;
            }
            return false;
        }
        if (s.empty()) return false;
        if (c == '[') {
            const std::size_t close = p.find(']', 1);
            if (close == std::string_view::npos) return false;
            std::string_view set = p.substr(1, close - 1);
            const bool negate = !set.empty() && set.front() == '^';
            if (negate) set.remove_prefix(1);
            bool in = false;
            for (std::size_t i = 0; i < set.size(); ++i) {
                if (i + 2 < set.size() && set[i + 1] == '-') {
                    in = in || (s.front() >= set[i] && s.front() <= set[i + 2]);
                    i += 2;
                } else {
                    in = in || s.front() == set[i];
                }
            }
            if (in == negate) return false;
            p.remove_prefix(close + 1);
        } else {
            if (c != '_' && c != s.front()) return false;
            p.remove_prefix(1);
        }
        s.remove_prefix(1);
    }
    return s.empty();
}

// patindex(pattern, text): where the pattern's first non-% part starts, 0 when it does not match.
void patindexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string pattern = *textArg(argv[0]), s = *textArg(argv[1]);
    std::string_view rest = pattern;
    if (rest.empty() || rest.front() != '%') return sqlite3_result_int(ctx, likeMatch(pattern, s) ? 1 : 0);
    while (!rest.empty() && rest.front() == '%') rest.remove_prefix(1);
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (likeMatch(rest, std::string_view(s).substr(i))) return sqlite3_result_int64(ctx, static_cast<std::int64_t>(i + 1));
    }
    sqlite3_result_int(ctx, 0);
}

constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                   "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};

// datename(part, date): the month's and weekday's names, the number as text for the other parts.
void datenameFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::string part = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (sqlite3_value_type(argv[1]) != SQLITE_TEXT) return sqlite3_result_null(ctx);
    auto t = parseCanonical(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    if (!t) return sqlite3_result_null(ctx);
    if (part == "month") return textResult(ctx, std::string(kMonths[static_cast<std::size_t>(t->month - 1)]));
    if (part == "weekday") {
        const std::int64_t day = (toWireDateTime(*t).days + 1) % 7;  // 1900-01-01 was a Monday
        return textResult(ctx, std::string(kWeekdays[static_cast<std::size_t>(day < 0 ? day + 7 : day)]));
    }
    textResult(ctx, std::to_string(datePartOf(part, *t)));
}

void powerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    if (!std::isfinite(r)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, r);
}

}  // namespace

void registerTextFunctions(sqlite3* db)
{
    constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Entry {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Entry kEntries[] = {
        {"tdsl_left", 2, leftFunction},         {"tdsl_right", 2, rightFunction},
        {"tdsl_stuff", 4, stuffFunction},       {"tdsl_reverse", 1, reverseFunction},
        {"tdsl_soundex", 1, soundexFunction},   {"tdsl_ascii", 1, asciiFunction},
        {"tdsl_patindex", 2, patindexFunction}, {"tdsl_datename", 2, datenameFunction},
        {"tdsl_power", 2, powerFunction},       {"tdsl_char", 1, charFunction},
    };
    for (const Entry& e : kEntries) sqlite3_create_function(db, e.name, e.args, kPure, nullptr, e.fn, nullptr, nullptr);
}

}  // namespace tdslite::engine
