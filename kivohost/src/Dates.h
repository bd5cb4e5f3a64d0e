// Host dates (day, month, year; all zero is the zero date) and times (seconds
// since midnight) and their script forms "YYYY-MM-DD" and seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivohost {

struct HostDate {
    std::int16_t day = 0, month = 0, year = 0;
    bool isZero() const { return day == 0 && month == 0 && year == 0; }
    bool operator==(const HostDate&) const = default;
};

// "YYYY-MM-DD"; "0000-00-00" is the zero date. nullopt for anything else or an impossible date.
std::optional<HostDate> ParseIsoDate(std::string_view text);
std::string FormatIsoDate(const HostDate& date);

// "HH:MM:SS" (hours may pass 23) into seconds; nullopt when malformed.
std::optional<std::int32_t> ParseTimeText(std::string_view text);

}  // namespace kivohost
