// Server dates and times: calendar arithmetic counted from 1 January 1753
// and the three text styles of a date with its time.
#include "plugin/host/ServerDateTime.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "plugin/core/PluginContext.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/ValueText.h"

namespace kivo {

namespace {

struct Month {
    std::string_view abbreviation;
    std::int16_t days;  // February in a common year
};
inline constexpr std::array<Month, 12> kMonths{{{"Jan", 31}, {"Feb", 28}, {"Mar", 31}, {"Apr", 30},
                                                {"May", 31}, {"Jun", 30}, {"Jul", 31}, {"Aug", 31},
                                                {"Sep", 30}, {"Oct", 31}, {"Nov", 30}, {"Dec", 31}}};
inline constexpr int kFebruary = 2;

inline constexpr std::int32_t kDaysFrom1753To1900 = 53690;
inline constexpr std::int32_t kFirstYear = 1753;
inline constexpr std::int32_t kDaysPerYear = 365;
inline constexpr std::int32_t kTicksPerSecond = 300;
inline constexpr std::int32_t kSecondsPerMinute = 60;
inline constexpr std::int32_t kSecondsPerHour = 3600;
inline constexpr std::int32_t kNoon = 12;

inline constexpr std::int16_t kStyleMinutes = 1;
inline constexpr std::int16_t kStyleMilliseconds = 2;
inline constexpr std::int32_t kHostDateFormat = 1;

std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
    const std::int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Leap days in the years 1753 .. 1753 + years - 1.
std::int32_t LeapDaysBefore(std::int32_t years) {
    const std::int32_t centuries = FloorDiv(years + 52, 100);
    return FloorDiv(years, 4) - centuries + FloorDiv(centuries + 1, 4);
}

bool IsLeapYear(std::int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::int32_t DaysInMonth(int month, std::int32_t year) {
    return kMonths[month - 1].days + (month == kFebruary && IsLeapYear(year) ? 1 : 0);
}

std::string TwoDigits(std::int32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    return text;
}

std::string ThreeDigits(std::int32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(value));
    return text;
}

std::string_view DaySuffix(std::int32_t hour) { return hour < kNoon ? "AM" : "PM"; }

// Style 0: the host formats the date; the time is not shown.
std::string HostDateText(const PluginContext& context, const CalendarDate& date) {
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Result, static_cast<std::int32_t>(abi::FieldType::Date));
    abi::Put32(block.data() + abi::hb::Result2, kHostDateFormat);
    abi::Put16(block.data() + abi::hb::DateDay, date.day);
    abi::Put16(block.data() + abi::hb::DateMonth, date.month);
    abi::Put16(block.data() + abi::hb::DateYear, date.year);
    return HostValueToText(context, block);
}

// Hours and minutes: "12:00AM" / "12:00" at midnight, else "h:mm" with the
// day suffix where the style and form call for it.
std::string HoursAndMinutes(const ServerDateTime& value, std::int16_t style) {
    const std::int32_t s = value.seconds();
    if (s == 0) return style == kStyleMinutes ? "12:00AM" : "12:00";
    const std::int32_t hour = s / kSecondsPerHour;
    const std::int32_t shown = hour > kNoon ? hour - kNoon : hour;
    std::string text = shown == 0 ? "00" : std::to_string(shown);
    text += ':';
    text += TwoDigits((s / kSecondsPerMinute) % kSecondsPerMinute);
    if (style == kStyleMinutes || value.shortForm) text += DaySuffix(hour);
    return text;
}

// Style 2, long form: ":ss:mmm" and the day suffix.
std::string SecondsAndMilliseconds(const ServerDateTime& value) {
    const std::int32_t s = value.seconds();
    std::string text;
    if (s == 0) {
        text = ":00:000";
    } else {
        const auto ticks = static_cast<std::int32_t>(value.time % kTicksPerSecond);
        text = ":" + TwoDigits(s % kSecondsPerMinute) + ":" + ThreeDigits((ticks / 3) * 10 + (ticks % 3) * 3);
    }
    text += DaySuffix(s / kSecondsPerHour);
    return text;
}

}  // namespace

CalendarDate DayNumberToDate(std::int32_t dayNumber) {
    const std::int32_t days = dayNumber + kDaysFrom1753To1900;
    std::int32_t years = FloorDiv(days, kDaysPerYear);
    while (days - (kDaysPerYear * years + LeapDaysBefore(years)) < 0) --years;
    const std::int32_t year = kFirstYear + years;
    std::int32_t dayOfYear = days - (kDaysPerYear * years + LeapDaysBefore(years)) + 1;
    int month = 1;
    while (month < 12 && dayOfYear > DaysInMonth(month, year)) dayOfYear -= DaysInMonth(month++, year);
    return {static_cast<std::int16_t>(dayOfYear), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

std::int32_t ServerDateTime::seconds() const {
    return shortForm ? static_cast<std::int32_t>(time) * kSecondsPerMinute
                     : static_cast<std::int32_t>(time / kTicksPerSecond);
}

ServerDateTime DecodeServerDateTime(const std::uint8_t* data, std::int32_t length) {
    constexpr std::int32_t kShortLength = 4;
    if (length == kShortLength) return {abi::GetU16(data), abi::GetU16(data + 2), true};
    return {abi::Get32(data), abi::GetU32(data + 4), false};
}

std::string ServerDateTimeToText(const PluginContext& context, const ServerDateTime& value) {
    const CalendarDate date = DayNumberToDate(value.dayNumber);
    const std::int16_t style = context.options.dateTextStyle;
    if (style != kStyleMinutes && style != kStyleMilliseconds) return HostDateText(context, date);
    std::string text(kMonths[date.month - 1].abbreviation);
    text += ' ' + std::to_string(date.day) + ' ' + std::to_string(date.year) + ' ';
    text += HoursAndMinutes(value, style);
    if (style == kStyleMilliseconds && !value.shortForm) text += SecondsAndMilliseconds(value);
    return text;
}

}  // namespace kivo
