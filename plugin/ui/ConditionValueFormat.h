// A typed condition value as the SQL literal the query builder writes after
// an operator: "$" and a number within the type's range for the integer,
// bit and money columns, a decimal number for the float and real columns,
// a quoted string for every other column; and fitting finished values into
// the 151 characters a condition holds without breaking a literal open.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

// What a condition's value holds at most, and a text built while working.
inline constexpr std::size_t kMaxConditionValueText = 151;
inline constexpr std::size_t kMaxWorkingValueText = 255;

// Reported when a finished value had to be shortened.
inline constexpr int kMsgValueTooLong = 1043;

// The literal of `text` for a column of server type `serverType`; empty when
// the text is not accepted for that type (say "1.2.3" for a float column,
// "300" for a one-byte integer, or an empty text for any number).
std::string FormatValueForType(int serverType, std::string_view text);

// FormatValueForType with the column's type asked of the server
// (message 1073 and type 0, a quoted string, when that fails).
std::string FormatValue(PluginContext& context, DBPROCESS* dbproc, std::string_view text,
                        std::string_view tableName, std::string_view columnName);

// A literal of FormatValueForType cut to at most `most` characters so that it
// stays one literal: a quoted string keeps its closing quote (and never ends
// inside a doubled quote), a number loses digits from its end.
std::string FitLiteral(std::string_view literal, std::size_t most);

// The range value: first, a blank, `joiner`, a blank, second; each bound
// fitted so that the whole holds at most 151 characters. *cut tells whether
// anything had to go.
std::string JoinRange(std::string_view first, std::string_view joiner, std::string_view second, bool* cut);

// The list value: "(" the literals separated by "," ")"; literals that do
// not fit into 151 characters whole are left out. *cut tells whether one was.
std::string JoinList(const std::vector<std::string>& literals, bool* cut);

}  // namespace kivo
