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

namespace {

// A condition as the clause writes it, with the parentheses it carries and
// the connector written before it: that of the condition just above it in
// the list, which joins it to what precedes (so "(a or b) and c" without b
// is "(a) and c").
struct WrittenCondition {
    const QueryCondition* condition;
    int openParens, closeParens;
    int connectorBefore;
};

// The conditions that reach the clause: every complete one whose column can
// be named. An incomplete condition's parentheses go to its neighbours (its
// opening ones to the next written condition, its closing ones to the one
// before), and a last pass keeps the whole balanced, so leaving a condition
// out never leaves a parenthesis open.
std::vector<WrittenCondition> WrittenConditions(const ConditionList& list) {
    std::vector<WrittenCondition> written;
    int carriedOpen = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QueryCondition& c = list[i];
        if (IsComplete(c) && SqlName(ConditionColumn(c))) {
            const int above = i > 0 ? list[i - 1].connector : 0;
            written.push_back({&c, c.openParens + carriedOpen, c.closeParens, above != 0 ? above : 1});
            carriedOpen = 0;
        } else {
            carriedOpen += c.openParens;
            if (!written.empty()) written.back().closeParens += c.closeParens;
        }
    }
    int depth = 0;
    for (WrittenCondition& w : written) {
        depth += w.openParens;
        w.closeParens = std::min(w.closeParens, depth);
        depth -= w.closeParens;
    }
    if (!written.empty()) written.back().closeParens += depth;
    return written;
}

}  // namespace

std::string BuildWhereText(const ConditionList& list, const ConditionWords& words) {
    const std::vector<WrittenCondition> written = WrittenConditions(list);
    if (written.empty()) return {};
    std::string text(kWhere);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const QueryCondition& c = *written[i].condition;
        text += ' ';
        text.append(static_cast<std::size_t>(written[i].openParens), '(');
        text += *SqlName(ConditionColumn(c));
        text += ' ';
        text += Word(words.operatorSql, c.operatorItem);
        if (!ConditionValue(c).empty()) text.append(" ").append(ConditionValue(c));
        text.append(static_cast<std::size_t>(written[i].closeParens), ')');
        if (i + 1 < written.size())
            text.append(" ").append(Word(words.operatorSql, written[i + 1].connectorBefore + kConnectorSqlOffset));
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

// Whether one of `first`'s opening parentheses is closed by one of the
// closing parentheses of condition `first` + `count` - 1. Depths count from
// before `first`: its opening parenthesis at depth j stays open while every
// condition up to the last leaves at least j open, and the last one's
// closing parentheses bring the depth below j.
bool ParenthesesWouldBeRemoved(const ConditionList& list, std::size_t first, std::size_t count) {
    if (count < 2 || first + count > list.size()) return false;
    const std::size_t last = first + count - 1;
    int depth = 0;
    int lowest = list[first].openParens;  // the deepest opening parenthesis still open
    for (std::size_t i = first; i < last; ++i) {
        depth += list[i].openParens - list[i].closeParens;
        lowest = std::min(lowest, depth);
    }
    const int beforeClosing = depth + list[last].openParens;
    const int afterClosing = beforeClosing - list[last].closeParens;
    return std::max(1, afterClosing + 1) <= lowest;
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
