// The three small dialogs in which the query builder asks for a condition's
// value: one value, a range of two, or a list of values; each typed value
// becomes an SQL literal of the column's type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/dblib/DbTypes.h"
#include "plugin/ui/QueryConditions.h"
#include "toolbox/Quickdraw.h"

namespace kivo {

struct PluginContext;

// Dialogs and the string list the value dialogs use.
inline constexpr std::int16_t kDlgSingleValue = 13261;
inline constexpr std::int16_t kDlgRangeValue = 13262;
inline constexpr std::int16_t kDlgListValue = 13263;
inline constexpr std::int16_t kStrGeneralTexts = 13260;
inline constexpr std::int16_t kRangeJoinerItem = 10;  // "and"

struct ValueAnswer {
    enum class Kind { Cancelled, NewValue } kind = Kind::Cancelled;
    std::string value;  // with NewValue: the finished value text (at most 151 characters)
};

// Asks for the value of a condition on `columnName` with the operator shown
// as `operatorName`. The dialog's lower right corner is placed next to
// `anchor` (screen coordinates). A rejected value (either bound of a range)
// cancels the step.
ValueAnswer EnterConditionValue(PluginContext& context, ValueClass valueClass, std::string_view columnName,
                                std::string_view operatorName, std::string_view tableName, DBPROCESS* dbproc,
                                tb::Point anchor);

}  // namespace kivo
