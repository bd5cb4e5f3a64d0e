// Commands 43 and 12: setting and reading the plug-in options kept in the
// context, with the checks and messages of each option.
#include "plugin/dblib/PluginOptions.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/QueryMessages.h"

namespace kivo {

namespace {

constexpr std::int16_t kMaxDateTextStyle = 2;
constexpr std::size_t kDateOrderLength = 3;
constexpr std::array<std::string_view, 6> kDateOrders = {"mdy", "myd", "ymd", "ydm", "dmy", "dym"};

bool IsDateOrder(std::string_view letters) {
    if (letters.size() != kDateOrderLength) return false;
    std::string lower(letters);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kDateOrders.begin(), kDateOrders.end(), lower) != kDateOrders.end();
}

// Stores a numeric option, or reports 1064 for a value that is no number.
template <class Target>
void StoreNumber(PluginContext& context, std::string_view value, Target& target) {
    if (const auto number = ParseOptionNumber(value))
        target = *number;
    else
        ReportPluginMessage(context, query::kMsgOptionNotNumeric, kSeverityError);
}

}  // namespace

std::optional<std::int16_t> ParseOptionNumber(std::string_view value) {
    std::uint32_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int16_t>(number & 0xFFFF);
}

void SetPluginOption(PluginContext& context, std::int16_t option, std::string_view value) {
    PluginOptions& options = context.options;
    switch (static_cast<PluginOption>(option)) {
        case PluginOption::OpenBatch: options.openBatch = std::string(value); return;
        case PluginOption::CloseBatch: options.closeBatch = std::string(value); return;
        case PluginOption::RowLimit: StoreNumber(context, value, options.rowLimit); return;
        case PluginOption::DateTextStyle: {
            const auto style = ParseOptionNumber(value);
            if (!style)
                ReportPluginMessage(context, query::kMsgOptionNotNumeric, kSeverityError);
            else if (*style < 0 || *style > kMaxDateTextStyle)
                ReportPluginMessage(context, query::kMsgDateStyleOutOfRange, kSeverityError);
            else
                options.dateTextStyle = *style;
            return;
        }
        case PluginOption::DateOrder: {
            const std::string_view letters = value.substr(0, kDateOrderLength);
            if (IsDateOrder(letters))
                options.dateOrder = std::string(letters);
            else
                ReportPluginMessage(context, query::kMsgBadDateOrder, kSeveritySilent);
            return;
        }
        case PluginOption::LocaleCharsetMode: StoreNumber(context, value, options.localeCharsetMode); return;
    }
    ReportPluginMessage(context, query::kMsgUnknownOption, kSeverityError);
}

std::optional<std::string> GetPluginOption(PluginContext& context, std::int16_t option) {
    const PluginOptions& options = context.options;
    switch (static_cast<PluginOption>(option)) {
        case PluginOption::OpenBatch: return options.openBatch;
        case PluginOption::CloseBatch: return options.closeBatch;
        case PluginOption::RowLimit: return std::to_string(options.rowLimit);
        case PluginOption::DateTextStyle: return std::to_string(options.dateTextStyle);
        case PluginOption::DateOrder: return options.dateOrder;
        case PluginOption::LocaleCharsetMode: return std::to_string(options.localeCharsetMode);
    }
    ReportPluginMessage(context, query::kMsgUnknownOption, kSeverityError);
    return std::nullopt;
}

const std::string& OpenBatchText(const PluginContext& context) { return context.options.openBatch; }
const std::string& CloseBatchText(const PluginContext& context) { return context.options.closeBatch; }

}  // namespace kivo
