// Clause text, row texts and parentheses of the query builder's conditions.
#include "plugin/ui/QueryConditions.h"

#include <algorithm>
#include <optional>

#include "plugin/link/LinkSql.h"
#include "toolbox/Resources.h"

namespace kivo {
namespace {

constexpr std::int16_t kStrGeneral = 13260;
constexpr std::int16_t kStrOperatorNames = 13261;
constexpr std::int16_t kStrOperatorSql = 13262;
constexpr std::int16_t kFirstConnectorName = 10;
constexpr int kSqlWordCount = 16;
constexpr std::string_view kWhere = "where";

std::vector<std::string> Items(std::int16_t list, int first, int last) {
    std::vector<std::string> items;
    for (int i = first; i <= last; ++i) items.push_back(tb::GetIndString(list, static_cast<std::int16_t>(i)));
    return items;
}

const std::string& Word(const std::vector<std::string>& words, int item) {
    static const std::string kNone;
    return item >= 1 && static_cast<std::size_t>(item) <= words.size() ? words[static_cast<std::size_t>(item) - 1] : kNone;
}

// Cancels `from`'s count against `to`'s: the smaller taken from both.
void Cancel(std::uint8_t& from, std::uint8_t& to) {
    const std::uint8_t n = std::min(from, to);
    from = static_cast<std::uint8_t>(from - n);
    to = static_cast<std::uint8_t>(to - n);
}

}  // namespace

ConditionWords LoadConditionWords() {
    return {Items(kStrOperatorNames, 1, kOperatorCount), Items(kStrOperatorSql, 1, kSqlWordCount),
            Items(kStrGeneral, kFirstConnectorName, kFirstConnectorName + 1)};
}

ValueClass ClassOfOperator(int operatorItem) {
    if (operatorItem >= 1 && operatorItem <= 8) return ValueClass::Single;
    if (operatorItem == 11 || operatorItem == 12) return ValueClass::List;
    if (operatorItem == 13 || operatorItem == 14) return ValueClass::Range;
    return ValueClass::None;
}

QueryCondition EmptyCondition() {
    QueryCondition c{};
    return c;
}

bool IsComplete(const QueryCondition& c) { return !ConditionColumn(c).empty() && c.operatorItem != 0; }

std::string BuildWhereText(const ConditionList& list, const ConditionWords& words) {
    // A condition reaches the text when it is complete and its column can be named.
    const auto writable = [&](std::size_t i) { return i < list.size() && IsComplete(list[i]) && SqlName(ConditionColumn(list[i])); };
    if (!writable(0)) return {};
    std::string text(kWhere);
    for (std::size_t i = 0; writable(i); ++i) {
        const QueryCondition& c = list[i];
        text += ' ';
        text.append(c.openParens, '(');
        text += *SqlName(ConditionColumn(c));
        text += ' ';
        text += Word(words.operatorSql, c.operatorItem);
        if (!ConditionValue(c).empty()) text.append(" ").append(ConditionValue(c));
        text.append(c.closeParens, ')');
        if (c.connector != 0 && writable(i + 1))
            text.append(" ").append(Word(words.operatorSql, c.connector + kConnectorSqlOffset));
    }
    return text;
}

std::string FormatConditionRow(const QueryCondition& c, const ConditionWords& words) {
    if (ConditionColumn(c).empty()) return {};
    std::string row(c.openParens, '(');
    row.append(ConditionColumn(c)).append(" ");
    if (c.operatorItem != 0) {
        row.append(Word(words.operatorNames, c.operatorItem)).append(" ");
        if (!ConditionValue(c).empty()) row.append(ConditionValue(c)).append(" ");
    }
    row.append(c.closeParens, ')');
    if (c.connector != 0) row += Word(words.connectorNames, c.connector);
    return row;
}

bool ParenthesesWouldBeRemoved(const ConditionList& list, std::size_t first, std::size_t count) {
    if (count == 0 || first + count > list.size()) return false;
    return list[first].openParens >= 1 && list[first + count - 1].closeParens >= 1;
}

void ToggleParentheses(ConditionList& list, std::size_t first, std::size_t count) {
    if (count == 0 || first + count > list.size()) return;
    QueryCondition& opening = list[first];
    QueryCondition& closing = list[first + count - 1];
    if (ParenthesesWouldBeRemoved(list, first, count)) {
        --opening.openParens;
        --closing.closeParens;
    } else if (opening.openParens < 255 && closing.closeParens < 255) {
        ++opening.openParens;
        ++closing.closeParens;
    }
}

void DeleteCondition(ConditionList& list, std::size_t index) {
    if (index >= list.size()) return;
    QueryCondition& gone = list[index];
    for (std::size_t after = index + 1; gone.openParens > 0 && after < list.size(); ++after)
        Cancel(gone.openParens, list[after].closeParens);
    for (std::size_t before = index; gone.closeParens > 0 && before > 0; --before)
        Cancel(gone.closeParens, list[before - 1].openParens);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace kivo
