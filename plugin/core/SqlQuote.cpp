// Quoting values and checking bare names for the statements the plug-in
// builds (catalog look-ups, structure transfer).
#include "plugin/core/SqlQuote.h"

#include <algorithm>

#include "plugin/core/PluginMessage.h"

namespace kivo {

namespace {

inline constexpr unsigned char kFirstNonAscii = 0x80;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameCharacter(char c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '@' || c == '#' || c == '$' ||
           static_cast<unsigned char>(c) >= kFirstNonAscii;
}

}  // namespace

std::string SqlStringLiteral(std::string_view value, char quote) {
    std::string literal;
    literal.reserve(value.size() + 2 + static_cast<std::size_t>(std::count(value.begin(), value.end(), quote)));
    literal += quote;
    for (const char c : value) {
        if (c == quote) literal += quote;
        literal += c;
    }
    literal += quote;
    return literal;
}

bool IsSafeSqlName(std::string_view name) {
    return !name.empty() && !IsDigit(name.front()) && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

bool CheckSqlName(PluginContext& context, std::string_view name) {
    if (IsSafeSqlName(name)) return true;
    ReportPluginMessage(context, kMsgUnsafeSqlName, kSeverityError);
    return false;
}

}  // namespace kivo
