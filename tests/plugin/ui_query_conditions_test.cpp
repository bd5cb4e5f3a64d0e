// The query builder's conditions: the WHERE clause made of them, each row's
// text, and parentheses kept balanced by the toggle and by deletion.
#include <gtest/gtest.h>

#include <string>

#include "plugin/ui/QueryConditions.h"

namespace kivo {
namespace {

ConditionWords Words() {
    ConditionWords w;
    for (int i = 1; i <= kOperatorCount; ++i) w.operatorNames.push_back("op" + std::to_string(i));
    w.operatorSql = {"=", "<>", "<", "<=", ">", ">=", "like", "not like", "is null", "is not null",
                     "in", "not in", "between", "not between", "and", "or"};
    w.connectorNames = {"and", "or"};
    return w;
}

QueryCondition Make(std::string_view column, int op, std::string_view value, int connector = 0, int open = 0,
                    int close = 0) {
    QueryCondition c = EmptyCondition();
    SetConditionColumn(c, column);
    SetConditionValue(c, value);
    c.operatorItem = static_cast<std::uint8_t>(op);
    c.connector = static_cast<std::uint8_t>(connector);
    c.openParens = static_cast<std::uint8_t>(open);
    c.closeParens = static_cast<std::uint8_t>(close);
    return c;
}

TEST(QueryConditions, ClauseTextFollowsTheCompleteConditions) {
    const ConditionWords w = Words();
    const struct {
        const char* what;
        ConditionList list;
        std::string clause;
    } cases[] = {
        {"one empty condition", {EmptyCondition()}, ""},
        {"two with connector 1",
         {Make("price", 5, "$100", 1), Make("name", 1, "'Smith'")},
         "where price > $100 and name = 'Smith'"},
        {"connector 2 and no value",
         {Make("a", 9, "", 2), Make("b", 10, "")},
         "where a is null or b is not null"},
        {"incomplete second drops the connector",
         {Make("price", 5, "$100", 1), Make("name", 0, "")},
         "where price > $100"},
        {"an incomplete condition in the middle is left out, the rest stays",
         {Make("a", 1, "$1", 2), Make("", 0, "", 1), Make("c", 1, "$3", 1), Make("d", 0, "", 2), Make("e", 5, "$2")},
         "where a = $1 and c = $3 or e > $2"},
        {"an incomplete first condition: the clause starts at the next",
         {Make("a", 0, "", 1), Make("b", 1, "$2")},
         "where b = $2"},
        {"its parentheses go to its neighbours: (a or b) and c without b",
         {Make("a", 1, "$1", 2, 1), Make("b", 0, "", 1, 0, 1), Make("c", 1, "$3")},
         "where (a = $1) and c = $3"},
        {"an incomplete last condition inside parentheses closes them",
         {Make("a", 1, "$1", 1), Make("b", 1, "$2", 2, 1), Make("c", 0, "", 0, 0, 1)},
         "where a = $1 and (b = $2)"},
        {"an incomplete first condition opening parentheses",
         {Make("a", 0, "", 2, 1), Make("b", 1, "$2", 1, 0, 1), Make("c", 1, "$3")},
         "where (b = $2) and c = $3"},
        {"list and range values",
         {Make("id", 11, "($1,$2)", 2), Make("d", 13, "'2024-01-01' and '2024-12-31'")},
         "where id in ($1,$2) or d between '2024-01-01' and '2024-12-31'"},
        {"nested parentheses",
         {Make("a", 1, "$1", 1, 2), Make("b", 1, "$2", 2, 0, 1), Make("c", 1, "$3", 0, 0, 1)},
         "where ((a = $1 and b = $2) or c = $3)"},
        {"a name that is not plain is bracketed",
         {Make("unit price", 3, "$5")},
         "where [unit price] < $5"},
        {"a name that cannot be delimited ends the text",
         {Make("a", 1, "$1", 1), Make("x]y", 1, "$2")},
         "where a = $1"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildWhereText(c.list, w), c.clause) << c.what;
}

TEST(QueryConditions, RowsShowNamesParenthesesAndConnector) {
    const ConditionWords w = Words();
    EXPECT_EQ(FormatConditionRow(EmptyCondition(), w), "");
    EXPECT_EQ(FormatConditionRow(Make("price", 0, ""), w), "price ");
    EXPECT_EQ(FormatConditionRow(Make("price", 5, "$100", 1, 1, 0), w), "(price op5 $100 and");
    EXPECT_EQ(FormatConditionRow(Make("n", 9, "", 2, 0, 2), w), "n op9 ))or");
}

TEST(QueryConditions, ToggleAddsThenRemovesAPairAroundTheRun) {
    ConditionList list(5, Make("a", 1, "$1", 1));
    ToggleParentheses(list, 1, 3);
    EXPECT_EQ(list[1].openParens, 1);
    EXPECT_EQ(list[3].closeParens, 1);
    EXPECT_TRUE(ParenthesesWouldBeRemoved(list, 1, 3));
    ToggleParentheses(list, 1, 3);
    for (const QueryCondition& c : list) EXPECT_EQ(c.openParens + c.closeParens, 0);
}

// The button removes a pair only when an opening parenthesis of the first
// selected condition matches a closing one of the last; otherwise it adds
// one. Either way the clause stays balanced.
TEST(QueryConditions, ToggleRemovesOnlyAMatchingPair) {
    const ConditionWords w = Words();
    const struct {
        const char* what;
        ConditionList list;
        std::size_t first, count;
        bool removes;
        std::string clause;  // after pressing the button
    } cases[] = {
        {"(a or b) and (c or d), all four: no pair matches, one is added",
         {Make("a", 1, "$1", 2, 1), Make("b", 1, "$2", 1, 0, 1), Make("c", 1, "$3", 2, 1), Make("d", 1, "$4", 0, 0, 1)},
         0, 4, false, "where ((a = $1 or b = $2) and (c = $3 or d = $4))"},
        {"(a or b) and (c or d), the first two: removed",
         {Make("a", 1, "$1", 2, 1), Make("b", 1, "$2", 1, 0, 1), Make("c", 1, "$3", 2, 1), Make("d", 1, "$4", 0, 0, 1)},
         0, 2, true, "where a = $1 or b = $2 and (c = $3 or d = $4)"},
        {"((a or b) and c), a to c: the outer pair",
         {Make("a", 1, "$1", 2, 2), Make("b", 1, "$2", 1, 0, 1), Make("c", 1, "$3", 0, 0, 1)},
         0, 3, true, "where (a = $1 or b = $2) and c = $3"},
        {"((a or b) and c), a to b: the inner pair",
         {Make("a", 1, "$1", 2, 2), Make("b", 1, "$2", 1, 0, 1), Make("c", 1, "$3", 0, 0, 1)},
         0, 2, true, "where (a = $1 or b = $2 and c = $3)"},
        {"(a or (b) and c), a to b: b's pair is its own, one is added",
         {Make("a", 1, "$1", 2, 1), Make("b", 1, "$2", 1, 1, 1), Make("c", 1, "$3", 0, 0, 1)},
         0, 2, false, "where ((a = $1 or (b = $2)) and c = $3)"},
    };
    for (const auto& c : cases) {
        ConditionList list = c.list;
        EXPECT_EQ(ParenthesesWouldBeRemoved(list, c.first, c.count), c.removes) << c.what;
        ToggleParentheses(list, c.first, c.count);
        EXPECT_EQ(BuildWhereText(list, w), c.clause) << c.what;
    }
}

TEST(QueryConditions, DeletingCancelsParenthesesOnBothSides) {
    // Condition 0 opens two; their closing ones sit on conditions 1 and 2.
    ConditionList list = {Make("a", 1, "$1", 1, 2), Make("b", 1, "$2", 1, 0, 1), Make("c", 1, "$3", 0, 0, 1)};
    DeleteCondition(list, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].closeParens, 0);
    EXPECT_EQ(list[1].closeParens, 0);

    // A closing one cancels against the nearest opening one before it.
    list = {Make("a", 1, "$1", 1, 1), Make("b", 1, "$2", 1, 1), Make("c", 1, "$3", 0, 0, 2)};
    DeleteCondition(list, 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].openParens, 0);
    EXPECT_EQ(list[1].openParens, 0);
}

}  // namespace
}  // namespace kivo
