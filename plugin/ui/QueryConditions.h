// The query builder's condition list and what is made of it: the WHERE
// clause text, the text of each condition's row, and the two editing steps
// that keep parentheses balanced (adding or removing a pair around a run of
// conditions, deleting a condition).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plugin/link/QueryDocument.h"

namespace kivo {

using ConditionList = std::vector<QueryCondition>;

// The words the texts are made of, from the host's string lists.
struct ConditionWords {
    std::vector<std::string> operatorNames;   // list 13261: as the user sees them (index 0 = operator 1)
    std::vector<std::string> operatorSql;     // list 13262 items 1 to 16: operators, then the two connectors
    std::vector<std::string> connectorNames;  // list 13260 items 10 and 11
};
ConditionWords LoadConditionWords();

inline constexpr int kOperatorCount = 14;
inline constexpr int kConnectorSqlOffset = 14;  // connector k is written as item k + 14 of list 13262

// What value an operator takes: none (9, 10), one (1 to 8), a list (11,
// 12) or a range of two (13, 14).
enum class ValueClass { None, Single, List, Range };
ValueClass ClassOfOperator(int operatorItem);

QueryCondition EmptyCondition();
bool IsComplete(const QueryCondition& c);

// "where" and every complete condition in list order, each followed by its
// connector when another complete one follows; empty when none is complete.
// An incomplete condition is left out with its parentheses moved to its
// neighbours, so the clause stays balanced. Column names that are no plain
// names are written in brackets; one that cannot be written counts as
// incomplete.
std::string BuildWhereText(const ConditionList& list, const ConditionWords& words);

// The condition's row in the builder's list; empty while it has no column.
std::string FormatConditionRow(const QueryCondition& c, const ConditionWords& words);

// Item 4 of the builder: removes a pair of parentheses when an opening one
// of `first` and a closing one of the condition `count` - 1 places after it
// match each other, otherwise adds a pair around conditions
// first .. first + count - 1. The clause stays balanced either way.
void ToggleParentheses(ConditionList& list, std::size_t first, std::size_t count);

// Whether the button would remove a matching pair (for its title).
bool ParenthesesWouldBeRemoved(const ConditionList& list, std::size_t first, std::size_t count);

// Removes condition `index`, cancelling its opening parentheses against the
// closing ones of the conditions after it and its closing ones against the
// opening ones before it, nearest first.
void DeleteCondition(ConditionList& list, std::size_t index);

}  // namespace kivo
