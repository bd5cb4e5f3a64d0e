// Condition values as SQL literals: the type rules, and fitting literals
// into a condition's value without leaving a quote open.
#include "plugin/ui/ConditionValueFormat.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Batch.h"

namespace kivo {
namespace {

constexpr char kNumberMark = '$';
constexpr char kApostrophe = '\'';

// How a server type takes a typed value.
enum class ValueRule { Digits, Decimal, Text };

struct TypeRule {
    int serverType;
    ValueRule rule;
    double most;  // the largest number accepted (Digits only; 0: no limit)
};

constexpr std::array<TypeRule, 9> kTypeRules = {{
    {38, ValueRule::Digits, 0},      // integer (variable length)
    {56, ValueRule::Digits, 0},      // four-byte integer
    {48, ValueRule::Digits, 255},    // one-byte integer
    {50, ValueRule::Digits, 1},      // bit
    {52, ValueRule::Digits, 65535},  // two-byte integer
    {60, ValueRule::Decimal, 0},     // money
    {62, ValueRule::Decimal, 0},     // float
    {109, ValueRule::Decimal, 0},    // float (variable length)
    {110, ValueRule::Decimal, 0},    // money (variable length)
}};

bool OnlyDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool DigitsAndOnePoint(std::string_view text) {
    const std::string_view::size_type point = text.find('.');
    if (point == std::string_view::npos) return OnlyDigits(text);
    return OnlyDigits(text.substr(0, point)) && OnlyDigits(text.substr(point + 1));
}

// The number the platform reads from the text (0 when it reads none).
double ReadNumber(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

bool Accepted(const TypeRule& rule, std::string_view text) {
    if (rule.rule == ValueRule::Decimal) return DigitsAndOnePoint(text);
    if (!OnlyDigits(text)) return false;
    return rule.most == 0 || ReadNumber(text) <= rule.most;
}

bool IsQuoted(std::string_view literal) { return !literal.empty() && literal.front() == kApostrophe; }

// The characters between the quotes of a quoted literal, quotes undoubled.
std::string Unquoted(std::string_view literal) {
    std::string text;
    const std::string_view inner = literal.substr(1, literal.size() >= 2 ? literal.size() - 2 : 0);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        text += inner[i];
        if (inner[i] == kApostrophe && i + 1 < inner.size() && inner[i + 1] == kApostrophe) ++i;
    }
    return text;
}

}  // namespace

std::string FormatValueForType(int serverType, std::string_view text) {
    const auto rule = std::find_if(kTypeRules.begin(), kTypeRules.end(),
                                   [&](const TypeRule& r) { return r.serverType == serverType; });
    if (rule == kTypeRules.end()) return SqlStringLiteral(text, kApostrophe);
    if (!Accepted(*rule, text)) return {};
    return kNumberMark + std::string(text);
}

std::string FormatValue(PluginContext& context, DBPROCESS* dbproc, std::string_view text, std::string_view tableName,
                        std::string_view columnName) {
    const int type = ServerTypeProcedure(context, dbproc, tableName, columnName);
    return FormatValueForType(type, text);
}

std::string FitLiteral(std::string_view literal, std::size_t most) {
    if (literal.size() <= most) return std::string(literal);
    if (!IsQuoted(literal)) return std::string(literal.substr(0, most));
    std::string text = Unquoted(literal);
    std::string fitted = SqlStringLiteral(text, kApostrophe);
    while (fitted.size() > most && !text.empty()) {
        text.pop_back();
        fitted = SqlStringLiteral(text, kApostrophe);
    }
    return fitted.size() <= most ? fitted : std::string();
}

std::string JoinRange(std::string_view first, std::string_view joiner, std::string_view second, bool* cut) {
    const std::size_t glue = joiner.size() + 2;
    std::string a(first), b(second);
    *cut = a.size() + glue + b.size() > kMaxConditionValueText;
    if (*cut) {
        const std::size_t room = kMaxConditionValueText > glue ? kMaxConditionValueText - glue : 0;
        a = FitLiteral(a, std::max(room / 2, room - std::min(b.size(), room)));
        b = FitLiteral(b, room - a.size());
    }
    return a + ' ' + std::string(joiner) + ' ' + b;
}

std::string JoinList(const std::vector<std::string>& literals, bool* cut) {
    std::string list = "(";
    *cut = false;
    bool first = true;
    for (const std::string& literal : literals) {
        const std::size_t needed = literal.size() + (first ? 0 : 1) + 1;  // the "," before, the ")" after
        if (list.size() + needed > kMaxConditionValueText) {
            *cut = true;
            continue;
        }
        if (!first) list += ',';
        list += literal;
        first = false;
    }
    return list + ')';
}

}  // namespace kivo
