// The plug-in options of commands 43 (set) and 12 (get): the open and close
// batches, the row limit, the date text style, the date order and the locale
// character-set mode, with the checks and messages of each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

struct PluginContext;

enum class PluginOption : std::int16_t {
    OpenBatch = 1,
    CloseBatch = 2,
    RowLimit = 3,
    DateTextStyle = 4,
    DateOrder = 5,
    LocaleCharsetMode = 6,
};

// Command 43: stores the value of an option, or reports 1063, 1064, 1067 or 1071.
void SetPluginOption(PluginContext& context, std::int16_t option, std::string_view value);

// Command 12: the option's value as text; nullopt (after message 1063) for an
// unknown option number.
std::optional<std::string> GetPluginOption(PluginContext& context, std::int16_t option);

// The batch texts run after a connection opens and before it closes (empty: none).
const std::string& OpenBatchText(const PluginContext& context);
const std::string& CloseBatchText(const PluginContext& context);

// A value is a number when every character is a decimal digit; the empty
// value is 0. Numbers keep their low 16 bits.
std::optional<std::int16_t> ParseOptionNumber(std::string_view value);

}  // namespace kivo
