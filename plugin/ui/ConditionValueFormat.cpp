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

// How a server type takes a typed value: a whole number within the type's
// range, written after "$"; a money amount within its range, written after
// "$" (a minus sign follows the "$", as the server reads money); a floating
// point number, written as typed (a sign and an exponent allowed); anything
// else is quoted text.
enum class ValueRule { Whole, Money, Float };

struct TypeRule {
    int serverType;
    ValueRule rule;
    double least, most;  // the range of the type
};

constexpr double kInt4Least = -2147483648.0, kInt4Most = 2147483647.0;
constexpr double kMoneyMost = 922337203685477.5807, kSmallMoneyMost = 214748.3647;
constexpr double kFloatMost = 1.7976931348623157e308, kRealMost = 3.40282347e38;

constexpr std::array<TypeRule, 11> kTypeRules = {{
    {38, ValueRule::Whole, kInt4Least, kInt4Most},         // integer (variable length)
    {56, ValueRule::Whole, kInt4Least, kInt4Most},         // four-byte integer
    {48, ValueRule::Whole, 0, 255},                        // one-byte integer (unsigned)
    {50, ValueRule::Whole, 0, 1},                          // bit
    {52, ValueRule::Whole, -32768, 32767},                 // two-byte integer
    {60, ValueRule::Money, -kMoneyMost - 0.0001, kMoneyMost},             // money
    {110, ValueRule::Money, -kMoneyMost - 0.0001, kMoneyMost},            // money (variable length)
    {122, ValueRule::Money, -kSmallMoneyMost - 0.0001, kSmallMoneyMost},  // small money
    {59, ValueRule::Float, -kRealMost, kRealMost},         // real
    {62, ValueRule::Float, -kFloatMost, kFloatMost},       // float
    {109, ValueRule::Float, -kFloatMost, kFloatMost},      // float (variable length)
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips digits from `i`; answers how many there were.
std::size_t Digits(std::string_view text, std::size_t& i) {
    const std::size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - from;
}

// The shape of a typed number: an optional "-", digits with at most one
// "." (at least one digit), and for floats an optional exponent.
bool NumberShape(std::string_view text, ValueRule rule) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    std::size_t digits = Digits(text, i);
    if (rule != ValueRule::Whole && i < text.size() && text[i] == '.') digits += Digits(text, ++i);
    if (digits == 0) return false;
    if (rule == ValueRule::Float && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        if (Digits(text, i) == 0) return false;
    }
    return i == text.size();
}

// The number the platform reads from the text.
double ReadNumber(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

bool Accepted(const TypeRule& rule, std::string_view text) {
    if (!NumberShape(text, rule.rule)) return false;
    const double number = ReadNumber(text);
    return number >= rule.least && number <= rule.most;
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
    if (rule->rule == ValueRule::Float) return std::string(text);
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
